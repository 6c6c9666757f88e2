"""The attic's pictures (tools/manifest/attic.txt): the room, the trumpet,
the telescope and the chest. Shapes the code tests against (the star points
of the constellations, the toys' outlines) come from attic.geometry.json, so
a toy's picture is its hit shape."""
import math

from .. import geometry
from ..art import Canvas, darker, lighter, mix, rgba
from ..painters import painter, seeded

WOOD, WOOD_DARK, WOOD_LIGHT = "#b07a4a", "#7a4e2c", "#d9a46c"
BRASS, BRASS_DARK = "#f2c14e", "#b7862a"
NOTE_COLOURS = ["#7d23eb", "#ff1e0f", "#14eb46", "#50f0ff", "#f50ae6"]
KEY_COLOURS = ["#f94144", "#f3722c", "#f9c74f", "#90be6d", "#43aa8b", "#4cc9f0", "#9b5de5", "#ff6f91"]


def _planks(c, x, y, w, h, n, colour, vertical=False):
    for i in range(n):
        if vertical:
            px = x + i * w / n
            c.rect(px, y, w / n - 1.2, h, mix(colour, "#ffffff", 0.06 * (i % 3)) if i % 2 else colour)
            c.line([(px + w / n - 1, y), (px + w / n - 1, y + h)], darker(colour, 0.35), 1.2, round_caps=False)
        else:
            py = y + i * h / n
            c.rect(x, py, w, h / n - 1.2, mix(colour, "#ffffff", 0.06 * (i % 3)) if i % 2 else colour)
            c.line([(x, py + h / n - 1), (x + w, py + h / n - 1)], darker(colour, 0.35), 1.2, round_caps=False)


@painter("attic_sky")
def p_attic_sky(c, e):
    c.vgradient(0, 0, c.w, c.h, "#3a2f7a", "#ff9e7a")
    rng = seeded(e)
    glow = Canvas(c.w, c.h)
    for _ in range(40):
        glow.circle(rng.uniform(0, c.w), rng.uniform(0, c.h * 0.5), rng.uniform(0.6, 1.5), "#fff6e0cc")
    c.overlay(glow)
    c.circle(c.w * 0.3, c.h * 0.28, 18, "#fff6c8")


@painter("attic_room")
def p_attic_room(c, e):
    """The attic: plank walls under a sloped roof, a floor, a round window
    (a hole through which the sky shows) at the upper left."""
    w, h = c.w, c.h
    _planks(c, 0, 0, w, h * 0.78, 12, WOOD_LIGHT, vertical=True)
    _planks(c, 0, h * 0.78, w, h * 0.22, 4, WOOD)
    # the roof slopes and the beams
    c.poly([(0, 0), (w * 0.28, 0), (0, h * 0.42)], WOOD_DARK)
    c.poly([(w, 0), (w * 0.72, 0), (w, h * 0.42)], WOOD_DARK)
    for x in (w * 0.34, w * 0.66):
        c.rect(x - 9, 0, 18, h * 0.78, darker(WOOD, 0.15))
        c.rect(x - 9, 0, 5, h * 0.78, lighter(WOOD, 0.2))
    c.rect(0, h * 0.76, w, 8, darker(WOOD, 0.3))
    # the round window: rim, then cut the glass so the sky shows
    wx, wy, r = w * 0.22, h * 0.3, 42
    c.circle(wx, wy, r + 9, WOOD_DARK)
    c.circle(wx, wy, r + 4, lighter(WOOD, 0.1))
    hole = Canvas(w, h)
    hole.circle(wx, wy, r, "#ffffff")
    a = c.im.getchannel("A")
    from PIL import ImageChops
    c.im.putalpha(ImageChops.subtract(a, hole.im.getchannel("A")))
    c.line([(wx - r, wy), (wx + r, wy)], WOOD_DARK, 4, round_caps=False)
    c.line([(wx, wy - r), (wx, wy + r)], WOOD_DARK, 4, round_caps=False)
    # a few boxes in the dark corners
    c.rect(w * 0.82, h * 0.58, 70, 56, "#c98f55", r=4, outline=WOOD_DARK, width=2)
    c.rect(w * 0.86, h * 0.48, 50, 40, "#d9a46c", r=4, outline=WOOD_DARK, width=2)


