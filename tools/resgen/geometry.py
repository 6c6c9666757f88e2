"""Room geometry: the outlines, points and rectangles that a room's code tests
against, kept as data that the painters draw from and that the game reads.

One file per room beside its manifest, tools/manifest/<room>.geometry.json
(format in docs/formats/resources.md):

    {
      "tub_polygon": {"polygon": [[378, 137], [-11, 280], [-76, 106], [304, 14]]},
      "car_body":    {"polygons": [[[0, 0], [10, 0], [10, 10]], [0, 0, 5, 0, 5, 5]]},
      "stars":       {"points": [[12, 40], [30, 22]]},
      "shelves":     {"rects": [[-120, -80, 240, 12]]},
      "toy_8":       {"polygon": [82.5, -5, 59.5, 51, -4, 79.5], "scale": 0.25}
    }

A shape may instead be traced from a picture that a manifest line makes:
{"trace": "images/x.png", "origin": [x, y], "scale": 1, "tolerance": 0.5}
(the outer outlines of its opaque parts, see trace()).

A point list is pairs [[x, y], ...] or a flat list [x, y, x, y, ...]; a
rectangle is [x, y, width, height] (top-left corner). "scale" multiplies
every number (for tables written in other units, such as quarter points).
The generator writes each file, every shape in points and in one spelling
({"polygons": [[[x, y], ...]]}, {"points": [[x, y]]}, {"rects": [[x, y, w, h]]}),
to "geometry/<room>.json" of the resources, which core/room_geometry.h reads.
"""
import hashlib
import json
import math
import os

import numpy as np

SUFFIX = ".geometry.json"
KINDS = ("polygon", "polygons", "points", "rects", "trace")


class GeometryError(Exception):
    pass


def _pairs(v, what):
    if not isinstance(v, list):
        raise GeometryError(f"{what}: expected a list of points")
    if all(isinstance(x, (int, float)) for x in v):
        if len(v) % 2:
            raise GeometryError(f"{what}: a flat point list needs an even count of numbers")
        return [(float(v[i]), float(v[i + 1])) for i in range(0, len(v), 2)]
    out = []
    for p in v:
        if not (isinstance(p, list) and len(p) == 2 and all(isinstance(x, (int, float)) for x in p)):
            raise GeometryError(f"{what}: {p!r} is not a point [x, y]")
        out.append((float(p[0]), float(p[1])))
    return out


def normalise(raw, where):
    """{name: shape} with every shape as {"polygons"|"points"|"rects": ...} in points."""
    if not isinstance(raw, dict):
        raise GeometryError(f"{where}: the file must hold one object of named shapes")
    out = {}
    for name, s in raw.items():
        what = f"{where}: shape '{name}'"
        if not isinstance(s, dict):
            raise GeometryError(f"{what} must be an object")
        kinds = [k for k in KINDS if k in s]
        if len(kinds) != 1:
            raise GeometryError(f"{what} needs exactly one of {', '.join(KINDS)}")
        k = kinds[0]
        scale = s.get("scale", 1)
        if not isinstance(scale, (int, float)) or scale <= 0:
            raise GeometryError(f"{what}: scale must be a positive number")
        v = s[k]
        if k == "trace":
            out[name] = _trace_spec(s, what)
            continue
        if k == "polygon":
            k, v = "polygons", [v]
        if k == "polygons":
            if not isinstance(v, list) or not v:
                raise GeometryError(f"{what}: expected a list of polygons")
            polys = []
            for i, p in enumerate(v):
                pts = _pairs(p, f"{what}, polygon {i + 1}")
                if len(pts) < 3:
                    raise GeometryError(f"{what}, polygon {i + 1}: a polygon needs at least three points")
                polys.append([[x * scale, y * scale] for x, y in pts])
            out[name] = {"polygons": polys}
        elif k == "points":
            out[name] = {"points": [[x * scale, y * scale] for x, y in _pairs(v, what)]}
        else:
            if not isinstance(v, list):
                raise GeometryError(f"{what}: expected a list of rectangles")
            rects = []
            for r in v:
                if not (isinstance(r, list) and len(r) == 4 and all(isinstance(x, (int, float)) for x in r)):
                    raise GeometryError(f"{what}: {r!r} is not a rectangle [x, y, width, height]")
                if r[2] < 0 or r[3] < 0:
                    raise GeometryError(f"{what}: {r!r} has a negative size")
                rects.append([float(x) * scale for x in r])
            out[name] = {"rects": rects}
    return out


