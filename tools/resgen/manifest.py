"""Reads the resource manifests: one resource per line.

    folder images/menu/                      sets the folder of the lines below
    bg.png          704x360   paint menu_bg  name, size in points, recipe words
    cloud_{1..6}.png 49x20    paint cloud seed={i}

A name may hold one range "{A..B}" (digits keep their count, "{01..07}");
the line then stands for one resource per number and "{i}" in its recipe
words is replaced by that number. Words are split like a shell line, so a
value with blanks is quoted: text="MORE GAMES". "-" as the size means the
resource has no size of its own (sounds, fonts, data).

    erasable web_1_a web_2_a                 names coverage masks that must be made

A picture line with doodle=NAME also makes the coverage mask
"images/doodles/NAME" of that picture. Every tools/manifest/*.txt is read,
and every <room>.geometry.json beside them becomes "geometry/<room>.json".
"""
import glob
import os
import re
import shlex
from dataclasses import dataclass, field

RANGE = re.compile(r"\{(\d+)\.\.(\d+)\}")


class ManifestError(Exception):
    pass


@dataclass
class Entry:
    path: str                 # as the code names it, relative to the resource folder
    size: tuple | None        # (w, h) in points, or None
    recipe: str               # the recipe's name
    words: list               # bare words after the recipe name
    opts: dict                # key=value words after the recipe name
    where: str                # "file:line", for messages
    line: str                 # the manifest line as written, for change detection
    extra: dict = field(default_factory=dict)

    def opt(self, key, default=None):
        return self.opts.get(key, default)

    def describe(self):
        return f"{self.where}: {self.path}"


def _split_words(words):
    bare, opts = [], {}
    for w in words:
        if "=" in w and not w.startswith("="):
            k, v = w.split("=", 1)
            opts[k] = v
        else:
            bare.append(w)
    return bare, opts


def _expand(name):
    m = RANGE.search(name)
    if not m:
        return [(name, None)]
    a, b = m.group(1), m.group(2)
    width = len(a) if a.startswith("0") else 0
    out = []
    for n in range(int(a), int(b) + 1):
        s = str(n).zfill(width)
        out.append((name[:m.start()] + s + name[m.end():], s))
    return out


def _size(text, where):
    if text == "-":
        return None
    m = re.fullmatch(r"(\d+(?:\.\d+)?)x(\d+(?:\.\d+)?)", text)
    if not m:
        raise ManifestError(f"{where}: size must be WxH in points or '-', got '{text}'")
    return (float(m.group(1)), float(m.group(2)))


DOODLES = "images/doodles/"


def parse(text, filename, required=None):
    """The entries of one manifest; `required` collects the names of its
    erasable lines (mask name -> where)."""
    entries = []
    folder = ""
    room = os.path.splitext(os.path.basename(filename))[0]
    for no, raw in enumerate(text.splitlines(), 1):
        where = f"{os.path.basename(filename)}:{no}"
        line = raw.split(" #", 1)[0].strip() if not raw.lstrip().startswith("#") else ""
        if not line:
            continue
        try:
            words = shlex.split(line)
        except ValueError as e:
            raise ManifestError(f"{where}: {e}")
        if words[0] == "folder":
            if len(words) != 2:
                raise ManifestError(f"{where}: 'folder' takes one path")
            folder = words[1].rstrip("/") + "/" if words[1] not in ("", "/", ".") else ""
            continue
        if words[0] == "erasable":
            if len(words) < 2:
                raise ManifestError(f"{where}: 'erasable' takes the names of coverage masks")
            if required is not None:
                for n in words[1:]:
                    required.setdefault(n, where)
            continue
        if len(words) < 3:
            raise ManifestError(f"{where}: expected 'name size recipe [words]'")
        name, size, recipe, rest = words[0], _size(words[1], where), words[2], words[3:]
        for path, i in _expand(name):
            sub = [w.replace("{i}", i) if i is not None else w for w in rest]
            bare, opts = _split_words(sub)
            e = Entry(folder + path, size, recipe, bare, opts, where, f"{folder}|{raw.strip()}|{i}",
                      {"room": room, "manifest_dir": os.path.dirname(os.path.abspath(filename))})
            entries.append(e)
            if opts.get("doodle"):
                # the picture's coverage mask, made from it in the second pass
                entries.append(Entry(DOODLES + opts["doodle"], None, "mask", [e.path], {}, where,
                                     f"mask|{e.line}", dict(e.extra)))
    return entries


def load(paths, geometry_files=()):
    """Entries of the manifests (and of the room geometry files); raises
    ManifestError naming the line of a fault, or naming each erasable mask
    that no line makes."""
    from . import geometry
    entries, seen, required = [], {}, {}
    for p in paths:
        with open(p, encoding="utf-8") as f:
            entries += parse(f.read(), p, required)
    for g in geometry_files:
        room = os.path.basename(g)[:-len(geometry.SUFFIX)]
        entries.append(Entry(f"geometry/{room}.json", None, "geometry", [os.path.abspath(g)], {},
                             f"{os.path.basename(g)}:1", f"geometry|{geometry.file_hash(g)}",
                             {"room": room, "manifest_dir": os.path.dirname(os.path.abspath(g))}))
    for e in entries:
        if e.path in seen:
            raise ManifestError(f"{e.where}: {e.path} is already made at {seen[e.path]}")
        seen[e.path] = e.where
    missing = [f"{where}: erasable picture '{n}' has no coverage mask (no line makes {DOODLES}{n}; "
               f"give its picture line doodle={n})" for n, where in required.items() if DOODLES + n not in seen]
    if missing:
        raise ManifestError("\n".join(missing))
    return entries


def find(manifest_dir):
    """The manifests and geometry files of a folder, in a fixed order."""
    from . import geometry
    return (sorted(glob.glob(os.path.join(manifest_dir, "*.txt"))),
            sorted(glob.glob(os.path.join(manifest_dir, "*" + geometry.SUFFIX))))
