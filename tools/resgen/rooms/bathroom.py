"""The bathroom: the room view (tiles, tub, toilet, washer, laundry basket),
the toilet close-up and its tools. Flat bright shapes; the small objects
are emoji (tools/manifest/bathroom.txt)."""
import math

from PIL import Image, ImageChops, ImageDraw

from .. import geometry
from ..art import SS, Canvas, darker, lighter, rgba
from ..painters import glossy_disc, painter, seeded, spotted

TILE, TILE_LINE = "#bde0fe", "#a2d2ff"
FLOOR_A, FLOOR_B = "#ffd6a5", "#ffc78a"
PORCELAIN, PORCELAIN_SHADE = "#ffffff", "#dbe7f3"


def _tiles(c, y0, y1, size=32):
    c.rect(0, y0, c.w, y1 - y0, TILE)
    for x in range(0, int(c.w) + size, size):
        c.line([(x, y0), (x, y1)], TILE_LINE, 1.5)
    for y in range(int(y0), int(y1), size):
        c.line([(0, y), (c.w, y)], TILE_LINE, 1.5)


def _floor(c, y0):
    c.rect(0, y0, c.w, c.h - y0, FLOOR_A)
    size = 44
    for i, x in enumerate(range(-size, int(c.w) + size, size)):
        for j, y in enumerate(range(int(y0), int(c.h) + size, size // 2)):
            if (i + j) % 2:
                c.rect(x + (j % 2) * size / 2, y, size / 2, size / 4, FLOOR_B)
    c.rect(0, y0 - 4, c.w, 6, darker(TILE, 0.2))


def _tub(c, cx, top, w, h):
    c.rect(cx - w / 2, top + h * 0.18, w, h * 0.82, darker(PORCELAIN_SHADE, 0.05), r=h * 0.3)
    c.rect(cx - w / 2 + 6, top + h * 0.12, w - 12, h * 0.7, PORCELAIN, r=h * 0.28)
    c.ellipse(cx, top + h * 0.2, w / 2 - 8, h * 0.14, "#e7f2fb")
    for fx in (0.2, 0.8):
        c.rect(cx - w / 2 + w * fx - 6, top + h * 0.9, 12, h * 0.12, "#f9c74f", r=4)
    # the tap and the shower hose on the wall
    c.rect(cx - w / 2 + 18, top - 30, 10, 34, "#adb5bd", r=4)
    c.circle(cx - w / 2 + 23, top - 32, 9, "#ced4da")


def _toilet(c, cx, cy, s=1.0):
    c.rect(cx - 30 * s, cy - 80 * s, 60 * s, 54 * s, PORCELAIN_SHADE, r=10 * s)
    c.rect(cx - 27 * s, cy - 78 * s, 54 * s, 46 * s, PORCELAIN, r=9 * s)
    c.rect(cx - 20 * s, cy - 22 * s, 40 * s, 60 * s, PORCELAIN_SHADE, r=8 * s)
    c.ellipse(cx, cy - 18 * s, 40 * s, 16 * s, PORCELAIN, outline=PORCELAIN_SHADE, width=3 * s)
    c.ellipse(cx, cy - 18 * s, 26 * s, 9 * s, "#a0c4ff")
    c.rect(cx - 26 * s, cy + 34 * s, 52 * s, 10 * s, PORCELAIN_SHADE, r=5 * s)


@painter("bathroom_bg")
def p_bathroom_bg(c, e):
    """The room view: tiled wall, floor, the tub on the left, the toilet."""
    ox, oy = 352, 180
    _tiles(c, 0, 250)
    _floor(c, 250)
    c.rect(ox - 40, 40, 120, 80, "#fefae0", r=10, outline="#ffb703", width=5)   # mirror
    c.ellipse(ox - 10, 70, 20, 10, "#ffffff")
    _tub(c, ox - 150, 200, 290, 110)
    _toilet(c, ox + 95, oy + 40)
    c.rect(ox + 45, oy - 8, 30, 6, "#adb5bd", r=3)                         # paper holder


@painter("bathroom_wall_piece")
def p_bathroom_wall_piece(c, e):
    """The wall at the left edge, in front of everything."""
    c.rect(0, 0, c.w * 0.8, c.h, "#90c2f0")
    c.rect(c.w * 0.8 - 8, 0, 12, c.h, darker("#90c2f0", 0.2))
    for y in range(20, int(c.h), 40):
        c.line([(0, y), (c.w * 0.8 - 8, y)], lighter("#90c2f0", 0.3), 2)


@painter("bathroom_light")
def p_bathroom_light(c, e):
    """Soft light and shade over the room: kind=light|highlite|glow|shadow."""
    kind = e.opt("kind", "light")
    if kind == "light":
        c.ellipse(c.w * 0.55, 0, c.w * 0.35, c.h * 0.55, rgba("#fff8d6", 0.18))
    elif kind == "highlite":
        for i in range(3):
            x = c.w * (0.2 + 0.25 * i)
            c.poly([(x, 0), (x + 30, 0), (x - 40, 240), (x - 70, 240)], rgba("#ffffff", 0.08))
    elif kind == "glow":
        c.ellipse(c.w * 0.5, c.h * 0.1, c.w * 0.2, c.h * 0.12, rgba("#fffbe6", 0.15))
    else:
        c.rect(0, c.h - 18, c.w, 18, rgba("#000000", 0.08))


@painter("washer")
def p_washer(c, e):
    """The washing machine with its round glass door."""
    w, h = c.w, c.h
    c.rect(2, 4, w - 4, h - 6, PORCELAIN_SHADE, r=14)
    c.rect(4, 2, w - 8, h - 10, PORCELAIN, r=12)
    c.rect(4, 2, w - 8, h * 0.2, "#e9ecef", r=12)
    c.circle(w * 0.78, h * 0.1, h * 0.04, "#ff6f91")
    c.rect(w * 0.12, h * 0.06, w * 0.35, h * 0.08, "#ced4da", r=4)
    r = min(w, h) * 0.33
    c.circle(w / 2, h * 0.58, r + 8, "#adb5bd")
    c.circle(w / 2, h * 0.58, r, "#4cc9f0")
    c.ellipse(w / 2 - r * 0.35, h * 0.58 - r * 0.4, r * 0.3, r * 0.18, lighter("#4cc9f0", 0.6))


@painter("basket")
def p_basket(c, e):
    """A wicker laundry basket: part=back (its inside rim) or front."""
    w, h = c.w, c.h
    col = e.opt("colour", "#e9c46a")
    if e.opt("part", "front") == "back":
        c.ellipse(w / 2, h * 0.5, w * 0.46, h * 0.42, darker(col, 0.35))
        c.ellipse(w / 2, h * 0.45, w * 0.42, h * 0.3, darker(col, 0.5))
        return
    c.poly([(w * 0.04, h * 0.1), (w * 0.96, h * 0.1), (w * 0.88, h * 0.98), (w * 0.12, h * 0.98)], col)
    for k in range(1, 4):
        y = h * (0.1 + 0.22 * k)
        c.line([(w * 0.06, y), (w * 0.94, y)], darker(col, 0.2), 2)
    c.rect(w * 0.02, 0, w * 0.96, h * 0.18, darker(col, 0.15), r=h * 0.08)


@painter("paper_roll")
def p_paper_roll(c, e):
    """The toilet roll on its holder: state=full|empty."""
    w, h = c.w, c.h
    c.rect(0, h * 0.1, w, h * 0.12, "#adb5bd", r=2)
    if e.opt("state", "full") == "full":
        c.rect(w * 0.15, h * 0.15, w * 0.7, h * 0.55, "#ffffff", outline="#dee2e6", width=1.5, r=3)
        c.rect(w * 0.15, h * 0.6, w * 0.35, h * 0.35, "#ffffff", outline="#dee2e6", width=1)
    else:
        c.rect(w * 0.35, h * 0.15, w * 0.3, h * 0.5, "#c8a27a", r=3)
    c.circle(w * 0.5, h * 0.18, w * 0.08, "#6c757d")


# ---------------------------------------------------------------- toilet close-up

@painter("wc_bg")
def p_wc_bg(c, e):
    """The toilet seen from above, its bowl round the screen centre."""
    ox, oy = 352 - 12, 180 - 10
    _tiles(c, 0, c.h, size=40)
    c.ellipse(ox, oy + 8, 170, 178, PORCELAIN_SHADE)
    c.ellipse(ox, oy, 165, 172, PORCELAIN)
    rim = geometry.polygons(e, "bowl_rim")[0]
    c.poly([(ox + x, oy + y) for x, y in rim], "#e3edf7", outline=PORCELAIN_SHADE, width=4)


@painter("wc_water")
def p_wc_water(c, e):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, rgba("#4cc9f0", 0.8))
    c.ellipse(c.w * 0.4, c.h * 0.35, c.w * 0.18, c.h * 0.08, rgba("#ffffff", 0.5))


@painter("wc_shine")
def p_wc_shine(c, e):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, None, outline=rgba("#ffffff", 0.8), width=6)
    rng = seeded(e)
    for _ in range(7):
        a = rng.uniform(0, 2 * math.pi)
        x, y = c.w / 2 + math.cos(a) * c.w * 0.42, c.h / 2 + math.sin(a) * c.h * 0.42
        c.star(x, y, 12, 3, 4, "#fffbd1")


