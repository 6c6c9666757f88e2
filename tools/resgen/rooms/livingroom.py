"""The living room's pictures (tools/manifest/livingroom.txt): the room with
its fireplace, wall clock, sofa and armchair, the fireplace close-up with its
logs, match and fire, the clock's case, hands and wheels, and the sofa's
tear with its needle and thread.

Room pictures share one frame: the 704 x 360 backdrop is centred on the
content centre (240, 160), so a content point (x, y) is (x + 112, y + 20) of
the backdrop. The places the code tests against (the logs in the fire, the
match box's strike strip, the tears' stitch holes) come from
livingroom.geometry.json.
"""
import math

from PIL import Image

from .. import geometry
from ..art import SS, Canvas, darker, lighter, mix, rgba
from ..painters import painter, seeded

OX, OY = 112, 20                 # content -> backdrop points
WALL, WALL_STRIPE = "#ffd6a5", "#ffc98b"
FLOOR, FLOOR_DARK = "#c98b55", "#9c6438"
BRICK, BRICK_DARK, MORTAR = "#d8572a", "#a63d1c", "#f2c6a0"
SOOT = "#2b1d1a"
WOOD, WOOD_DARK = "#b5651d", "#7a3e10"
SOFA, CHAIR = "#9b5de5", "#00bbf9"
# The window of the room, content points (x, y, w, h): the sky shows there.
WIN = (318, 14, 118, 82)
# The log of each number lies at this turn (degrees).
LOG_TURN = {1: -18, 2: 24, 3: -32, 4: 12, 5: 38}
LOG_ORDER = [1, 3, 4, 5, 2]


def _glow(c, cx, cy, rx, ry, colour, steps=10, alpha=120):
    r, g, b = rgba(colour)[:3]
    for i in range(steps):
        t = i / steps
        c.ellipse(cx, cy, rx * (1 - t * 0.8), ry * (1 - t * 0.8), (r, g, b, int(alpha / steps * (1 + i * 0.35))))


