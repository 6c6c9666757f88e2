#!/usr/bin/python3
"""Makes every resource of the game from the manifests in tools/manifest/.

    generate.py --out BUILD/res [--jobs N] [--manifests DIR] [--source DIR]

Each manifest line makes one resource (see tools/resgen/manifest.py and
docs/formats/resources.md). A line whose text and whose generator code are
unchanged since the last run, and whose files are all there, is skipped.
Files of lines that left the manifest are removed. Any failing line stops
the run with a message naming the line, and is made again on the next run.
"""
import argparse
import glob
import hashlib
import json
import multiprocessing
import os
import shutil
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)

from resgen import manifest  # noqa: E402

STATE = ".resgen-state.json"
INDEX = ".index.json"      # what each manifest line made, for the tests
IMAGE_RECIPES = {"paint", "emoji"}


def code_hash():
    """The generator's shared code; the rooms' painter modules (resgen/rooms/)
    count only for the lines that use their painters."""
    h = hashlib.sha256()
    for p in sorted(glob.glob(os.path.join(HERE, "resgen", "*.py")) + [os.path.abspath(__file__)]):
        with open(p, "rb") as f:
            h.update(f.read())
    return h.hexdigest()


_file_hashes = {}


def _hash_of(path):
    if path not in _file_hashes:
        with open(path, "rb") as f:
            _file_hashes[path] = hashlib.sha256(f.read()).hexdigest()
    return _file_hashes[path]


def painter_of(e):
    if e.recipe == "paint":
        return e.words[0] if e.words else None
    if e.recipe == "sheet" and e.words[:1] == ["grid"]:
        return e.opt("paint", "emoji")
    return None


def entry_keys(entries, code, source_dir):
    """path -> key; a mask's key follows its picture's, so that a picture
    made anew has its mask made anew, and a copy's follows its source file."""
    from resgen import geometry
    keys = {}
    for e in entries:
        if e.recipe == "copy":
            src = os.path.join(source_dir, e.words[0]) if e.words else ""
            keys[e.path] = entry_key(e, code, _hash_of(src) if os.path.isfile(src) else "")
        elif e.recipe not in ("mask", "geometry"):
            keys[e.path] = entry_key(e, code)
    for e in entries:
        if e.recipe == "mask":
            keys[e.path] = entry_key(e, code, keys.get(e.words[0] if e.words else "", ""))
        elif e.recipe == "geometry":
            try:
                traced = geometry.traced_pictures(e.words[0])
            except geometry.GeometryError:
                traced = []   # its job reports the fault
            keys[e.path] = entry_key(e, code, "|".join(keys.get(p, "") for p in traced))
    return keys


def entry_key(e, code, made_from=""):
    """`made_from`: the key of what the entry is made from (a picture's, a
    copied file's hash)."""
    from resgen import geometry, painters
    parts = [code, e.line, made_from]
    f = painters.PAINTERS.get(painter_of(e))
    if f is not None and f.__module__.startswith("resgen.rooms."):
        parts.append(_hash_of(sys.modules[f.__module__].__file__))
    g = geometry.room_file(e.extra.get("manifest_dir", ""), e.extra.get("room", ""))
    if e.recipe != "geometry" and os.path.isfile(g):
        parts.append(_hash_of(g))
    return hashlib.sha256("\n".join(parts).encode()).hexdigest()[:20]


def make_one(args):
    """Runs in a worker: makes one entry and returns (path, files, error)."""
    e, out_dir, source_dir, images = args
    try:
        return e.path, build(e, out_dir, source_dir, images), None
    except Exception as ex:  # every fault becomes a message naming the line
        from resgen import art, geometry, sounds
        expected = (ValueError, OSError, art.ArtError, sounds.SoundError, geometry.GeometryError)
        detail = "" if isinstance(ex, expected) else "\n" + traceback.format_exc()
        return e.path, [], f"{e.describe()} ({e.recipe}): {ex}{detail}"


def build(e, out_dir, source_dir, images):
    from resgen import art, masks, painters, sheets, sounds
    path = os.path.join(out_dir, e.path)
    if e.recipe in IMAGE_RECIPES:
        name = "emoji" if e.recipe == "emoji" else (e.words[0] if e.words else None)
        if name not in painters.PAINTERS:
            raise ValueError(f"unknown painter '{name}'")
        if not e.size:
            raise ValueError("a picture needs a size WxH")
        if e.recipe == "paint":
            e.words = e.words[1:]
        c = art.Canvas(*e.size)
        painters.PAINTERS[name](c, e)
        return art.save_pair(c, path)
    if e.recipe == "sheet":
        return sheets.make(e, out_dir)
    if e.recipe in ("sound", "voice", "music"):
        return sounds.make(e, out_dir)
    if e.recipe == "mask":
        return masks.make(e, out_dir, images)
    if e.recipe == "font":
        if not e.words or not os.path.isfile(e.words[0]):
            raise FileNotFoundError(f"font file {e.words[0] if e.words else '(none given)'} is missing "
                                    f"(install its package: scripts/deps.sh)")
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        shutil.copyfile(e.words[0], path)
        return [path]
    if e.recipe == "copy":
        src = os.path.join(source_dir, e.words[0]) if e.words else ""
        if not os.path.isfile(src):
            raise FileNotFoundError(f"source file {src} is missing")
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        shutil.copyfile(src, path)
        return [path]
    if e.recipe == "skeleton":
        from resgen import skeletons
        return skeletons.make(e, out_dir)
    if e.recipe == "bitmap_font":
        from resgen import bitmap_fonts
        return bitmap_fonts.make(e, out_dir)
    if e.recipe == "geometry":
        from resgen import geometry
        return geometry.make(e, out_dir, images)
    raise ValueError(f"unknown recipe '{e.recipe}'")


