"""The pictures: each painter draws one picture of w x h points on a Canvas
from the words of its manifest line (e.opt(...)). The manifest line names
the painter after "paint"; the shared look (colours, buttons, cards,
ribbons) lives in the helpers at the top.
"""
import math
import random

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

from .art import SS, Canvas, darker, lighter, mix, rgba

PAINTERS = {}

SUN, ORANGE = "#ffd23f", "#ff9f1c"
PINK, PURPLE, BLUE, RED, CREAM = "#ff6f91", "#9b5de5", "#00bbf9", "#f94144", "#fff6e0"
PALETTE = [ORANGE, PINK, PURPLE, BLUE, "#43aa8b", SUN, RED, "#f3722c", "#4cc9f0", "#90be6d",
           "#f9c74f", "#b5179e"]


def painter(name):
    """Registers a painter under its manifest name; two painters of one name
    (say in two rooms' modules) stop the run rather than one hiding the
    other."""
    def reg(f):
        old = PAINTERS.get(name)
        if old is not None and old.__module__ != f.__module__:
            raise ValueError(f"painter '{name}' is defined twice: in {old.__module__} and in {f.__module__}")
        PAINTERS[name] = f
        return f
    return reg


def seeded(e, salt=""):
    return random.Random(f"{e.path}|{e.opt('seed', '')}|{salt}")


# ---------------------------------------------------------------- shared look

def glossy_disc(c, cx, cy, r, colour):
    c.circle(cx, cy + r * 0.08, r, darker(colour, 0.35))
    c.circle(cx, cy, r * 0.94, colour)
    c.ellipse(cx, cy - r * 0.42, r * 0.62, r * 0.32, lighter(colour, 0.45))


def glossy_box(c, x, y, w, h, colour, r):
    c.rect(x, y + h * 0.06, w, h * 0.94, darker(colour, 0.35), r=r)
    c.rect(x, y, w, h * 0.9, colour, r=r)
    c.rect(x + w * 0.08, y + h * 0.08, w * 0.84, h * 0.3, lighter(colour, 0.4), r=min(r, h * 0.15))


def card(c, x, y, w, h, colour=CREAM, border=ORANGE, bw=7, r=22):
    c.rect(x, y, w, h, border, r=r)
    c.rect(x + bw, y + bw, w - 2 * bw, h - 2 * bw, colour, r=max(2, r - bw))


def ribbon(c, w, h, colour, text=None, text_size=None):
    """A banner with folded tails, filling the canvas."""
    tail = h * 0.28
    dark = darker(colour, 0.3)
    for side in (0, 1):
        x0 = 0 if side == 0 else w - tail * 1.6
        pts = [(x0, h * 0.3), (x0 + tail * 1.6, h * 0.3), (x0 + tail * 1.6, h * 0.92),
               (x0, h * 0.92), (x0 + (tail * 0.6 if side == 0 else tail), h * 0.61)]
        c.poly(pts, dark)
    c.rect(tail * 0.9, h * 0.08, w - tail * 1.8, h * 0.7, colour, r=h * 0.18)
    c.rect(tail * 1.3, h * 0.14, w - tail * 2.6, h * 0.2, lighter(colour, 0.35), r=h * 0.1)
    if text:
        c.text(w / 2, h * 0.43, text, text_size or h * 0.42, "#ffffff", stroke=h * 0.04,
               stroke_colour=darker(colour, 0.45), max_w=w - tail * 3.2)


def cloud_shape(c, x, y, w, h, colour="#ffffff", shade="#dff3ff"):
    c.ellipse(x + w * 0.5, y + h * 0.68, w * 0.48, h * 0.3, shade)
    for fx, fy, fr in ((0.28, 0.58, 0.3), (0.5, 0.42, 0.4), (0.72, 0.56, 0.3)):
        c.ellipse(x + w * fx, y + h * fy, w * fr, h * fr * 1.2, colour)
    c.ellipse(x + w * 0.5, y + h * 0.7, w * 0.46, h * 0.24, colour)


# ---------------------------------------------------------------- generic painters

def spotted(c, rng, n, colour):
    """n soft smudges of colour on what is drawn so far, none beyond it."""
    w, h = c.w, c.h
    spots = Canvas(w, h)
    for _ in range(n):
        r = min(w, h) * rng.uniform(0.09, 0.16)
        spots.ellipse(rng.uniform(w * 0.2, w * 0.8), rng.uniform(h * 0.2, h * 0.8), r * rng.uniform(1, 1.5), r,
                      rgba(colour, rng.uniform(0.35, 0.55)))
    im = spots.im.filter(ImageFilter.GaussianBlur(min(w, h) * 0.02 * SS))
    a = np.asarray(im.getchannel("A")).astype(np.uint16) * np.asarray(c.im.getchannel("A")) // 255
    im.putalpha(Image.fromarray(a.astype(np.uint8)))
    c.im.alpha_composite(im)
    c.d = ImageDraw.Draw(c.im)


@painter("emoji")
def p_emoji(c, e):
    """An emoji filling the picture: words = the emoji; fill= share of the box;
    dye= a colour (or "white") it is recoloured in, tint= and amount= a
    colour it is then pulled towards."""
    size = min(c.w, c.h) * float(e.opt("fill", 0.92))
    c.emoji(e.words[0], c.w / 2, c.h / 2, size, rot=float(e.opt("rot", 0)),
            tint=e.opt("tint"), tint_amount=float(e.opt("amount", 0.35)), flip="flip" in e.words,
            dye=e.opt("dye"))
    if e.opt("spots"):
        spotted(c, seeded(e, "spots"), int(e.opt("spots")), e.opt("spot", "#7d6547"))
    if "shadow" in e.words:
        c.shadowed(1.2, 0, 1.2)