@painter("spray_can")
def p_spray_can(c, e):
    """The germ spray, nozzle up and to the left."""
    w, h = c.w, c.h
    c.rect(w * 0.15, h * 0.2, w * 0.7, h * 0.78, "#43aa8b", r=w * 0.2)
    c.rect(w * 0.15, h * 0.45, w * 0.7, h * 0.25, "#ffffff")
    c.emoji("🦠", w * 0.5, h * 0.575, h * 0.2)
    c.line([(w * 0.3, h * 0.5), (w * 0.7, h * 0.65)], "#f94144", 3)
    c.rect(w * 0.3, h * 0.08, w * 0.4, h * 0.14, "#adb5bd", r=3)
    c.rect(w * 0.1, h * 0.02, w * 0.45, h * 0.08, "#f94144", r=3)


@painter("spray_cloud")
def p_spray_cloud(c, e):
    rng = seeded(e)
    for _ in range(22):
        x, y = rng.uniform(c.w * 0.15, c.w * 0.85), rng.uniform(c.h * 0.1, c.h * 0.85)
        r = rng.uniform(6, 14)
        c.circle(x, y, r, rgba("#d8f3dc", rng.uniform(0.35, 0.7)))


@painter("plunger")
def p_plunger(c, e):
    w, h = c.w, c.h
    c.rect(w * 0.45, 0, w * 0.1, h * 0.75, "#c98b55", r=4)
    c.rect(w * 0.42, 0, w * 0.16, h * 0.05, "#8b5a3c", r=4)
    c.ellipse(w / 2, h * 0.86, w * 0.48, h * 0.13, "#f94144")
    c.ellipse(w / 2, h * 0.8, w * 0.3, h * 0.07, lighter("#f94144", 0.3))


