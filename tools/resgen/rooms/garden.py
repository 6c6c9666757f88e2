"""The garden: the room view (hedge, flower bed, bee house, dog house, the
house's door), the dog house close-up, the bee house puzzle and the
hedgerow's flower bed with its six tools. Flat bright shapes; the small
objects are emoji (tools/manifest/garden.txt)."""
import math

from PIL import Image, ImageChops, ImageDraw

from .. import geometry
from ..art import Canvas, darker, lighter, mix, rgba
from ..painters import painter, seeded, cloud_shape

LEAF, LEAF_DARK, LEAF_LIGHT = "#5cb85c", "#3f8f3f", "#8fd67a"
WOOD, WOOD_DARK, WOOD_LIGHT = "#c68642", "#8d5a2b", "#e0a96d"
SOIL, SOIL_DARK = "#7b5434", "#5e3f26"
LAWN = "#7cc95e"
HONEY = "#ffc43d"
CELL_COLOURS = {"blue": "#4cc9f0", "green": "#90be6d", "orange": "#ff9f1c", "purple": "#9b5de5",
                "red": "#f94144", "yellow": "#ffd23f", "pink": "#ff8fab", "white": "#fdfdfd"}


def _hexagon(cx, cy, r, flat=False):
    a0 = 0 if flat else 30
    return [(cx + r * math.cos(math.radians(a0 + 60 * k)), cy + r * math.sin(math.radians(a0 + 60 * k)))
            for k in range(6)]


def _leafy(c, rng, x0, y0, x1, y1, n, colours, rmin, rmax):
    for _ in range(n):
        c.circle(rng.uniform(x0, x1), rng.uniform(y0, y1), rng.uniform(rmin, rmax), rng.choice(colours))


# ---------------------------------------------------------------- skies and grounds

@painter("garden_sky")
def p_garden_sky(c, e):
    """A bright sky with a few clouds: clouds= count."""
    c.vgradient(0, 0, c.w, c.h, "#5ec8f8", "#dff6ff")
    rng = seeded(e)
    for _ in range(int(e.opt("clouds", 4))):
        w = rng.uniform(70, 130)
        cloud_shape(c, rng.uniform(0, c.w - w), rng.uniform(8, c.h * 0.35), w, w * 0.42)


@painter("garden_lawn")
def p_garden_lawn(c, e):
    w, h = c.w, c.h
    top = float(e.opt("top", 0.12)) * h
    rng = seeded(e)
    c.rect(0, top, w, h - top, LAWN)
    for i in range(0, int(w) + 20, 18):
        c.circle(i, top + 4, rng.uniform(7, 10), LAWN)
    for _ in range(int(w / 5)):
        x, y = rng.uniform(0, w), rng.uniform(top + 8, h)
        c.line([(x, y), (x + rng.uniform(-2, 2), y - 6)], "#62ad46", 1.6)


@painter("garden_tree_row")
def p_garden_tree_row(c, e):
    """A row of round trees along the bottom of the picture: top= share."""
    w, h = c.w, c.h
    top = float(e.opt("top", 0.0)) * h
    rng = seeded(e)
    x = -20
    while x < w + 40:
        r = rng.uniform(40, 70)
        col = rng.choice(["#4caf50", "#5cb85c", "#43a047", "#66bb6a"])
        c.ellipse(x, top + r + rng.uniform(0, 30), r, r * 1.1, darker(col, 0.1))
        c.ellipse(x - 4, top + r + rng.uniform(0, 24), r * 0.9, r, col)
        x += r * 1.2
    c.rect(0, top + (h - top) * 0.55, w, (h - top) * 0.45, "#43a047")


@painter("garden_single_tree")
def p_garden_single_tree(c, e):
    """One large tree on the right of a screen-sized picture."""
    w, h = c.w, c.h
    tx = w * float(e.opt("at", 0.82))
    c.rect(tx - 12, h * 0.35, 24, h * 0.5, WOOD_DARK, r=6)
    rng = seeded(e)
    for bx, by, br in ((0, 0.25, 80), (-60, 0.35, 60), (60, 0.35, 60), (0, 0.42, 70)):
        c.circle(tx + bx, h * by + 4, br, "#3f8f3f")
    for bx, by, br in ((0, 0.23, 76), (-60, 0.33, 56), (60, 0.33, 56), (0, 0.4, 64)):
        c.circle(tx + bx, h * by, br, "#5cb85c")
    for _ in range(8):
        c.circle(tx + rng.uniform(-90, 90), h * rng.uniform(0.12, 0.45), 5, "#f94144")


