"""The bedroom's pictures: the bare room and its window, the wall paints,
the furniture in five looks each, the foreground pieces and the paint
roller. The dirt is the eraser's (tools/manifest/doodles.txt),
the duster and the towel the attic's.

Room pictures share one frame: the 704 x 360 backdrop is centred on the
content centre (240, 160), so a content point (x, y) is (x + 112, y + 20)
of the backdrop. The window is the hole that the sky (centred 52 to 78
points right of the centre) always fills.
"""
import math

from ..art import darker, lighter
from ..painters import painter, seeded

# Backdrop frame: content -> backdrop points.
OX, OY = 112, 20
# The window hole, in content points (x, y, w, h): within every place of the sky.
WIN = (264, 92, 82, 136)
FRAME = 7
CEILING, FLOOR = 30, 252  # content y of the ceiling's edge and of the floor

WALL_COLOURS = ["#f6c89f", "#a8d8ea", "#c9e4a5", "#f7b2c4", "#d4c1ec"]
WOOD = ["#c98b55", "#8b5a3c", "#e3b27a", "#6f8fb8", "#d27373"]
CLOTH = ["#ff6f91", "#00bbf9", "#90be6d", "#9b5de5", "#f9c74f"]


def _win_local():
    x, y, w, h = WIN
    return x + OX, y + OY, w, h


def _cut_window(c, grow=0):
    """Clears the window (and `grow` points around it) from what is drawn."""
    x, y, w, h = _win_local()
    from PIL import ImageDraw
    from ..art import SS
    d = ImageDraw.Draw(c.im)
    d.rectangle([(x - grow) * SS, (y - grow) * SS, (x + w + grow) * SS - 1, (y + h + grow) * SS - 1],
                fill=(0, 0, 0, 0))


@painter("bedroom_bg")
def p_bedroom_bg(c, e):
    """The bare room: ceiling, plain wall, skirting, wooden floor, window frame."""
    w, h = c.w, c.h
    rng = seeded(e)
    c.vgradient(0, 0, w, CEILING + OY, "#f4efe6", "#e4dccd")
    c.rect(0, CEILING + OY, w, FLOOR - CEILING, "#e9e1d3")
    c.rect(0, CEILING + OY - 3, w, 5, "#d6cbb8")
    fy = FLOOR + OY
    c.vgradient(0, fy, w, h - fy, "#c48a57", "#9c6538")
    for k in range(1, 6):
        y = fy + (h - fy) * k / 6
        c.line([(0, y), (w, y)], "#8a5630", 0.8, round_caps=False)
    for k in range(18):
        x = rng.uniform(0, w)
        row = rng.randrange(6)
        y0 = fy + (h - fy) * row / 6
        c.line([(x, y0), (x, y0 + (h - fy) / 6)], "#8a5630", 0.8, round_caps=False)
    c.rect(0, fy - 6, w, 8, "#f8f4ec")
    c.rect(0, fy + 1, w, 1.5, "#cbbfa9")
    # the window: frame, sill and the cross of its bars
    x, y, ww, wh = _win_local()
    c.rect(x - FRAME, y - FRAME, ww + 2 * FRAME, wh + 2 * FRAME, "#ffffff", r=3)
    c.rect(x - FRAME - 5, y + wh + FRAME - 2, ww + 2 * FRAME + 10, 7, "#f1ebe0", r=2)
    _cut_window(c)
    c.rect(x + ww / 2 - 2, y, 4, wh, "#ffffff")
    c.rect(x, y + wh * 0.45 - 2, ww, 4, "#ffffff")


@painter("bedroom_wall")
def p_bedroom_wall(c, e):
    """A wall paint: the wall between ceiling and skirting in colour=, with a
    pattern (pattern=stripes|dots|plain|diamonds|waves); the window and its
    frame stay clear."""
    w = c.w
    col = e.opt("colour", WALL_COLOURS[0])
    top, bottom = CEILING + OY + 2, FLOOR + OY - 6
    c.rect(0, top, w, bottom - top, col)
    pat = e.opt("pattern", "plain")
    soft = darker(col, 0.08)
    if pat == "stripes":
        for x in range(0, int(w), 28):
            c.rect(x, top, 12, bottom - top, soft)
    elif pat == "dots":
        for i, y in enumerate(range(int(top) + 12, int(bottom), 24)):
            for x in range(12 + (i % 2) * 12, int(w), 24):
                c.circle(x, y, 3, lighter(col, 0.3))
    elif pat == "diamonds":
        for i, y in enumerate(range(int(top) + 14, int(bottom), 28)):
            for x in range((i % 2) * 14, int(w) + 14, 28):
                c.poly([(x, y - 7), (x + 5, y), (x, y + 7), (x - 5, y)], soft)
    elif pat == "waves":
        for y in range(int(top) + 16, int(bottom), 26):
            c.line([(x, y + 4 * math.sin(x / 14)) for x in range(0, int(w) + 6, 6)], soft, 2.5)
    c.rect(0, bottom - 16, w, 3, darker(col, 0.15))
    _cut_window(c, FRAME + 1)