@painter("toilet_brush")
def p_toilet_brush(c, e):
    """Handle up, bristles low: the tip lies 20 left of and 60 below the
    anchor (0.65, 0.5)."""
    w, h = c.w, c.h
    c.line([(w * 0.85, h * 0.02), (w * 0.5, h * 0.7)], "#9b5de5", 9)
    c.circle(w * 0.85, h * 0.03, 6, "#b5179e")
    tip_x, tip_y = w * 0.65 - 20, h * 0.5 + 60
    c.ellipse(tip_x, tip_y, 26, 30, "#00bbf9")
    for k in range(9):
        a = -math.pi / 2 + k * math.pi / 8
        c.line([(tip_x, tip_y), (tip_x + math.cos(a) * 30, tip_y + math.sin(a) * 34)], "#0096c7", 2)


# ---------------------------------------------------------------- bath close-up

@painter("bath_bg")
def p_bath_bg(c, e):
    """The tub seen from above and the floor before it; the tub's inside is
    the shape the sponge is tested against (origin= puts the screen's
    content origin into the picture)."""
    _tiles(c, 0, 190, size=40)
    _floor(c, 190)
    inside = geometry.polygons(e, "tub_polygon")[0]
    cx = sum(x for x, _ in inside) / len(inside)
    cy = sum(y for _, y in inside) / len(inside)
    rim = [(cx + (x - cx) * 1.18, cy + (y - cy) * 1.22) for x, y in inside]
    c.poly([(x, y + 12) for x, y in rim], PORCELAIN_SHADE)
    c.poly(rim, PORCELAIN, outline=PORCELAIN_SHADE, width=4)
    c.poly(inside, "#e7f2fb", outline="#c9d8e8", width=3)
    c.circle(inside[2][0] + 40, inside[2][1] + 20, 8, "#adb5bd")   # the drain