def _bricks(c, x, y, w, h, colour=BRICK, rows=None, bh=10):
    c.rect(x, y, w, h, MORTAR)
    rows = rows or int(h // bh)
    for i in range(rows):
        by = y + i * bh
        off = (i % 2) * 11
        bx = x - off
        while bx < x + w:
            x0, x1 = max(bx + 1, x), min(bx + 21, x + w)
            if x1 - x0 > 1:
                tone = mix(colour, BRICK_DARK, ((i * 7 + int(bx)) % 5) / 10)
                c.rect(x0, by + 1, x1 - x0, min(bh - 2, y + h - by - 1), tone)
            bx += 22


def _clear(c, pts):
    """Makes the polygon transparent in what is drawn so far."""
    from PIL import ImageChops, ImageDraw
    hole = Image.new("L", c.im.size, 0)
    ImageDraw.Draw(hole).polygon([(px * SS, py * SS) for px, py in pts], fill=255)
    c.im.putalpha(ImageChops.subtract(c.im.getchannel("A"), hole))


def _arch(x0, y0, x1, y1, n=16):
    """An arched opening: straight sides, round top, flat bottom."""
    r = (x1 - x0) / 2
    cx, top = (x0 + x1) / 2, y0 + r * 0.6
    pts = [(x0, y1)]
    for i in range(n + 1):
        a = math.pi + math.pi * i / n
        pts.append((cx + r * math.cos(a), top + r * 0.6 * math.sin(a)))
    pts.append((x1, y1))
    return pts


def _silhouette(canvas, colour, alpha):
    """The canvas's shape in one colour at the given opacity."""
    a = canvas.im.getchannel("A").point(lambda v: int(v * alpha))
    im = Image.new("RGBA", canvas.im.size, rgba(colour)[:3] + (0,))
    im.putalpha(a)
    canvas.im = im
    from PIL import ImageDraw
    canvas.d = ImageDraw.Draw(canvas.im)


# ---------------------------------------------------------------- the room

@painter("livingroom_sky")
def p_sky(c, e):
    c.vgradient(0, 0, c.w, c.h, "#7ec8ff", "#dff3ff")
    x, y, w, h = WIN
    c.circle(x + OX + w * 0.75, y + OY + h * 0.3, 14, "#ffe066")
    for dx, dy, s in ((0.2, 0.35, 1.0), (0.5, 0.7, 0.8)):
        cx, cy = x + OX + w * dx, y + OY + h * dy
        for fx, fy, fr in ((-12, 2, 9), (0, -3, 12), (12, 2, 9)):
            c.ellipse(cx + fx * s, cy + fy * s, fr * s * 1.3, fr * s, "#ffffff")


@painter("livingroom_room")
def p_room(c, e):
    """Striped wallpaper, a wainscot, the wooden floor, a window with
    curtains (a hole the sky shows through) and a picture on the wall."""
    w, h = c.w, c.h
    floor_y = 222 + OY
    c.rect(0, 0, w, floor_y, WALL)
    for i in range(0, int(w), 28):
        c.rect(i, 0, 12, floor_y, WALL_STRIPE)
    c.rect(0, floor_y - 46, w, 46, "#f4a261")
    c.rect(0, floor_y - 48, w, 5, darker("#f4a261", 0.2))
    for i in range(0, int(w), 44):
        c.rect(i + 6, floor_y - 38, 32, 30, lighter("#f4a261", 0.15), r=3)
    c.rect(0, floor_y, w, h - floor_y, FLOOR)
    for i in range(6):
        y = floor_y + 8 + i * 22
        c.line([(0, y), (w, y)], FLOOR_DARK, 1.5, round_caps=False)
    c.rect(0, floor_y - 4, w, 8, "#fff1d6")
    x, y, ww, hh = WIN
    x, y = x + OX, y + OY
    c.rect(x - 8, y - 8, ww + 16, hh + 16, "#ffffff", r=4)
    _clear(c, [(x, y), (x + ww, y), (x + ww, y + hh), (x, y + hh)])
    c.rect(x + ww / 2 - 3, y, 6, hh, "#ffffff")
    c.rect(x, y + hh / 2 - 3, ww, 6, "#ffffff")
    for side in (0, 1):
        cx = x - 18 if side == 0 else x + ww + 4
        c.poly([(cx, y - 14), (cx + 14, y - 14), (cx + 10 + (6 if side == 0 else -2), y + hh + 24),
                (cx - 2, y + hh + 24)], "#ef476f")
    c.rect(x - 30, y - 20, ww + 60, 8, "#8d5524", r=3)
    # a little picture right of the window
    px, py = x + ww + 46, y + 20
    c.rect(px, py, 52, 40, WOOD, r=3)
    c.rect(px + 5, py + 5, 42, 30, "#bde0fe")
    c.poly([(px + 5, py + 35), (px + 20, py + 15), (px + 32, py + 35)], "#43aa8b")
    c.circle(px + 38, py + 13, 4, "#ffd23f")


@painter("livingroom_light")
def p_light(c, e):
    """Soft rays from the window."""
    x, y, ww, hh = WIN
    x, y = x + OX, y + OY
    ray = Canvas(c.w, c.h)
    ray.poly([(x + 10, y + hh), (x + ww - 10, y + hh), (x + ww - 60, c.h), (x - 90, c.h)], "#fff7d61c")
    c.overlay(ray)


@painter("livingroom_carpet")
def p_carpet(c, e):
    w, h = c.w, c.h
    c.ellipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1, "#2d6a4f")
    c.ellipse(w / 2, h / 2, w / 2 - 7, h / 2 - 6, "#52b788")
    c.ellipse(w / 2, h / 2, w / 2 - 30, h / 2 - 16, None, outline="#d8f3dc", width=3)
    for i in range(7):
        c.circle(w * (0.2 + i * 0.1), h / 2, 3.5, "#ffd23f")