@painter("bedroom_wall_shadow")
def p_bedroom_wall_shadow(c, e):
    """Soft shade under the ceiling, in the corners and over the floor's far end."""
    w, h = c.w, c.h
    top = CEILING + OY
    for k in range(10):
        c.rect(0, top + k * 2, w, 2, (60, 40, 20, int(40 - k * 4)))
    for k in range(14):
        a = int(44 - k * 3)
        c.rect(k * 4, top, 4, h - top, (60, 40, 20, a))
        c.rect(w - (k + 1) * 4, top, 4, h - top, (60, 40, 20, a))
    fy = FLOOR + OY
    for k in range(6):
        c.rect(0, fy + 2 + k * 2, w, 2, (40, 20, 0, int(36 - k * 6)))
    _cut_window(c, FRAME + 1)


@painter("bedroom_sky")
def p_bedroom_sky(c, e):
    """What the window shows: sky, a cloud, a hill and the top of a tree."""
    w, h = c.w, c.h
    c.vgradient(0, 0, w, h, "#5ec8ff", "#cdeffc")
    c.ellipse(w * 0.3, h * 0.25, 18, 8, "#ffffff")
    c.ellipse(w * 0.42, h * 0.22, 14, 9, "#ffffff")
    c.circle(w * 0.78, h * 0.16, 9, "#ffe066")
    c.ellipse(w * 0.3, h * 1.02, w * 0.9, h * 0.28, "#86d26b")
    c.ellipse(w * 0.9, h * 0.95, w * 0.5, h * 0.22, "#6cc155")
    c.circle(w * 0.72, h * 0.7, 14, "#4fa34a")
    c.circle(w * 0.62, h * 0.75, 11, "#5cb357")


@painter("bedroom_light")
def p_bedroom_light(c, e):
    """Sunlight falling from the window onto the floor: pale beams."""
    w, h = c.w, c.h
    # the light picture is 570 wide and centred like the backdrop
    ox = (704 - w) / 2
    x, y, ww, wh = _win_local()
    x -= ox
    beam = (255, 248, 210, 34)
    c.poly([(x, y), (x + ww, y), (x + ww + 70, h), (x - 30, h)], beam)
    c.poly([(x + ww * 0.2, y + 10), (x + ww * 0.8, y + 10), (x + ww + 30, h), (x + 10, h)], (255, 250, 225, 26))


@painter("bedroom_bed")
def p_bedroom_bed(c, e):
    """A bed seen from the side, headboard left: wood=, cloth=, style=1..5."""
    w, h = c.w, c.h
    wood, cloth = e.opt("wood", WOOD[0]), e.opt("cloth", CLOTH[0])
    style = int(e.opt("style", 1))
    head_w = w * 0.09
    # headboard and footboard
    if style in (1, 4):
        c.rect(0, h * 0.08, head_w, h * 0.92, wood, r=6)
    elif style == 2:
        c.ellipse(head_w / 2, h * 0.3, head_w * 0.9, h * 0.26, wood)
        c.rect(0, h * 0.3, head_w, h * 0.7, wood)
    elif style == 3:
        for k in range(4):
            c.rect(k * head_w / 4, h * 0.12, head_w / 5, h * 0.88, wood, r=2)
        c.rect(0, h * 0.1, head_w, h * 0.06, darker(wood, 0.2), r=2)
    else:
        c.rect(0, h * 0.18, head_w, h * 0.82, wood, r=head_w / 2)
    c.rect(w - head_w * 0.8, h * 0.45, head_w * 0.8, h * 0.55, darker(wood, 0.1), r=5)
    # frame, mattress, blanket, pillow
    c.rect(head_w * 0.6, h * 0.6, w - head_w * 1.2, h * 0.2, wood, r=4)
    c.rect(head_w * 0.6, h * 0.8, head_w * 0.5, h * 0.2, darker(wood, 0.25))
    c.rect(w - head_w * 1.1, h * 0.8, head_w * 0.5, h * 0.2, darker(wood, 0.25))
    c.rect(head_w * 0.7, h * 0.46, w - head_w * 1.5, h * 0.16, "#fbf7ef", r=6)
    c.rect(head_w * 2.2, h * 0.4, w - head_w * 3.0, h * 0.3, cloth, r=10)
    c.rect(head_w * 2.2, h * 0.4, w - head_w * 3.0, h * 0.06, lighter(cloth, 0.35), r=4)
    for k in range(1, 5):
        x = head_w * 2.2 + (w - head_w * 3.0) * k / 5
        c.line([(x, h * 0.45), (x, h * 0.68)], darker(cloth, 0.15), 1.2)
    c.ellipse(head_w * 1.6, h * 0.42, head_w * 0.9, h * 0.08, "#ffffff", outline="#e5ddd0", width=1)