@painter("bath_overlay")
def p_bath_overlay(c, e):
    """kind=light (a soft window light) or shadow (drawn multiplied)."""
    if e.opt("kind", "light") == "light":
        c.poly([(c.w * 0.7, 0), (c.w * 0.85, 0), (c.w * 0.6, c.h), (c.w * 0.4, c.h)], rgba("#ffffff", 0.12))
    else:
        c.rect(0, c.h - 30, c.w, 30, rgba("#d0c0a8", 0.5))


@painter("bath_water")
def p_bath_water(c, e):
    """The water of a full tub: the tub's inside (geo=, origin= as for the
    background, whose frame it shares) in clear blue, a little darker
    along the sides, with ripples and glints on its surface."""
    inside = geometry.polygons(e)[0]
    cx = sum(x for x, _ in inside) / len(inside)
    cy = sum(y for _, y in inside) / len(inside)

    def towards_middle(k):
        return [(cx + (x - cx) * k, cy + (y - cy) * k) for x, y in inside]
    c.poly(towards_middle(0.98), rgba("#2fa8d8", 0.6))
    c.poly(towards_middle(0.88), rgba("#4cc9f0", 0.55))
    rng = seeded(e)
    a = math.atan2(inside[1][1] - inside[0][1], inside[1][0] - inside[0][0])   # along the tub
    ux, uy = math.cos(a), math.sin(a)
    for _ in range(14):
        k = rng.uniform(0.1, 0.75)
        x0, y0 = towards_middle(k)[rng.randrange(4)]
        x0, y0 = cx + (x0 - cx) * rng.uniform(0.3, 1), cy + (y0 - cy) * rng.uniform(0.3, 1)
        length = rng.uniform(18, 46)
        pts = [(x0 + ux * length * t - uy * 2.5 * math.sin(math.pi * t), y0 + uy * length * t + ux * 2.5 * math.sin(math.pi * t))
               for t in (i / 8 for i in range(9))]
        c.line(pts, rgba("#ffffff", rng.uniform(0.35, 0.6)), rng.uniform(1.5, 2.6))
    for _ in range(6):
        c.circle(cx + rng.uniform(-150, 150), cy + rng.uniform(-50, 50), rng.uniform(2, 3.5), rgba("#ffffff", 0.55))
    # nothing over the tub's rim
    rim = Image.new("L", c.im.size, 0)
    ImageDraw.Draw(rim).polygon([(x * SS, y * SS) for x, y in towards_middle(0.98)], fill=255)
    c.im.putalpha(ImageChops.multiply(c.im.getchannel("A"), rim))