# ---------------------------------------------------------------- the room view

@painter("garden_bg")
def p_garden_bg(c, e):
    """The room view over the sky: the house wall at the right, the hedge
    along the back, the lawn and the bare flower bed."""
    w, h = c.w, c.h
    ox, oy = 352, 180          # the screen centre in the picture
    rng = seeded(e)
    # the house wall (the door is its own picture at cx + 117)
    c.rect(ox + 70, 0, w - ox - 70, h * 0.8, "#ffe5b4")
    for y in range(0, int(h * 0.8), 22):
        c.line([(ox + 70, y), (w, y)], "#f3cf95", 1.5)
    c.poly([(ox + 60, 0), (w, 0), (w, 18), (ox + 60, 18)], "#f94144")
    c.rect(ox + 200, 60, 60, 50, "#bde0fe", r=6, outline="#ffffff", width=5)
    # the hedge along the back
    c.rect(0, oy - 80, ox + 72, 90, LEAF_DARK, r=30)
    _leafy(c, rng, 0, oy - 90, ox + 70, oy - 10, 140, [LEAF, LEAF_DARK, LEAF_LIGHT, "#4aa84a"], 8, 16)
    # lawn
    c.rect(0, oy - 5, w, h - oy + 5, LAWN)
    for _ in range(240):
        x, y = rng.uniform(0, w), rng.uniform(oy, h)
        c.line([(x, y), (x + rng.uniform(-2, 2), y - 6)], "#62ad46", 1.6)
    # the path to the door
    c.poly([(ox + 95, oy + 90), (ox + 140, oy + 90), (ox + 175, h), (ox + 60, h)], "#f1e3c6")
    # the flower bed (the flowers lie on it, messy or tidy)
    c.ellipse(ox - 108, oy + 40, 196, 26, SOIL)
    c.ellipse(ox - 108, oy + 44, 186, 18, SOIL_DARK)


@painter("garden_door")
def p_garden_door(c, e):
    w, h = c.w, c.h
    c.rect(2, 2, w - 4, h - 4, "#ffffff", r=10)
    c.rect(8, 8, w - 16, h - 12, "#e76f51", r=8)
    for x0 in (14, w / 2 + 3):
        c.rect(x0, 18, w / 2 - 17, h * 0.36, darker("#e76f51", 0.12), r=5)
        c.rect(x0, h * 0.52, w / 2 - 17, h * 0.36, darker("#e76f51", 0.12), r=5)
    c.circle(w - 20, h * 0.52, 5, "#ffd23f")
    c.rect(0, h - 8, w, 8, "#adb5bd", r=3)


@painter("garden_beehouse")
def p_garden_beehouse(c, e):
    """The hive on its stand: three stacked boxes and a roof."""
    w, h = c.w, c.h
    c.rect(w * 0.2, h * 0.8, 8, h * 0.2, WOOD_DARK)
    c.rect(w * 0.8 - 8, h * 0.8, 8, h * 0.2, WOOD_DARK)
    for i, y in enumerate((0.28, 0.46, 0.64)):
        col = ("#ffd166", "#ffc43d", "#f7b32b")[i]
        c.rect(w * 0.1, h * y, w * 0.8, h * 0.17, col, r=4, outline=darker(col, 0.25), width=2)
    c.rect(w * 0.38, h * 0.75, w * 0.24, h * 0.04, "#3d2b1f", r=3)
    c.poly([(w * 0.03, h * 0.3), (w * 0.5, h * 0.08), (w * 0.97, h * 0.3)], "#e76f51")
    c.rect(w * 0.03, h * 0.27, w * 0.94, h * 0.04, darker("#e76f51", 0.2), r=2)


