"""Dirt to wipe: the erasable pictures of the eraser (tools/manifest/doodles.txt).

Every picture here is drawn on a transparent ground and never in pure white,
so that its coverage mask (dirt wherever the picture is not white over
white) follows what the child sees. Soft edges are cut where they fade below
a few percent, so that no invisible haze counts as dirt.
"""
import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

from .. import geometry
from ..art import SS, Canvas, darker, mix, rgba
from ..painters import p_cobweb, painter, seeded

FADE_CUT = 10   # alpha (of 255) below which a blurred edge is dropped


def _floats(text, n, what):
    try:
        v = [float(x) for x in text.split(",")]
    except ValueError:
        v = []
    if len(v) not in n:
        raise ValueError(f"{what}= takes {' or '.join(map(str, n))} numbers, got '{text}'")
    return v


def _area(c, e):
    """Where dirt may lie: a test for points (in points) and the box to draw
    from: box=x,y,w,h or ellipse=cx,cy,rx,ry[,degrees]."""
    if e.opt("ellipse"):
        v = _floats(e.opt("ellipse"), (4, 5), "ellipse")
        cx, cy, rx, ry = v[:4]
        a = math.radians(v[4] if len(v) == 5 else 0)

        def inside(x, y):
            dx, dy = x - cx, y - cy
            u, w = dx * math.cos(a) + dy * math.sin(a), -dx * math.sin(a) + dy * math.cos(a)
            return (u / rx) ** 2 + (w / ry) ** 2 <= 1
        r = max(rx, ry)
        return inside, (cx - r, cy - r, 2 * r, 2 * r)
    if e.opt("box"):
        x, y, w, h = _floats(e.opt("box"), (4,), "box")
        return (lambda px, py: x <= px <= x + w and y <= py <= y + h), (x, y, w, h)
    return (lambda px, py: True), (0, 0, c.w, c.h)


def _inside_polys(polys):
    def inside(x, y):
        hit = False
        for p in polys:
            j = len(p) - 1
            for i in range(len(p)):
                (xi, yi), (xj, yj) = p[i], p[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
        return hit
    return inside


def _where(c, e):
    """As _area, or the polygons of geo= of the room's geometry file
    (origin= as for the shape painter)."""
    if e.opt("geo"):
        polys = geometry.polygons(e)
        xs = [x for p in polys for x, _ in p]
        ys = [y for p in polys for _, y in p]
        return _inside_polys(polys), (min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys))
    return _area(c, e)


def _blob(c, rng, cx, cy, r, colour, lumps=12):
    pts = []
    for k in range(lumps):
        a = 2 * math.pi * k / lumps + rng.uniform(-0.2, 0.2)
        rr = r * rng.uniform(0.65, 1.15)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.poly(pts, colour)


def _soften(layer, blur):
    """The layer blurred by blur points, its faint fringe cut off."""
    im = layer.im.filter(ImageFilter.GaussianBlur(blur * SS)) if blur > 0 else layer.im
    a = np.asarray(im.getchannel("A")).copy()
    a[a < FADE_CUT] = 0
    im.putalpha(Image.fromarray(a))
    return im


def _composite(c, im, clip=None):
    if clip is not None:
        im.putalpha(Image.fromarray(np.minimum(np.asarray(im.getchannel("A")), clip)))
    c.im.alpha_composite(im)
    c.d = ImageDraw.Draw(c.im)


def _clip_mask(c, e):
    """The geo= polygons as an alpha limit, so that nothing spills over."""
    if not e.opt("geo"):
        return None
    m = Image.new("L", c.im.size, 0)
    d = ImageDraw.Draw(m)
    for p in geometry.polygons(e):
        d.polygon([(x * SS, y * SS) for x, y in p], fill=255)
    return np.asarray(m)


def _points(rng, inside, box, n, tries=60):
    x0, y0, w, h = box
    out = []
    for _ in range(n):
        for _ in range(tries):
            x, y = rng.uniform(x0, x0 + w), rng.uniform(y0, y0 + h)
            if inside(x, y):
                out.append((x, y))
                break
    return out


