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

A point list is pairs [[x, y], ...] or a flat list [x, y, x, y, ...]; a
rectangle is [x, y, width, height] (top-left corner). "scale" multiplies
every number (for tables written in other units, such as quarter points).
The generator writes each file, every shape in points and in one spelling
({"polygons": [[[x, y], ...]]}, {"points": [[x, y]]}, {"rects": [[x, y, w, h]]}),
to "geometry/<room>.json" of the resources, which core/room_geometry.h reads.
"""
import hashlib
import json
import os

SUFFIX = ".geometry.json"
KINDS = ("polygon", "polygons", "points", "rects")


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


def make(entry, out_dir):
    """The geometry entry: words[0] = the source file; writes it normalised."""
    shapes = read(entry.words[0])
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