@painter("garden_honeycomb")
def p_garden_honeycomb(c, e):
    """A patch of coloured honeycomb: the bee house's colour when it is full."""
    w, h = c.w, c.h
    r = 7
    cols = [HONEY, "#ff9f1c", "#ffd23f", "#f9c74f"]
    rng = seeded(e)
    y, row = r, 0
    while y < h + r:
        x = r + (row % 2) * r * 0.87
        while x < w + r:
            c.poly(_hexagon(x, y, r - 0.8), rng.choice(cols), outline=darker(HONEY, 0.3), width=1)
            x += r * 1.74
        y += r * 1.5
        row += 1


@painter("garden_doghouse")
def p_garden_doghouse(c, e):
    """A dog house: roof, boards and the dark round door; part=front leaves
    the door open (transparent), part=back is its dark inside and floor,
    part=room the whole small one of the room view."""
    w, h = c.w, c.h
    part = e.opt("part", "room")
    if part == "back":
        c.rect(w * 0.12, 0, w * 0.76, h * 0.85, "#4a3020", r=8)
        c.rect(0, h * 0.78, w, h * 0.22, WOOD_DARK, r=6)
        return
    roof = "#f94144"
    top = h * 0.05
    body_top = h * 0.38
    c.rect(w * 0.1, body_top, w * 0.8, h * 0.6, WOOD, r=6)
    for x in range(int(w * 0.1) + 14, int(w * 0.9), 18):
        c.line([(x, body_top + 4), (x, h * 0.97)], WOOD_DARK, 1.5)
    c.poly([(w * 0.02, body_top + 6), (w * 0.5, top), (w * 0.98, body_top + 6)], roof)
    c.poly([(w * 0.5, top), (w * 0.98, body_top + 6), (w * 0.92, body_top + 10), (w * 0.5, top + 12)],
           darker(roof, 0.2))
    c.rect(w * 0.4, body_top - 14, w * 0.2, 16, "#fff1dc", r=4)
    c.emoji("🦴", w * 0.5, body_top - 6, 14)
    dx, dy, dw, dh = w * 0.3, h * 0.55, w * 0.4, h * 0.45
    if part == "front":
        hole = Canvas(w, h)
        hole.rect(dx, dy + dw / 2, dw, dh, "#000000")
        hole.circle(dx + dw / 2, dy + dw / 2, dw / 2, "#000000")
        keep = hole.im.getchannel("A").point(lambda v: 255 - v)
        c.im.putalpha(ImageChops.multiply(c.im.getchannel("A"), keep))
        c.d = ImageDraw.Draw(c.im)
    else:
        c.rect(dx, dy + dw / 2, dw, dh - dw / 2 - 2, "#3d2b1f")
        c.circle(dx + dw / 2, dy + dw / 2, dw / 2, "#3d2b1f")


@painter("garden_bowl")
def p_garden_bowl(c, e):
    """The dog's bowl seen from the side; food (a heap in it) when asked."""
    w, h = c.w, c.h
    col = e.opt("colour", "#00bbf9")
    if "food" in e.words:
        c.ellipse(w / 2, h * 0.6, w * 0.48, h * 0.4, "#a0522d")
        rng = seeded(e)
        for _ in range(12):
            c.circle(rng.uniform(w * 0.2, w * 0.8), rng.uniform(h * 0.15, h * 0.55), h * 0.12, "#c97a40")
        return
    c.poly([(0, h * 0.35), (w, h * 0.35), (w * 0.85, h), (w * 0.15, h)], col)
    c.ellipse(w / 2, h * 0.35, w / 2, h * 0.12, lighter(col, 0.3))
    c.rect(w * 0.3, h * 0.55, w * 0.4, h * 0.18, "#ffffff", r=h * 0.08)


@painter("garden_weeds")
def p_garden_weeds(c, e):
    """Weeds and wilted stems in a long strip: the messy flower bed."""
    w, h = c.w, c.h
    rng = seeded(e)
    for _ in range(int(w / 5)):
        x = rng.uniform(0, w)
        top = rng.uniform(0, h * 0.6)
        c.line([(x, h), (x + rng.uniform(-5, 5), top)], rng.choice(["#7a8b3a", "#8d9b4a", "#6b7a2e", "#9c8a4a"]),
               1.4)
    for _ in range(int(w / 25)):
        c.circle(rng.uniform(0, w), rng.uniform(h * 0.1, h * 0.5), 2.2, "#b5a26a")


