"""Sprite sheets: a picture of frames and, beside it, its data file (the
same path with ".json"; format in docs/formats/sheet.md).

Each sheet kind gives its frame rectangles (in points of the plain picture),
its sequences and a painter for frame k (1-based) at the frame's size.
"""
import json
import math
import os
import re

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


# ---------------------------------------------------------------- the generic sheet

GRID_OPTS = {"frame", "cols", "margin", "gap", "count", "paint", "frames", "seqs"}


def _number(entry, key, default):
    v = entry.opt(key, default)
    try:
        return float(v)
    except (TypeError, ValueError):
        raise ValueError(f"{key}= must be a number, got '{v}'")


def _frame_numbers(frames_text, count, where):
    """"1-3" -> start/count; "4,3,2,1" (or one number) -> a frame list."""
    try:
        if "-" in frames_text:
            a, b = (int(v) for v in frames_text.split("-", 1))
            nums, ranged = list(range(a, b + 1)), True
        else:
            nums, ranged = [int(v) for v in frames_text.split(",")], False
    except ValueError:
        raise ValueError(f"{where}: frames '{frames_text}' must be 'A-B' or 'A,B,...'")
    if not nums or any(k < 1 or k > count for k in nums):
        raise ValueError(f"{where}: frames '{frames_text}' lie outside the sheet's {count} frames")
    return nums, ranged


def _sequences(entry, count):
    text = entry.opt("seqs")
    if not text:  # one sequence of every frame, named after the picture
        name = os.path.splitext(os.path.basename(entry.path))[0]
        return [{"name": name, "start": 1, "count": count, "time": 100 * count, "loopCount": 0}]
    out = []
    for item in text.split(";"):
        parts = item.strip().split(":")
        if len(parts) not in (3, 4) or not parts[0]:
            raise ValueError(f"seqs: '{item}' must be NAME:FRAMES:TIME[:LOOPS]")
        nums, ranged = _frame_numbers(parts[1], count, f"seqs '{parts[0]}'")
        try:
            time_ms, loops = float(parts[2]), int(parts[3]) if len(parts) == 4 else 0
        except ValueError:
            raise ValueError(f"seqs: '{item}': TIME and LOOPS must be numbers")
        seq = {"name": parts[0]}
        if ranged:
            seq.update(start=nums[0], count=len(nums))
        else:
            seq["frames"] = nums
        seq.update(time=time_ms, loopCount=loops)
        out.append(seq)
    return out


def grid(entry):
    """A sheet of equal frames from manifest words alone:

        fly.png 29x98 sheet grid frame=27x21 paint=fly frames="wings=up|wings=down|splash" seqs="fly:1-2:300;splash:3:400:1"

    frame=WxH, cols= (1: a column), margin= (2) before the first row and
    column, gap= (4) between frames; the picture's size must be
    margin + cols W + (cols - 1) gap across and the same for the rows.
    Frame k is painted by paint= (default emoji; an item may name its own)
    at the frame's size with the line's other options, then the words of the
    k-th "|"-item of frames= (bare words and key=value, like a line), "{k}"
    replaced by k; count=
    gives the number of frames when frames= does not. seqs= lists
    NAME:FRAMES:TIME[:LOOPS] (FRAMES "A-B" or "A,B,..."; LOOPS 0 = forever),
    by default one sequence of every frame named after the picture.
    """
    from .manifest import Entry, _split_words
    from .painters import PAINTERS
    import shlex
    m = re.fullmatch(r"(\d+(?:\.\d+)?)x(\d+(?:\.\d+)?)", entry.opt("frame", ""))
    if not m:
        raise ValueError("a grid sheet needs frame=WxH")
    fw, fh = float(m.group(1)), float(m.group(2))
    items = [i.strip() for i in entry.opt("frames").split("|")] if entry.opt("frames") else None
    count = int(_number(entry, "count", len(items) if items else 0))
    if count < 1:
        raise ValueError("a grid sheet needs frames=\"A|B|...\" or count=N")
    if items and len(items) != count:
        raise ValueError(f"count={count} but frames= lists {len(items)}")
    cols = max(1, int(_number(entry, "cols", 1)))
    margin, gap = _number(entry, "margin", 2), _number(entry, "gap", 4)
    name = entry.opt("paint", "emoji")
    if name not in PAINTERS:
        raise ValueError(f"unknown painter '{name}'")
    rows = math.ceil(count / cols)
    size = (margin + cols * fw + (cols - 1) * gap, margin + rows * fh + (rows - 1) * gap)
    frames = [(margin + (k % cols) * (fw + gap), margin + (k // cols) * (fh + gap), fw, fh) for k in range(count)]
    base = {k: v for k, v in entry.opts.items() if k not in GRID_OPTS}

    def paint(c, k):
        words, opts = [], dict(base)
        if items:
            try:
                bare, more = _split_words(shlex.split(items[k - 1].replace("{k}", str(k))))
            except ValueError as ex:
                raise ValueError(f"frame {k}: {ex}")
            words, opts = bare, {**opts, **more}
        opts = {key: v.replace("{k}", str(k)) for key, v in opts.items()}
        opts.setdefault("frame", str(k))
        own = opts.pop("paint", name)   # a frame may name a painter of its own
        if own not in PAINTERS:
            raise ValueError(f"frame {k}: unknown painter '{own}'")
        PAINTERS[own](c, Entry(entry.path, (fw, fh), "paint", words, opts, entry.where,
                                f"{entry.line}|{k}", entry.extra))
    return size, frames, _sequences(entry, count), paint


# ---------------------------------------------------------------- making one

def make(entry, out_dir):
    kind = entry.words[0] if entry.words else None
    if kind != "grid" and kind not in SHEETS:
        raise ValueError(f"unknown sheet kind '{kind}' (known: grid, {', '.join(sorted(SHEETS))})")
    (sw, sh), frames, seqs, paint = grid(entry) if kind == "grid" else SHEETS[kind]()
    if entry.size and (entry.size[0], entry.size[1]) != (sw, sh):
        raise ValueError(f"sheet '{kind}' is {sw:g}x{sh:g} points, the manifest says "
                         f"{entry.size[0]:g}x{entry.size[1]:g}")
    whole = Canvas(sw, sh)
    for k, (x, y, w, h) in enumerate(frames, 1):
        f = Canvas(w, h)
        paint(f, k)
        whole.overlay(f, x, y)
    path = os.path.join(out_dir, entry.path)
    files = save_pair(whole, path)
    def n(v):
        return int(v) if float(v).is_integer() else v
    data = {"sheet": {"frames": [{"x": n(x), "y": n(y), "width": n(w), "height": n(h)} for x, y, w, h in frames],
                      "sheetContentWidth": n(sw), "sheetContentHeight": n(sh)},
            "sequenceData": seqs}
    data_path = os.path.splitext(path)[0] + ".json"
    with open(data_path, "w") as f:
        json.dump(data, f, indent=1)
    return files + [data_path]