@painter("bedroom_cabinet")
def p_bedroom_cabinet(c, e):
    """A wardrobe: wood=, style=1..5 (doors, drawers, knobs)."""
    w, h = c.w, c.h
    wood = e.opt("wood", WOOD[0])
    style = int(e.opt("style", 1))
    c.rect(w * 0.04, h * 0.03, w * 0.92, h * 0.9, darker(wood, 0.25), r=6)
    c.rect(w * 0.07, h * 0.06, w * 0.86, h * 0.85, wood, r=5)
    c.rect(w * 0.02, 0, w * 0.96, h * 0.05, darker(wood, 0.1), r=4)
    for fx in (0.12, 0.8):
        c.rect(w * fx, h * 0.92, w * 0.08, h * 0.08, darker(wood, 0.35))
    panel = lighter(wood, 0.15)
    if style in (1, 3, 5):
        c.rect(w * 0.11, h * 0.09, w * 0.37, h * (0.6 if style != 5 else 0.78), panel, r=4)
        c.rect(w * 0.52, h * 0.09, w * 0.37, h * (0.6 if style != 5 else 0.78), panel, r=4)
        c.circle(w * 0.46, h * 0.4, 4, "#f4d35e")
        c.circle(w * 0.54, h * 0.4, 4, "#f4d35e")
    else:
        c.rect(w * 0.11, h * 0.09, w * 0.78, h * 0.6, panel, r=4)
        c.rect(w * 0.3, h * 0.14, w * 0.4, h * 0.45, "#bfe4f2" if style == 2 else lighter(wood, 0.3), r=20)
        c.circle(w * 0.8, h * 0.4, 4, "#f4d35e")
    if style != 5:
        for k in range(2):
            y = h * (0.71 + k * 0.1)
            c.rect(w * 0.11, y, w * 0.78, h * 0.08, panel, r=3)
            c.rect(w * 0.44, y + h * 0.03, w * 0.12, h * 0.02, "#f4d35e", r=1)
    if style == 3:
        c.ellipse(w * 0.3, h * 0.33, w * 0.1, h * 0.12, lighter(wood, 0.4))
        c.ellipse(w * 0.7, h * 0.33, w * 0.1, h * 0.12, lighter(wood, 0.4))


@painter("bedroom_furniture")
def p_bedroom_furniture(c, e):
    """The piece under the window: style=1 dresser, 2 desk, 3 bookcase,
    4 toy box, 5 chest of drawers; wood=."""
    w, h = c.w, c.h
    wood = e.opt("wood", WOOD[0])
    style = int(e.opt("style", 1))
    edge, panel = darker(wood, 0.25), lighter(wood, 0.15)
    if style == 2:
        c.rect(0, h * 0.35, w, h * 0.1, edge, r=3)
        c.rect(w * 0.05, h * 0.45, w * 0.08, h * 0.55, wood)
        c.rect(w * 0.87, h * 0.45, w * 0.08, h * 0.55, wood)
        c.rect(w * 0.55, h * 0.45, w * 0.32, h * 0.3, panel, r=3)
        c.rect(w * 0.66, h * 0.58, w * 0.1, h * 0.04, "#f4d35e")
        return
    top = h * (0.25 if style in (1, 5) else 0.1)
    c.rect(w * 0.02, top, w * 0.96, h - top - h * 0.06, edge, r=5)
    c.rect(w * 0.05, top + 4, w * 0.9, h - top - h * 0.06 - 8, wood, r=4)
    for fx in (0.08, 0.86):
        c.rect(w * fx, h * 0.92, w * 0.06, h * 0.08, darker(wood, 0.35))
    if style == 3:
        for k in range(3):
            y = top + (h - top) * (0.28 + k * 0.28)
            c.rect(w * 0.05, y, w * 0.9, 4, edge)
            x = w * 0.1
            for b in range(7):
                bw = 6 + (b * 5) % 7
                c.rect(x, y - 22, bw, 22, ["#f94144", "#43aa8b", "#00bbf9", "#f9c74f", "#9b5de5"][(b + k) % 5])
                x += bw + 2
        return
    if style == 4:
        c.rect(w * 0.05, top + 4, w * 0.9, (h - top) * 0.2, darker(wood, 0.1), r=4)
        c.star(w * 0.3, h * 0.6, 12, 5, 5, "#f9c74f")
        c.circle(w * 0.55, h * 0.62, 9, "#f94144")
        c.rect(w * 0.68, h * 0.52, 18, 18, "#00bbf9", r=3)
        return
    rows = 3 if style == 1 else 4
    for k in range(rows):
        y = top + 8 + k * (h - top - 20) / rows
        c.rect(w * 0.09, y, w * 0.82, (h - top - 20) / rows - 5, panel, r=3)
        c.circle(w * 0.5, y + (h - top - 20) / rows / 2 - 2, 3.5, "#f4d35e")