@painter("livingroom_wall_clock")
def p_wall_clock(c, e):
    """A pendulum clock: the face at the top (centre 46.5, 44), the case
    with its pendulum below."""
    w, h = c.w, c.h
    c.rect(14, 60, w - 28, h - 66, WOOD, r=8)
    c.rect(22, 72, w - 44, h - 90, darker(WOOD, 0.35), r=6)
    c.line([(w / 2, 72), (w / 2, h - 40)], "#f2c14e", 2.5)
    c.circle(w / 2, h - 38, 10, "#f2c14e", outline=darker("#f2c14e", 0.3), width=2)
    c.rect(10, h - 14, w - 20, 10, WOOD_DARK, r=3)
    c.circle(46.5, 44, 42, WOOD_DARK)
    c.circle(46.5, 44, 37, "#fff6e0", outline="#f2c14e", width=3)
    for i in range(12):
        a = math.radians(i * 30)
        c.circle(46.5 + 29 * math.cos(a), 44 + 29 * math.sin(a), 2.2, "#5a3e2b")
    c.line([(46.5, 44), (46.5, 22)], "#3d2c1e", 3)
    c.line([(46.5, 44), (60, 52)], "#3d2c1e", 3.5)
    c.circle(46.5, 44, 3.5, "#f94144")


def _fireplace_body(c, opening):
    w, h = c.w, c.h
    _bricks(c, 32, 0, w - 64, 92)
    c.rect(4, 86, w - 8, 16, "#f1faee", r=4)
    c.rect(4, 98, w - 8, 6, darker("#f1faee", 0.15), r=2)
    _bricks(c, 14, 104, w - 28, h - 104)
    c.poly(opening, darker(MORTAR, 0.15), outline="#fff1d6", width=5)


@painter("livingroom_fireplace")
def p_fireplace(c, e):
    """The brick fireplace with its mantel (a vase and a candle on it) and
    the dark opening the fire burns in; part=front draws only the bricks
    around the opening and the hearth, which lie over the fire."""
    w, h = c.w, c.h
    opening = _arch(46, 138, 158, 236)
    if e.opt("part") == "front":
        _bricks(c, 14, 104, w - 28, h - 104)
        c.poly(opening, None, outline="#fff1d6", width=5)
        _clear(c, _arch(48, 140, 156, 222))
        c.rect(6, 222, w - 12, 25, "#8d99ae", r=4)
        c.rect(6, 222, w - 12, 6, lighter("#8d99ae", 0.3), r=3)
        return
    _fireplace_body(c, opening)
    c.poly(_arch(50, 142, 154, 236), SOOT)
    c.emoji("🏺", 40, 70, 30)
    c.rect(150, 62, 9, 24, "#fff6e0", r=2)
    c.ellipse(154.5, 56, 4, 7, "#ffb703")


@painter("livingroom_sofa")
def p_sofa(c, e):
    w, h = c.w, c.h
    col = SOFA
    c.rect(20, 10, w - 40, 90, darker(col, 0.1), r=26)
    for i in range(3):
        c.rect(34 + i * (w - 68) / 3, 22, (w - 68) / 3 - 6, 76, lighter(col, 0.12), r=18)
    c.rect(10, 92, w - 20, 50, col, r=16)
    c.rect(0, 60, 44, 96, darker(col, 0.2), r=20)
    c.rect(w - 44, 60, 44, 96, darker(col, 0.2), r=20)
    c.rect(4, 64, 36, 20, lighter(col, 0.2), r=10)
    c.rect(w - 40, 64, 36, 20, lighter(col, 0.2), r=10)
    c.rect(30, 138, w - 60, 20, darker(col, 0.3), r=8)
    for x in (40, w - 52):
        c.rect(x, 152, 12, 20, WOOD_DARK, r=3)


@painter("livingroom_sofa_rips")
def p_sofa_rips(c, e):
    """Torn seams on the sofa's cushions, drawn at half opacity."""
    rng = seeded(e)
    for x0, y0 in ((70, 50), (160, 40), (230, 110), (100, 115)):
        pts = [(x0, y0)]
        for _ in range(5):
            pts.append((pts[-1][0] + rng.uniform(6, 12), pts[-1][1] + rng.uniform(-6, 6)))
        c.line(pts, "#3c1f5c", 4)
        for x, y in pts[1:-1]:
            c.line([(x, y - 5), (x + 2, y + 5)], "#fff6e0", 1.2)