@painter("mop")
def p_mop(c, e):
    """The mop lying along the picture; its pad near the top-left corner,
    which points down once the picture is turned by -100 degrees."""
    c.line([(60, 40), (c.w - 8, c.h * 0.75)], "#c98b55", 9)
    c.rect(c.w - 26, c.h * 0.7, 22, 14, "#f94144", r=5)
    for k in range(9):
        c.line([(35, 30), (8 + k * 7, 4 + (k % 3) * 4)], "#9b5de5", 7)
    c.ellipse(35, 30, 26, 20, "#b5179e")


@painter("shower_head")
def p_shower_head(c, e):
    """The hand shower: its head round the anchor (0.1, 0.3), its sprinkler
    face turned left, where the game starts the jet (19 left of the
    anchor); the handle and the hose off to the right."""
    hx, hy = c.w * 0.1, c.h * 0.3
    c.line([(hx + 30, hy + 20), (c.w * 0.5, c.h * 0.8), (c.w - 10, c.h * 0.6)], "#adb5bd", 10)
    c.rect(hx + 10, hy + 5, 60, 22, "#adb5bd", r=10)
    c.rect(hx + 12, hy + 7, 56, 18, "#ced4da", r=9)
    c.rect(hx + 16, hy + 10, 48, 4, "#e9ecef", r=2)
    c.circle(hx, hy, 24, "#adb5bd")
    c.circle(hx + 1, hy, 20.5, "#e9ecef")
    fx = hx - 19
    c.ellipse(fx, hy, 8, 24, "#adb5bd")
    c.ellipse(fx, hy, 5.5, 21, "#dee2e6")
    for k in range(7):
        c.circle(fx - 0.5, hy - 15 + k * 5, 1.5, "#6c757d")


@painter("shower_jet")
def p_shower_jet(c, e):
    """One frame of the water jet (frame=1..3): streams from the shower's
    face at the right edge, 0.6 of the way down, fanning out to the left
    over the block the shower rinses, and the drops falling there."""
    k = int(e.opt("frame", 1))
    rng = seeded(e, k)
    y0 = c.h * 0.6
    for _ in range(30):
        start_y = y0 + rng.uniform(-12, 12)
        end_x = rng.uniform(0, c.w * 0.35)
        end_y = min(max(y0 - 30 + (start_y - y0) * 5 + rng.uniform(-12, 12), 4), c.h * 0.76)
        c.line([(c.w - 4, start_y), (end_x, end_y)], rgba("#4cc9f0", rng.uniform(0.35, 0.7)), rng.uniform(1.5, 3.2))
    for _ in range(16):
        c.circle(rng.uniform(c.w * 0.05, c.w * 0.7), rng.uniform(6, c.h * 0.74), rng.uniform(1.5, 3.5),
                 rgba("#bde0fe", 0.85))


@painter("bin")
def p_bin(c, e):
    """A waste bin: part=back (its inside rim) or front."""
    col = e.opt("colour", "#43aa8b")
    if e.opt("part", "front") == "back":
        c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, darker(col, 0.5))
        return
    w, h = c.w, c.h
    c.poly([(4, 8), (w - 4, 8), (w - 14, h - 2), (14, h - 2)], col)
    for k in range(1, 5):
        x = w * k / 5
        c.line([(x, 14), (w / 2 + (x - w / 2) * 0.8, h - 8)], darker(col, 0.2), 3)
    c.rect(0, 0, w, 14, lighter(col, 0.2), r=6)


@painter("foam")
def p_foam(c, e):
    rng = seeded(e)
    for _ in range(7):
        r = rng.uniform(0.18, 0.3) * min(c.w, c.h)
        x, y = rng.uniform(r, c.w - r), rng.uniform(r, c.h - r)
        c.circle(x, y, r, rgba("#ffffff", 0.9), outline=rgba("#bde0fe", 0.9), width=1.2)
        c.circle(x - r * 0.3, y - r * 0.3, r * 0.25, "#ffffff")