@painter("attic_light")
def p_attic_light(c, e):
    """Soft rays from the round window."""
    w, h = c.w, c.h
    ray = Canvas(w, h)
    ray.poly([(w * 0.13, h * 0.12), (w * 0.3, h * 0.1), (w * 0.75, h), (w * 0.28, h)], "#fff3c440")
    c.overlay(ray)


@painter("attic_front")
def p_attic_front(c, e):
    """The nearest beams at both edges and a floorboard lip."""
    w, h = c.w, c.h
    for x0, x1 in ((0, 34), (w - 34, w)):
        c.rect(x0, 0, x1 - x0, h, WOOD_DARK)
        c.rect(x0 + 4, 0, 6, h, lighter(WOOD_DARK, 0.2))
    c.poly([(0, 0), (w * 0.2, 0), (0, h * 0.24)], darker(WOOD_DARK, 0.2))
    c.poly([(w, 0), (w * 0.8, 0), (w, h * 0.24)], darker(WOOD_DARK, 0.2))


def _chest(c, x, y, w, h, colour=WOOD, band=BRASS):
    c.rect(x, y, w, h, darker(colour, 0.3), r=6)
    c.rect(x + 3, y + 3, w - 6, h - 6, colour, r=5)
    for k in range(1, 4):
        c.line([(x + 4, y + h * k / 4), (x + w - 4, y + h * k / 4)], darker(colour, 0.25), 1.2, round_caps=False)
    for bx in (x + w * 0.18, x + w * 0.82):
        c.rect(bx - 4, y, 8, h, band)
        c.rect(bx - 4, y, 3, h, lighter(band, 0.35))


@painter("chest_box")
def p_chest_box(c, e):
    _chest(c, 4, c.h * 0.4, c.w - 8, c.h * 0.58)
    c.rect(c.w / 2 - 7, c.h * 0.42, 14, 14, BRASS, r=3)
    c.rect(c.w / 2 - 2, c.h * 0.46, 4, 7, "#3a2a1a")
    c.shadowed(1.5, 0, 1.5)


@painter("chest_lid")
def p_chest_lid(c, e):
    """The lid of the chest in the room, closed over its box."""
    c.rect(2, c.h * 0.12, c.w - 4, c.h * 0.32, darker(WOOD, 0.3), r=12)
    c.rect(5, c.h * 0.15, c.w - 10, c.h * 0.27, lighter(WOOD, 0.08), r=10)
    for bx in (c.w * 0.18, c.w * 0.82):
        c.rect(bx - 4, c.h * 0.12, 8, c.h * 0.32, BRASS)


@painter("telescope")
def p_telescope(c, e):
    w, h = c.w, c.h
    leg = "#6b4a2e"
    c.line([(w * 0.5, h * 0.52), (w * 0.2, h * 0.98)], leg, 6)
    c.line([(w * 0.5, h * 0.52), (w * 0.8, h * 0.98)], leg, 6)
    c.line([(w * 0.5, h * 0.52), (w * 0.52, h * 0.98)], darker(leg, 0.2), 5)
    # the tube, tilted up to the window
    tube = Canvas(w, h)
    tube.rect(w * 0.12, h * 0.3, w * 0.76, 30, "#3a86ff", r=8)
    tube.rect(w * 0.12, h * 0.3, w * 0.76, 9, lighter("#3a86ff", 0.4), r=5)
    tube.rect(w * 0.06, h * 0.28, 20, 38, BRASS, r=5)
    tube.rect(w * 0.78, h * 0.31, 14, 26, BRASS, r=4)
    from PIL import Image
    rot = tube.im.rotate(28, resample=Image.BICUBIC, center=(w * 0.5 * 4, h * 0.38 * 4))
    c.im.alpha_composite(rot)
    c.circle(w * 0.5, h * 0.5, 9, BRASS_DARK)
    c.shadowed(1.5, 0, 2)


