"""Drawing in points: a canvas that is drawn at four pixels a point (so that
edges come out smooth) and saved at two pixels a point ("-hd") and at one.

Colours are "#rrggbb", "#rrggbbaa" or (r, g, b[, a]) tuples.
"""
import math
import os
import unicodedata

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4                       # pixels a point while drawing
EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
EMOJI_PX = 109               # the one size the colour emoji font holds
FONTS = {
    "bold": "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf",
    "regular": "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf",
    "sans": "/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf",
}


class ArtError(Exception):
    pass


def rgba(c, alpha=None):
    if isinstance(c, str):
        c = c.lstrip("#")
        v = tuple(int(c[i:i + 2], 16) for i in range(0, len(c), 2))
        c = v if len(v) == 4 else v + (255,)
    elif len(c) == 3:
        c = tuple(c) + (255,)
    if alpha is not None:
        c = c[:3] + (int(round(alpha * 255)),)
    return tuple(int(x) for x in c)


def mix(a, b, t):
    a, b = rgba(a), rgba(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def lighter(c, t=0.35):
    return mix(c, "#ffffff", t)


def darker(c, t=0.3):
    return mix(c, "#000000", t)[:3] + (rgba(c)[3],)


_font_cache = {}


def font(kind, size_px):
    key = (kind, size_px)
    if key not in _font_cache:
        path = FONTS.get(kind, kind)
        if not os.path.exists(path):
            raise ArtError(f"font file {path} is missing")
        _font_cache[key] = ImageFont.truetype(path, size_px)
    return _font_cache[key]


def emoji_font():
    if not os.path.exists(EMOJI_FONT):
        raise ArtError(f"colour emoji font {EMOJI_FONT} is missing (package fonts-noto-color-emoji)")
    return font(EMOJI_FONT, EMOJI_PX)


_emoji_cache = {}
_JOINERS = {0x200D, 0xFE0F, 0xFE0E}


def _render_emoji(text):
    f = emoji_font()
    l, t, r, b = f.getbbox(text)
    im = Image.new("RGBA", (max(1, r - l + 8), max(1, b - t + 8)), (0, 0, 0, 0))
    ImageDraw.Draw(im).text((4 - l, 4 - t), text, font=f, embedded_color=True)
    return im


def emoji_image(text):
    """The colour emoji for text (one emoji, a sequence included), cropped to
    its ink. Raises ArtError when the font has no such emoji."""
    if text in _emoji_cache:
        return _emoji_cache[text]
    missing = _render_emoji("\U0010FFFD").tobytes()
    for ch in text:
        if ord(ch) in _JOINERS or 0x1F3FB <= ord(ch) <= 0x1F3FF:
            continue
        if _render_emoji(ch).tobytes() == missing:
            name = unicodedata.name(ch, "U+%04X" % ord(ch))
            raise ArtError(f"the emoji font has no glyph for {name} (U+{ord(ch):04X})")
    im = _render_emoji(text)
    if im.width > EMOJI_PX * 1.5:
        raise ArtError(f"the emoji font has no single glyph for the sequence '{text}'")
    bbox = im.getbbox()
    if not bbox:
        raise ArtError(f"the emoji '{text}' draws nothing")
    im = im.crop(bbox)
    _emoji_cache[text] = im
    return im


def tinted(im, colour, amount):
    """im with its colours pulled towards colour by amount (0 to 1), alpha kept."""
    c = rgba(colour)
    solid = Image.new("RGBA", im.size, c[:3] + (255,))
    out = Image.blend(im.convert("RGBA"), solid, amount)
    out.putalpha(im.getchannel("A"))
    return out


def dyed(im, colour):
    """im in one colour with its own shading kept: its middle tone becomes
    colour, darker tones darker, lighter ones lighter up to white; "white"
    gives white cloth, its shading in light greys. Alpha kept."""
    px = np.asarray(im.convert("RGBA")).astype(np.float64) / 255
    lum = px[..., :3] @ np.array([0.299, 0.587, 0.114])
    seen = px[..., 3] > 0.5
    mid = float(np.median(lum[seen])) if seen.any() else 0.5
    mid = min(max(mid, 0.05), 0.95)
    t = lum / mid                                   # 1 at the middle tone
    up = np.clip((lum - mid) / (1 - mid), 0, 1)     # 0 at the middle tone, 1 at white
    if colour == "white":
        grey = np.where(t < 1, 0.95 - (1 - t) * 0.5, 0.95 + up * 0.04)
        rgb = np.clip(grey, 0.4, 0.99)[..., None] * np.array([0.985, 0.99, 1.0])
    else:
        base = np.array(rgba(colour)[:3]) / 255
        dark = base * np.clip(t, 0, 1)[..., None]
        rgb = np.where((t < 1)[..., None], dark, base + (1 - base) * up[..., None])
    out = np.dstack([rgb, px[..., 3:]])
    return Image.fromarray(np.round(out * 255).astype(np.uint8), "RGBA")


class Canvas:
    """w x h points; every coordinate and length below is in points."""

    def __init__(self, w, h, bg=None):
        self.w, self.h = w, h
        self.im = Image.new("RGBA", (max(1, round(w * SS)), max(1, round(h * SS))),
                            rgba(bg) if bg else (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.im)

    def _box(self, x, y, w, h):
        return [x * SS, y * SS, (x + w) * SS - 1, (y + h) * SS - 1]

    # shapes
    def rect(self, x, y, w, h, fill, r=0, outline=None, width=0):
        box = self._box(x, y, w, h)
        kw = dict(fill=rgba(fill) if fill else None,
                  outline=rgba(outline) if outline else None, width=round(width * SS))
        if r > 0:
            self.d.rounded_rectangle(box, radius=r * SS, **kw)
        else:
            self.d.rectangle(box, **kw)

    def ellipse(self, cx, cy, rx, ry, fill, outline=None, width=0):
        self.d.ellipse([(cx - rx) * SS, (cy - ry) * SS, (cx + rx) * SS, (cy + ry) * SS],
                       fill=rgba(fill) if fill else None,
                       outline=rgba(outline) if outline else None, width=round(width * SS))

    def circle(self, cx, cy, r, fill, outline=None, width=0):
        self.ellipse(cx, cy, r, r, fill, outline, width)

    def poly(self, pts, fill, outline=None, width=0):
        self.d.polygon([(x * SS, y * SS) for x, y in pts], fill=rgba(fill) if fill else None,
                       outline=rgba(outline) if outline else None,
                       width=round(width * SS) if outline else 1)

    def line(self, pts, colour, width, round_caps=True):
        px = [(x * SS, y * SS) for x, y in pts]
        self.d.line(px, fill=rgba(colour), width=max(1, round(width * SS)), joint="curve")
        if round_caps:
            for x, y in (px[0], px[-1]):
                r = width * SS / 2
                self.d.ellipse([x - r, y - r, x + r, y + r], fill=rgba(colour))

    def star(self, cx, cy, r_out, r_in, points, fill, rot=-90, outline=None, width=0):
        pts = []
        for i in range(points * 2):
            r = r_out if i % 2 == 0 else r_in
            a = math.radians(rot + i * 180 / points)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.poly(pts, fill, outline, width)

    def vgradient(self, x, y, w, h, top, bottom, r=0):
        """A vertical gradient from top to bottom colour in a (rounded) box."""
        layer = Image.new("RGBA", self.im.size, (0, 0, 0, 0))
        x0, y0, x1, y1 = [round(v) for v in self._box(x, y, w, h)]
        grad = Image.new("RGBA", (1, max(1, y1 - y0 + 1)))
        n = grad.height
        for i in range(n):
            grad.putpixel((0, i), mix(top, bottom, i / max(1, n - 1)))
        grad = grad.resize((max(1, x1 - x0 + 1), n))
        mask = Image.new("L", self.im.size, 0)
        md = ImageDraw.Draw(mask)
        if r > 0:
            md.rounded_rectangle([x0, y0, x1, y1], radius=r * SS, fill=255)
        else:
            md.rectangle([x0, y0, x1, y1], fill=255)
        layer.paste(grad, (x0, y0))
        layer.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
        self.im.alpha_composite(layer)

    def text(self, cx, cy, s, size, colour="#ffffff", kind="bold", stroke=0,
             stroke_colour="#000000", max_w=None, anchor="mm", shadow=None):
        """Text centred on (cx, cy), shrunk to max_w points when wider."""
        px = max(1, round(size * SS))
        f = font(kind, px)
        if max_w:
            while px > 4 and f.getbbox(s, stroke_width=round(stroke * SS))[2] > max_w * SS:
                px -= 2
                f = font(kind, px)
        sw = round(stroke * SS)
        if shadow:
            self.d.text(((cx + shadow[0]) * SS, (cy + shadow[1]) * SS), s, font=f,
                        fill=rgba(shadow[2]), anchor=anchor, stroke_width=sw,
                        stroke_fill=rgba(shadow[2]), align="center")
        self.d.text((cx * SS, cy * SS), s, font=f, fill=rgba(colour), anchor=anchor,
                    stroke_width=sw, stroke_fill=rgba(stroke_colour), align="center")

    def emoji(self, text, cx, cy, size, rot=0, tint=None, tint_amount=0.0, flip=False, alpha=1.0, dye=None):
        """The emoji scaled so its longer side is size points, centred on
        (cx, cy); dye= recolours it (see dyed) before any tint."""
        im = emoji_image(text)
        k = size * SS / max(im.size)
        im = im.resize((max(1, round(im.width * k)), max(1, round(im.height * k))), Image.LANCZOS)
        if dye:
            im = dyed(im, dye)
        if tint:
            im = tinted(im, tint, tint_amount)
        if flip:
            im = im.transpose(Image.FLIP_LEFT_RIGHT)
        if rot:
            im = im.rotate(rot, resample=Image.BICUBIC, expand=True)
        if alpha < 1:
            im.putalpha(im.getchannel("A").point(lambda v: int(v * alpha)))
        self.paste(im, cx, cy)

    def paste(self, im, cx, cy):
        """Composites a pixel image (at SS pixels a point) centred on (cx, cy)."""
        self._composite(im, round(cx * SS - im.width / 2), round(cy * SS - im.height / 2))

    def overlay(self, other, x=0, y=0):
        """Composites another canvas with its top-left corner at (x, y)."""
        self._composite(other.im, round(x * SS), round(y * SS))

    def _composite(self, im, x, y):
        sx, sy = max(0, -x), max(0, -y)
        x, y = max(0, x), max(0, y)
        w = min(im.width - sx, self.im.width - x)
        h = min(im.height - sy, self.im.height - y)
        if w > 0 and h > 0:
            self.im.alpha_composite(im, dest=(x, y), source=(sx, sy, sx + w, sy + h))

    def shadowed(self, blur=2.0, dx=0, dy=2, colour="#00000066"):
        """Adds a soft drop shadow under what is drawn so far."""
        a = self.im.getchannel("A").filter(ImageFilter.GaussianBlur(blur * SS))
        a = a.point(lambda v: int(v * rgba(colour)[3] / 255))
        sh = Image.new("RGBA", self.im.size, rgba(colour)[:3] + (0,))
        sh.putalpha(a)
        moved = Image.new("RGBA", self.im.size, (0, 0, 0, 0))
        moved.paste(sh, (round(dx * SS), round(dy * SS)))
        moved.alpha_composite(self.im)
        self.im = moved
        self.d = ImageDraw.Draw(self.im)

    def outline(self, width, colour="#ffffff"):
        """Puts a solid border of width points around what is drawn so far."""
        a = self.im.getchannel("A").filter(ImageFilter.MaxFilter(int(width * SS) * 2 + 1))
        base = Image.new("RGBA", self.im.size, rgba(colour)[:3] + (0,))
        base.putalpha(a)
        base.alpha_composite(self.im)
        self.im = base
        self.d = ImageDraw.Draw(self.im)

    def at(self, scale):
        """The picture at scale pixels a point."""
        w, h = max(1, round(self.w * scale)), max(1, round(self.h * scale))
        return self.im.resize((w, h), Image.LANCZOS)


def save_pair(canvas, path):
    """Writes path (one pixel a point) and its "-hd" variant (two)."""
    root, ext = os.path.splitext(path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    hd = canvas.at(2)
    hd.save(root + "-hd" + ext, optimize=False, compress_level=6)
    canvas.at(1).save(path, optimize=False, compress_level=6)
    return [path, root + "-hd" + ext]
