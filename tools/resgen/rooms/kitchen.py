"""The kitchen: the room view (wall, window, counter with its sink, the
fridge, the table), the fridge close-up (its inside, the doors, the ice,
the shelves painted from the shelves the foods are tested against), the
table close-up (the table top, plates and their silhouettes on the belt)
and the sink close-up. Flat bright shapes; foods and small objects are
emoji (tools/manifest/kitchen.txt); shapes: kitchen.geometry.json."""
import math

from PIL import Image, ImageFilter

from .. import geometry
from ..art import SS, Canvas, darker, lighter, mix, rgba
from ..painters import painter, seeded

WALL, WALL_LINE = "#ffe8a3", "#ffd97a"
FLOOR_A, FLOOR_B = "#ffb4a2", "#e5989b"
FRIDGE, FRIDGE_SHADE = "#f8f9fa", "#ced4da"
WOOD = "#c98b5a"
ICE = "#bde0fe"
TABLE_TOPS = {"blue": "#4cc9f0", "green": "#90be6d", "orange": "#f9a03f"}


def _floor(c, y0, size=40):
    c.rect(0, y0, c.w, c.h - y0, FLOOR_A)
    for i, x in enumerate(range(0, int(c.w) + size, size)):
        for j, y in enumerate(range(int(y0), int(c.h) + size, size)):
            if (i + j) % 2:
                c.rect(x, y, size, size, FLOOR_B)
    c.rect(0, y0 - 5, c.w, 7, darker(WALL, 0.35))


def _wall(c, y1):
    c.rect(0, 0, c.w, y1, WALL)
    for x in range(0, int(c.w), 28):
        c.line([(x, 0), (x, y1)], WALL_LINE, 2)


def _fridge(c, x, y, w, h, frozen=False):
    c.rect(x, y + 4, w, h - 4, FRIDGE_SHADE, r=12)
    c.rect(x + 2, y, w - 4, h - 8, FRIDGE, r=11)
    c.line([(x + 4, y + h * 0.36), (x + w - 4, y + h * 0.36)], FRIDGE_SHADE, 3)
    c.rect(x + w * 0.8, y + h * 0.14, 6, h * 0.16, "#adb5bd", r=3)
    c.rect(x + w * 0.8, y + h * 0.44, 6, h * 0.22, "#adb5bd", r=3)
    c.circle(x + w * 0.2, y + h * 0.1, 4, "#ff6f91")
    if frozen:
        coat = Canvas(c.w, c.h)
        coat.rect(x, y, w, h - 6, rgba(ICE, 0.8), r=12)
        for k in range(7):
            ix = x + 8 + k * (w - 16) / 6
            coat.poly([(ix - 6, y + h * 0.36), (ix + 6, y + h * 0.36), (ix, y + h * 0.36 + 16 + 6 * (k % 3))],
                      rgba("#e7f5ff", 0.95))
            coat.poly([(ix - 6, y), (ix + 6, y), (ix, y + 12 + 5 * (k % 2))], rgba("#e7f5ff", 0.95))
        coat.ellipse(x + w * 0.3, y + h * 0.2, w * 0.16, h * 0.08, rgba("#ffffff", 0.6))
        c.overlay(coat)


# ---------------------------------------------------------------- the room view

@painter("kitchen_sky")
def p_kitchen_sky(c, e):
    c.vgradient(0, 0, c.w, c.h, "#8ecae6", "#e0fbfc")
    c.circle(c.w * 0.75, c.h * 0.3, 16, "#ffd23f")
    c.ellipse(c.w * 0.3, c.h * 0.45, 26, 10, "#ffffff")
    c.ellipse(c.w * 0.4, c.h * 0.4, 18, 10, "#ffffff")