@painter("stool")
def p_stool(c, e):
    w, h = c.w, c.h
    c.rect(w * 0.14, h * 0.4, 7, h * 0.58, WOOD_DARK, r=2)
    c.rect(w * 0.76, h * 0.4, 7, h * 0.58, WOOD_DARK, r=2)
    c.ellipse(w / 2, h * 0.36, w * 0.47, h * 0.2, darker(WOOD, 0.2))
    c.ellipse(w / 2, h * 0.32, w * 0.45, h * 0.17, WOOD_LIGHT)


def _horn(c, w, h, bell_x, mouth_y, top=None, thick=None):
    """A golden horn lying along the picture with its bell opening upward at
    bell_x: its tube from top down thick points (by default from 0.42 to
    0.64 of the height), a loop below it."""
    gold, dark = BRASS, BRASS_DARK
    top = h * 0.42 if top is None else top
    thick = h * 0.22 if thick is None else thick
    c.rect(w * 0.03, top, bell_x - w * 0.03, thick, dark, r=thick * 0.45)
    c.rect(w * 0.03, top + thick * 0.09, bell_x - w * 0.03, thick * 0.64, gold, r=thick * 0.32)
    c.rect(w * 0.03, top + thick * 0.14, bell_x - w * 0.03, thick * 0.18, lighter(gold, 0.5), r=2)
    c.ellipse(w * 0.03, top + thick * 0.45, w * 0.02, thick * 0.55, dark)
    # the loop below
    loop = top + thick * 0.9
    c.rect(w * 0.18, loop, bell_x - w * 0.24, thick * 0.9, dark, r=thick * 0.45)
    c.rect(w * 0.2, loop + thick * 0.14, bell_x - w * 0.28, thick * 0.55, gold, r=thick * 0.27)
    # the bell: a flared cone opening upward
    bw = w * 0.13
    base = top + thick
    c.poly([(bell_x - bw * 0.35, base), (bell_x + bw * 0.35, base), (bell_x + bw, mouth_y),
            (bell_x - bw, mouth_y)], dark)
    c.poly([(bell_x - bw * 0.25, base - thick * 0.09), (bell_x + bw * 0.25, base - thick * 0.09), (bell_x + bw * 0.9, mouth_y + 2),
            (bell_x - bw * 0.9, mouth_y + 2)], gold)
    c.ellipse(bell_x, mouth_y, bw, h * 0.07, lighter(gold, 0.3), outline=dark, width=2)
    c.ellipse(bell_x, mouth_y, bw * 0.8, h * 0.045, darker(gold, 0.45))


# The trumpet's valves, as the game places them on the body (offsets from
# the body's centre); each coloured cap is a picture of its own, 42 x 35,
# drawn behind the body.
VALVES = ((-206, -18), (-126, -2), (-56, -42), (25, -2), (93, -27))
VALVE_H = 35


@painter("trumpet_body")
def p_trumpet_body(c, e):
    """The big horn of the trumpet mini-game: the bell mouth opens upward at
    (403, 10), where the bubbles rise out. The tube runs below the lowest
    cap, and each valve's casing rises from it to just under its cap, so
    that all five coloured caps show whole and sink into their casings when
    pressed."""
    w, h = c.w, c.h
    caps = [h / 2 + vy - VALVE_H / 2 + VALVE_H * 0.56 for _, vy in VALVES]   # each cap's lower edge
    top = max(caps) + 8
    _horn(c, w, h, 403, 12, top=top, thick=26)
    for (vx, _), rim in zip(VALVES, caps):
        x = w / 2 + vx
        c.rect(x - 9, rim, 18, top + 8 - rim, BRASS_DARK, r=3)
        c.rect(x - 6, rim, 12, top + 8 - rim, BRASS, r=3)
        c.rect(x - 4.5, rim + 3, 3, top + 3 - rim, lighter(BRASS, 0.5), r=1.5)
        c.ellipse(x, rim + 1.5, 11, 3.4, BRASS_DARK)
        c.ellipse(x, rim + 1, 9, 2.2, lighter(BRASS, 0.3))
    c.shadowed(2, 0, 3)


