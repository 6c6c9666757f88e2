"""The in-house ads' own pictures: the rating stars (a sheet of eleven
frames, from empty to full in tenths) and the users icon of the creatives'
rating widget.
"""
from ..art import Canvas
from ..painters import painter

GOLD, EMPTY, EDGE = "#ffc107", "#d9d9d9", "#b8860b"


@painter("tovira_rate_star")
def p_rate_star(c, e):
    """Frame k of the sheet: a star filled from the left by k - 1 tenths."""
    tenths = max(0, min(10, int(float(e.opt("frame", "1"))) - 1))
    cx, cy, ro = c.w / 2, c.h / 2 + c.h * 0.04, c.w * 0.48
    c.star(cx, cy, ro, ro * 0.45, 5, EMPTY)
    if tenths:
        full = Canvas(c.w, c.h)
        full.star(cx, cy, ro, ro * 0.45, 5, GOLD)
        keep = round(full.im.width * tenths / 10)
        part = full.im.crop((0, 0, keep, full.im.height))
        c.im.alpha_composite(part, dest=(0, 0))
    c.star(cx, cy, ro, ro * 0.45, 5, None, outline=EDGE, width=max(0.6, c.w * 0.04))


@painter("tovira_person")
def p_person(c, e):
    """A head and shoulders, grey."""
    colour = e.opt("colour", "#bfbfbf")
    c.circle(c.w / 2, c.h * 0.3, c.w * 0.24, colour)
    c.ellipse(c.w / 2, c.h * 1.0, c.w * 0.46, c.h * 0.46, colour)