# ---------------------------------------------------------------- washing machine close-up
# The mini-game's pictures: the 704 x 360 background has the mini-game's
# origin at (112, 20); the washer stands at (75, 229) of the mini-game, the
# baskets at (90, 300) and (360, 300), the cabinet's corner at (525, 340).

WASH_WALL, WASH_WALL_LINE = "#cdeac0", "#b5dca3"
STEEL, STEEL_DARK = "#ced4da", "#6c757d"


@painter("washing_bg")
def p_washing_bg(c, e):
    """The laundry corner: tiled wall, a shelf, the floor the heap lies on."""
    ox, oy = 112, 20
    c.rect(0, 0, c.w, 236, WASH_WALL)
    for x in range(0, int(c.w) + 36, 36):
        c.line([(x, 0), (x, 236)], WASH_WALL_LINE, 1.5)
    for y in range(0, 236, 36):
        c.line([(0, y), (c.w, y)], WASH_WALL_LINE, 1.5)
    _floor(c, 236)
    c.rect(ox + 215, oy + 199, 130, 7, "#b07d62", r=3)                     # the shelf the bottles stand on
    c.rect(ox + 225, oy + 206, 7, 10, darker("#b07d62", 0.2))
    c.rect(ox + 328, oy + 206, 7, 10, darker("#b07d62", 0.2))
    c.rect(ox + 40, oy + 20, 90, 60, "#fefae0", r=8, outline="#f4a261", width=4)   # a small window
    c.line([(ox + 85, oy + 22), (ox + 85, oy + 78)], "#f4a261", 3)
    c.ellipse(ox + 240, oy + 316, 110, 14, rgba("#000000", 0.08))          # where the heap lies


@painter("washing_drum")
def p_washing_drum(c, e):
    """The drum seen through the door: holes and three paddles, so that it shows
    turning."""
    w, h = c.w, c.h
    c.circle(w / 2, h / 2, w / 2 - 1, "#495057")
    c.circle(w / 2, h / 2, w / 2 - 5, "#868e96")
    for ring, n in ((0.32, 12), (0.18, 6)):
        for k in range(n):
            a = 2 * math.pi * k / n
            c.circle(w / 2 + math.cos(a) * w * ring, h / 2 + math.sin(a) * h * ring, 1.6, "#495057")
    for k in range(3):
        a = 2 * math.pi * k / 3 - math.pi / 2
        x, y = w / 2 + math.cos(a) * w * 0.4, h / 2 + math.sin(a) * h * 0.4
        c.circle(x, y, 5, "#dee2e6")


@painter("washing_drum_shadow")
def p_washing_drum_shadow(c, e):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, None, outline=rgba("#000000", 0.35), width=6)


@painter("washing_front")
def p_washing_front(c, e):
    """The washer's body; its round window (centre 3 below the picture's
    centre) is left open so the drum shows through it."""
    w, h = c.w, c.h
    c.rect(0, 2, w, h - 2, PORCELAIN_SHADE, r=12)
    c.rect(2, 0, w - 4, h - 4, PORCELAIN, r=11)
    c.rect(6, 4, w - 12, 34, "#e9ecef", r=8)                               # the control panel
    c.circle(w * 0.62, 20, 8, STEEL, outline=STEEL_DARK, width=1.5)        # the dial
    c.line([(w * 0.62, 20), (w * 0.62 + 5, 15)], STEEL_DARK, 1.5)
    c.rect(4, h - 12, w - 8, 6, PORCELAIN_SHADE, r=3)
    cx, cy = w / 2, h / 2 + 3
    c.circle(cx, cy, 41, STEEL)
    c.circle(cx, cy, 38, (0, 0, 0, 0))                                     # the window