@painter("kitchen_bg")
def p_kitchen_bg(c, e):
    """The room: wall, floor, a window with a hole the sky shows through,
    the counter with the sink in the middle. The screen centre is (352, 180)."""
    ox, oy = 352, 180
    _wall(c, 260)
    _floor(c, 260)
    # the counter and its cabinets under the sink
    c.rect(ox - 75, oy + 30, 185, 88, "#90be6d", r=6)
    for k in range(3):
        c.rect(ox - 70 + k * 60, oy + 40, 55, 72, lighter("#90be6d", 0.25), r=5)
        c.circle(ox - 42 + k * 60, oy + 52, 3, "#ffffff")
    c.rect(ox - 82, oy + 22, 199, 14, "#f8f9fa", r=5)
    c.ellipse(ox + 13, oy + 28, 56, 7, "#adb5bd")
    c.rect(ox + 8, oy - 8, 8, 32, "#adb5bd", r=3)
    c.rect(ox + 8, oy - 10, 26, 7, "#adb5bd", r=3)
    # shelf with jars on the wall
    c.rect(ox - 70, oy - 62, 120, 8, WOOD, r=3)
    for k, col in enumerate(("#f94144", "#f9c74f", "#43aa8b")):
        c.rect(ox - 60 + k * 38, oy - 92, 24, 30, col, r=5)
        c.rect(ox - 62 + k * 38, oy - 96, 28, 8, darker(col, 0.25), r=3)
    # the window: its frame round a clear hole at (+110, -25)
    wx, wy, ww, wh = ox + 110 - 60, oy - 25 - 56, 120, 112
    frame = Canvas(c.w, c.h)
    frame.rect(wx - 8, wy - 8, ww + 16, wh + 16, "#ffffff", r=8)
    c.overlay(frame)
    c.im.paste((0, 0, 0, 0), tuple(int(v * SS) for v in (wx, wy, wx + ww, wy + wh)))
    c.line([(wx + ww / 2, wy), (wx + ww / 2, wy + wh)], "#ffffff", 6)
    c.line([(wx, wy + wh / 2), (wx + ww, wy + wh / 2)], "#ffffff", 6)
    c.rect(wx - 14, wy + wh + 4, ww + 28, 10, "#f8f9fa", r=4)


@painter("kitchen_table")
def p_kitchen_table(c, e):
    """The room's table: part=base (legs and body) or top colour=blue|green|orange.
    The top lies about the picture's middle, where the room's table stain
    (200 x 80 at the table's centre) sits on it."""
    w, h = c.w, c.h
    top_y = 0.47
    if e.opt("part", "base") == "base":
        for x in (0.18, 0.82):
            c.rect(w * x - 7, h * (top_y + 0.05), 14, h * (0.92 - top_y), darker(WOOD, 0.2), r=5)
        c.rect(w * 0.08, h * top_y, w * 0.84, h * 0.14, darker(WOOD, 0.1), r=6)
        c.ellipse(w / 2, h * 0.97, w * 0.42, h * 0.03, rgba("#000000", 0.15))
        return
    top = TABLE_TOPS[e.opt("colour", "blue")]
    c.ellipse(w / 2, h * (top_y + 0.03), w * 0.49, h * 0.12, darker(top, 0.25))
    c.ellipse(w / 2, h * top_y, w * 0.48, h * 0.11, top)
    c.ellipse(w * 0.38, h * (top_y - 0.03), w * 0.2, h * 0.03, lighter(top, 0.4))


@painter("kitchen_lamp")
def p_kitchen_lamp(c, e):
    w, h = c.w, c.h
    c.line([(w / 2, 0), (w / 2, h * 0.4)], "#495057", 3)
    c.poly([(w * 0.2, h * 0.85), (w * 0.8, h * 0.85), (w * 0.62, h * 0.4), (w * 0.38, h * 0.4)], "#ff6f91")
    c.ellipse(w / 2, h * 0.85, w * 0.3, h * 0.06, darker("#ff6f91", 0.2))
    c.circle(w / 2, h * 0.9, h * 0.07, "#fff3b0")


@painter("kitchen_fridge")
def p_kitchen_fridge(c, e):
    """The room's fridge: state=clean|frozen (the frozen coat alone)."""
    if e.opt("state", "clean") == "frozen":
        coat = Canvas(c.w, c.h)
        _fridge(coat, 0, 0, c.w, c.h, frozen=True)
        c.overlay(coat)
        return
    _fridge(c, 0, 0, c.w, c.h)


