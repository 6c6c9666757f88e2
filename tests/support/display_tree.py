"""Reading the display tree that the game binary's script action
"MS dump FILE" writes (core/debug_tools.h, display_tree): the play-through
generators aim by it at what a visit's draws put on the screen.

Each node is a dict: "kind", "names" (its debug name and the item, group or
layer names under which an enclosing object keeps it), "image" or "text",
"x" and "y" in its parent, "at" (its origin in content points), "bounds",
the scale, rotation, alpha, visibility and tint where they differ from the
defaults, an object's "data" and its "children" in drawing order.
"""
import json
import os
import subprocess
import tempfile


def load(path):
    with open(path) as f:
        return json.load(f)


def nodes(tree):
    """Every node under tree, tree first, in drawing order."""
    yield tree
    for c in tree.get("children", []):
        yield from nodes(c)


def find(tree, name):
    """The first node under tree that goes by name, or None."""
    return next((n for n in nodes(tree) if name in n.get("names", [])), None)


def need(tree, name):
    """find, or exit naming what is missing."""
    n = find(tree, name)
    if n is None:
        raise SystemExit(f"the display tree holds no {name!r}")
    return n


def images(tree, suffix):
    """The nodes under tree whose image ends in suffix, in drawing order."""
    return [n for n in nodes(tree) if n.get("image", "").endswith(suffix)]


def lround(v):
    """A number rounded half away from zero, as std::lround does."""
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def trees_of_run(binary, seed, lines, times):
    """The display trees at each of the times (ms) of a headless run of the
    game binary with --seed seed and the script lines, as (time, tree)."""
    with tempfile.TemporaryDirectory() as d:
        files = [os.path.join(d, f"tree_{k}.json") for k in range(len(times))]
        script = os.path.join(d, "s.script")
        with open(script, "w") as f:
            f.write("\n".join(list(lines) + [f"{round(t)} dump {file}" for t, file in zip(times, files)]) + "\n")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy",
                   ALL_PROXY="http://127.0.0.1:9", NO_PROXY="127.0.0.1,localhost")
        subprocess.run([binary, "--headless", "--seed", str(seed), "--documents", os.path.join(d, "docs"),
                        "--script", script, "--run-for", str(round(max(times)) + 100)],
                       capture_output=True, env=env, timeout=600, check=True)
        return [(round(t), load(file)) for t, file in zip(times, files)]