@painter("livingroom_chair")
def p_chair(c, e):
    """A low armchair in the front, seen from behind and cut by the screen's
    bottom edge; its upper part stays clear, so the fire shows above it."""
    w, h = c.w, c.h
    col = CHAIR
    top = 108
    c.rect(36, top, w - 72, h - top, darker(col, 0.15), r=34)
    c.rect(52, top + 12, w - 104, h - top - 12, lighter(col, 0.1), r=26)
    c.rect(0, top + 38, 64, h - top - 38, darker(col, 0.25), r=26)
    c.rect(w - 64, top + 38, 64, h - top - 38, darker(col, 0.25), r=26)
    c.rect(6, top + 44, 52, 22, lighter(col, 0.25), r=11)
    c.rect(w - 58, top + 44, 52, 22, lighter(col, 0.25), r=11)
    for i in range(5):
        c.circle(84 + i * (w - 168) / 4, top + 40, 3, darker(col, 0.35))


# ---------------------------------------------------------------- the fireplace mini-game

@painter("livingroom_fire")
def p_fire(c, e):
    """One frame of the fire (frame=1..5): tongues of flame over the logs."""
    k = int(e.opt("frame", 1))
    rng = seeded(e, k)
    w, h = c.w, c.h
    base = h * 0.72
    for colour, scale in (("#f94144", 1.0), ("#ff9f1c", 0.78), ("#ffd23f", 0.52), ("#fff3b0", 0.28)):
        for i in range(7):
            x = w * (0.18 + i * 0.107) + rng.uniform(-4, 4)
            height = (h * 0.62 - abs(i - 3) * h * 0.07) * scale * rng.uniform(0.8, 1.1)
            half = w * 0.07 * (0.6 + scale * 0.5)
            sway = math.sin(k * 1.3 + i) * 6 * scale
            c.poly([(x - half, base), (x - half * 0.6, base - height * 0.5), (x + sway, base - height),
                    (x + half * 0.6, base - height * 0.5), (x + half, base)], colour)
        c.ellipse(w / 2, base, w * 0.4 * scale, h * 0.08 * scale, colour)


@painter("livingroom_glow")
def p_glow(c, e):
    _glow(c, c.w / 2, c.h * 0.6, c.w / 2, c.h / 2, "#ffb347", steps=12, alpha=170)


@painter("livingroom_hearth")
def p_hearth(c, e):
    """The inside of the fireplace, close: sooty bricks and the hearth."""
    w, h = c.w, c.h
    _bricks(c, 0, 0, w, h, colour="#7b3b2a", bh=14)
    dark = Canvas(w, h)
    dark.rect(0, 0, w, h, "#1a0f0c88")
    c.overlay(dark)
    c.rect(0, 292, w, h - 292, "#5c4d4d")
    c.rect(0, 292, w, 5, "#7d6b6b")
    for i in range(20):
        x = 120 + i * 23
        c.circle(x, 300 + (i % 3) * 6, 3, "#3a2f2f")


@painter("livingroom_hearth_front")
def p_hearth_front(c, e):
    """The brick frame of the fireplace around the opening (content x 85 to
    345, from y 110 down), the mantel on top."""
    w, h = c.w, c.h
    ox, oy = 45, 20  # content -> picture
    _bricks(c, 0, 0, w, h)
    c.rect(0, 54, w, 26, "#f1faee", r=6)
    c.rect(0, 74, w, 8, darker("#f1faee", 0.15))
    opening = _arch(85 + ox, 110 + oy, 345 + ox, h + 2, n=24)
    c.poly(opening, None, outline="#fff1d6", width=8)
    _clear(c, _arch(89 + ox, 114 + oy, 341 + ox, h + 2, n=24))


@painter("livingroom_hearth_shadows")
def p_hearth_shadows(c, e):
    w, h = c.w, c.h
    sh = Canvas(w, h)
    for i in range(10):
        a = int(14 + i * 4)
        sh.rect(0, 0, w * (0.18 - i * 0.015), h, (0, 0, 0, a))
        sh.rect(w * (0.82 + i * 0.015), 0, w, h, (0, 0, 0, a))
    c.overlay(sh)