@painter("kitchen_dish")
def p_kitchen_dish(c, e):
    """A dirty dish left in the room's sink, seen edge on."""
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, "#e9ecef", outline="#adb5bd", width=1.5)
    c.ellipse(c.w * 0.4, c.h / 2, c.w * 0.15, c.h * 0.2, "#b08968")


# ---------------------------------------------------------------- the fridge close-up

@painter("kitchen_fridge_bg")
def p_kitchen_fridge_bg(c, e):
    """The kitchen wall and the fridge's inside (the body round (+43, +9)
    from the screen centre at (352, 180)), its shelves painted from the
    shelves the foods land on."""
    ox, oy = 352, 180
    _wall(c, 300)
    _floor(c, 300)
    c.rect(ox - 62, oy - 166, 214, 340, FRIDGE_SHADE, r=14)
    c.rect(ox - 54, oy - 156, 198, 318, "#e7f5ff", r=10)
    c.vgradient(ox - 50, oy - 152, 190, 60, "#ffffff", "#e7f5ff", r=8)
    for i in range(1, 5):
        p = geometry.polygons(e, f"fridge_shelf_{i}")[0]
        (x0, _), (x1, _), (_, yb1), (_, yb0) = p
        c.poly([(x0 + ox - 10, yb0 + oy), (x1 + ox + 10, yb1 + oy), (x1 + ox + 10, yb1 + oy + 5),
                (x0 + ox - 10, yb0 + oy + 5)], "#a2d2ff")


@painter("kitchen_door")
def p_kitchen_door(c, e):
    """The fridge door: state=closed (seen from the front) or open (its
    inside, seen at an angle), shelves (the open door's shelf lips, from the
    door shelves of the geometry; origin= is the screen centre in the picture)."""
    w, h = c.w, c.h
    state = e.opt("state", "closed")
    if state == "closed":
        c.rect(0, 4, w, h - 4, FRIDGE_SHADE, r=14)
        c.rect(2, 0, w - 4, h - 8, FRIDGE, r=13)
        c.line([(6, h * 0.34), (w - 6, h * 0.34)], FRIDGE_SHADE, 4)
        c.rect(14, h * 0.12, 8, h * 0.16, "#adb5bd", r=4)
        c.rect(14, h * 0.42, 8, h * 0.22, "#adb5bd", r=4)
        for k, em in enumerate(("⭐", "🌈", "🐱")):
            c.emoji(em, w * (0.45 + 0.18 * k), h * 0.16 + (k % 2) * 18, 24)
        return
    if state == "open":
        c.poly([(w * 0.08, 10), (w * 0.95, 0), (w * 0.95, h), (w * 0.08, h - 10)], FRIDGE_SHADE)
        c.poly([(w * 0.12, 18), (w * 0.9, 9), (w * 0.9, h - 9), (w * 0.12, h - 18)], "#f1f3f5")
        c.poly([(w * 0.9, 0), (w, 4), (w, h - 4), (w * 0.9, h)], darker(FRIDGE_SHADE, 0.1))
        return
    for i in range(5, 8):
        # the shapes come moved by origin= into the picture
        p = geometry.polygons(e, f"fridge_shelf_{i}")[0]
        (x0, _), (x1, _), (_, yb1), (_, yb0) = p
        lip = [(x0 - 6, yb0 - 10), (x1 + 6, yb1 - 10), (x1 + 6, yb1 + 4), (x0 - 6, yb0 + 4)]
        c.poly(lip, rgba("#a2d2ff", 0.85), outline="#ffffff", width=1.5)


@painter("kitchen_shelves_front")
def p_kitchen_shelves_front(c, e):
    """The lips of the body's two upper shelves, over the foods on them
    (the picture's centre lies at (+43, -20) from the screen centre)."""
    ox, oy = c.w / 2 - 43, c.h / 2 + 20
    for i in (1, 2):
        p = geometry.polygons(e, f"fridge_shelf_{i}")[0]
        (x0, _), (x1, _), (_, yb1), (_, yb0) = p
        c.poly([(x0 + ox - 4, yb0 + oy - 8), (x1 + ox + 4, yb1 + oy - 8), (x1 + ox + 4, yb1 + oy + 2),
                (x0 + ox - 4, yb0 + oy + 2)], rgba("#a2d2ff", 0.85), outline="#ffffff", width=1.5)


