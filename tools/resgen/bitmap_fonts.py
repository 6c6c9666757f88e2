"""Bitmap fonts: a page picture of glyphs and its text description
(docs/formats/bitmap_font.md), drawn from a font file at a given size.

    open_sans_regular_64.fnt - bitmap_font /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf size=64

The line's path names the description; the page is the same path with
".png", and its "-hd" twin holds the same glyphs at twice the pixels (the
description's measures are those of the plain page). Glyphs are white on a
transparent ground, so that a text can be tinted. chars= lists code points
and ranges ("32-126,160-255,8364"); a code point the font lacks is left
out, and a font that lacks a digit or a letter of A-Z and a-z stops the line.
"""
import os

from PIL import Image, ImageDraw, ImageFont

DEFAULT_CHARS = "32-126,160-255,8211-8212,8216-8217,8220-8221,8226,8230,8364"
PAD = 2          # font pixels between glyphs and around the page
PAGE_W = 1024    # font pixels across the plain page


def _code_points(text):
    out = []
    for part in text.split(","):
        part = part.strip()
        try:
            if "-" in part:
                a, b = (int(v) for v in part.split("-", 1))
                out += range(a, b + 1)
            elif part:
                out.append(int(part))
        except ValueError:
            raise ValueError(f"chars= takes code points and ranges A-B, got '{part}'")
    return sorted(set(out))


def _has_glyph(font, cp, notdef):
    if cp == 32:
        return True
    m = font.getmask(chr(cp))
    return m.size != (0, 0) and (bytes(m) != notdef[0] or m.size != notdef[1])


def make(entry, out_dir):
    if not entry.words or not os.path.isfile(entry.words[0]):
        raise FileNotFoundError(f"font file {entry.words[0] if entry.words else '(none given)'} is missing "
                                f"(install its package: scripts/deps.sh)")
    if not entry.path.endswith(".fnt"):
        raise ValueError("a bitmap font's name ends in .fnt")
    try:
        size = int(entry.opt("size", 64))
    except ValueError:
        raise ValueError(f"size= must be a whole number of pixels, got '{entry.opt('size')}'")
    hd = ImageFont.truetype(entry.words[0], size * 2)   # drawn at the "-hd" scale
    ascent, descent = hd.getmetrics()
    tofu = hd.getmask("\U0010FFFD")
    notdef = (bytes(tofu), tofu.size)
    cps = [cp for cp in _code_points(entry.opt("chars", DEFAULT_CHARS)) if _has_glyph(hd, cp, notdef)]
    need = [c for c in "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz" if ord(c) not in cps]
    if need:
        raise ValueError(f"the font has no glyph for {''.join(need)!r}")

    # each glyph's ink, cut from a drawing around its pen position, laid in
    # rows at even hd pixels so that the plain page holds it at exactly half
    box = (size * 8, size * 6)
    origin = (size * 2, size * 4)
    glyphs, x, y, row_h = [], PAD, PAD, 0
    for cp in cps:
        im = Image.new("L", box, 0)
        ImageDraw.Draw(im).text(origin, chr(cp), font=hd, fill=255, anchor="ls")
        bb = im.getbbox()
        if bb:
            l, t = bb[0] - origin[0], bb[1] - origin[1]
            ink = im.crop(bb)
            w, h = (ink.width + 1) // 2, (ink.height + 1) // 2   # font pixels, rounded up
        else:
            l = t = w = h = 0
            ink = None
        if x + w + PAD > PAGE_W:
            x, y, row_h = PAD, y + row_h + PAD, 0
        glyphs.append((cp, x, y, w, h, l, t, ink))
        x += w + PAD
        row_h = max(row_h, h)
    page_h = y + row_h + PAD

    page = Image.new("RGBA", (PAGE_W * 2, page_h * 2), (255, 255, 255, 0))
    alpha = Image.new("L", page.size, 0)
    lines = [f'info face="{hd.getname()[0]}" size={size} bold=0 italic=0 unicode=1 padding=0,0,0,0 spacing={PAD},{PAD}',
             f"common lineHeight={(ascent + descent + 1) // 2} base={(ascent + 1) // 2} scaleW={PAGE_W} "
             f"scaleH={page_h} pages=1 packed=0",
             f'page id=0 file="{os.path.basename(entry.path)[:-4]}.png"',
             f"chars count={len(glyphs)}"]
    for cp, gx, gy, w, h, l, t, ink in glyphs:
        if ink is not None:
            alpha.paste(ink, (gx * 2, gy * 2))
        adv = hd.getlength(chr(cp)) / 2
        lines.append(f"char id={cp} x={gx} y={gy} width={w} height={h} xoffset={l / 2:g} "
                     f"yoffset={(ascent + t) / 2:g} xadvance={adv:g} page=0 chnl=15")
    page.putalpha(alpha)

    path = os.path.join(out_dir, entry.path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    stem = path[:-4]
    page.save(stem + "-hd.png", optimize=False, compress_level=9)
    page.resize((PAGE_W, page_h), Image.LANCZOS).save(stem + ".png", optimize=False, compress_level=9)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return [path, stem + ".png", stem + "-hd.png"]