@painter("grime")
def p_grime(c, e):
    """Patchy dirt: blots= soft blots of colour= (to dark=) with specks=
    crumbs, radius size=a,b points, opacity alpha=a,b, blurred blur= points;
    within box=, ellipse= or geo= (default the whole picture)."""
    rng = seeded(e)
    inside, box = _where(c, e)
    col = e.opt("colour", "#7a5c3e")
    dark = e.opt("dark", darker(col, 0.35))
    r0, r1 = _floats(e.opt("size", "6,16"), (2,), "size")
    a0, a1 = _floats(e.opt("alpha", "0.45,0.85"), (2,), "alpha")
    layer = Canvas(c.w, c.h)
    for x, y in _points(rng, inside, box, int(e.opt("blots", 24))):
        tone = mix(col, dark, rng.random())
        _blob(layer, rng, x, y, rng.uniform(r0, r1), tone[:3] + (int(255 * rng.uniform(a0, a1)),))
    for x, y in _points(rng, inside, box, int(e.opt("specks", 30))):
        layer.circle(x, y, rng.uniform(0.6, 1.8), mix(dark, "#000000", 0.2)[:3] + (int(255 * a1),))
    _composite(c, _soften(layer, float(e.opt("blur", 2.5))), _clip_mask(c, e))


@painter("smudge")
def p_smudge(c, e):
    """A greasy smear or a fingerprint-like stain filling most of the
    picture: colour=, rings (the darker rim of a dried drop), blur=."""
    rng = seeded(e)
    w, h = c.w, c.h
    col = e.opt("colour", "#8d7b68")
    layer = Canvas(w, h)
    n = int(e.opt("blots", 7))
    for _ in range(n):
        x, y = rng.uniform(w * 0.3, w * 0.7), rng.uniform(h * 0.3, h * 0.7)
        r = rng.uniform(0.18, 0.3) * min(w, h)
        _blob(layer, rng, x, y, r, rgba(col, rng.uniform(0.35, 0.6)), lumps=14)
    if "rings" in e.words:
        ring = Canvas(w, h)
        ring.ellipse(w / 2, h / 2, w * 0.4, h * 0.4, None, outline=darker(col, 0.3), width=min(w, h) * 0.05)
        layer.overlay(ring)
    # smear strokes across, the way a finger drags grease
    for _ in range(int(e.opt("strokes", 3))):
        y = rng.uniform(h * 0.25, h * 0.75)
        layer.line([(w * 0.15, y), (w * 0.5, y + rng.uniform(-h * 0.1, h * 0.1)), (w * 0.85, y)],
                   rgba(darker(col, 0.15), 0.45), min(w, h) * 0.12)
    _composite(c, _soften(layer, float(e.opt("blur", min(w, h) * 0.05))))