@painter("trumpet_small")
def p_trumpet_small(c, e):
    """The horn lying on the attic floor."""
    _horn(c, c.w, c.h, c.w * 0.8, c.h * 0.12)
    c.shadowed(1, 0, 1)


@painter("valve")
def p_valve(c, e):
    col = NOTE_COLOURS[int(e.opt("n", 1)) - 1]
    w, h = c.w, c.h
    c.rect(w * 0.3, h * 0.35, w * 0.4, h * 0.65, BRASS_DARK, r=3)
    c.ellipse(w / 2, h * 0.3, w * 0.46, h * 0.26, darker(col, 0.35))
    c.ellipse(w / 2, h * 0.26, w * 0.42, h * 0.22, col)
    c.ellipse(w * 0.4, h * 0.2, w * 0.16, h * 0.08, lighter(col, 0.5))


@painter("music_wall")
def p_music_wall(c, e):
    w, h = c.w, c.h
    c.vgradient(0, 0, w, h, "#ffe8c8", "#ffcf9e")
    for i in range(14):
        c.rect(i * w / 14, 0, 3, h * 0.8, "#ffd9ad")
    c.rect(0, h * 0.8, w, h * 0.2, WOOD)
    _planks(c, 0, h * 0.8, w, h * 0.2, 3, WOOD)


@painter("staff")
def p_staff(c, e):
    """A cream band with the five lines the notes stand on (y 56 to 126)."""
    w, h = c.w, c.h
    c.rect(0, 40, w, 102, "#fff6e0dd")
    for k in range(5):
        y = 56 + 17.5 * k
        c.line([(0, y), (w, y)], "#5b4636", 1.6, round_caps=False)


@painter("clef")
def p_clef(c, e):
    w, h = c.w, c.h
    ink = "#3a2a1a"
    pts = []
    for i in range(60):
        t = i / 59
        a = math.pi * 2 * 1.6 * t
        r = 13 * (1 - t) + 3
        pts.append((w / 2 + r * math.cos(a + 1.5), h * 0.62 + r * math.sin(a + 1.5) * 1.1))
    c.line(pts, ink, 3)
    c.line([(w / 2 + 4, h * 0.95), (w / 2 + 2, h * 0.1), (w / 2 - 6, h * 0.22), (w / 2 + 6, h * 0.45)], ink, 3)
    c.circle(w / 2 - 4, h * 0.95, 3.5, ink)


@painter("note")
def p_note(c, e):
    """An eighth note, light so that the game's tint gives it its colour; its
    head sits at 0.36 of the width and 0.79 of the height."""
    w, h = c.w, c.h
    hx, hy = w * 0.36, h * 0.79
    ink = "#f4f4f4"
    c.ellipse(hx, hy, 9.5, 7, "#bdbdbd")
    c.ellipse(hx, hy - 0.5, 8.5, 6, ink)
    c.rect(hx + 6, h * 0.08, 3, hy - h * 0.08, ink)
    c.poly([(hx + 9, h * 0.08), (w - 2, h * 0.3), (w - 4, h * 0.42), (hx + 9, h * 0.24)], ink)
    c.ellipse(hx - 3, hy - 3, 3, 1.6, "#ffffff")


@painter("note_glow")
def p_note_glow(c, e):
    w, h = c.w, c.h
    for k in range(8, 0, -1):
        c.ellipse(w * 0.36 + 2, h * 0.6, w * 0.05 * k + 2, h * 0.05 * k + 3, (255, 255, 255, 30))