def _trace_spec(s, what):
    if not isinstance(s["trace"], str) or not s["trace"]:
        raise GeometryError(f"{what}: trace names a picture of the resources")
    opts = {"trace": s["trace"], "scale": float(s.get("scale", 1))}
    if "origin" in s:
        o = s["origin"]
        if not (isinstance(o, list) and len(o) == 2 and all(isinstance(x, (int, float)) for x in o)):
            raise GeometryError(f"{what}: origin must be [x, y] in points of the picture")
        opts["origin"] = [float(o[0]), float(o[1])]
    for key, default in (("tolerance", 0.5), ("alpha", 128), ("min_area", 4)):
        v = s.get(key, default)
        if not isinstance(v, (int, float)) or v < 0:
            raise GeometryError(f"{what}: {key} must be a number of 0 or more")
        opts[key] = float(v)
    return opts


def traced_pictures(path):
    """The resource paths of the pictures that a geometry file traces."""
    return sorted({s["trace"] for s in read(path).values() if "trace" in s})


# ---------------------------------------------------------------- outlines from pictures

def _loops(inside):
    """Closed outlines of a boolean grid along pixel edges, in pixel
    corner coordinates; outer outlines run clockwise on screen (positive
    area with y downward), holes the other way."""
    h, w = inside.shape
    pad = np.zeros((h + 2, w + 2), bool)
    pad[1:-1, 1:-1] = inside
    nxt = {}
    # an edge of an inside pixel that faces an outside one, directed so that
    # the inside lies on its right (y downward)
    ys, xs = np.nonzero(pad[1:-1, 1:-1] & ~pad[:-2, 1:-1])      # top edges
    for x, y in zip(xs, ys):
        nxt.setdefault((x, y), []).append((x + 1, y))
    ys, xs = np.nonzero(pad[1:-1, 1:-1] & ~pad[2:, 1:-1])       # bottom edges
    for x, y in zip(xs, ys):
        nxt.setdefault((x + 1, y + 1), []).append((x, y + 1))
    ys, xs = np.nonzero(pad[1:-1, 1:-1] & ~pad[1:-1, :-2])      # left edges
    for x, y in zip(xs, ys):
        nxt.setdefault((x, y + 1), []).append((x, y))
    ys, xs = np.nonzero(pad[1:-1, 1:-1] & ~pad[1:-1, 2:])       # right edges
    for x, y in zip(xs, ys):
        nxt.setdefault((x + 1, y), []).append((x + 1, y + 1))
    loops = []
    while nxt:
        start = next(iter(nxt))
        loop, p = [], start
        while True:
            loop.append(p)
            outs = nxt[p]
            q = outs.pop()
            if not outs:
                del nxt[p]
            p = (int(q[0]), int(q[1]))
            if p == start:
                break
        loops.append(loop)
    return loops


def _area(pts):
    return sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1]
               for i in range(len(pts))) / 2


def _simplify(pts, tol):
    """Douglas-Peucker on an open polyline (with a stack: outlines can be
    long)."""
    if len(pts) < 3:
        return list(pts)
    keep = [False] * len(pts)
    keep[0] = keep[-1] = True
    stack = [(0, len(pts) - 1)]
    while stack:
        i0, i1 = stack.pop()
        (x0, y0), (x1, y1) = pts[i0], pts[i1]
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy)
        best, at = -1.0, i0
        for i in range(i0 + 1, i1):
            x, y = pts[i]
            d = abs(dy * (x - x0) - dx * (y - y0)) / n if n else math.hypot(x - x0, y - y0)
            if d > best:
                best, at = d, i
        if best > tol:
            keep[at] = True
            stack += [(i0, at), (at, i1)]
    return [p for p, k in zip(pts, keep) if k]


def _simplify_loop(loop, tol):
    # split at the two points farthest apart, so that both halves are open
    far = max(range(len(loop)), key=lambda i: (loop[i][0] - loop[0][0]) ** 2 + (loop[i][1] - loop[0][1]) ** 2)
    a = _simplify(loop[:far + 1], tol)
    b = _simplify(loop[far:] + [loop[0]], tol)
    return a[:-1] + b[:-1]