@painter("button")
def p_button(c, e):
    """A glossy button: colour=, shape=circle|box, emoji=, label=, slash (an "off" bar)."""
    col = e.opt("colour", ORANGE)
    w, h = c.w, c.h
    if e.opt("shape", "circle") == "circle":
        r = min(w, h) / 2 * 0.96
        glossy_disc(c, w / 2, h / 2, r, col)
    else:
        glossy_box(c, w * 0.03, h * 0.03, w * 0.94, h * 0.94, col, min(w, h) * 0.3)
    cy = h * 0.46
    if e.opt("emoji"):
        c.emoji(e.opt("emoji"), w / 2, cy, min(w, h) * float(e.opt("esize", 0.58)))
    if e.opt("label"):
        c.text(w / 2, cy, e.opt("label"), h * float(e.opt("tsize", 0.45)), "#ffffff",
               stroke=h * 0.035, stroke_colour=darker(col, 0.5), max_w=w * 0.82)
    if e.opt("glyph") == "tick":
        c.line([(w * 0.33, h * 0.47), (w * 0.45, h * 0.62), (w * 0.68, h * 0.3)], "#ffffff", h * 0.12)
    elif e.opt("glyph") == "cross":
        k = min(w, h) * 0.18
        c.line([(w / 2 - k, cy - k), (w / 2 + k, cy + k)], "#ffffff", min(w, h) * 0.13)
        c.line([(w / 2 - k, cy + k), (w / 2 + k, cy - k)], "#ffffff", min(w, h) * 0.13)
    elif e.opt("glyph") == "arrow":
        k = min(w, h)
        c.poly([(w / 2 - k * 0.26, cy - k * 0.09), (w / 2 + k * 0.02, cy - k * 0.09),
                (w / 2 + k * 0.02, cy - k * 0.24), (w / 2 + k * 0.3, cy),
                (w / 2 + k * 0.02, cy + k * 0.24), (w / 2 + k * 0.02, cy + k * 0.09),
                (w / 2 - k * 0.26, cy + k * 0.09)], "#ffffff")
    elif e.opt("glyph") == "play":
        k = min(w, h)
        c.poly([(w / 2 - k * 0.16, cy - k * 0.24), (w / 2 + k * 0.26, cy), (w / 2 - k * 0.16, cy + k * 0.24)],
               "#ffffff")
    if "slash" in e.words:
        k = min(w, h) * 0.3
        c.line([(w / 2 - k, cy + k), (w / 2 + k, cy - k)], "#ffffff", min(w, h) * 0.14)
        c.line([(w / 2 - k, cy + k), (w / 2 + k, cy - k)], RED, min(w, h) * 0.08)


@painter("label")
def p_label(c, e):
    """A pill with a text: text=, colour=, text_colour=."""
    col = e.opt("colour", PURPLE)
    glossy_box(c, 1, 1, c.w - 2, c.h - 2, col, c.h * 0.45)
    c.text(c.w / 2, c.h * 0.44, e.opt("text", ""), c.h * float(e.opt("tsize", 0.5)),
           e.opt("text_colour", "#ffffff"), stroke=c.h * 0.03, stroke_colour=darker(col, 0.5),
           max_w=c.w * 0.86)


@painter("ribbon")
def p_ribbon(c, e):
    ribbon(c, c.w, c.h, e.opt("colour", PINK), e.opt("text"), None)


@painter("title")
def p_title(c, e):
    """Big outlined words on their own: text=, colour=."""
    col = e.opt("colour", ORANGE)
    lines = e.opt("text", "").split("\\n")
    n = len(lines)
    size = min(c.h / n * 0.78, c.h * 0.8)
    for i, s in enumerate(lines):
        c.text(c.w / 2, c.h * (i + 0.5) / n, s, size, "#ffffff", stroke=size * 0.14,
               stroke_colour=col, max_w=c.w * 0.98, shadow=(0, size * 0.08, darker(col, 0.4)))


@painter("card")
def p_card(c, e):
    card(c, 2, 2, c.w - 4, c.h - 4, e.opt("colour", CREAM), e.opt("border", ORANGE),
         float(e.opt("bw", 7)), float(e.opt("r", 22)))
    if e.opt("dots"):
        rng = seeded(e)
        for _ in range(int(e.opt("dots"))):
            c.circle(rng.uniform(20, c.w - 20), rng.uniform(20, c.h - 20), rng.uniform(2, 5),
                     mix(e.opt("colour", CREAM), rng.choice(PALETTE), 0.25))


@painter("shape")
def p_shape(c, e):
    """A shape of the room's geometry file, filled: geo=NAME (or room:NAME),
    origin=x,y (where the shape's (0, 0) lies in the picture), fill=,
    bg= (a ground under it, e.g. #000000 for a white-on-black mask),
    outline= and width=, r= (radius of the dots of a point list)."""
    from . import geometry
    if e.opt("bg"):
        c.rect(0, 0, c.w, c.h, e.opt("bg"))
    fill, outline, width = e.opt("fill", "#ffffff"), e.opt("outline"), float(e.opt("width", 0))
    s = geometry.shape(e)
    for p in s.get("polygons", []):
        c.poly(p, fill, outline, width)
    for x, y, w, h in s.get("rects", []):
        c.rect(x, y, w, h, fill, outline=outline, width=width)
    for x, y in s.get("points", []):
        c.circle(x, y, float(e.opt("r", 3)), fill, outline, width)


@painter("ellipse_shadow")
def p_ellipse_shadow(c, e):
    """A soft shadow on the ground: an ellipse darkest in its middle (alpha=,
    default 0.45) that fades smoothly to nothing at its rim; at=cx,cy,rx,ry
    (points) places it in the picture, which it fills by default."""
    if e.opt("at"):
        v = [float(x) for x in e.opt("at").split(",")]
        if len(v) != 4:
            raise ValueError(f"at= takes cx,cy,rx,ry, got '{e.opt('at')}'")
        cx, cy, rx, ry = v
    else:
        cx, cy, rx, ry = c.w / 2, c.h / 2, c.w / 2, c.h / 2
    w_px, h_px = c.im.size
    x = ((np.arange(w_px) + 0.5) / SS - cx) / rx
    y = ((np.arange(h_px) + 0.5) / SS - cy) / ry
    d2 = np.minimum(x[None, :] ** 2 + y[:, None] ** 2, 1)
    a = float(e.opt("alpha", 0.45)) * (1 - d2) ** 1.5
    shade = np.zeros((h_px, w_px, 4), np.uint8)
    shade[..., 3] = np.round(a * 255).astype(np.uint8)
    c.im.alpha_composite(Image.fromarray(shade, "RGBA"))