@painter("washing_door")
def p_washing_door(c, e):
    """The round glass door: state=closed (face on) or open (swung to the
    left, seen edge on)."""
    w, h = c.w, c.h
    glass = rgba("#a0c4ff", 0.35)
    if e.opt("state", "closed") == "closed":
        c.circle(w / 2, h / 2, w / 2 - 1, STEEL_DARK)
        c.circle(w / 2, h / 2, w / 2 - 5, STEEL)
        c.circle(w / 2, h / 2, w / 2 - 10, (0, 0, 0, 0))
        c.circle(w / 2, h / 2, w / 2 - 10, glass)
        c.ellipse(w * 0.36, h * 0.34, w * 0.12, h * 0.06, rgba("#ffffff", 0.6))
        c.rect(w - 10, h / 2 - 10, 8, 20, STEEL_DARK, r=3)                  # the handle
        return
    c.ellipse(w * 0.76, h / 2, w * 0.22, h / 2 - 1, STEEL_DARK)
    c.ellipse(w * 0.76, h / 2, w * 0.17, h / 2 - 6, glass)
    c.rect(w - 6, h * 0.3, 5, h * 0.4, STEEL, r=2)                         # the hinge


@painter("washing_drawer")
def p_washing_drawer(c, e):
    """The detergent drawer: part=in (the slot), out (the tray with powder
    in it) or front (its handle face)."""
    w, h = c.w, c.h
    part = e.opt("part", "front")
    if part == "in":
        c.rect(0, 0, w, h, "#343a40", r=4)
    elif part == "out":
        c.rect(0, 0, w, h, "#dee2e6", r=4, outline=STEEL_DARK, width=1.5)
        c.rect(4, 4, w - 8, h - 8, "#bde0fe", r=3)
    else:
        c.rect(0, h * 0.2, w, h * 0.6, "#f1f3f5", r=4, outline=STEEL, width=1.5)
        c.rect(w * 0.3, h * 0.42, w * 0.4, h * 0.16, STEEL_DARK, r=2)


@painter("washing_button")
def p_washing_button(c, e):
    """The start button: state=on (lit) or off."""
    on = e.opt("state", "off") == "on"
    col = "#70e000" if on else "#adb5bd"
    glossy_disc(c, c.w / 2, c.h / 2, c.w / 2 - 1, col)
    c.poly([(c.w * 0.42, c.h * 0.32), (c.w * 0.42, c.h * 0.68), (c.w * 0.7, c.h * 0.5)], "#ffffff")


@painter("washing_bottle")
def p_washing_bottle(c, e):
    """A detergent bottle, neck up (its cap is a picture of its own)."""
    w, h = c.w, c.h
    col = e.opt("colour", "#ff6f91")
    c.rect(w * 0.36, h * 0.06, w * 0.28, h * 0.2, darker(col, 0.15), r=2)
    c.rect(w * 0.08, h * 0.22, w * 0.84, h * 0.76, col, r=w * 0.2)
    c.rect(w * 0.18, h * 0.45, w * 0.64, h * 0.32, "#ffffff", r=4)
    c.emoji("🫧", w / 2, h * 0.61, h * 0.24)
    c.rect(w * 0.14, h * 0.28, w * 0.12, h * 0.5, lighter(col, 0.35), r=3)


@painter("washing_cap")
def p_washing_cap(c, e):
    col = e.opt("colour", "#ff6f91")
    c.rect(0, c.h * 0.15, c.w, c.h * 0.85, darker(col, 0.3), r=2)
    c.rect(c.w * 0.1, 0, c.w * 0.8, c.h * 0.5, darker(col, 0.1), r=2)


@painter("washing_drop")
def p_washing_drop(c, e):
    """A drop of detergent, white so that each kind tints it."""
    w, h = c.w, c.h
    c.poly([(w / 2, 0), (w * 0.85, h * 0.6), (w * 0.15, h * 0.6)], "#ffffff")
    c.circle(w / 2, h * 0.62, min(w, h) * 0.36, "#ffffff")