@painter("garden_flower_row")
def p_garden_flower_row(c, e):
    """Tidy flowers in a row: the mended flower bed."""
    w, h = c.w, c.h
    rng = seeded(e)
    x = 12
    while x < w - 10:
        col = rng.choice(list(CELL_COLOURS.values()))
        y = rng.uniform(h * 0.25, h * 0.45)
        c.line([(x, h * 0.95), (x, y)], "#3f8f3f", 2)
        c.ellipse(x - 5, (y + h) / 2, 5, 2.5, LEAF)
        for k in range(5):
            a = math.radians(k * 72)
            c.circle(x + 5 * math.cos(a), y + 5 * math.sin(a), 4, col)
        c.circle(x, y, 3, "#ffd23f")
        x += rng.uniform(16, 24)


# ---------------------------------------------------------------- dog house close-up

@painter("garden_fence")
def p_garden_fence(c, e):
    w, h = c.w, c.h
    c.rect(0, h * 0.3, w, 7, "#f8f9fa", outline="#ced4da", width=1)
    c.rect(0, h * 0.7, w, 7, "#f8f9fa", outline="#ced4da", width=1)
    for x in range(4, int(w), 22):
        c.poly([(x, h), (x, 8), (x + 7, 0), (x + 14, 8), (x + 14, h)], "#ffffff", outline="#ced4da", width=1)


@painter("garden_house_side")
def p_garden_house_side(c, e):
    """The side of the owner's house at the left edge, with a window."""
    w, h = c.w, c.h
    c.rect(0, 0, w, h, "#ffe5b4")
    for y in range(0, int(h), 22):
        c.line([(0, y), (w, y)], "#f3cf95", 1.5)
    c.rect(w * 0.35, h * 0.18, w * 0.45, h * 0.28, "#bde0fe", r=6, outline="#ffffff", width=6)
    c.line([(w * 0.575, h * 0.18), (w * 0.575, h * 0.46)], "#ffffff", 3)
    c.rect(w * 0.3, h * 0.46, w * 0.55, 8, "#e76f51", r=3)
    c.emoji("🌷", w * 0.45, h * 0.44, 20)
    c.emoji("🌼", w * 0.7, h * 0.44, 20)


@painter("garden_shadows")
def p_garden_shadows(c, e):
    """Soft shadows under the dog house, the bowl and the bin."""
    for cx, cy, rx, ry in ((363, 330, 150, 16), (221, 336, 44, 7)):
        for i in range(6):
            c.ellipse(cx, cy, rx * (1 - i * 0.08), ry * (1 - i * 0.08), (0, 0, 0, 14))


@painter("garden_broom")
def p_garden_broom(c, e):
    """A broom held at its top right, the bristles low at the left;
    shadow draws it dark and soft."""
    w, h = c.w, c.h
    shadow = "shadow" in e.words
    stick = (0, 0, 0, 60) if shadow else WOOD_DARK
    straw = (0, 0, 0, 50) if shadow else "#f4c95d"
    dx = 4 if shadow else 0
    c.line([(w * 0.8 + dx, h * 0.06 + dx), (w * 0.35 + dx, h * 0.66 + dx)], stick, 6)
    c.poly([(w * 0.3 + dx, h * 0.6 + dx), (w * 0.46 + dx, h * 0.7 + dx), (w * 0.3 + dx, h * 0.98 + dx),
            (w * 0.02 + dx, h * 0.84 + dx)], straw)
    if not shadow:
        for k in range(6):
            t = k / 5
            c.line([(w * (0.34 + 0.1 * t), h * (0.63 + 0.05 * t)),
                    (w * (0.04 + 0.24 * t), h * (0.86 + 0.1 * t))], darker("#f4c95d", 0.2), 1.2)
        c.rect(w * 0.3, h * 0.6, w * 0.17, 8, "#f94144", r=3)