def _log(c, cx, cy, size, n, colour=None):
    c.emoji("🪵", cx, cy, size, rot=LOG_TURN[n])


@painter("livingroom_log")
def p_log(c, e):
    n = int(e.opt("n", 1))
    _log(c, c.w / 2, c.h / 2, 74, n)
    c.shadowed(1.2, 0, 1.5)


@painter("livingroom_log_shape")
def p_log_shape(c, e):
    """Where log n goes: its outline, light and dashed, at its place from the
    fire's centre (the geometry's log_offsets by place in the drawing order)."""
    n = int(e.opt("n", 1))
    places = geometry.points(e, "log_offsets")
    x, y = places[LOG_ORDER.index(n)]
    ghost = Canvas(c.w, c.h)
    _log(ghost, x, y, 74, n)
    _silhouette(ghost, "#ffffff", 0.35)
    edge = Canvas(c.w, c.h)
    _log(edge, x, y, 74, n)
    edge.outline(1.5, "#ffffff")
    _silhouette(edge, "#fff3b0", 0.9)
    inner = Canvas(c.w, c.h)
    _log(inner, x, y, 74, n)
    _silhouette(inner, "#ffffff", 1.0)
    from PIL import ImageChops
    edge.im.putalpha(ImageChops.subtract(edge.im.getchannel("A"), inner.im.getchannel("A")))
    c.overlay(ghost)
    c.overlay(edge)


def _match_stick(c, head, burnt=False):
    c.line([(23, 74), (11, 26)], "#8d5524" if burnt else "#e9c46a", 5)
    if burnt:
        c.line([(14, 38), (11, 26)], "#3d2c1e", 5)
    c.ellipse(10, 21, 6.5, 8, head)


@painter("livingroom_match")
def p_match(c, e):
    """The match: part=fresh (red head), burnt (charred), strike (frame=1..10:
    the sparks of the strike, growing into a flame)."""
    part = e.opt("part", "fresh")
    if part == "burnt":
        _match_stick(c, "#222222", burnt=True)
        return
    _match_stick(c, "#e63946")
    if part != "strike":
        c.ellipse(8, 18, 2, 3, "#ff8fa3")
        return
    k = int(e.opt("frame", 1))
    rng = seeded(e, k)
    if k <= 4:
        for _ in range(3 + k * 2):
            a = rng.uniform(0, 2 * math.pi)
            r = rng.uniform(3, 5 + k * 3)
            c.circle(10 + r * math.cos(a), 21 + r * math.sin(a), rng.uniform(0.8, 1.6), "#ffd23f")
    else:
        s = (k - 4) / 6
        c.poly([(10 - 7 * s, 22), (10, 22 - 20 * s), (10 + 7 * s, 22), (10, 27)], "#ff9f1c")
        c.poly([(10 - 4 * s, 22), (10, 22 - 12 * s), (10 + 4 * s, 22), (10, 25)], "#ffd23f")


@painter("livingroom_flame")
def p_flame(c, e):
    """The match's flame, frame=1..4 swaying."""
    k = int(e.opt("frame", 1))
    sway = (-2, 1, 2, -1)[(k - 1) % 4]
    w, h = c.w, c.h
    c.poly([(w * 0.12, h * 0.7), (w / 2 + sway, 1), (w * 0.88, h * 0.7), (w / 2, h - 1)], "#f94144")
    c.poly([(w * 0.25, h * 0.72), (w / 2 + sway, h * 0.2), (w * 0.75, h * 0.72), (w / 2, h - 3)], "#ff9f1c")
    c.poly([(w * 0.36, h * 0.75), (w / 2 + sway / 2, h * 0.45), (w * 0.64, h * 0.75), (w / 2, h - 5)], "#ffd23f")