def trace(opts, picture_path, size):
    """The outer outlines of the picture's opaque parts (alpha >= the trace's
    alpha) as polygons in points from the trace's origin (default the
    picture's centre), each vertex within `tolerance` points of the pixel
    outline; parts smaller than min_area square points are left out."""
    from PIL import Image
    root, ext = os.path.splitext(picture_path)
    hd = root + "-hd" + ext                            # twice the pixels, where there is one
    im = Image.open(hd if os.path.isfile(hd) else picture_path).convert("RGBA")
    w, h = size
    k = im.width / w                                   # pixels a point
    inside = np.asarray(im.getchannel("A")) >= opts["alpha"]
    ox, oy = opts.get("origin", [w / 2, h / 2])
    polys = []
    for loop in _loops(inside):
        a = _area(loop) / (k * k)
        if a < opts["min_area"]:
            continue                                   # a hole (negative) or a speck
        # the middles of the pixel edges: a diagonal's steps shrink to a
        # quarter pixel either side of the line
        mids = [((x + loop[i - 1][0]) / (2 * k), (y + loop[i - 1][1]) / (2 * k)) for i, (x, y) in enumerate(loop)]
        pts = _simplify_loop(mids, opts["tolerance"])
        if len(pts) >= 3:
            polys.append([[(x - ox) * opts["scale"], (y - oy) * opts["scale"]] for x, y in pts])
    if not polys:
        raise GeometryError(f"{picture_path}: nothing to trace (no pixel of alpha {opts['alpha']:g} or more)")
    return polys


_cache = {}


def read(path):
    """The normalised shapes of a geometry file (cached by path)."""
    if path not in _cache:
        where = os.path.basename(path)
        try:
            with open(path, encoding="utf-8") as f:
                raw = json.load(f)
        except ValueError as e:
            raise GeometryError(f"{where}: not JSON: {e}")
        _cache[path] = normalise(raw, where)
    return _cache[path]


def file_hash(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:20]


def room_file(manifest_dir, room):
    return os.path.join(manifest_dir, room + SUFFIX)


def make(entry, out_dir, images):
    """The geometry entry: words[0] = the source file; writes it normalised,
    traced shapes from the pictures just made (images: path -> entry)."""
    shapes = dict(read(entry.words[0]))
    for name, s in shapes.items():
        if "trace" in s:
            src = images.get(s["trace"])
            if src is None or not src.size:
                raise GeometryError(f"shape '{name}' traces '{s['trace']}', which no picture line makes")
            shapes[name] = {"polygons": trace(s, os.path.join(out_dir, src.path), src.size)}
    path = os.path.join(out_dir, entry.path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    def compact(v):
        if isinstance(v, list):
            return [compact(x) for x in v]
        return int(v) if float(v).is_integer() else round(v, 4)
    with open(path, "w") as f:
        f.write("{\n" + ",\n".join(f"{json.dumps(n)}: {json.dumps({k: compact(v) for k, v in s.items()}, separators=(',', ':'))}"
                                     for n, s in sorted(shapes.items())) + "\n}\n")
    return [path]


# ---------------------------------------------------------------- for painters

def _offset(entry):
    text = entry.opt("origin", "0,0")
    try:
        x, y = (float(v) for v in text.split(","))
    except ValueError:
        raise GeometryError(f"origin must be 'x,y' in points, got '{text}'")
    return x, y


def shape(entry, name=None):
    """The shape `name` (default: the line's geo= option) of the line's room,
    or "room:name" of another room, moved into the picture: origin=x,y on the
    line says where the shape's (0, 0) lies, in points from the picture's
    top-left corner. Returns {"polygons"|"points"|"rects": ...}."""
    name = name or entry.opt("geo")
    if not name:
        raise GeometryError("the painter needs a shape: geo=NAME")
    room = entry.extra.get("room")
    if ":" in name:
        room, name = name.split(":", 1)
    path = room_file(entry.extra.get("manifest_dir", ""), room or "")
    if not os.path.isfile(path):
        raise GeometryError(f"no geometry file {os.path.basename(path)} for shape '{name}'")
    shapes = read(path)
    if name not in shapes:
        raise GeometryError(f"{os.path.basename(path)} has no shape '{name}'")
    ox, oy = _offset(entry)
    s = shapes[name]
    if "trace" in s:
        raise GeometryError(f"shape '{name}' is traced from a picture; no picture is painted from it")
    if "polygons" in s:
        return {"polygons": [[(x + ox, y + oy) for x, y in p] for p in s["polygons"]]}
    if "points" in s:
        return {"points": [(x + ox, y + oy) for x, y in s["points"]]}
    return {"rects": [(x + ox, y + oy, w, h) for x, y, w, h in s["rects"]]}


def polygons(entry, name=None):
    s = shape(entry, name)
    if "polygons" not in s:
        raise GeometryError(f"shape '{name or entry.opt('geo')}' is not a polygon")
    return s["polygons"]


def points(entry, name=None):
    s = shape(entry, name)
    if "points" not in s:
        raise GeometryError(f"shape '{name or entry.opt('geo')}' is not a point list")
    return s["points"]


def rects(entry, name=None):
    s = shape(entry, name)
    if "rects" not in s:
        raise GeometryError(f"shape '{name or entry.opt('geo')}' is not a rectangle list")
    return s["rects"]