@painter("garden_crumb")
def p_garden_crumb(c, e):
    rng = seeded(e)
    col = e.opt("colour", "#a0522d")
    pts = []
    for k in range(7):
        a = math.radians(k * 360 / 7)
        r = rng.uniform(0.32, 0.48) * min(c.w, c.h)
        pts.append((c.w / 2 + r * math.cos(a), c.h / 2 + r * math.sin(a)))
    c.poly(pts, col)
    c.circle(c.w * 0.4, c.h * 0.38, min(c.w, c.h) * 0.12, lighter(col, 0.3))


# ---------------------------------------------------------------- bee house

@painter("garden_hive")
def p_garden_hive(c, e):
    """The big hive: a wooden frame around the 5 x 5 grid of empty cells,
    painted where the pieces snap (geo=hive_grid, origin= the screen
    centre in the picture)."""
    w, h = c.w, c.h
    x0, y0, gw, gh = geometry.rects(e, "hive_grid")[0]
    c.rect(x0 - 40, y0 - 70, gw + 80, gh + 110, WOOD, r=14)
    c.poly([(x0 - 60, y0 - 55), (x0 + gw / 2, y0 - 120), (x0 + gw + 60, y0 - 55)], "#e76f51")
    c.rect(x0 - 22, y0 - 22, gw + 44, gh + 44, WOOD_DARK, r=10)
    c.rect(x0 - 6, y0 - 6, gw + 12, gh + 12, "#5c3d22", r=6)
    pitch = gw / 5
    for r in range(5):
        for col in range(5):
            cx, cy = x0 + (col + 0.5) * pitch, y0 + (r + 0.5) * pitch
            c.rect(cx - pitch / 2 + 1.5, cy - pitch / 2 + 1.5, pitch - 3, pitch - 3, "#8d5a2b", r=5)
            c.poly(_hexagon(cx, cy, pitch * 0.32), "#6b4423")
    c.rect(x0 + gw / 2 - 20, y0 + gh + 30, 40, 10, "#3d2b1f", r=4)
    c.rect(x0 - 40, h - 20, 16, 20, WOOD_DARK)
    c.rect(x0 + gw + 24, h - 20, 16, 20, WOOD_DARK)


@painter("garden_cell")
def p_garden_cell(c, e):
    """One coloured honeycomb box of a hive piece: colour= name."""
    col = CELL_COLOURS.get(e.opt("colour", "yellow"), e.opt("colour", "#ffd23f"))
    w, h = c.w, c.h
    c.rect(0.5, 0.5, w - 1, h - 1, darker(col, 0.25), r=6)
    c.rect(2, 2, w - 4, h - 5, col, r=5)
    c.poly(_hexagon(w / 2, h / 2, w * 0.3), lighter(col, 0.35), outline=darker(col, 0.2), width=1.2)
    c.ellipse(w * 0.35, h * 0.25, w * 0.14, h * 0.07, (255, 255, 255, 150))


@painter("garden_leaves")
def p_garden_leaves(c, e):
    """A hanging bough of leaves at the left edge."""
    w, h = c.w, c.h
    rng = seeded(e)
    c.line([(0, 0), (w * 0.4, h * 0.5), (w * 0.2, h)], WOOD_DARK, 6)
    for _ in range(22):
        t = rng.uniform(0, 1)
        x = w * (0.4 * min(1, 2 * t) - 0.2 * max(0, 2 * t - 1)) + rng.uniform(-25, 35)
        c.emoji("🍃", x, h * t, rng.uniform(26, 40), rot=rng.uniform(-60, 60))


# ---------------------------------------------------------------- hedgerow