@painter("livingroom_match_box")
def p_match_box(c, e):
    """The match box, its strike strip the geometry's strike_strip."""
    w, h = c.w, c.h
    c.poly([(8, 30), (60, 4), (86, 24), (34, 52)], "#ffd23f", outline=darker("#ffd23f", 0.3), width=2)
    c.poly([(8, 30), (34, 52), (34, 96), (8, 74)], "#f94144", outline=darker("#f94144", 0.3), width=2)
    c.poly([(34, 52), (86, 24), (86, 68), (34, 96)], "#ff6f91", outline=darker("#ff6f91", 0.3), width=2)
    c.emoji("🔥", 58, 56, 26)
    strip = geometry.polygons(e)[0]
    c.poly(strip, "#6d4c41", outline="#3e2723", width=1.5)
    rng = seeded(e)
    xs, ys = [p[0] for p in strip], [p[1] for p in strip]
    for _ in range(40):
        x, y = rng.uniform(min(xs), max(xs)), rng.uniform(min(ys), max(ys))
        c.circle(x, y, 0.7, "#a1887f")


# ---------------------------------------------------------------- the clock mini-game

@painter("livingroom_clock_wall")
def p_clock_wall(c, e):
    """The wall behind the clock and the dark back board its wheels turn on
    (scene points: the scene lies 20 above the content origin)."""
    w, h = c.w, c.h
    c.rect(0, 0, w, h, WALL)
    for i in range(0, int(w), 28):
        c.rect(i, 0, 12, h, WALL_STRIPE)
    c.rect(0, 320, w, 40, FLOOR)
    c.rect(222, 130, 212, 230, "#5e3a1a", r=10)
    for i in range(6):
        c.line([(222, 150 + i * 36), (434, 150 + i * 36)], "#4a2c12", 2, round_caps=False)


@painter("livingroom_clock_case")
def p_clock_case(c, e):
    """The clock's case: the face at (139.5, 86) of the picture, a window
    below it where the wheels sit (x 38 to 248, from y 140 down);
    part=shadow is its soft shadow."""
    w, h = c.w, c.h
    case = Canvas(w, h)
    case.rect(20, 10, w - 40, h - 10, WOOD, r=26)
    case.rect(30, 20, w - 60, h - 20, lighter(WOOD, 0.12), r=20)
    case.circle(139.5, 86, 70, WOOD_DARK)
    case.circle(139.5, 86, 62, "#f2c14e")
    case.circle(139.5, 86, 56, "#fff6e0")
    for i in range(12):
        a = math.radians(i * 30 - 60)
        case.text(139.5 + 44 * math.cos(a), 86 + 44 * math.sin(a), str(i + 1), 12, "#5a3e2b")
    _clear(case, [(44, 160), (242, 160), (242, h + 2), (44, h + 2)])
    case.rect(38, 154, 210, 8, WOOD_DARK, r=3)
    if e.opt("part") == "shadow":
        case.im = case.im.filter(__import__("PIL.ImageFilter", fromlist=["GaussianBlur"]).GaussianBlur(6 * SS))
        _silhouette(case, "#000000", 0.35)
        c.overlay(case, 6, 8)
        return
    c.overlay(case)


@painter("livingroom_hand")
def p_hand(c, e):
    """part=hour: 56 x 56, turning about (0.12, 0.12), pointing to the lower
    right; part=minute: 17 x 68, turning about (0.38, 0.89), pointing up."""
    w, h = c.w, c.h
    if e.opt("part") == "hour":
        px, py = w * 0.12, h * 0.12
        c.line([(px, py), (w * 0.8, h * 0.8)], "#3d2c1e", 4.5)
        c.circle(w * 0.72, h * 0.72, 5, "#3d2c1e")
        c.circle(px, py, 4.5, "#f2c14e")
        return
    px, py = w * 0.38, h * 0.89
    c.poly([(px - 3, py), (px, 2), (px + 3, py)], "#3d2c1e")
    c.circle(px, py, 4, "#f94144")