@painter("soap_bubble")
def p_soap_bubble(c, e):
    """part=back: the light film (tinted by the game); front: the shine;
    burst1/burst2: splashes of the burst, with front highlights."""
    w, h = c.w, c.h
    cx, cy, r = w / 2, h * 0.65 - 6, min(w, h) * 0.3
    part = e.opt("part", "back")
    if part == "back":
        c.circle(cx, cy, r, (255, 255, 255, 90))
        c.circle(cx, cy, r * 0.86, (255, 255, 255, 40))
    elif part == "front":
        c.circle(cx, cy, r, None, outline=(255, 255, 255, 200), width=2.2)
        c.ellipse(cx - r * 0.45, cy - r * 0.5, r * 0.22, r * 0.12, (255, 255, 255, 230))
        c.circle(cx + r * 0.5, cy + r * 0.45, r * 0.07, (255, 255, 255, 200))
    else:
        rng = seeded(e)
        k = 1.0 if part.startswith("burst1") else 1.35
        col = (255, 255, 255, 255) if part.endswith("front") else (255, 255, 255, 160)
        for i in range(10):
            a = 2 * math.pi * i / 10 + rng.uniform(-0.2, 0.2)
            rr = r * k * rng.uniform(0.9, 1.1)
            x, y = cx + rr * math.cos(a), cy + rr * math.sin(a)
            c.line([(cx + rr * 0.7 * math.cos(a), cy + rr * 0.7 * math.sin(a)), (x, y)], col,
                   2.4 if part.endswith("front") else 4)
            c.circle(x, y, 3 if part.endswith("front") else 4.5, col)


@painter("bell_mask")
def p_bell_mask(c, e):
    """White above the bell's mouth (bubbles show), black over the bell."""
    w, h = c.w, c.h
    mouth = float(e.opt("mouth", h / 2))
    c.rect(0, 0, w, h, "#000000")
    c.rect(0, 0, w, mouth, "#ffffff")


# ---------------------------------------------------------------- telescope

@painter("night_sky")
def p_night_sky(c, e):
    w, h = c.w, c.h
    c.vgradient(0, 0, w, h, "#0b1340", "#27306e")
    rng = seeded(e)
    band = Canvas(w, h)
    band.ellipse(w * 0.5, h * 0.5, w * 0.5, h * 0.18, (140, 150, 255, 24))
    c.overlay(band)
    dots = Canvas(w, h)
    for _ in range(160):
        dots.circle(rng.uniform(0, w), rng.uniform(0, h), rng.uniform(0.3, 1.1), (255, 250, 230, rng.randint(80, 220)))
    c.overlay(dots)


@painter("eyepiece")
def p_eyepiece(c, e):
    """The telescope's view: dark all round, a round hole with a brass rim."""
    w, h = c.w, c.h
    c.rect(0, 0, w, h, "#120c06")
    r = min(w, h) * 0.5 - 6
    c.circle(w / 2, h / 2, r + 8, BRASS_DARK)
    c.circle(w / 2, h / 2, r + 3, BRASS)
    hole = Canvas(w, h)
    hole.circle(w / 2, h / 2, r, "#ffffff")
    from PIL import ImageChops
    c.im.putalpha(ImageChops.subtract(c.im.getchannel("A"), hole.im.getchannel("A")))
    # stretch the hole sideways over the wide screen: the sky beyond the rim
    # stays dark


@painter("constellation_light")
def p_constellation_light(c, e):
    """The lit figure: glowing lines between the stars of the constellation,
    from the same points the game places its stars at (origin= puts the
    centre of the screen in the picture)."""
    pts = geometry.points(e, "stars_" + e.opt("name"))
    glow = Canvas(c.w, c.h)
    glow.line(pts, (140, 200, 255, 90), 11)
    c.overlay(glow)
    c.line(pts, (210, 235, 255, 230), 3)
    halo = Canvas(c.w, c.h)
    for x, y in pts:
        halo.circle(x, y, 9, (255, 240, 170, 150))
    c.overlay(halo)