def folder_size(root):
    total = count = 0
    for dirpath, _, files in os.walk(root):
        for f in files:
            if f not in (STATE, INDEX):
                total += os.path.getsize(os.path.join(dirpath, f))
                count += 1
    return total, count


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", required=True)
    ap.add_argument("--manifests", default=os.path.join(HERE, "manifest"))
    ap.add_argument("--source", default=os.path.dirname(HERE))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--stamp", help="file to touch when everything is made")
    a = ap.parse_args()

    started = time.monotonic()
    try:
        entries = manifest.load(*manifest.find(a.manifests))
    except (OSError, manifest.ManifestError) as ex:
        for line in str(ex).splitlines():
            print(f"resources: error: {line}", file=sys.stderr)
        return 1
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    state_path = os.path.join(out, STATE)
    try:
        with open(state_path) as f:
            old = json.load(f)
    except (OSError, ValueError):
        old = {}

    code = code_hash()
    new_state, todo = {}, []
    try:
        keys = entry_keys(entries, code, a.source)   # loads the painters, the rooms' modules too
    except Exception as ex:  # a room's module that does not load stops the run here, named
        for line in traceback.format_exc().rstrip().splitlines()[-4:]:
            print(f"resources: error: {line}", file=sys.stderr)
        print(f"resources: error: the painters do not load: {ex}", file=sys.stderr)
        return 1
    for e in entries:
        k = keys[e.path]
        prev = old.get(e.path)
        if prev and prev["key"] == k and all(os.path.exists(p) for p in prev["files"]):
            new_state[e.path] = prev
        else:
            todo.append(e)

    # files of lines that are gone, or that will be made anew
    live = {e.path for e in entries}
    for p, rec in old.items():
        if p not in live:
            for f in rec["files"]:
                if os.path.exists(f):
                    os.remove(f)

    images = {e.path: e for e in entries if e.recipe in IMAGE_RECIPES}
    errors = []
    # the longest jobs first, so that no worker is left with one at the end
    heavy = {"sheet": 4e6, "skeleton": 4e6, "music": 4e6, "bitmap_font": 4e6}
    first = sorted((e for e in todo if e.recipe not in ("mask", "geometry")),
                   key=lambda e: -heavy.get(e.recipe, e.size[0] * e.size[1] if e.size else 0))
    # masks and traced geometry read the pictures made first
    second = [e for e in todo if e.recipe in ("mask", "geometry")]
    with multiprocessing.Pool(max(1, a.jobs)) as pool:
        for batch in (first, second):
            jobs = [(e, out, a.source, images) for e in batch]
            for path, files, err in pool.imap_unordered(make_one, jobs):
                if err:
                    errors.append(err)
                else:
                    new_state[path] = {"key": keys[path], "files": files}
                    # files the line made before and makes no longer
                    for f in set(old.get(path, {}).get("files", [])) - set(files):
                        if os.path.exists(f):
                            os.remove(f)
            if errors:
                break

    with open(state_path + ".tmp", "w") as f:
        json.dump(new_state, f, indent=0, sort_keys=True)
    os.replace(state_path + ".tmp", state_path)
    if errors:
        for err in sorted(errors):
            print(f"resources: error: {err}", file=sys.stderr)
        return 1
    index = [{"path": e.path, "where": e.where, "recipe": e.recipe,
              "size": list(e.size) if e.size else None,
              "image": e.words[0] if e.recipe == "mask" else None,
              "serves": [n for n in e.opt("serves", "").split(",") if n],
              "files": [os.path.relpath(f, out) for f in new_state[e.path]["files"]]} for e in entries]
    with open(os.path.join(out, INDEX), "w") as f:
        json.dump(index, f, indent=0)
    size, count = folder_size(out)
    print(f"resources: {len(todo)} made, {len(entries) - len(todo)} up to date, "
          f"{count} files, {size / 1e6:.1f} MB, {time.monotonic() - started:.1f} s")
    if a.stamp:
        with open(a.stamp, "w") as f:
            f.write(f"{len(entries)} entries\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