@painter("cast_shadow")
def p_cast_shadow(c, e):
    """The soft shadow of a thing's own shape, for the game to lay under it
    a little offset: emoji=E (with fill= and rot= as the emoji painter) or
    of=PAINTER (drawn with this line's words); alpha= its darkness (0.3),
    blur= its softness in points (2)."""
    shape = Canvas(c.w, c.h)
    if e.opt("emoji"):
        shape.emoji(e.opt("emoji"), c.w / 2, c.h / 2, min(c.w, c.h) * float(e.opt("fill", 0.92)),
                    rot=float(e.opt("rot", 0)))
    elif e.opt("of") in PAINTERS:
        PAINTERS[e.opt("of")](shape, e)
    else:
        raise ValueError("cast_shadow needs emoji= or of= a painter's name")
    a = shape.im.getchannel("A").filter(ImageFilter.GaussianBlur(float(e.opt("blur", 2)) * SS))
    k = float(e.opt("alpha", 0.3))
    c.im.putalpha(a.point(lambda v: round(v * k)))


@painter("disc")
def p_disc(c, e):
    """A plain disc (button shadow): colour= with alpha."""
    c.circle(c.w / 2, c.h / 2, min(c.w, c.h) / 2 * 0.96, e.opt("colour", "#00000055"))


# ---------------------------------------------------------------- counters, coins, bars

def coin(c, cx, cy, r, squash=1.0):
    rx = max(r * squash, 0.8)
    c.ellipse(cx, cy, rx, r, "#e09f00")
    c.ellipse(cx - rx * 0.06, cy, rx * 0.9, r * 0.9, "#ffcf33")
    c.ellipse(cx - rx * 0.06, cy, rx * 0.7, r * 0.7, "#ffe066")
    if squash > 0.3:
        c.star(cx - rx * 0.06, cy, r * 0.45, r * 0.2, 5, "#f4a300", rot=-90)
    c.ellipse(cx - rx * 0.3, cy - r * 0.45, rx * 0.22, r * 0.12, "#fff6cc")


@painter("coin")
def p_coin(c, e):
    coin(c, c.w / 2, c.h / 2, min(c.w, c.h) / 2 * 0.96)


@painter("counter_piece")
def p_counter_piece(c, e):
    """One piece of the stretchy pill: part=left|center|right."""
    part, w, h = e.opt("part"), c.w, c.h
    fill, edge = "#5b3a8c", "#ffd166"   # the game writes the number in white on it
    r = h / 2
    if part == "left":
        c.ellipse(r, h / 2, r, h / 2 - 0.5, edge)
        c.rect(r, 0.5, w - r, h - 1, edge)
        c.ellipse(r + 0.5, h / 2, r - 2, h / 2 - 2.5, fill)
        c.rect(r, 2.5, w - r, h - 5, fill)
    elif part == "right":
        c.ellipse(w - r, h / 2, r, h / 2 - 0.5, edge)
        c.rect(0, 0.5, w - r, h - 1, edge)
        c.ellipse(w - r - 0.5, h / 2, r - 2, h / 2 - 2.5, fill)
        c.rect(0, 2.5, w - r, h - 5, fill)
    else:
        c.rect(0, 0.5, w, h - 1, edge)
        c.rect(0, 2.5, w, h - 5, fill)


@painter("price_piece")
def p_price_piece(c, e):
    col = e.opt("colour", "#43aa8b")
    if e.opt("part") == "side":
        c.ellipse(c.w, c.h / 2, c.w, c.h / 2 - 0.5, darker(col, 0.3))
        c.ellipse(c.w, c.h / 2, c.w - 2, c.h / 2 - 2.5, col)
    else:
        c.rect(0, 0.5, c.w, c.h - 1, darker(col, 0.3))
        c.rect(0, 2.5, c.w, c.h - 5, col)


# ---------------------------------------------------------------- popups

@painter("dark")
def p_dark(c, e):
    c.rect(0, 0, c.w, c.h, (0, 0, 0, 150))


@painter("coins_frame")
def p_coins_frame(c, e):
    # the game writes "+" and the coins in white on the inner panel
    glossy_box(c, 2, 4, c.w - 4, c.h - 8, SUN, c.h * 0.4)
    c.rect(8, 12, c.w - 16, c.h - 26, "#5b3a8c", r=c.h * 0.3)


@painter("day_box")
def p_day_box(c, e):
    today = e.opt("today") == "1"
    col = PINK if today else PURPLE
    c.rect(1, 1, c.w - 2, c.h - 2, darker(col, 0.3), r=9)
    c.rect(2.5, 2.5, c.w - 5, c.h - 6, col, r=8)
    c.rect(5, 18, c.w - 10, c.h - 25, darker(col, 0.3), r=6)   # under the white "+n" reward
    c.emoji("🎁", c.w / 2, 30, 17)
    if today:
        for i in range(5):
            a = i * 72
            c.star(c.w / 2 + 15 * math.cos(math.radians(a)), 33 + 12 * math.sin(math.radians(a)),
                   2.4, 1.0, 4, "#ffe066")


@painter("bubble")
def p_bubble(c, e):
    w, h = c.w, c.h
    c.poly([(w * 0.42, h * 0.7), (w * 0.5, h * 0.98), (w * 0.62, h * 0.7)], "#9bbad0")
    c.ellipse(w / 2, h * 0.42, w * 0.48, h * 0.4, "#9bbad0")
    c.poly([(w * 0.44, h * 0.68), (w * 0.5, h * 0.93), (w * 0.59, h * 0.68)], "#ffffff")
    c.ellipse(w / 2, h * 0.41, w * 0.46, h * 0.37, "#ffffff")


@painter("bubble_shine")
def p_bubble_shine(c, e):
    w, h = c.w, c.h
    for i in range(10):
        t = i / 10
        c.ellipse(w / 2, h * 0.44, w * 0.5 * (1 - t * 0.5), h * 0.46 * (1 - t * 0.5),
                  (255, 240, 150, int(12 + 10 * i)))