@painter("kitchen_ice")
def p_kitchen_ice(c, e):
    """One layer of ice: layer=1 (the outermost, with frost) to 3."""
    rng = seeded(e)
    w, h = c.w, c.h
    k = int(e.opt("layer", 1))
    c.rect(1, 1, w - 2, h - 2, rgba(mix(ICE, "#ffffff", 0.2 * k), 0.55 + 0.1 * (3 - k)), r=10)
    for _ in range(4 + 2 * k):
        x, y = rng.uniform(0.1, 0.9) * w, rng.uniform(0.1, 0.9) * h
        c.ellipse(x, y, rng.uniform(0.08, 0.2) * w, rng.uniform(0.03, 0.08) * h, rgba("#ffffff", 0.45))
    if k == 1:
        for _ in range(6):
            x = rng.uniform(0.1, 0.9) * w
            c.poly([(x - 5, 1), (x + 5, 1), (x, rng.uniform(12, 24))], rgba("#ffffff", 0.8))


@painter("kitchen_ice_crack")
def p_kitchen_ice_crack(c, e):
    rng = seeded(e)
    cx, cy = c.w / 2, c.h / 2
    for i in range(6):
        a = i * math.pi / 3 + rng.uniform(-0.3, 0.3)
        r1 = rng.uniform(0.3, 0.48) * c.w
        mid = (cx + math.cos(a + 0.2) * r1 * 0.5, cy + math.sin(a + 0.2) * r1 * 0.5)
        c.line([(cx, cy), mid, (cx + math.cos(a) * r1, cy + math.sin(a) * r1)], "#ffffff", 2)
        c.line([(cx, cy), mid], "#4895ef", 1)


@painter("kitchen_puddle")
def p_kitchen_puddle(c, e):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 0.5, c.h / 2 - 0.5, rgba("#4cc9f0", 0.75))
    c.ellipse(c.w * 0.38, c.h * 0.4, c.w * 0.16, c.h * 0.18, rgba("#ffffff", 0.6))


@painter("kitchen_dryer")
def p_kitchen_dryer(c, e):
    """The hot-air fan: its nozzle points left, its handle down."""
    w, h = c.w, c.h
    c.rect(w * 0.5, h * 0.42, w * 0.2, h * 0.55, "#f3722c", r=6)
    c.rect(w * 0.02, h * 0.14, w * 0.5, h * 0.22, "#ff9f1c", r=5)
    c.rect(0, h * 0.1, w * 0.08, h * 0.3, darker("#ff9f1c", 0.2), r=3)
    c.circle(w * 0.62, h * 0.26, h * 0.25, "#ff6f91")
    c.circle(w * 0.62, h * 0.26, h * 0.14, lighter("#ff6f91", 0.4))
    c.circle(w * 0.62, h * 0.26, h * 0.05, "#ffffff")


@painter("kitchen_chip")
def p_kitchen_chip(c, e):
    c.poly([(0.5, c.h * 0.3), (c.w * 0.6, 0.5), (c.w - 0.5, c.h * 0.7), (c.w * 0.3, c.h - 0.5)],
           rgba("#e7f5ff", 0.95), outline="#a2d2ff", width=0.5)


@painter("kitchen_puff")
def p_kitchen_puff(c, e):
    for k in range(5):
        c.circle(c.w / 2, c.h / 2, c.w / 2 * (1 - k / 5), rgba("#ffb703", 0.25))


@painter("kitchen_drop")
def p_kitchen_drop(c, e):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 0.5, c.h / 2 - 0.5, rgba("#4cc9f0", 0.85))
    c.ellipse(c.w * 0.4, c.h * 0.35, c.w * 0.15, c.h * 0.15, "#e7f5ff")