@painter("livingroom_shine")
def p_shine(c, e):
    """Glints on the clock's face and glass (seed=1 or 2)."""
    k = int(e.opt("seed", 1))
    s = Canvas(c.w, c.h)
    fx, fy = 213 + 45, 66 + 20   # the face, in the picture
    if k == 1:
        s.ellipse(fx - 20, fy - 22, 14, 7, "#ffffff66")
        s.poly([(150, 200), (175, 200), (120, 330), (95, 330)], "#ffffff22")
    else:
        s.circle(fx + 24, fy + 20, 4, "#ffffff88")
        s.poly([(300, 190), (312, 190), (270, 330), (258, 330)], "#ffffff1c")
    c.overlay(s)


def _gear(c, w, teeth, spokes, fill, hole=True):
    cx = cy = w / 2
    r_out, r_in = w / 2 - 1, w / 2 * 0.8
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = r_out if i % 4 in (1, 2) else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.poly(pts, fill)
    if hole:
        ring = w / 2 * 0.62
        for i in range(spokes):
            a0 = 2 * math.pi * i / spokes + 0.25
            a1 = 2 * math.pi * (i + 1) / spokes - 0.25
            arc = [(cx + w * 0.16 * math.cos(a0), cy + w * 0.16 * math.sin(a0))]
            for t in range(7):
                a = a0 + (a1 - a0) * t / 6
                arc.append((cx + ring * math.cos(a), cy + ring * math.sin(a)))
            arc.append((cx + w * 0.16 * math.cos(a1), cy + w * 0.16 * math.sin(a1)))
            _clear(c, arc)