@painter("mark")
def p_mark(c, e):
    """The exclamation mark of a broken thing."""
    w, h = c.w, c.h
    c.poly([(w * 0.12, 1), (w * 0.88, 1), (w * 0.66, h * 0.7), (w * 0.34, h * 0.7)], darker(RED, 0.3))
    c.poly([(w * 0.2, 2), (w * 0.8, 2), (w * 0.6, h * 0.67), (w * 0.4, h * 0.67)], RED)
    c.circle(w / 2, h * 0.86, w * 0.36, darker(RED, 0.3))
    c.circle(w / 2, h * 0.855, w * 0.3, RED)


@painter("sign")
def p_sign(c, e):
    """A mini-game sign: the emoji, and a second small one (tool) beside it."""
    c.emoji(e.words[0], c.w * 0.5, c.h * 0.5, c.h * 0.9)
    if len(e.words) > 1:
        c.emoji(e.words[1], c.w * 0.8, c.h * 0.72, c.h * 0.45, rot=-15)


# ---------------------------------------------------------------- particles

@painter("sparkle")
def p_sparkle(c, e):
    col = e.opt("colour", "#fff5b0")
    c.star(c.w / 2, c.h / 2, min(c.w, c.h) * 0.48, min(c.w, c.h) * 0.1, 4, col)
    c.circle(c.w / 2, c.h / 2, min(c.w, c.h) * 0.12, "#ffffff")


@painter("confetti")
def p_confetti(c, e):
    i = int(e.opt("seed", 1))
    col = PALETTE[(i - 1) % len(PALETTE)]
    shape = (i - 1) % 6
    w, h = c.w, c.h
    if shape == 0:
        c.star(w / 2, h / 2, w * 0.46, w * 0.2, 5, col)
    elif shape == 1:
        c.circle(w / 2, h / 2, w * 0.3, col)
    elif shape == 2:
        c.poly([(w * 0.3, h * 0.1), (w * 0.75, h * 0.3), (w * 0.7, h * 0.9), (w * 0.25, h * 0.7)], col)
    elif shape == 3:
        c.poly([(w / 2, h * 0.1), (w * 0.92, h * 0.85), (w * 0.08, h * 0.85)], col)
    elif shape == 4:
        c.circle(w * 0.36, h * 0.38, w * 0.2, col)
        c.circle(w * 0.64, h * 0.38, w * 0.2, col)
        c.poly([(w * 0.17, h * 0.45), (w * 0.83, h * 0.45), (w / 2, h * 0.88)], col)
    else:
        c.line([(w * 0.15, h * 0.3), (w * 0.4, h * 0.6), (w * 0.6, h * 0.35), (w * 0.85, h * 0.7)], col, w * 0.14)
    c.ellipse(w * 0.42, h * 0.36, w * 0.08, h * 0.05, lighter(col, 0.6))


# ---------------------------------------------------------------- menu

def landscape(c, w, h, rng, horizon=0.62):
    c.vgradient(0, 0, w, h, "#6fd0ff", "#d8f4ff")
    for k, (col, amp, base) in enumerate((("#a7e08a", 18, 0.6), ("#86d26b", 14, 0.7), ("#6cc155", 10, 0.8))):
        pts = [(0, h)]
        phase = rng.uniform(0, 6)
        for i in range(0, 41):
            x = w * i / 40
            pts.append((x, h * base - amp * math.sin(i / 40 * math.pi * (2 + k) + phase) - amp))
        pts.append((w, h))
        c.poly(pts, col)


@painter("menu_bg")
def p_menu_bg(c, e):
    rng = seeded(e)
    w, h = c.w, c.h
    landscape(c, w, h, rng)
    c.circle(w * 0.86, h * 0.16, 34, "#fff3a0")
    c.circle(w * 0.86, h * 0.16, 26, SUN)
    for x, y, s in ((60, 40, 1.0), (250, 30, 0.7), (430, 60, 0.9), (620, 90, 0.6)):
        cloud_shape(c, x, y, 110 * s, 50 * s)
    for i, (x, col, roof) in enumerate(((70, "#ffb5a7", RED), (170, "#cdb4db", PURPLE), (540, "#bde0fe", BLUE),
                                        (640, "#ffd6a5", ORANGE))):
        y = h * 0.6
        c.rect(x - 32, y - 40, 64, 52, col, r=4)
        c.poly([(x - 42, y - 36), (x, y - 74), (x + 42, y - 36)], roof)
        c.rect(x - 9, y - 8, 18, 20, darker(col, 0.35), r=3)
        c.rect(x - 25, y - 30, 14, 12, "#e0f7ff", r=2)
        c.rect(x + 11, y - 30, 14, 12, "#e0f7ff", r=2)
    for x in range(12, int(w), 46):
        y = h * 0.92 + rng.uniform(-6, 6)
        c.circle(x, y, 4.5, rng.choice(["#ffffff", "#ffe066", PINK, "#cdb4db"]))
        c.circle(x, y, 1.8, "#ffb703")
    for ch, x, y, s, r in (("🧹", 40, 300, 56, -20), ("🧽", 300, 325, 40, 10), ("🫧", 360, 300, 34, 0),
                           ("🪣", 660, 300, 50, 8), ("🧺", 470, 315, 44, -6)):
        c.emoji(ch, x, y, s, rot=r)


@painter("band")
def p_band(c, e):
    c.vgradient(0, 0, c.w, c.h, (122, 90, 248, 0), (122, 90, 248, 230))


# ---------------------------------------------------------------- town

@painter("sky")
def p_sky(c, e):
    c.vgradient(0, 0, c.w, c.h, "#58c4f6", "#e3f7ff")


@painter("cloud")
def p_cloud(c, e):
    cloud_shape(c, 1, 1, c.w - 2, c.h - 2)


@painter("mountain")
def p_mountain(c, e):
    w, h = c.w, c.h
    rng = seeded(e)
    col = e.opt("colour", "#9aa9e6")
    peaks = [(w * 0.22, h * 0.05 + rng.uniform(0, h * 0.1)), (w * 0.62, rng.uniform(0, h * 0.08)),
             (w * 0.9, h * 0.3)]
    pts = [(0, h), (0, h * 0.55)]
    for px, py in peaks:
        pts.append((px, py))
        pts.append((px + w * 0.12, py + h * 0.3))
    pts += [(w, h * 0.5), (w, h)]
    c.poly(pts, col)
    for px, py in peaks:
        c.poly([(px, py), (px + w * 0.05, py + h * 0.14), (px + w * 0.02, py + h * 0.12),
                (px - 0.0, py + h * 0.16), (px - w * 0.03, py + h * 0.12), (px - w * 0.05, py + h * 0.14)],
               "#ffffff")