# ---------------------------------------------------------------- the table close-up

def _plate_outline(e, origin):
    return [[(x + origin[0], y + origin[1]) for x, y in p] for p in geometry.polygons(e)]


@painter("kitchen_table_bg")
def p_kitchen_table_bg(c, e):
    _floor(c, 0, 60)


@painter("kitchen_table_top")
def p_kitchen_table_top(c, e):
    """The table seen from above, from geo=table_top (origin= the centre):
    part=top colour=..., or part=shadows."""
    # the shape comes moved by origin= into the picture
    ox, oy = (float(v) for v in e.opt("origin", "0,0").split(","))
    p = geometry.polygons(e)[0]
    if e.opt("part", "top") == "shadows":
        rim = Canvas(c.w, c.h)
        rim.poly(p, None, outline=rgba("#000000", 0.25), width=10)
        c.overlay(rim)
        c.ellipse(ox - 60, oy - 80, 70, 24, rgba("#ffffff", 0.25))
        return
    top = TABLE_TOPS[e.opt("colour", "blue")]
    c.poly([(x, y + 8) for x, y in p], darker(top, 0.3))
    c.poly(p, top)
    for k in range(1, 5):
        c.poly([(ox + (x - ox) * k / 5, oy - 8 + (y - oy + 8) * k / 5) for x, y in p], None,
               outline=rgba(lighter(top, 0.3), 0.5), width=2)


@painter("kitchen_plate")
def p_kitchen_plate(c, e):
    """A plate of a shape (geo=plate_shape_N, from the plate's centre):
    part=drop_shadow|rgb (white, tinted by the game)|top_shadows|light|silhouette."""
    o = (c.w / 2, c.h / 2)
    part = e.opt("part", "rgb")
    outline = _plate_outline(e, o)[0]
    if part == "silhouette":
        s = float(e.opt("scale", 0.8))
        pts = [(o[0] + (x - o[0]) * s, o[1] + (y - o[1]) * s) for x, y in outline]
        c.poly(pts, rgba("#3d405b", 0.55), outline=rgba("#ffffff", 0.9), width=2)
        return
    if part == "drop_shadow":
        c.poly([(x + 3, y + 5) for x, y in outline], rgba("#000000", 0.25))
    elif part == "rgb":
        c.poly(outline, "#ffffff")
    elif part == "top_shadows":
        inner = [(o[0] + (x - o[0]) * 0.72, o[1] + (y - o[1]) * 0.72) for x, y in outline]
        c.poly(inner, None, outline=rgba("#000000", 0.15), width=3)
        c.poly(outline, None, outline=rgba("#000000", 0.2), width=1.5)
    else:
        c.ellipse(o[0] - c.w * 0.18, o[1] - c.h * 0.2, c.w * 0.14, c.h * 0.07, rgba("#ffffff", 0.8))


# ---------------------------------------------------------------- the sink close-up

@painter("kitchen_sink_bg")
def p_kitchen_sink_bg(c, e):
    """The counter seen from above with the sink's basin round the centre."""
    ox, oy = 352, 180
    c.rect(0, 0, c.w, c.h, "#90be6d")
    for x in range(0, int(c.w), 44):
        c.line([(x, 0), (x, c.h)], lighter("#90be6d", 0.2), 2)
    c.rect(ox - 230, oy - 150, 460, 320, "#dee2e6", r=40)
    c.rect(ox - 210, oy - 120, 420, 280, "#adb5bd", r=34)
    c.rect(ox - 200, oy - 112, 400, 264, "#ced4da", r=30)
    c.circle(ox, oy + 100, 14, "#6c757d")
    c.circle(ox, oy + 100, 8, "#495057")