@painter("washing_pin")
def p_washing_pin(c, e):
    col = e.opt("colour", "#00bbf9")
    w, h = c.w, c.h
    c.rect(w * 0.1, 0, w * 0.8, h, col, r=w * 0.3)
    c.line([(w / 2, h * 0.15), (w / 2, h * 0.9)], darker(col, 0.35), 0.8)
    c.circle(w / 2, h * 0.38, w * 0.22, STEEL)


@painter("washing_rope")
def p_washing_rope(c, e):
    """The clothes line, a twisted cord along the middle of the picture."""
    y = c.h / 2
    c.line([(0, y), (c.w, y)], "#b08968", 2.6)
    for x in range(0, int(c.w), 6):
        c.line([(x, y - 1), (x + 3, y + 1)], "#7f5539", 0.9, round_caps=False)


@painter("washing_shampoo")
def p_washing_shampoo(c, e):
    """The little shampoo bottle lying on the cabinet, cap to the right."""
    w, h = c.w, c.h
    c.rect(0, h * 0.1, w * 0.72, h * 0.85, "#9b5de5", r=h * 0.3)
    c.rect(w * 0.1, h * 0.3, w * 0.45, h * 0.4, "#ffffff", r=2)
    c.rect(w * 0.7, h * 0.3, w * 0.3, h * 0.45, "#f9c74f", r=2)


@painter("washing_cabinet")
def p_washing_cabinet(c, e):
    """The cabinet in the right foreground; its top (y 12) holds the shampoo."""
    w, h = c.w, c.h
    wood = "#e9c46a"
    c.rect(0, 10, w, 8, darker(wood, 0.15), r=3)
    c.rect(4, 18, w - 8, h - 18, wood)
    for y0 in (26, 90):
        c.rect(10, y0, w - 20, 56, lighter(wood, 0.2), r=4, outline=darker(wood, 0.2), width=2)
        c.circle(w / 2, y0 + 28, 4, darker(wood, 0.4))


@painter("washing_curtain")
def p_washing_curtain(c, e):
    """A curtain hanging from a rod: side=l or r (the rod on the outer edge)."""
    w, h = c.w, c.h
    col = "#ffafcc"
    c.rect(0, 0, w, 8, "#b08968", r=3)
    folds = max(2, int(w / 16))
    for k in range(folds):
        x = w * k / folds
        c.poly([(x, 6), (x + w / folds, 6), (x + w / folds * 0.9, h), (x + w / folds * 0.1, h)],
               col if k % 2 else darker(col, 0.08))
    c.rect(0, h * 0.55, w, 10, darker(col, 0.25), r=4)                    # the tie-back


@painter("washing_towel")
def p_washing_towel(c, e):
    """A folded bath towel with a stripe; dirty (brown smudges) or
    silhouette (plain white, the line's outline)."""
    w, h = c.w, c.h
    if "silhouette" in e.words:
        c.rect(1, 1, w - 2, h - 2, "#ffffff", r=4)
        return
    c.rect(1, 1, w - 2, h - 2, "#f8f9fa", r=4, outline="#dee2e6", width=1)
    for y in (h * 0.78, h * 0.86):
        c.rect(1, y, w - 2, h * 0.04, "#4cc9f0")
    if "dirty" in e.words:
        spotted(c, seeded(e), 4, "#7d6547")


@painter("washing_bubble")
def p_washing_bubble(c, e):
    r = min(c.w, c.h) / 2 - 0.3
    c.circle(c.w / 2, c.h / 2, r, rgba("#e0f7ff", 0.45), outline=rgba("#ffffff", 0.95), width=0.7)
    c.circle(c.w * 0.36, c.h * 0.34, r * 0.28, "#ffffff")


@painter("washing_pixel")
def p_washing_pixel(c, e):
    """A plain white stroke (tinted by the particles that use it)."""
    c.rect(0, 0, c.w, c.h, "#ffffff")
