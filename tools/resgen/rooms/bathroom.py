"""The bathroom: the room view (tiles, tub, toilet, washer, laundry basket),
the toilet close-up and its tools. Flat bright shapes; the small objects
are emoji (tools/manifest/bathroom.txt)."""
import math

from .. import geometry
from ..art import Canvas, darker, lighter, rgba
from ..painters import painter, seeded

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
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, rgba("#4cc9f0", 0.85))
    c.ellipse(c.w * 0.35, c.h * 0.35, c.w * 0.2, c.h * 0.1, rgba("#ffffff", 0.45))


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
    """The hand shower: its head round the anchor (0.1, 0.3), the hose off
    to the right."""
    hx, hy = c.w * 0.1, c.h * 0.3
    c.line([(hx + 30, hy + 20), (c.w * 0.5, c.h * 0.8), (c.w - 10, c.h * 0.6)], "#adb5bd", 10)
    c.rect(hx + 10, hy + 5, 60, 22, "#ced4da", r=10)
    c.circle(hx, hy, 34, "#adb5bd")
    c.circle(hx, hy, 28, "#e9ecef")
    for k in range(7):
        a = 2 * math.pi * k / 7
        c.circle(hx + 14 * math.cos(a), hy + 14 * math.sin(a), 3, "#6c757d")


@painter("shower_jet")
def p_shower_jet(c, e):
    """One frame of the water jet, spraying to the left from the right
    edge: frame=1..3."""
    k = int(e.opt("frame", 1))
    rng = seeded(e, k)
    y0 = c.h * 0.3
    for _ in range(26):
        end_x = rng.uniform(0, c.w * 0.4)
        end_y = y0 + rng.uniform(10, c.h * 0.65)
        c.line([(c.w - 4, y0), (end_x, end_y)], rgba("#4cc9f0", rng.uniform(0.35, 0.7)), rng.uniform(1.5, 3.5))
    for _ in range(12):
        c.circle(rng.uniform(0, c.w * 0.5), rng.uniform(y0, c.h - 4), rng.uniform(2, 4), rgba("#bde0fe", 0.8))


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