@painter("kitchen_tap")
def p_kitchen_tap(c, e):
    """The tap: part=tap (its base and handles) or front (the spout over the water)."""
    w, h = c.w, c.h
    if e.opt("part", "tap") == "tap":
        c.rect(w * 0.2, h * 0.05, w * 0.6, h * 0.3, "#adb5bd", r=10)
        for x in (0.25, 0.75):
            c.circle(w * x, h * 0.2, h * 0.14, "#e9ecef", outline="#6c757d", width=2)
        c.circle(w * 0.25, h * 0.2, h * 0.05, "#4cc9f0")
        c.circle(w * 0.75, h * 0.2, h * 0.05, "#f94144")
        return
    c.rect(w * 0.44, h * 0.1, w * 0.12, h * 0.6, "#ced4da", r=8)
    c.ellipse(w / 2, h * 0.72, w * 0.08, h * 0.05, "#6c757d")


@painter("kitchen_stream")
def p_kitchen_stream(c, e):
    """A frame of the tap's stream: frame=1..3 moves its ripples."""
    k = int(e.opt("frame", 1))
    w, h = c.w, c.h
    c.rect(w * 0.3, 0, w * 0.4, h, rgba("#4cc9f0", 0.7), r=6)
    for i in range(6):
        y = ((i * 22 + k * 7) % h)
        c.line([(w * 0.38, y), (w * 0.42, y + 8)], rgba("#ffffff", 0.9), 2)
    c.ellipse(w / 2, h - 6, w * 0.45, 6, rgba("#a2d2ff", 0.8))


@painter("kitchen_splash")
def p_kitchen_splash(c, e):
    rng = seeded(e)
    for _ in range(6):
        r = rng.uniform(0.12, 0.25) * min(c.w, c.h)
        c.circle(rng.uniform(r, c.w - r), rng.uniform(r, c.h - r), r, rgba("#a2d2ff", 0.55))


@painter("kitchen_sink_plate")
def p_kitchen_sink_plate(c, e):
    """The round dish of the sink: part=shape (white, tinted), pattern n=1..4,
    top_shadow, light."""
    w, h = c.w, c.h
    part = e.opt("part", "shape")
    if part == "shape":
        c.ellipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1, "#ffffff")
    elif part == "pattern":
        n = int(e.opt("n", 1))
        col = "#ffffff"
        if n == 1:
            for k in range(12):
                a = k * math.pi / 6
                c.circle(w / 2 + math.cos(a) * w * 0.4, h / 2 + math.sin(a) * h * 0.4, 6, col)
        elif n == 2:
            c.ellipse(w / 2, h / 2, w * 0.42, h * 0.42, None, outline=col, width=5)
            c.ellipse(w / 2, h / 2, w * 0.3, h * 0.3, None, outline=col, width=2)
        elif n == 3:
            for k in range(8):
                a = k * math.pi / 4
                c.star(w / 2 + math.cos(a) * w * 0.38, h / 2 + math.sin(a) * h * 0.38, 9, 4, 5, col)
        else:
            for k in range(16):
                a = k * math.pi / 8
                c.line([(w / 2 + math.cos(a) * w * 0.33, h / 2 + math.sin(a) * h * 0.33),
                        (w / 2 + math.cos(a) * w * 0.46, h / 2 + math.sin(a) * h * 0.46)], col, 3)
    elif part == "top_shadow":
        c.ellipse(w / 2, h / 2, w * 0.3, h * 0.3, None, outline=rgba("#000000", 0.12), width=4)
        c.ellipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1, None, outline=rgba("#000000", 0.18), width=2)
    else:
        c.ellipse(w * 0.35, h * 0.3, w * 0.14, h * 0.06, rgba("#ffffff", 0.9))


@painter("kitchen_pan")
def p_kitchen_pan(c, e):
    """The pan seen from above, its handle to the lower right; part=shadow
    paints its soft shadow (on the larger shadow picture, centred alike),
    the pan's own outline a little down and right."""
    if e.opt("part", "pan") == "shadow":
        pan = Canvas(c.w, c.h)
        r, cx, cy = 197 * 0.47, c.w / 2 + 5, c.h / 2 + 7
        pan.line([(cx + r * 0.7, cy + r * 0.7), (cx + 121 - 12, cy + 98.5 - 12)], "#000000", 18)
        pan.circle(cx, cy, r, "#000000")
        a = pan.im.getchannel("A").filter(ImageFilter.GaussianBlur(5 * SS)).point(lambda v: int(v * 0.35))
        shadow = Image.new("RGBA", pan.im.size, (0, 0, 0, 0))
        shadow.putalpha(a)
        c.im.alpha_composite(shadow)
        return
    w, h = c.w, c.h
    r = h * 0.47
    cx, cy = w / 2, h / 2
    c.line([(cx + r * 0.7, cy + r * 0.7), (w - 12, h - 12)], "#343a40", 18)
    c.circle(cx, cy, r, "#495057")
    c.circle(cx, cy, r * 0.88, "#6c757d")
    c.ellipse(cx - r * 0.35, cy - r * 0.4, r * 0.3, r * 0.12, lighter("#6c757d", 0.35))