def rolling(c, w, h, col, top, amp, waves, rng, bumps=False):
    pts = [(0, h)]
    n = 60
    for i in range(n + 1):
        x = w * i / n
        # whole waves across the width, so tiles meet at both edges
        pts.append((x, top + amp * (1 + math.sin(i / n * 2 * math.pi * waves))))
    pts.append((w, h))
    c.poly(pts, col)
    if bumps:
        for i in range(int(w / 26)):
            x = rng.uniform(0, w)
            y = top + amp * (1 + math.sin(x / w * 2 * math.pi * waves)) + 6
            c.circle(x, y, rng.uniform(6, 13), darker(col, 0.08))


@painter("air_back")
def p_air_back(c, e):
    rolling(c, c.w, c.h, (190, 232, 190, 200), c.h * 0.55, 16, 2, seeded(e))


@painter("hills")
def p_hills(c, e):
    rolling(c, c.w, c.h, "#9ddc7a", c.h * 0.25, 22, 3, seeded(e), bumps=True)


@painter("air_middle")
def p_air_middle(c, e):
    rolling(c, c.w, c.h, "#7cc95e", c.h * 0.3, 14, 4, seeded(e), bumps=True)


@painter("lawn")
def p_lawn(c, e):
    w, h = c.w, c.h
    c.rect(0, h * 0.52, w, h * 0.48, "#6dbf4f")
    rng = seeded(e)
    for _ in range(70):
        x, y = rng.uniform(0, w), rng.uniform(h * 0.56, h)
        c.line([(x, y), (x + rng.uniform(-2, 2), y - 5)], "#5aa83f", 1.6)


@painter("road")
def p_road(c, e):
    w, h = c.w, c.h
    c.rect(0, 14, w, 28, "#f1e3c6")
    for x in range(0, int(w), 30):
        c.line([(x, 14), (x, 42)], "#ddcaa4", 1.2, round_caps=False)
    c.rect(0, 40, w, 5, "#c9b48e")
    c.rect(0, 45, w, h - 45, "#6b6f80")
    for x in range(10, int(w), 57):
        c.rect(x, 72, 30, 5, "#ffffff", r=2)


@painter("border")
def p_border(c, e):
    w, h = c.w, c.h
    rng = seeded(e)
    c.rect(0, h * 0.55, w, h * 0.45, "#58b043")
    for i in range(0, int(w) + 20, 19):
        c.circle(i, h * 0.58, rng.uniform(9, 13), "#58b043")
    for _ in range(16):
        x = rng.uniform(8, w - 8)
        y = rng.uniform(h * 0.5, h * 0.8)
        col = rng.choice(["#ffffff", "#ffe066", PINK, "#ff99c8"])
        for k in range(5):
            a = math.radians(k * 72)
            c.circle(x + 3.2 * math.cos(a), y + 3.2 * math.sin(a), 2.4, col)
        c.circle(x, y, 1.8, ORANGE)


@painter("tree")
def p_tree(c, e):
    w, h = c.w, c.h
    kind = e.opt("kind", "1")
    c.rect(w * 0.44, h * 0.55, w * 0.12, h * 0.45, "#9c6644", r=3)
    if kind == "2":
        for i, (y, s) in enumerate(((0.0, 0.45), (0.22, 0.62), (0.42, 0.8))):
            c.poly([(w / 2, h * y), (w / 2 + w * s * 0.6, h * (y + 0.35)), (w / 2 - w * s * 0.6, h * (y + 0.35))],
                   ("#4caf50", "#43a047", "#388e3c")[i])
    else:
        col = "#5cc45a" if kind == "1" else "#8bd45a"
        dark = darker(col, 0.18)
        blobs = ((0.5, 0.3, 0.36), (0.3, 0.45, 0.28), (0.7, 0.45, 0.28), (0.5, 0.52, 0.3)) if kind == "1" else \
            ((0.3, 0.35, 0.26), (0.7, 0.35, 0.26), (0.5, 0.28, 0.3), (0.5, 0.5, 0.34))
        for bx, by, br in blobs:
            c.ellipse(w * bx, h * by + 3, w * br, h * br * w / h, dark)
        for bx, by, br in blobs:
            c.ellipse(w * bx, h * by, w * br, h * br * w / h, col)
        rng = seeded(e)
        for _ in range(6):
            c.circle(rng.uniform(w * 0.25, w * 0.75), rng.uniform(h * 0.2, h * 0.55), w * 0.035,
                     RED if kind == "1" else "#ffb3c6")


@painter("bush")
def p_bush(c, e):
    w, h = c.w, c.h
    col = e.opt("colour", "#4fb25a")
    for bx, by, br in ((0.25, 0.62, 0.24), (0.5, 0.45, 0.3), (0.75, 0.6, 0.24)):
        c.ellipse(w * bx, h * by, w * br, h * br * 1.6, col)
    c.rect(w * 0.06, h * 0.6, w * 0.88, h * 0.4, col, r=h * 0.2)
    rng = seeded(e)
    for _ in range(5):
        c.circle(rng.uniform(w * 0.15, w * 0.85), rng.uniform(h * 0.3, h * 0.8), 3, "#ffd6e0")


@painter("lamp")
def p_lamp(c, e):
    w, h = c.w, c.h
    lit = e.opt("lit") == "1"
    c.rect(w * 0.42, h * 0.22, w * 0.16, h * 0.74, "#3d405b", r=2)
    c.rect(w * 0.25, h * 0.92, w * 0.5, h * 0.08, "#3d405b", r=2)
    c.poly([(w * 0.2, h * 0.06), (w * 0.8, h * 0.06), (w * 0.68, h * 0.22), (w * 0.32, h * 0.22)], "#3d405b")
    c.rect(w * 0.28, h * 0.075, w * 0.44, h * 0.12, "#fff3a0" if lit else "#c8d6e5", r=2)
    c.circle(w / 2, h * 0.04, w * 0.12, "#3d405b")


