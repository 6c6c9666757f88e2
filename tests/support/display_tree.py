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
