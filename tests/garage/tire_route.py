#!/usr/bin/env python3
"""The shortest route of a tire puzzle as the game binary's script lines.

    tests/garage/tire_route.py TREE 24500

The first argument is a display tree (the script action "dump") of a run
with the tires open, the second the time of the first move in ms. Each
move is a drag from a stand's column to another's, 800 ms apart, on a
480-point wide screen; the route is found breadth first under the game's
move rules.
"""
import os
import sys
from collections import deque

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import display_tree  # noqa: E402


def stands_of(tree):
    """The four stands of the tires mini-game in a display tree, each a
    tuple of (colour, size) from the bottom up: each tire on the stand at
    its x; its size from its scale (size / 10 + 0.3), its colour a number
    per tint of its base."""
    game = display_tree.need(tree, "scene_tires")
    xs = [display_tree.need(game, f"stand_{i}")["x"] for i in range(1, 5)]
    tints, stands = [], [[], [], [], []]
    for tire in (n for n in display_tree.nodes(game) if n["kind"] == "tire"):
        tint = display_tree.images(tire, "/tire_base.png")[0].get("fill")
        if tint not in tints:
            tints.append(tint)
        stand = min(range(4), key=lambda i: abs(xs[i] - tire["x"]))
        stands[stand].append((tire["y"], tints.index(tint) + 1, round((tire["xScale"] - 0.3) * 10)))
    return tuple(tuple((c, size) for _, c, size in sorted(st, reverse=True)) for st in stands)


def run_length(stand):
    n = 1
    while n < len(stand) and stand[-n - 1][0] == stand[-n][0] and stand[-n - 1][1] == stand[-n][1] + 1:
        n += 1
    return n


def solved(stands):
    claimed = set()
    for st in stands:
        if not st:
            continue
        if st[0][0] in claimed:
            return False
        claimed.add(st[0][0])
        if any(st[k][0] != st[0][0] or st[k][1] != st[k - 1][1] - 1 for k in range(1, len(st))):
            return False
    return True


def moves(stands):
    for i, a in enumerate(stands):
        if not a:
            continue
        n = run_length(a)
        bottom = a[-n]
        for j, b in enumerate(stands):
            if i != j and (not b or (b[-1][0] == bottom[0] and b[-1][1] >= bottom[1])):
                nxt = list(stands)
                nxt[i], nxt[j] = a[:-n], b + a[-n:]
                yield (i, j), tuple(nxt)


def route(start):
    prev = {start: None}
    queue = deque([start])
    while queue:
        s = queue.popleft()
        if solved(s):
            path = []
            while prev[s]:
                m, s = prev[s]
                path.append(m)
            return path[::-1]
        for m, nxt in moves(s):
            if nxt not in prev:
                prev[nxt] = (m, s)
                queue.append(nxt)
    return None


def main():
    t = int(sys.argv[2])
    xs = [(i - 0.25) * 480 / 4.5 for i in range(1, 5)]
    for a, b in route(stands_of(display_tree.load(sys.argv[1]))):
        print(f"{t} drag {xs[a]:.0f} 200 {xs[b]:.0f} 200 250")
        t += 800


if __name__ == "__main__":
    main()