@painter("glow")
def p_glow(c, e):
    for i in range(12):
        t = i / 12
        c.circle(c.w / 2, c.h / 2, c.w / 2 * (1 - t * 0.8), (255, 236, 140, int(10 + 12 * i)))


@painter("hydrant")
def p_hydrant(c, e):
    w, h = c.w, c.h
    c.rect(w * 0.25, h * 0.25, w * 0.5, h * 0.65, RED, r=3)
    c.ellipse(w / 2, h * 0.25, w * 0.27, h * 0.15, darker(RED, 0.15))
    c.rect(w * 0.1, h * 0.42, w * 0.8, h * 0.14, darker(RED, 0.2), r=3)
    c.rect(w * 0.18, h * 0.88, w * 0.64, h * 0.12, darker(RED, 0.3), r=2)
    c.circle(w / 2, h * 0.1, w * 0.1, darker(RED, 0.2))


HOUSE_STYLES = {  # walls, roof, door, shape
    "1": ("#ffd6a5", "#e76f51", "#8d5524", "gable"),
    "2": ("#bde0fe", "#3a86ff", "#ffb703", "flat"),
    "3": ("#ffc8dd", "#b5179e", "#6a4c93", "gable"),
    "4": ("#caffbf", "#2a9d8f", "#e76f51", "tower"),
    "5": ("#fdffb6", "#f3722c", "#43aa8b", "gable"),
    "6": ("#e4c1f9", "#7209b7", "#ff006e", "flat"),
    "7": ("#ffadad", "#6d597a", "#ffd166", "tower"),
}


def house_shape(c, w, h, style):
    walls, roof, door, shape = HOUSE_STYLES[style]
    x0, x1 = w * 0.12, w * 0.88
    top = h * 0.42
    if shape == "tower":
        c.rect(w * 0.62, h * 0.12, w * 0.22, h * 0.5, walls)
        c.poly([(w * 0.58, h * 0.14), (w * 0.73, 0), (w * 0.88, h * 0.14)], roof)
    c.rect(w * 0.66 if shape != "tower" else w * 0.2, h * 0.1, w * 0.08, h * 0.3, "#9c6644")
    c.rect(x0, top, x1 - x0, h - top, walls)
    if shape == "flat":
        c.rect(x0 - w * 0.05, top - h * 0.22, x1 - x0 + w * 0.1, h * 0.24, roof, r=8)
        c.rect(x0, top - h * 0.02, x1 - x0, h * 0.04, darker(roof, 0.2))
    else:
        c.poly([(x0 - w * 0.06, top + 4), (w / 2, h * 0.08), (x1 + w * 0.06, top + 4)], roof)
        c.poly([(x0 - w * 0.06, top + 4), (w / 2, h * 0.08), (w / 2, h * 0.14), (x0 + w * 0.02, top + 4)],
               darker(roof, 0.12))
    return walls, roof, door, top


@painter("house")
def p_house(c, e):
    w, h = c.w, c.h
    style = e.opt("style", "1")
    walls, roof, door, top = house_shape(c, w, h, style)
    c.rect(w * 0.43, h * 0.7, w * 0.14, h * 0.3, door, r=6)
    c.circle(w * 0.54, h * 0.86, 2.5, "#ffe066")
    for wx in (0.2, 0.64):
        c.rect(w * wx, h * 0.56, w * 0.16, h * 0.16, "#ffffff", r=3)
        c.rect(w * wx + 3, h * 0.56 + 3, w * 0.16 - 6, h * 0.16 - 6, "#9ee8ff", r=2)
        c.line([(w * (wx + 0.08), h * 0.56 + 3), (w * (wx + 0.08), h * 0.72 - 3)], "#ffffff", 2)
        c.rect(w * wx - 3, h * 0.72, w * 0.16 + 6, 6, darker(walls, 0.3), r=2)
        c.ellipse(w * (wx + 0.08), h * 0.74, w * 0.09, 5, PINK)
    c.circle(w / 2, h * 0.32, 14, "#ffffff")
    c.circle(w / 2, h * 0.32, 11, "#9ee8ff")
    c.rect(w * 0.08, h - 6, w * 0.84, 6, darker(walls, 0.35), r=2)


@painter("house_mask")
def p_house_mask(c, e):
    """The house's outline, white on black, shifted against the mask's offset
    so that it covers the house where the town places it."""
    sub = Canvas(float(e.opt("w")), float(e.opt("h")))
    house_shape(sub, sub.w, sub.h, e.opt("style", "1"))
    c.rect(0, 0, c.w, c.h, "#000000")
    ink = sub.im.getchannel("A").point(lambda v: 255 if v > 8 else 0)
    white = Canvas(sub.w, sub.h)
    white.im.paste((255, 255, 255, 255), (0, 0), ink)
    dx = (c.w - sub.w) / 2 - float(e.opt("mask_x", 0))
    dy = (c.h - sub.h) / 2 - float(e.opt("mask_y", 0))
    c.overlay(white, dx, dy)


@painter("sun_rays")
def p_sun_rays(c, e):
    for i in range(12):
        a = math.radians(i * 30)
        r0, r1 = c.w * 0.3, c.w * 0.5
        c.poly([(c.w / 2 + r0 * math.cos(a - 0.12), c.h / 2 + r0 * math.sin(a - 0.12)),
                (c.w / 2 + r1 * math.cos(a), c.h / 2 + r1 * math.sin(a)),
                (c.w / 2 + r0 * math.cos(a + 0.12), c.h / 2 + r0 * math.sin(a + 0.12))], "#fff1a8")


@painter("sun_glow")
def p_sun_glow(c, e):
    col = rgba(e.opt("colour", "#ffe066"))
    for i in range(8):
        t = i / 8
        c.circle(c.w / 2, c.h / 2, c.w * 0.46 * (1 - t * 0.6), col[:3] + (int(30 + 20 * i),))


