#!/usr/bin/env python3
"""The shortest route of a tire puzzle as the game binary's script lines.

    tests/garage/tire_route.py "| 1/4 3/3 | 1/3 1/6 | ..." 24500

The first argument is the "Tire stands:" debug line of a run (colour/size
from the bottom up, stands split by "|"), the second the time of the first
move in ms. Each move is a drag from a stand's column to another's, 800 ms
apart, on a 480-point wide screen; the route is found breadth first under
the game's move rules.
"""
import sys
from collections import deque


def parse(text):
    return tuple(tuple(tuple(int(v) for v in t.split("/")) for t in part.split())
                 for part in text.split("|")[1:5])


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
    for a, b in route(parse(sys.argv[1])):
        print(f"{t} drag {xs[a]:.0f} 200 {xs[b]:.0f} 200 250")
        t += 800


if __name__ == "__main__":
    main()