@painter("garden_hedge")
def p_garden_hedge(c, e):
    """The hedge behind the bed: variant= 1..6 changes its greens and top;
    shine draws only its light patches."""
    w, h = c.w, c.h
    v = int(e.opt("variant", 1))
    rng = seeded(e)
    greens = [("#3f8f3f", "#5cb85c"), ("#2d6a4f", "#40916c"), ("#4f772d", "#90a955"),
              ("#38b000", "#70e000"), ("#386641", "#6a994e"), ("#2b9348", "#55a630")][(v - 1) % 6]
    if "shine" in e.words:
        for _ in range(40):
            c.circle(rng.uniform(0, w), rng.uniform(h * 0.25, h * 0.6), rng.uniform(6, 14), (255, 255, 200, 60))
        return
    top = h * 0.2
    c.rect(0, top + 20, w, h * 0.55, greens[0])
    for x in range(-10, int(w) + 30, 26):
        c.circle(x, top + 26 + rng.uniform(-6, 6), rng.uniform(20, 28), greens[0])
    _leafy(c, rng, 0, top + 10, w, h * 0.72, 220, [greens[1], greens[0], lighter(greens[1], 0.2)], 6, 12)


@painter("garden_bush_part")
def p_garden_bush_part(c, e):
    """One overgrown sprig of the hedge, standing on its bottom edge."""
    w, h = c.w, c.h
    rng = seeded(e)
    base = ["#3f8f3f", "#4f9a3a"][int(e.opt("kind", 1)) % 2]
    for _ in range(9):
        x = rng.uniform(w * 0.2, w * 0.8)
        c.line([(w / 2, h), (x, rng.uniform(h * 0.2, h * 0.5))], darker(base, 0.2), 2)
    _leafy(c, rng, w * 0.12, h * 0.12, w * 0.88, h * 0.7, 40, [base, LEAF, LEAF_LIGHT], 6, 12)


@painter("garden_hole")
def p_garden_hole(c, e):
    """part=hole (the dug hole), cover (the soil put back), heap (the soil
    beside the hole)."""
    w, h = c.w, c.h
    part = e.opt("part", "hole")
    rng = seeded(e)
    if part == "hole":
        c.ellipse(w / 2, h * 0.55, w * 0.46, h * 0.4, SOIL)
        c.ellipse(w / 2, h * 0.58, w * 0.34, h * 0.28, "#3b2616")
    elif part == "cover":
        c.ellipse(w / 2, h * 0.6, w * 0.44, h * 0.34, "#8e6541")
        for _ in range(16):
            c.circle(rng.uniform(w * 0.15, w * 0.85), rng.uniform(h * 0.4, h * 0.8), 2.5, SOIL_DARK)
    else:
        c.poly([(w * 0.05, h * 0.95), (w * 0.3, h * 0.2), (w * 0.55, h * 0.05), (w * 0.8, h * 0.3),
                (w * 0.95, h * 0.95)], "#8e6541")
        for _ in range(18):
            c.circle(rng.uniform(w * 0.15, w * 0.85), rng.uniform(h * 0.35, h * 0.9), 2.5, SOIL_DARK)


@painter("garden_flower")
def p_garden_flower(c, e):
    """A grown flower: its stem's foot at (0.28, 0.9) of the picture."""
    w, h = c.w, c.h
    col = CELL_COLOURS.get(e.opt("colour", "red"), "#f94144")
    fx, fy = w * 0.28, h * 0.9
    hx, hy = w * 0.5, h * 0.3
    c.line([(fx, fy), (w * 0.4, h * 0.6), (hx, hy)], "#3f8f3f", 5)
    c.ellipse(w * 0.5, h * 0.66, 16, 7, LEAF)
    c.ellipse(w * 0.2, h * 0.72, 14, 6, LEAF)
    for k in range(6):
        a = math.radians(k * 60)
        c.ellipse(hx + 20 * math.cos(a), hy + 20 * math.sin(a), 15, 15,
                  col if col != "#fdfdfd" else "#f8f1ff", outline=darker(col, 0.2), width=1.5)
    c.circle(hx, hy, 12, "#ffd23f", outline="#f4a300", width=2)