@painter("crack")
def p_crack(c, e):
    """A crack in plaster across the picture's longer side, with branches
    and the grey dust it sheds: colour=, branches=. The dust fades out
    before the picture's edges, so that it shows no straight cut there."""
    rng = seeded(e)
    w, h = c.w, c.h
    col = e.opt("colour", "#4a3f38")
    tall = h >= w
    dust_w, blur = max(3.0, min(w, h) * 0.22), min(w, h) * 0.06
    margin = dust_w / 2 + 2 * blur          # the dust's reach round its path

    def inside(x, y):
        return margin <= x <= w - margin and margin <= y <= h - margin
    n = 9
    main, jitter = [], rng.uniform(-0.1, 0.1)
    for i in range(n + 1):
        t = i / n
        jitter = min(max(jitter + rng.uniform(-0.1, 0.1), -0.3), 0.3)
        main.append((w * (0.5 + jitter), h * (0.04 + 0.92 * t)) if tall else (w * (0.04 + 0.92 * t), h * (0.5 + jitter)))
    # squeezed into the part of the picture that holds its dust
    main = [(margin + x * (w - 2 * margin) / w, margin + y * (h - 2 * margin) / h) for x, y in main]
    paths = [main]
    for _ in range(int(e.opt("branches", 3))):
        k = rng.randrange(2, n - 1)
        x, y = main[k]
        path = [(x, y)]
        ang = rng.uniform(0, 2 * math.pi)
        out = False
        for _ in range(4):
            ang += rng.uniform(-0.6, 0.6)
            step = min(w, h) * rng.uniform(0.1, 0.2)
            x, y = x + step * math.cos(ang), y + step * math.sin(ang)
            out = out or not inside(x, y)   # a branch ends at the dust's bounds
            if not out:
                path.append((x, y))
        if len(path) > 1:
            paths.append(path)
    dust = Canvas(w, h)
    for p in paths:
        dust.line(p, (150, 135, 120, 70), dust_w)
    im = _soften(dust, blur)
    # nothing of the dust on the picture's border, whatever the blur left
    xs = (np.arange(im.width) + 0.5) / SS
    ys = (np.arange(im.height) + 0.5) / SS
    edge = np.minimum(np.minimum(xs, w - xs)[None, :], np.minimum(ys, h - ys)[:, None])
    fade = np.clip(edge / margin * 2 - 0.2, 0, 1)
    im.putalpha(Image.fromarray((np.asarray(im.getchannel("A")) * fade).astype(np.uint8)))
    _composite(c, im)
    # each line thins out towards its loose ends, as a crack does
    width = max(0.9, min(w, h) * 0.045)
    for i, p in enumerate(paths):
        ts = [j / (len(p) - 1) for j in range(len(p))]
        k = [0.35 + 0.95 * math.sin(math.pi * t) if i == 0 else 0.75 * (1 - 0.7 * t) for t in ts]
        _tapered(c, p, [width * v for v in k], darker(col, 0.2))
        _tapered(c, p, [width * v * 0.5 for v in k], col)


def _tapered(c, path, widths, colour):
    """A line along path as wide as widths at its points, its ends cut square."""
    left, right = [], []
    for j, (x, y) in enumerate(path):
        (ax, ay), (bx, by) = path[max(j - 1, 0)], path[min(j + 1, len(path) - 1)]
        dx, dy = bx - ax, by - ay
        d = math.hypot(dx, dy) or 1
        nx, ny = -dy / d * widths[j] / 2, dx / d * widths[j] / 2
        left.append((x + nx, y + ny))
        right.append((x - nx, y - ny))
    c.poly(left + right[::-1], colour)


@painter("web_at")
def p_web_at(c, e):
    """A cobweb in one part of the picture: box=x,y,w,h, corner= as the
    cobweb painter's."""
    x, y, w, h = _floats(e.opt("box", f"0,0,{c.w},{c.h}"), (4,), "box")
    sub = Canvas(w, h)
    p_cobweb(sub, e)
    c.overlay(sub, x, y)


@painter("grass_strip")
def p_grass_strip(c, e):
    """Rough grass to rake away: a turf band with blades of several greens."""
    rng = seeded(e)
    w, h = c.w, c.h
    greens = ["#4f9a3a", "#5fae45", "#6cbd4f", "#3f8a30", "#7cc95e"]
    c.rect(0, h * 0.45, w, h * 0.55, "#4a8f36")
    for _ in range(int(w * 1.6)):
        x = rng.uniform(0, w)
        top = rng.uniform(h * 0.02, h * 0.5)
        lean = rng.uniform(-6, 6)
        half = rng.uniform(1.2, 2.6)
        c.poly([(x - half, h), (x + lean, top), (x + half, h)], rng.choice(greens))
    for _ in range(int(w / 12)):
        x, y = rng.uniform(0, w), rng.uniform(h * 0.5, h * 0.95)
        c.circle(x, y, rng.uniform(1, 2), "#3a7a2b")


@painter("soil_strip")
def p_soil_strip(c, e):
    """A furrow of turned soil along the picture."""
    rng = seeded(e)
    w, h = c.w, c.h
    c.rect(0, h * 0.15, w, h * 0.7, "#7b5434", r=h * 0.3)
    c.rect(0, h * 0.45, w, h * 0.25, "#5e3f26", r=h * 0.12)
    for _ in range(int(w / 6)):
        c.circle(rng.uniform(0, w), rng.uniform(h * 0.2, h * 0.8), rng.uniform(0.8, 2.2),
                 rng.choice(["#8e6541", "#4d331f", "#6b4a2e"]))
