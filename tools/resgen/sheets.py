"""Sprite sheets: a picture of frames and, beside it, its data file (the
same path with ".json"; format in docs/formats/sheet.md).

Each sheet kind gives its frame rectangles (in points of the plain picture),
its sequences and a painter for frame k (1-based) at the frame's size.
"""
import json
import math
import os

from .art import Canvas, font, save_pair
from .painters import ORANGE, PALETTE, PINK, PURPLE, RED, SUN, coin

SHEETS = {}


def sheet(name):
    def reg(f):
        SHEETS[name] = f
        return f
    return reg


def column(n, fw, fh, x=2, y=2, pitch=None):
    pitch = pitch or fh + 4
    return [(x, y + pitch * i, fw, fh) for i in range(n)]


# ---------------------------------------------------------------- the kinds

@sheet("logo")
def logo():
    word = "Dusterlings"
    cols = [ORANGE, PINK, PURPLE, "#00bbf9", "#43aa8b", SUN, RED, "#f3722c", "#4cc9f0", "#90be6d", "#b5179e"]

    def frame(c, k):
        w, h = c.w, c.h
        phase = (k - 1) / 8
        c.ellipse(w / 2, h * 0.55, w * 0.49, h * 0.36, "#ffffff")
        c.ellipse(w / 2, h * 0.55, w * 0.47, h * 0.33, "#fff3c4")
        # letters placed by their own widths, a wave running through them
        # from frame to frame
        widths = [font("bold", 136).getlength(ch) / 4 for ch in word]
        fit = w * 0.8 / sum(widths)
        x = w * 0.1
        for i, ch in enumerate(word):
            lift = 6 * math.sin((i / len(word) + phase) * 2 * math.pi)
            c.text(x + widths[i] * fit / 2, h * 0.52 - lift, ch, 34 * fit, cols[i % len(cols)], stroke=3.2,
                   stroke_colour="#ffffff", shadow=(0, 2.5, "#7a4a00"))
            x += widths[i] * fit
        c.emoji("🧹", w * 0.1, h * 0.2, 30, rot=20 - 4 * math.sin(phase * 2 * math.pi))
        c.emoji("✨", w * 0.9, h * 0.2, 22 + 3 * math.sin(phase * 2 * math.pi))
    frames = column(8, 215, 120, pitch=124)
    seqs = [{"name": "1", "frames": [1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 1, 1, 1, 1, 2, 4, 7, 8], "time": 1530,
             "loopCount": 0}]
    return (217, 990), frames, seqs, frame


@sheet("boom")
def boom():
    def frame(c, k):
        # played 4, 3, 2, 1: frame 4 is the first, smallest puff
        t = (5 - k) / 4
        w, h = c.w, c.h
        c.star(w / 2, h / 2, min(w, h) * 0.48 * t, min(w, h) * 0.3 * t, 10, SUN, rot=k * 9)
        c.star(w / 2, h / 2, min(w, h) * 0.36 * t, min(w, h) * 0.22 * t, 10, ORANGE, rot=k * 9 + 18)
        for i in range(6):
            a = math.radians(i * 60 + k * 15)
            r = min(w, h) * 0.3 * t
            c.circle(w / 2 + r * math.cos(a), h / 2 + r * math.sin(a), 9 * t, "#ffffff")
        c.circle(w / 2, h / 2, min(w, h) * 0.14 * t, "#ffffff")
    return (142, 514), column(4, 140, 125, x=1, y=1, pitch=128), \
        [{"name": "boom", "frames": [4, 3, 2, 1], "time": 400, "loopCount": 1}], frame


COIN_FRAMES = [(2, 2, 30, 30), (36, 2, 26, 30), (32, 36, 20, 30), (26, 70, 11, 30), (56, 36, 4, 30),
               (2, 70, 20, 30), (2, 36, 26, 30), (41, 70, 11, 30)]


@sheet("coin_rotate")
def coin_rotate():
    def frame(c, k):
        w = c.w
        squash = w / 30
        # frames 6 and 7 show the back, turning the other way
        coin(c, w / 2, c.h / 2, 14.6, squash=squash * (1 if k not in (6, 7) else 0.98))
    return (62, 100), COIN_FRAMES, \
        [{"name": "rotation", "frames": [1, 2, 3, 4, 5, 8, 6, 7], "time": 500, "loopCount": 0}], frame


@sheet("age_gate")
def age_gate():
    frames = []
    for k in range(1, 86):
        if k <= 80:
            col, row = (k - 1) % 5, (k - 1) // 5
        elif k <= 84:
            col, row = 0, 16 + (k - 81)
        else:
            col, row = 1, 16
        frames.append((2 + 49 * col, 2 + 49 * row, 45, 45))

    def frame(c, k):
        t = (k - 1) / 85 * 2 * math.pi
        c.circle(22.5, 22.5, 21, "#ffe8cc")
        c.emoji("👩", 15, 20 + 1.5 * math.sin(t), 22, rot=6 * math.sin(t))
        c.emoji("👨", 31, 20 + 1.5 * math.sin(t + math.pi), 22, rot=-6 * math.sin(t))
        c.emoji("🛡️", 22.5, 34 + math.sin(2 * t), 14)
    return (243, 978), frames, \
        [{"name": "age_gate", "start": 1, "count": 85, "time": 3119.997803, "loopCount": 0}], frame


@sheet("loading")
def loading():
    frames = [(2 if k % 2 else 106, 2 + 104 * ((k - 1) // 2), 100, 100) for k in range(1, 19)]

    def frame(c, k):
        for i in range(8):
            a = 2 * math.pi * i / 8 - math.pi / 2
            on = (i - (k - 1) * 8 / 18) % 8
            r = 6 + 5 * max(0.0, 1 - on / 4)
            c.circle(50 + 32 * math.cos(a), 50 + 32 * math.sin(a), r, PALETTE[i])
    return (206, 934), frames, \
        [{"name": "loading", "start": 1, "count": 18, "time": 720, "loopCount": 0}], frame


# ---------------------------------------------------------------- making one

def make(entry, out_dir):
    kind = entry.words[0] if entry.words else None
    if kind not in SHEETS:
        raise ValueError(f"unknown sheet kind '{kind}' (known: {', '.join(sorted(SHEETS))})")
    (sw, sh), frames, seqs, paint = SHEETS[kind]()
    if entry.size and (entry.size[0], entry.size[1]) != (sw, sh):
        raise ValueError(f"sheet '{kind}' is {sw}x{sh} points, the manifest says "
                         f"{entry.size[0]:g}x{entry.size[1]:g}")
    whole = Canvas(sw, sh)
    for k, (x, y, w, h) in enumerate(frames, 1):
        f = Canvas(w, h)
        paint(f, k)
        whole.overlay(f, x, y)
    path = os.path.join(out_dir, entry.path)
    files = save_pair(whole, path)
    data = {"sheet": {"frames": [{"x": x, "y": y, "width": w, "height": h} for x, y, w, h in frames],
                      "sheetContentWidth": sw, "sheetContentHeight": sh},
            "sequenceData": seqs}
    data_path = os.path.splitext(path)[0] + ".json"
    with open(data_path, "w") as f:
        json.dump(data, f, indent=1)
    return files + [data_path]