@painter("sun_face")
def p_sun_face(c, e):
    w, h = c.w, c.h
    c.circle(w / 2, h / 2, w * 0.48, ORANGE)
    c.circle(w / 2, h / 2, w * 0.43, SUN)
    c.circle(w * 0.36, h * 0.42, w * 0.05, "#5a3e1b")
    c.circle(w * 0.64, h * 0.42, w * 0.05, "#5a3e1b")
    c.line([(w * 0.34, h * 0.6), (w * 0.5, h * 0.7), (w * 0.66, h * 0.6)], "#5a3e1b", w * 0.05)
    c.circle(w * 0.26, h * 0.58, w * 0.07, "#ffb4a2")
    c.circle(w * 0.74, h * 0.58, w * 0.07, "#ffb4a2")


# ---------------------------------------------------------------- album

@painter("album_bg")
def p_album_bg(c, e):
    w, h = c.w, c.h
    c.rect(0, 0, w, h, "#ffe5b4")
    for y in range(0, int(h), 24):
        for x in range(0 if (y // 24) % 2 else 12, int(w), 24):
            c.circle(x, y, 3, "#ffd59a")
    c.rect(w / 2 - 196, h / 2 - 138, 392, 268, "#8d5a97", r=18)
    c.rect(w / 2 - 190, h / 2 - 132, 380, 256, "#b07cc6", r=14)
    c.rect(w / 2 - 4, h / 2 - 136, 8, 264, "#6d3f7a")


@painter("album_frame")
def p_album_frame(c, e):
    w, h = c.w, c.h
    page = int(e.opt("page", 1))
    col = PALETTE[(page * 2) % len(PALETTE)]
    c.rect(0, 0, w, h, darker(col, 0.2), r=12)
    c.rect(5, 5, w / 2 - 6, h - 10, "#fffaf0", r=9)
    c.rect(w / 2 + 1, 5, w / 2 - 6, h - 10, "#fffaf0", r=9)
    c.rect(w / 2 - 1.5, 5, 3, h - 10, darker(col, 0.35))
    for i in range(page):
        c.star(w / 2 + 20 + i * 12, h - 14, 5, 2.2, 5, col)
    c.rect(w * 0.5 + 40, 16, 100, h - 32, mix("#fffaf0", col, 0.1), r=10)


ALBUM_SCENES = {
    1: ("🏠", "🌳", "#bde0fe"), 2: ("🦊", "🌼", "#caffbf"), 3: ("🐮", "🌈", "#ffd6a5"),
    4: ("🐘", "🫧", "#e4c1f9"), 5: ("🐼", "🎋", "#d0f4de"), 6: ("🚗", "☀️", "#ffc8dd"), 7: ("🐶", "🦴", "#fdffb6"),
}
# the four pieces of a page's puzzle: letter -> (w, h, x, y) in the puzzle group
PIECES = {"a": (69, 97, -28, -30), "b": (81, 89, 28, -34.5), "c": (85, 83, -18.5, 40), "d": (62, 94, 37, 32)}
PUZZLE_BOX = (-62.5, -79, 131, 161)  # left, top, width, height of the four pieces together


def puzzle_picture(page):
    main, extra, bg = ALBUM_SCENES[page]
    x0, y0, w, h = PUZZLE_BOX
    pic = Canvas(w, h)
    pic.rect(0, 0, w, h, bg)
    pic.rect(0, h * 0.68, w, h * 0.32, "#95d5b2")
    pic.circle(w * 0.8, h * 0.15, 14, SUN)
    pic.emoji(extra, w * 0.25, h * 0.22, 40)
    pic.emoji(main, w * 0.55, h * 0.6, 86)
    return pic


# The pieces share the picture like a jigsaw: the box is cut into quarters at
# SPLIT, and each cut carries one knob that a piece whose rectangle reaches
# across the cut puts into its neighbour: owner letter -> (x, y) of the knob.
SPLIT = (6.25, 6.0)
KNOBS = {"b": (SPLIT[0] - 5, -35), "c": (SPLIT[0] + 6, 45), "a": (-28, SPLIT[1] + 6), "d": (37, SPLIT[1] - 6)}
KNOB_R = 6.0


def piece_mask(letter, left, top, w_px, h_px):
    """255 where the piece of that letter shows the picture, over a pixel
    grid (SS pixels a point) whose corner is (left, top) of the group."""
    x = left + (np.arange(w_px)[None, :] + 0.5) / SS
    y = top + (np.arange(h_px)[:, None] + 0.5) / SS
    owner = np.where(x < SPLIT[0], np.where(y < SPLIT[1], 0, 2), np.where(y < SPLIT[1], 1, 3))
    for k, (kx, ky) in KNOBS.items():
        owner = np.where((x - kx) ** 2 + (y - ky) ** 2 <= KNOB_R ** 2, "abcd".index(k), owner)
    return Image.fromarray(np.where(owner == "abcd".index(letter), 255, 0).astype(np.uint8), "L")


@painter("puzzle_piece")
def p_puzzle_piece(c, e):
    page, letter = int(e.opt("page")), e.opt("piece")
    pw, ph, px, py = PIECES[letter]
    left, top = px - pw / 2, py - ph / 2          # in the group's coordinates
    piece = Canvas(pw, ph)
    piece.overlay(puzzle_picture(page), PUZZLE_BOX[0] - left, PUZZLE_BOX[1] - top)
    mask = piece_mask(letter, left, top, *piece.im.size)
    edge = mask.filter(ImageFilter.MaxFilter(7))
    white = Image.new("RGBA", piece.im.size, (255, 255, 255, 0))
    white.putalpha(edge)
    shown = piece.im.copy()
    shown.putalpha(mask)
    white.alpha_composite(shown)
    c.im = white
    c.d = ImageDraw.Draw(c.im)


STICKERS = ["🐞", "🦋", "🌻", "🍓", "🐢", "🚀", "🦄", "🍩", "🐙", "🎈", "🐝", "🍉", "🦕", "🐸", "🌈",
            "🐧", "🍦", "🦁", "⭐", "🐬", "🧁"]


@painter("sticker")
def p_sticker(c, e):
    n = int(e.opt("n", 1))
    col = PALETTE[n % len(PALETTE)]
    w, h = c.w, c.h
    c.rect(3, 3, w - 6, h - 6, "#ffffff", r=16)
    c.rect(6, 6, w - 12, h - 12, lighter(col, 0.45), r=13)
    for i in range(5):
        c.circle(14 + i * 20, h - 12, 3, lighter(col, 0.7))
    c.emoji(STICKERS[(n - 1) % len(STICKERS)], w / 2, h / 2, h * 0.74)
    c.shadowed(1.5, 0, 1.5, "#00000044")


@painter("arrow")
def p_arrow(c, e):
    w, h = c.w, c.h
    right = e.opt("dir", "right") == "right"
    pts = [(0.05, 0.34), (0.55, 0.34), (0.55, 0.08), (0.97, 0.5), (0.55, 0.92), (0.55, 0.66), (0.05, 0.66)]
    if not right:
        pts = [(1 - x, y) for x, y in pts]
    c.poly([(x * w, y * h + 1.5) for x, y in pts], darker(ORANGE, 0.35))
    c.poly([(x * w, y * h) for x, y in pts], ORANGE)
    c.poly([(x * w, y * h) for x, y in pts[:2]] + [(pts[1][0] * w, h * 0.46), (pts[0][0] * w, h * 0.46)],
           lighter(ORANGE, 0.4))


# ---------------------------------------------------------------- parental gate

@painter("gate_key")
def p_gate_key(c, e):
    col = {"rest": "#e9ecef", "pressed": "#ffd166", "back": "#ffd6d6"}[e.opt("look", "rest")]
    c.rect(2, 2, c.w - 4, c.h - 4, darker(col, 0.18), r=7)
    c.rect(2, 2, c.w - 4, c.h - 6, col, r=7)


@painter("gate_face")
def p_gate_face(c, e):
    if e.opt("key") == "back":
        w, h = c.w, c.h
        c.poly([(w * 0.3, h / 2), (w * 0.42, h * 0.25), (w * 0.7, h * 0.25), (w * 0.7, h * 0.75),
                (w * 0.42, h * 0.75)], "#6c757d")
        c.line([(w * 0.49, h * 0.4), (w * 0.61, h * 0.6)], "#ffffff", 2.2)
        c.line([(w * 0.49, h * 0.6), (w * 0.61, h * 0.4)], "#ffffff", 2.2)
    else:
        c.text(c.w / 2, c.h * 0.46, e.opt("key"), c.h * 0.62, "#3b3b3b", kind="sans")


# ---------------------------------------------------------------- flags

@painter("flag")
def p_flag(c, e):
    code = e.opt("country")
    text = "".join(chr(0x1F1E6 + ord(ch) - ord("A")) for ch in code.upper())
    c.emoji(text, c.w / 2, c.h / 2, c.w)


# ---------------------------------------------------------------- dirt (erasable)

@painter("cobweb")
def p_cobweb(c, e):
    """A cobweb hanging from a corner of the picture (corner=tl|tr|bl|br|top):
    threads fanning out from the corner, rings sagging between them and a
    pale film out to the threads' ends. Everything else stays clear, so
    that on a wall only the web shows, with no box round it."""
    w, h = c.w, c.h
    rng = seeded(e)
    corner = e.opt("corner", "tl")
    ox = {"tl": 1, "bl": 1, "tr": w - 1, "br": w - 1, "top": w / 2}[corner]
    oy = {"tl": 1, "tr": 1, "bl": h - 1, "br": h - 1, "top": 1}[corner]
    width = max(0.7, min(w, h) / 45)
    margin = width + 1
    a0 = math.atan2(h / 2 - oy, w / 2 - ox) if corner != "top" else math.pi / 2
    spread = math.radians(80 if corner != "top" else 160)
    spokes = 7

    def room(a):
        """How far the picture reaches from the corner in direction a."""
        dx, dy = math.cos(a), math.sin(a)
        t = []
        if dx > 1e-6:
            t.append((w - margin - ox) / dx)
        elif dx < -1e-6:
            t.append((margin - ox) / dx)
        if dy > 1e-6:
            t.append((h - margin - oy) / dy)
        elif dy < -1e-6:
            t.append((margin - oy) / dy)
        return min(t)

    ends = []
    for i in range(spokes):
        a = a0 + (i / (spokes - 1) - 0.5) * spread
        ends.append((a, room(a) * rng.uniform(0.8, 0.95)))

    def ring(k, sag=0.14, steps=8):
        """The ring at share k of each thread, sagging towards the corner
        between threads."""
        pts = []
        for (a1, r1), (a2, r2) in zip(ends, ends[1:]):
            p1 = (ox + r1 * k * math.cos(a1), oy + r1 * k * math.sin(a1))
            p2 = (ox + r2 * k * math.cos(a2), oy + r2 * k * math.sin(a2))
            mid = ((p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2)
            ctl = (mid[0] + (ox - mid[0]) * sag, mid[1] + (oy - mid[1]) * sag)
            for j in range(steps + (1 if (a2, r2) == ends[-1] else 0)):
                t = j / steps
                pts.append(((1 - t) ** 2 * p1[0] + 2 * t * (1 - t) * ctl[0] + t * t * p2[0],
                            (1 - t) ** 2 * p1[1] + 2 * t * (1 - t) * ctl[1] + t * t * p2[1]))
        return pts

    film = Canvas(w, h)
    film.poly([(ox, oy)] + ring(1.0), (226, 231, 238, 70))
    c.overlay(film)
    thread = (140, 148, 162, 235)
    for a, r in ends:
        c.line([(ox, oy), (ox + r * math.cos(a), oy + r * math.sin(a))], thread, width)
    for k in (0.28, 0.5, 0.7, 0.9):
        c.line(ring(k), thread, width * 0.8)


# ---------------------------------------------------------------- the rooms' own painters

def _load_room_painters():
    """Every module of resgen/rooms/ registers its room's painters (and sheet
    kinds) with the decorators above; a room's art never edits this file."""
    import importlib
    import os
    here = os.path.join(os.path.dirname(__file__), "rooms")
    for f in sorted(os.listdir(here)):
        if f.endswith(".py") and not f.startswith("_"):
            importlib.import_module(f"{__package__}.rooms.{f[:-3]}")


_load_room_painters()
