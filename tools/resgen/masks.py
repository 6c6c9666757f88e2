"""Coverage masks of erasable images: a JSON grid of 0 and 1, one cell per
5 points, read by the eraser.

For an image of w x h points the grid has floor(h/5) + 1 rows of
floor(w/5) + 1 entries. The cell whose top-left corner lies (5j, 5i) points
from the image's corner is clean (0) where the image, drawn over white at
its displayed size, is pure white at 2.5 points right of and below that
corner, and dirt (1) otherwise. Samples beyond the image see the white
ground. The plain picture holds one pixel a point, so the sample at x + 2.5
is the pixel x + 2, whose centre that is. Over white a pixel of colour c
and opacity a shows 255 - a (255 - c) / 255 per channel, which is pure
white exactly when a is 0 or every channel of c is 255.
"""
import json
import math
import os

from PIL import Image


def grid(image_path, w, h):
    im = Image.open(image_path).convert("RGBA")
    if im.size != (round(w), round(h)):
        im = im.resize((round(w), round(h)), Image.LANCZOS)
    px = im.load()

    def white(x, y):
        r, g, b, a = px[x, y]
        return a == 0 or (r, g, b) == (255, 255, 255)

    rows = []
    for i in range(math.floor(h / 5) + 1):
        row = []
        for j in range(math.floor(w / 5) + 1):
            x, y = math.floor(5 * j + 2.5), math.floor(5 * i + 2.5)
            inside = x < im.width and y < im.height
            row.append(1 if inside and not white(x, y) else 0)
        rows.append(row)
    return rows


def make(entry, out_dir, images):
    """entry: the mask line (words[0] = the image path); images: path -> entry."""
    if not entry.words:
        raise ValueError("mask needs the path of its image")
    src = images.get(entry.words[0])
    if src is None or not src.size:
        raise ValueError(f"mask names '{entry.words[0]}', which no image line of the manifest makes")
    rows = grid(os.path.join(out_dir, src.path), *src.size)
    path = os.path.join(out_dir, entry.path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("[" + ",\n".join(json.dumps(r, separators=(",", ":")) for r in rows) + "]\n")
    return [path]