@painter("livingroom_wheel")
def p_wheel(c, e):
    """A clock wheel, w x w, teeth= and spokes=: part=back (its dark
    underside), rgb (the light body the game tints), light (highlights and
    hub), silhouette (the place it goes, dark and faint)."""
    w = c.w
    teeth, spokes = int(e.opt("teeth", 12)), int(e.opt("spokes", 4))
    part = e.opt("part", "rgb")
    if part == "back":
        g = Canvas(w, w)
        _gear(g, w, teeth, spokes, "#3d2c1e")
        c.overlay(g, 1, 1.5)
    elif part == "rgb":
        _gear(c, w, teeth, spokes, "#f4f4f4")
    elif part == "light":
        g = Canvas(w, w)
        _gear(g, w, teeth, spokes, "#ffffff")
        top = Canvas(w, w)
        top.ellipse(w * 0.42, w * 0.3, w * 0.36, w * 0.2, "#ffffff")
        from PIL import ImageChops
        g.im.putalpha(ImageChops.multiply(g.im.getchannel("A"), top.im.getchannel("A")).point(lambda v: v // 2))
        c.overlay(g)
        c.circle(w / 2, w / 2, w * 0.12, "#f2c14e", outline="#8d6e2a", width=1.2)
    else:
        g = Canvas(w, w)
        _gear(g, w, teeth, spokes, "#000000", hole=False)
        _silhouette(g, "#1b1b1b", 0.45)
        c.overlay(g)
        c.circle(w / 2, w / 2, w * 0.08, "#f2c14e99")


# ---------------------------------------------------------------- the couch mini-game

@painter("livingroom_couch_bg")
def p_couch_bg(c, e):
    """The sofa close: its seat cushion filling the screen, with seams."""
    w, h = c.w, c.h
    c.rect(0, 0, w, h, darker(SOFA, 0.15))
    c.rect(40, 30, w - 80, h - 60, SOFA, r=60)
    c.rect(60, 50, w - 120, h - 100, None, r=50, outline=lighter(SOFA, 0.25), width=3)
    rng = seeded(e)
    for _ in range(60):
        c.circle(rng.uniform(70, w - 70), rng.uniform(60, h - 60), rng.uniform(2, 4), lighter(SOFA, 0.12))
    for x in (w * 0.33, w * 0.66):
        c.circle(x, h * 0.5, 5, darker(SOFA, 0.3))


@painter("livingroom_pillow")
def p_pillow(c, e):
    w, h = c.w, c.h
    col = e.opt("colour", "#4cc9f0")
    pts = [(8, 10), (w / 2, 22), (w - 8, 10), (w - 22, h / 2), (w - 8, h - 10), (w / 2, h - 22),
           (8, h - 10), (22, h / 2)]
    c.poly(pts, darker(col, 0.2))
    c.poly([(x * 0.94 + w * 0.03, y * 0.92 + h * 0.03) for x, y in pts], col)
    c.emoji("⭐", w / 2, h / 2, 40)


@painter("livingroom_tear")
def p_tear(c, e):
    """A tear across the fabric, phase=1 (open) to 4 (mended); its edges run
    just inside the stitch holes of the tear's shape (odd holes above, even
    below)."""
    phase = int(e.opt("phase", 1))
    holes = geometry.points(e)
    ox, oy = float(e.opt("origin").split(",")[0]), float(e.opt("origin").split(",")[1])
    upper = [(x, oy + (y - oy) * 0.55) for x, y in holes[0::2]]
    lower = [(x, oy + (y - oy) * 0.55) for x, y in holes[1::2]]
    left, right = (upper[0][0] - 14, oy), (upper[-1][0] + 14, oy)
    open_by = {1: 1.0, 2: 0.6, 3: 0.3}.get(phase, 0)
    if open_by:
        up = [(x, oy + (y - oy) * open_by) for x, y in upper]
        lo = [(x, oy + (y - oy) * open_by) for x, y in lower]
        c.poly([left] + up + [right] + lo[::-1], "#fff6e0")
        inner = [(x, oy + (y - oy) * 0.7) for x, y in up], [(x, oy + (y - oy) * 0.7) for x, y in lo]
        c.poly([left] + inner[0] + [right] + inner[1][::-1], "#e9d8a6")
        c.line([left] + up + [right], darker(SOFA, 0.35), 2)
        c.line([left] + lo + [right], darker(SOFA, 0.35), 2)
    else:
        c.line([left, right], darker(SOFA, 0.3), 2)
        for x, _ in upper:
            c.line([(x - 4, oy - 4), (x + 4, oy + 4)], "#fff6e0", 1.5)


@painter("livingroom_hole")
def p_hole(c, e):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 0.5, c.h / 2 - 0.5, "#2a1740")
    c.ellipse(c.w / 2, c.h / 2 - 0.6, c.w / 4, c.h / 4, "#4a2c6a")


@painter("livingroom_thread")
def p_thread(c, e):
    """A light thread the game tints, with a twist."""
    w, h = c.w, c.h
    c.rect(w * 0.2, 0, w * 0.6, h, "#f0f0f0")
    for y in range(0, int(h), 4):
        c.line([(w * 0.2, y), (w * 0.8, y + 2)], "#c8c8c8", 0.6, round_caps=False)


@painter("livingroom_hint")
def p_hint(c, e):
    c.rect(0, 0, c.w / 2, c.h, "#ffffffdd")


@painter("livingroom_needle")
def p_needle(c, e):
    """The needle: its point at (32, 15) of the picture (the thread point,
    32 right of and 5 above its bottom-left corner), its eye at the far end.
    Shown at 0.6 of its size, so it is drawn bold: a bright steel body in a
    dark outline, which reads on the purple sofa and on light cloth."""
    tip, end = (32, 15), (87, 5)
    dx, dy = end[0] - tip[0], end[1] - tip[1]
    d = math.hypot(dx, dy)
    ux, uy, nx, ny = dx / d, dy / d, -dy / d, dx / d

    def at(t, off):
        return (tip[0] + ux * t + nx * off, tip[1] + uy * t + ny * off)
    body = [at(0, 0), at(d * 0.35, 3.2), at(d - 3.5, 3.6), at(d, 2.2), at(d, -2.2), at(d - 3.5, -3.6),
            at(d * 0.35, -3.2)]
    c.poly(body, "#dee2e6")
    c.line(body + body[:1], "#22223b", 1.4)
    c.line([at(d * 0.12, 0.9), at(d - 6, 1.6)], "#ffffff", 1.3)
    eye = at(d - 7, 0)
    c.ellipse(eye[0], eye[1], 4.2, 1.3, "#22223b")
    c.shadowed(0.8, 0.6, 1.2, "#00000055")