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

Each mask is checked as it is made, and a failing one stops the build with
its entry's name:
- its dirt share (dirt cells among the cells sampled inside the picture)
  must reach the floor, min_dirt= on the line (default 0.1): an erasable
  picture with next to no dirt cells finishes its tool at the first stamp;
- no visible part of the dirt may read as clean: a sample that is pure
  white but not transparent (alpha LIGHT_ALPHA or more), such as white foam
  or a highlight, would be wiped without counting. Such parts are tinted off
  pure white.
"""
import json
import math
import os

from PIL import Image


MIN_DIRT = 0.1
LIGHT_ALPHA = 64


class MaskError(ValueError):
    pass


def grid(image_path, w, h, report=None):
    """The mask rows; `report` (a dict) receives "inside" (cells sampled
    inside the picture) and "light" (cells, (j, i), whose sample is visible
    pure white)."""
    im = Image.open(image_path).convert("RGBA")
    if im.size != (round(w), round(h)):
        im = im.resize((round(w), round(h)), Image.LANCZOS)
    px = im.load()

    def white(x, y):
        r, g, b, a = px[x, y]
        return a == 0 or (r, g, b) == (255, 255, 255)

    rows, inside_cells, light = [], 0, []
    for i in range(math.floor(h / 5) + 1):
        row = []
        for j in range(math.floor(w / 5) + 1):
            x, y = math.floor(5 * j + 2.5), math.floor(5 * i + 2.5)
            inside = x < im.width and y < im.height
            row.append(1 if inside and not white(x, y) else 0)
            if inside:
                inside_cells += 1
                if px[x, y][3] >= LIGHT_ALPHA and px[x, y][:3] == (255, 255, 255):
                    light.append((j, i))
        rows.append(row)
    if report is not None:
        report.update(inside=inside_cells, light=light)
    return rows


def check(rows, report, min_dirt):
    """Raises MaskError when the mask fails a check (see the top)."""
    if report["light"]:
        cells = ", ".join(f"({j},{i})" for j, i in report["light"][:6])
        raise MaskError(f"{len(report['light'])} visible cells of pure white would read as clean, "
                        f"column,row {cells}{' ...' if len(report['light']) > 6 else ''}: tint light parts "
                        f"(foam, highlights) off pure white")
    dirt = sum(map(sum, rows))
    share = dirt / report["inside"] if report["inside"] else 0
    if share < min_dirt:
        raise MaskError(f"dirt share {share:.0%} ({dirt} of {report['inside']} cells) is below the floor "
                        f"{min_dirt:.0%}: the eraser would finish at once (more dirt, or min_dirt= on the line)")


def make(entry, out_dir, images):
    """entry: the mask line (words[0] = the image path); images: path -> entry."""
    if not entry.words:
        raise ValueError("mask needs the path of its image")
    src = images.get(entry.words[0])
    if src is None or not src.size:
        raise ValueError(f"mask names '{entry.words[0]}', which no image line of the manifest makes")
    report = {}
    rows = grid(os.path.join(out_dir, src.path), *src.size, report)
    try:
        min_dirt = float(entry.opt("min_dirt", src.opt("min_dirt", MIN_DIRT)))
    except ValueError:
        raise MaskError(f"min_dirt= must be a share from 0 to 1")
    check(rows, report, min_dirt)
    path = os.path.join(out_dir, entry.path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("[" + ",\n".join(json.dumps(r, separators=(",", ":")) for r in rows) + "]\n")
    return [path]