@painter("garden_blade")
def p_garden_blade(c, e):
    """One half of the hedge scissors: side=1 (its pivot near the right of
    the top) or 2 (mirrored); handle ring at the top, the blade below."""
    w, h = c.w, c.h
    side = int(e.opt("side", 1))
    canvas = Canvas(w, h)
    px, py = w * 0.6, h * 0.25
    canvas.line([(px, py), (w * 0.95, h * 0.05)], "#f94144", 7)
    canvas.circle(w * 0.92, h * 0.1, 7, None, outline="#f94144", width=4)
    canvas.poly([(px - 4, py - 4), (px + 4, py + 4), (w * 0.05, h * 0.98), (w * 0.02, h * 0.9)], "#ced4da",
                outline="#8d99ae", width=1.5)
    if side == 2:
        canvas.im = canvas.im.transpose(Image.FLIP_LEFT_RIGHT)
    c.overlay(canvas)


@painter("garden_rake")
def p_garden_rake(c, e):
    """A rake, its teeth low (10 points left of the centre, 80 below)."""
    w, h = c.w, c.h
    c.line([(w * 0.6, h * 0.02), (w * 0.36, h * 0.86)], WOOD, 6)
    c.rect(w * 0.02, h * 0.84, w * 0.7, 8, "#8d99ae", r=3)
    for k in range(7):
        x = w * 0.05 + k * w * 0.1
        c.line([(x, h * 0.88), (x, h * 0.99)], "#8d99ae", 3)


@painter("garden_shovel")
def p_garden_shovel(c, e):
    """A shovel held at (0.75, 0.25); its blade low at the left, where it
    digs (30 points left of and 130 below the grip)."""
    w, h = c.w, c.h
    c.line([(w * 0.85, h * 0.03), (w * 0.5, h * 0.62)], WOOD, 7)
    c.rect(w * 0.7, h * 0.0, w * 0.28, 9, "#f94144", r=4)
    c.poly([(w * 0.4, h * 0.6), (w * 0.62, h * 0.66), (w * 0.42, h * 0.99), (w * 0.05, h * 0.9)], "#adb5bd",
           outline="#6c757d", width=2)


@painter("garden_seed_bag")
def p_garden_seed_bag(c, e):
    w, h = c.w, c.h
    c.rect(4, 8, w - 8, h - 12, "#e9c46a", r=10, outline=darker("#e9c46a", 0.25), width=3)
    c.rect(4, 4, w - 8, 12, darker("#e9c46a", 0.15), r=5)
    c.emoji("🌱", w * 0.3, h * 0.56, h * 0.55)
    c.emoji("🌸", w * 0.7, h * 0.56, h * 0.5)


@painter("garden_seed")
def p_garden_seed(c, e):
    w, h = c.w, c.h
    c.ellipse(w / 2, h / 2, w * 0.38, h * 0.45, "#8d5a2b")
    c.ellipse(w * 0.4, h * 0.35, w * 0.12, h * 0.14, "#c68642")


@painter("garden_watering_can")
def p_garden_watering_can(c, e):
    """A watering can, its spout to the upper left."""
    w, h = c.w, c.h
    col = "#00bbf9"
    c.line([(w * 0.45, h * 0.6), (w * 0.05, h * 0.1)], darker(col, 0.1), 8)
    c.ellipse(w * 0.05, h * 0.1, 8, 6, darker(col, 0.25))
    c.rect(w * 0.38, h * 0.3, w * 0.5, h * 0.66, col, r=10)
    c.circle(w * 0.78, h * 0.4, h * 0.2, None, outline=darker(col, 0.2), width=6)
    c.rect(w * 0.44, h * 0.4, w * 0.18, h * 0.12, lighter(col, 0.4), r=4)


@painter("garden_hint")
def p_garden_hint(c, e):
    """part=circle (a soft dot) or ring (a thin ring)."""
    w, h = c.w, c.h
    if e.opt("part", "circle") == "ring":
        c.circle(w / 2, h / 2, w / 2 - 2, None, outline="#ffe66d", width=3)
    else:
        c.circle(w / 2, h / 2, w / 2 - 1, (255, 230, 109, 200))
        c.circle(w / 2, h / 2, w / 3, "#fff3b0")


@painter("garden_drop")
def p_garden_drop(c, e):
    w, h = c.w, c.h
    c.poly([(w / 2, 0), (w, h * 0.65), (0, h * 0.65)], "#4cc9f0")
    c.circle(w / 2, h * 0.65, w / 2, "#4cc9f0")