@painter("star_part")
def p_star_part(c, e):
    w, h = c.w, c.h
    part = e.opt("part", "star")
    if part == "star":
        c.star(w / 2, h / 2, w * 0.48, w * 0.22, 5, "#ffd23f", outline="#b7862a", width=1)
    elif part == "shine":
        for k in range(6, 0, -1):
            c.circle(w / 2, h / 2, w * 0.08 * k, (255, 240, 180, 36))
    else:
        for k in range(6, 0, -1):
            c.circle(w / 2, h / 2, w * 0.085 * k, (120, 220, 255, 60))
        c.star(w / 2, h / 2, w * 0.5, w * 0.2, 4, (255, 255, 255, 200))


@painter("star_number")
def p_star_number(c, e):
    c.text(c.w / 2, c.h / 2, e.opt("n"), c.h * 0.9, "#3a2a1a", stroke=0.6, stroke_colour="#fff6e0")


@painter("star_line")
def p_star_line(c, e):
    w, h = c.w, c.h
    if e.opt("part") == "glow":
        for k in range(4, 0, -1):
            c.rect(0, h / 2 - h * 0.12 * k, w, h * 0.24 * k, (120, 200, 255, 45), r=h * 0.12 * k)
    else:
        c.rect(0, h / 2 - 1.5, w, 3, "#f0f8ff", r=1.5)


# ---------------------------------------------------------------- chest

@painter("chest_room")
def p_chest_room(c, e):
    w, h = c.w, c.h
    _planks(c, 0, 0, w, h * 0.7, 14, "#8a5a36", vertical=True)
    _planks(c, 0, h * 0.7, w, h * 0.3, 4, "#6b4226")
    shade = Canvas(w, h)
    shade.ellipse(w / 2, h * 0.86, w * 0.36, h * 0.06, (0, 0, 0, 70))
    c.overlay(shade)


@painter("chest_part")
def p_chest_part(c, e):
    w, h = c.w, c.h
    part = e.opt("part")
    if part == "open":       # the open lid's inner face
        c.rect(0, 0, w, h, darker(WOOD, 0.35), r=6)
        _planks(c, 4, 4, w - 8, h - 8, 3, darker(WOOD, 0.1))
    elif part == "front":    # the front panel
        _chest(c, 0, 0, w, h)
        c.rect(0, 0, w, 8, BRASS, r=3)
    elif part == "closed":   # the closed lid seen from the front
        c.rect(0, 10, w, h - 10, darker(WOOD, 0.3), r=30)
        c.rect(5, 14, w - 10, h - 22, WOOD, r=26)
        for k in range(1, 5):
            c.line([(10, 14 + (h - 22) * k / 5), (w - 10, 14 + (h - 22) * k / 5)], darker(WOOD, 0.2), 1.5,
                   round_caps=False)
        for bx in (w * 0.18, w * 0.82):
            c.rect(bx - 8, 10, 16, h - 10, BRASS)
            c.rect(bx - 8, 10, 5, h - 10, lighter(BRASS, 0.35))
        c.rect(0, h - 12, w, 12, BRASS, r=3)
    elif part == "inside":   # the chest's dark inside, seen from above
        c.rect(0, 0, w, h, "#2a1a0e")
        _planks(c, 40, 20, w - 80, h - 40, 9, "#5a3a20", vertical=True)
        c.rect(40, 20, w - 80, h - 40, None, outline="#1a0f06", width=10)


@painter("keyhole")
def p_keyhole(c, e):
    w, h = c.w, c.h
    n = e.opt("n")
    if n == "hole":
        c.circle(w / 2, h * 0.4, 5, "#140c04")
        c.poly([(w / 2 - 3, h * 0.45), (w / 2 + 3, h * 0.45), (w / 2 + 5, h * 0.78), (w / 2 - 5, h * 0.78)], "#140c04")
        return
    col = KEY_COLOURS[int(n) - 1]
    c.rect(w * 0.15, h * 0.04, w * 0.7, h * 0.92, darker(BRASS, 0.3), r=10)
    c.rect(w * 0.19, h * 0.08, w * 0.62, h * 0.84, BRASS, r=8)
    c.circle(w / 2, h * 0.5, h * 0.36, col, outline=darker(col, 0.4), width=1.5)