@painter("bedroom_carpet")
def p_bedroom_carpet(c, e):
    """A rug lying on the floor: colour=, pattern=stripes|border|dots|round|zigzag."""
    w, h = c.w, c.h
    col = e.opt("colour", CLOTH[0])
    pat = e.opt("pattern", "stripes")
    if pat == "round":
        c.ellipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1, darker(col, 0.2))
        c.ellipse(w / 2, h / 2, w / 2 - 6, h / 2 - 5, col)
        c.ellipse(w / 2, h / 2, w / 4, h / 4, lighter(col, 0.35))
        return
    c.rect(0, h * 0.1, w, h * 0.8, darker(col, 0.2), r=6)
    c.rect(4, h * 0.1 + 4, w - 8, h * 0.8 - 8, col, r=4)
    if pat == "stripes":
        for x in range(14, int(w) - 10, 30):
            c.rect(x, h * 0.1 + 4, 10, h * 0.8 - 8, lighter(col, 0.3))
    elif pat == "border":
        c.rect(14, h * 0.1 + 12, w - 28, h * 0.8 - 24, lighter(col, 0.35), r=3)
        c.rect(22, h * 0.1 + 18, w - 44, h * 0.8 - 36, col, r=2)
    elif pat == "dots":
        for x in range(18, int(w) - 10, 24):
            c.circle(x, h / 2, 5, lighter(col, 0.4))
    elif pat == "zigzag":
        pts = [(x, h / 2 + (8 if (x // 16) % 2 else -8)) for x in range(8, int(w) - 4, 16)]
        c.line(pts, lighter(col, 0.4), 4)
    for x in range(4, int(w) - 2, 8):
        c.line([(x, h * 0.04), (x, h * 0.12)], lighter(col, 0.2), 1.2)
        c.line([(x, h * 0.88), (x, h * 0.96)], lighter(col, 0.2), 1.2)


@painter("bedroom_curtain")
def p_bedroom_curtain(c, e):
    """A foreground piece: kind=curtain (folds, colour=), kind=plant (a pot
    with leaves at the bottom), kind=garland (a valance hanging from the top);
    side=l|r puts the tie or the pot toward the room."""
    w, h = c.w, c.h
    col = e.opt("colour", CLOTH[0])
    kind = e.opt("kind", "curtain")
    side = e.opt("side", "l")
    rng = seeded(e)
    if kind == "plant":
        pw = w * 0.6
        px = (w - pw) / 2
        for k in range(9):
            a = math.radians(-150 + k * 15 + rng.uniform(-5, 5))
            L = h * rng.uniform(0.45, 0.7)
            x0, y0 = w / 2, h * 0.72
            c.line([(x0, y0), (x0 + L * 0.6 * math.cos(a), y0 + L * math.sin(a))], "#3f8f3a", 3)
            c.ellipse(x0 + L * 0.6 * math.cos(a), y0 + L * math.sin(a), 9, 5, "#5cb357")
        c.poly([(px, h * 0.7), (px + pw, h * 0.7), (px + pw * 0.85, h), (px + pw * 0.15, h)], col)
        c.rect(px - 3, h * 0.68, pw + 6, h * 0.05, darker(col, 0.2), r=2)
        return
    if kind == "garland":
        c.rect(0, 0, w, 10, darker(col, 0.3))
        for k in range(7):
            x = w * (k + 0.5) / 7
            drop = h * (0.35 + 0.45 * math.sin(math.pi * (k + 0.5) / 7))
            c.line([(x, 8), (x, drop)], darker(col, 0.1), 2)
            c.star(x, drop, 9, 4, 5, ["#f9c74f", "#ff6f91", "#00bbf9"][k % 3])
        c.poly([(0, 8), (w, 8), (w, h * 0.3), (w / 2, h * 0.18), (0, h * 0.3)], col)
        return
    # curtain: folds, gathered by a tie toward the room
    tie_y = h * 0.55
    inner = w if side == "l" else 0
    outer = 0 if side == "l" else w
    waist = w * 0.45
    tie_x = outer + (waist if side == "l" else -waist)
    pts = [(outer, 0), (inner, 0), (tie_x, tie_y), (inner - (w * 0.1 if side == "l" else -w * 0.1), h), (outer, h)]
    c.poly(pts, col)
    folds = 5
    for k in range(1, folds):
        t = k / folds
        x_top = outer + (inner - outer) * t
        x_mid = outer + (tie_x - outer) * t
        x_bot = outer + (pts[3][0] - outer) * t
        c.line([(x_top, 0), (x_mid, tie_y), (x_bot, h)], darker(col, 0.15), 2)
    c.rect(min(outer, tie_x) - 2, tie_y - 4, abs(tie_x - outer) + 4, 8, darker(col, 0.35), r=3)
    c.rect(0, 0, w, 7, "#8a5630")


@painter("bedroom_roller")
def p_bedroom_roller(c, e):
    """A paint roller: the roller on top, the handle down to the grip."""
    w, h = c.w, c.h
    cx, top = w * 0.5, h * 0.8 - 60
    c.rect(cx - 34, top - 12, 68, 24, "#f5f0e6", r=11)
    c.rect(cx - 34, top - 12, 68, 8, "#ffffff", r=6)
    c.rect(cx - 34, top + 4, 68, 8, "#e6dccb", r=5)
    c.line([(cx + 34, top), (cx + 38, top), (cx + 38, top + 22), (cx, top + 30), (cx, h * 0.72)], "#8d99ae", 3.5)
    c.rect(cx - 6, h * 0.68, 12, h * 0.31, "#f94144", r=5)
    c.rect(cx - 6, h * 0.68, 5, h * 0.31, "#ff7b7d", r=3)


@painter("feather_duster")
def p_feather_duster(c, e):
    """The feather duster: a wooden handle whose end (with its hanging loop)
    lies at 0.08 of the width and 0.83 of the height, where the game holds
    it, and a fan of bright feathers round its head, 25 right of and 60
    above that end, where it dusts."""
    w, h = c.w, c.h
    rng = seeded(e)
    end = (w * 0.08, h * 0.83)
    head = (end[0] + 25, end[1] - 60)
    base = (end[0] + 25 * 0.62, end[1] - 60 * 0.62)       # where the feathers are bound on
    c.circle(end[0] - 1, end[1] + 5, 4, None, outline="#7a4e2c", width=1.4)   # the loop
    c.line([end, base], "#7a4e2c", 6.5)
    c.line([end, base], "#c98b55", 4)
    c.line([(end[0] + 1, end[1] - 3), (base[0], base[1] + 2)], "#e3b27a", 1.2)
    colours = ["#ff6f91", "#9b5de5", "#f9c74f", "#4cc9f0", "#f3722c", "#90be6d"]
    up = math.atan2(head[1] - base[1], head[0] - base[0])
    # two rings of soft feathers, the long ones behind
    for ring, (n, reach, fan) in enumerate(((11, (32, 40), 150), (8, (20, 27), 120))):
        for i in range(n):
            a = up + (i / (n - 1) - 0.5) * math.radians(fan) + rng.uniform(-0.05, 0.05)
            dx, dy = math.cos(a), math.sin(a)
            room = min((w - 3 - base[0]) / dx if dx > 0 else (3 - base[0]) / dx if dx < 0 else 1e9,
                       (h - 3 - base[1]) / dy if dy > 0 else (3 - base[1]) / dy if dy < 0 else 1e9)
            length = min(room, rng.uniform(*reach))
            half = length * 0.17
            col = colours[(i + ring * 3) % len(colours)]
            side, other = [], []
            for k in range(13):
                t = k / 12
                wd = half * math.sin(math.pi * (0.08 + 0.92 * t)) ** 0.6
                x, y = base[0] + dx * length * t, base[1] + dy * length * t
                side.append((x - dy * wd, y + dx * wd))
                other.append((x + dy * wd, y - dx * wd))
            c.poly(side + other[::-1], col)
            c.line([base, (base[0] + dx * length * 0.9, base[1] + dy * length * 0.9)], darker(col, 0.22), 0.9)
    c.circle(base[0], base[1], 4.5, "#7a4e2c")
    c.circle(base[0], base[1], 3, "#f2c14e")
    c.shadowed(1.2, 0, 1.5)