@painter("kitchen_basket")
def p_kitchen_basket(c, e):
    """The food basket: its body fills the lower half (the foods stand in
    it from the picture's centre up), a handle arches over the top."""
    w, h = c.w, c.h
    col = "#e9c46a"
    c.line([(w * 0.16, h * 0.5), (w * 0.2, h * 0.12), (w * 0.5, h * 0.02), (w * 0.8, h * 0.12),
            (w * 0.84, h * 0.5)], darker(col, 0.25), 7)
    c.poly([(w * 0.04, h * 0.5), (w * 0.96, h * 0.5), (w * 0.86, h * 0.98), (w * 0.14, h * 0.98)], col)
    for k in range(1, 4):
        y = h * (0.5 + 0.12 * k)
        c.line([(w * 0.07, y), (w * 0.93, y)], darker(col, 0.2), 2.5)
    for k in range(1, 6):
        x = w * (0.1 + 0.16 * k)
        c.line([(x, h * 0.52), (w / 2 + (x - w / 2) * 0.82, h * 0.96)], darker(col, 0.12), 2)
    c.rect(w * 0.02, h * 0.46, w * 0.96, h * 0.09, darker(col, 0.15), r=h * 0.04)


@painter("kitchen_towel")
def p_kitchen_towel(c, e):
    """The kitchen towel the child wipes with: a soft hand towel folded in
    two, red with cream bands and fringes, tilted by rot= degrees; the game
    holds it at 0.35 of its width and 0.4 of its height, on the cloth."""
    w, h = c.w, c.h
    red, back = "#e63946", "#b7202e"
    cream = "#fdf0d5"
    rng = seeded(e)
    t = Canvas(w, h)
    x0, x1, y0, y1 = w * 0.18, w * 0.82, h * 0.1, h * 0.8

    def fringe(xa, xb, y, colour):
        for k in range(9):
            x = xa + 4 + k * (xb - xa - 8) / 8
            t.line([(x, y - 1), (x + rng.uniform(-1.2, 1.2), y + 6)], colour, 1.7)

    # the back half hangs a little lower than the front one
    t.rect(x0 + 2, y0 + 4, x1 - x0 - 4, y1 - y0 + 6, back, r=7)
    fringe(x0 + 2, x1 - 2, y1 + 10, darker(cream, 0.12))
    t.rect(x0, y0, x1 - x0, y1 - y0, red, r=7)
    for _ in range(45):   # terry loops
        t.circle(rng.uniform(x0 + 4, x1 - 4), rng.uniform(y0 + 12, y1 - 5), 0.9, darker(red, 0.14))
    for by in (0.64, 0.76):
        t.rect(x0, y0 + (y1 - y0) * by, x1 - x0, 5, cream)
    fringe(x0, x1, y1, cream)
    t.rect(x0 - 1, y0 - 3, x1 - x0 + 2, 12, lighter(red, 0.22), r=6)     # the fold on top
    t.line([(x0 + 3.5, y0 + 10), (x0 + 3.5, y1 - 5)], lighter(red, 0.2), 2, round_caps=False)
    from PIL import Image
    rot = float(e.opt("rot", 0))
    c.im.alpha_composite(t.im.rotate(rot, resample=Image.BICUBIC, center=(w * 0.5 * SS, h * 0.5 * SS)))
    c.shadowed(1.2, 0, 1.5)