@painter("key")
def p_key(c, e):
    """Key n in its colour (the keyhole shows the same colour); lit: glowing."""
    w, h = c.w, c.h
    col = KEY_COLOURS[int(e.opt("n")) - 1]
    lit = "lit" in e.words
    if lit:
        for k in range(5, 0, -1):
            c.ellipse(w / 2, h / 2, w * 0.1 * k, h * 0.1 * k, (255, 250, 200, 50))
    body = lighter(col, 0.35) if lit else col
    # the bow at the bottom, the blade up to the tip (30 points above the centre)
    c.circle(w / 2, h * 0.78, w * 0.36, darker(body, 0.35))
    c.circle(w / 2, h * 0.78, w * 0.3, body)
    c.circle(w / 2, h * 0.78, w * 0.12, (0, 0, 0, 0) if False else darker(body, 0.5))
    c.rect(w / 2 - 3.5, h * 0.1, 7, h * 0.58, darker(body, 0.2), r=2)
    c.rect(w / 2 - 2, h * 0.1, 3, h * 0.58, lighter(body, 0.3), r=1)
    c.rect(w / 2, h * 0.12, 9, 5, darker(body, 0.2))
    c.rect(w / 2, h * 0.22, 7, 5, darker(body, 0.2))


@painter("toy")
def p_toy(c, e):
    """Toy of image id n, painted from its hit outline (the game's polygons,
    origin= at the picture's centre); variant a has other colours."""
    polys = geometry.polygons(e, "toy_" + e.opt("n"))
    rng = seeded(e, "colours" + e.opt("n"))
    palette = ["#ff6f91", "#ffd23f", "#00bbf9", "#43aa8b", "#9b5de5", "#f3722c", "#f94144", "#90be6d"]
    rng.shuffle(palette)
    if e.opt("variant") == "a":
        palette = palette[3:] + palette[:3]
    for i, p in enumerate(polys):
        col = palette[i % len(palette)]
        c.poly(p, col, outline=darker(col, 0.4), width=1.5)
        cx = sum(x for x, _ in p) / len(p)
        cy = sum(y for _, y in p) / len(p)
        top = min(y for _, y in p)
        c.ellipse(cx - 2, top + (cy - top) * 0.45, max(1.5, (max(x for x, _ in p) - min(x for x, _ in p)) * 0.18),
                  max(1, (cy - top) * 0.18), (255, 255, 255, 110))


@painter("torch_mask")
def p_torch_mask(c, e):
    """The torch's spot: white in the middle, fading to black at the rim."""
    w, h = c.w, c.h
    c.rect(0, 0, w, h, "#000000")
    r = min(w, h) / 2
    for k in range(20, 0, -1):
        v = int(255 * min(1, (21 - k) / 8))
        c.circle(w / 2, h / 2, r * k / 20, (v, v, v, 255))


@painter("speech_bubble")
def p_speech_bubble(c, e):
    w, h = c.w, c.h
    c.poly([(w * 0.2, h * 0.7), (w * 0.08, h * 0.98), (w * 0.4, h * 0.78)], "#ffffff", outline="#5b4636", width=2)
    c.ellipse(w / 2, h * 0.44, w * 0.47, h * 0.4, "#ffffff", outline="#5b4636", width=2)
    c.poly([(w * 0.21, h * 0.72), (w * 0.1, h * 0.94), (w * 0.38, h * 0.76)], "#ffffff")


@painter("mask_box")
def p_mask_box(c, e):
    """A white box filling the picture: a mask that shows the whole key and
    bounds its touches to it."""
    c.rect(0, 0, c.w, c.h, "#ffffff", r=min(c.w, c.h) * 0.3)
