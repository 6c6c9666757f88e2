#!/usr/bin/env python3
"""Writes the game binary's --script for a visit to the garden, as its
ctests run them:

    python3 tests/garden/play_script.py bees [SHOTS_DIR] > tests/garden/garden_playthrough.script
    build/dusterlings --headless --seed 46 --documents DIR --run-for 171000 \\
        --script tests/garden/garden_playthrough.script --debug

    python3 tests/garden/play_script.py hedgerow TREE [SHOTS_DIR] > tests/garden/hedgerow_playthrough.script
    build/dusterlings --headless --seed 79 --documents DIR --run-for 280000 \\
        --script tests/garden/hedgerow_playthrough.script --debug

Seed 46 puts the garden's customer (bee house and dog house) in the second
house, its bubble at 142,120. Menu, daily bonus, the customer; the bee house
first: its level (level 10 with its columns mirrored, for this seed) is
solved by four drags from the tray onto the hive; the coin, OK; then the
dog house: the broom over both cobwebs, the can held over the bowl until
it is full; the coin, OK, the win popup and the town.

Seed 79 puts the customer who wants the hedgerow and the dog house in the
same house. The hedgerow's hedge, holes and heaps lie where the visit's
draws put them; TREE is the display tree (the script action "dump") of a
first run that opens the hedgerow: the one this writes without TREE, which
dumps it into hedgerow_tree.json of the working folder. The scissors sweep each
row of the hedge, top row first; the rakes comb the grass in four lines;
the shovel digs each hole and drops its soil on the heap beside it; each
seed goes into its hole; the shovel brings each heap back; the can waters
each hole until its flower is full; the coin, OK; then the dog house as
above, the win popup and the town.

With SHOTS_DIR the script also takes screenshots mid-play into that folder;
the committed scripts are the scripts without them. The last line's time
plus a few seconds is the run's length.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import display_tree  # noqa: E402

CX, CY = 240, 160
R = 480           # the screen's right edge
FRAME = 1000 / 60


class Script:
    def __init__(self, shots=None):
        self.t = 0
        self.lines = []
        self.shots = shots  # a folder: the script also takes screenshots there

    def at(self, t, line):
        self.lines.append(f"{t:g} {line}")

    def tap(self, x, y, wait):
        self.at(self.t, f"tap {x:g} {y:g}")
        self.t += wait

    def drag(self, a, b, ms, wait=0, aim=False):
        """A drag from a to b; with aim, the finger's last move (the one before
        the release, which the binary sends at the end point) lands on b."""
        if aim:
            k = max(2, int(ms / FRAME))
            b = (a[0] + (b[0] - a[0]) * k / (k - 1), a[1] + (b[1] - a[1]) * k / (k - 1))
        self.at(self.t, f"drag {a[0]:.2f} {a[1]:.2f} {b[0]:.2f} {b[1]:.2f} {ms}")
        self.t += ms + wait

    def path(self, points, ms_per_point, wait):
        """One finger along a path of points: a drag per leg, each leg's touch
        starting where the last let go (the tool is still there)."""
        for a, b in zip(points, points[1:]):
            length = ((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5
            self.drag(a, b, max(100, round(length * ms_per_point)))
        self.t += wait

    def shot(self, name, dt=0):
        if self.shots:
            self.at(self.t + dt, f"screenshot {self.shots}/{name}")


def street(s):
    """Menu, daily bonus, the customer in the second house."""
    s.at(2000, "tap 300 160")
    s.at(5000, "tap 240 252")
    s.at(8000, "tap 142 120")
    s.t = 14000
    s.shot("garden_room.png", -500)


def coin(s, name):
    """The end popup's coin lands; OK."""
    s.t += 500 + 2500
    s.shot(name)
    s.at(s.t + 100, "tap 240 243")
    s.t += 2500


def bee_house(s):
    def grid(r, c):
        return CX - 42 + 37 * (c - 3), CY + 14 + 37 * (r - 3)

    s.tap(90, 170, 2000)                           # the bee house's sign
    # (tray place, first cell's offset in the piece, its grid cell)
    pieces = [((401, 50.125), (-55.5, -37), (3, 2)),    # red
              ((401, 128), (-37, -18.5), (1, 1)),        # yellow
              ((401, 192), (0, -18.5), (1, 4)),          # orange
              ((401, 269.875), (-55.5, -37), (3, 1))]    # green
    for k, ((px, py), (lx, ly), (r, c)) in enumerate(pieces):
        gx, gy = grid(r, c)
        for _ in range(2):  # a second try in case a bee took the first touch
            s.drag((px + 0.75 * lx, py + 0.75 * ly), (gx - 0.25 * lx, gy - 0.25 * ly), 600, 600)
        if k == 1:
            s.shot("garden_bees.png")
    coin(s, "garden_bees_coin.png")


def dog_house(s, pours=3):
    s.tap(290, 215, 2000)                          # the dog house's sign
    s.drag((425, 50), (265, 170), 2000, 700)       # the broom over the lower web
    s.drag((425, 50), (250, 64), 2000, 700)        # and the upper one
    s.shot("garden_dog_swept.png", -100)
    # The can over the bowl: crumbs land on the heap while the can's centre
    # is within about 10 left to 20 right of the bowl's; each slow drag ends
    # 8 left of it (the finger 40 right of and 20 above the can). The bowl
    # fills within one to two pours; the ending waits for the can's release.
    pour = 40000
    for k in range(pours):
        if k == 0:
            s.shot("garden_dog_pouring.png", pour - 3000)
        s.drag((425, 50), (141, 162), pour, 700)
    coin(s, "garden_dog_coin.png")


def win_and_town(s):
    s.shot("garden_win.png")
    s.t += 4500
    s.shot("garden_town.png")


def read_layout(tree):
    """The hedgerow's draws from a first run's display tree: the cut heights
    of the hedge's four rows (35 below each part's top, the part anchored at
    its bottom and 95 high) and each hole with its heap, in whole points."""
    game = display_tree.need(tree, "scene_hedgerow")
    r = display_tree.lround
    rows = []
    for row in (1, 2, 3, 4):
        k = 5 - row  # bush parts are made bottom row first, ten a row
        parts = [display_tree.need(game, f"bush_{10 * (k - 1) + i}") for i in range(1, 11)]
        rows.append([(r(p["x"]), r(p["y"] - 47.5 + 35)) for p in parts])
    heaps = display_tree.images(display_tree.need(game, "middle"), "/hole_soil_2.png")
    holes = []
    for i, heap in enumerate(heaps, 1):
        hole = display_tree.need(game, f"hole_{i}")
        holes.append(((r(hole["x"]), r(hole["y"])), (r(heap["x"]), r(heap["y"]))))
    if not holes:
        sys.exit("play_script.py: the display tree holds no hedgerow holes")
    return rows, holes


def hedgerow(s, layout):
    rows, holes = layout
    s.tap(250, 125, 2500)                          # the hedgerow's sign; the scissors come
    s.shot("hedge_scissors_in.png", -200)
    # The scissors trim where they are, 40 above the finger. A part is cut
    # within 30 of its cut height, the top one of a column first: a level
    # sweep along each row, right to left, cuts the whole row. Each sweep
    # takes the scissors from their place to the row's right end, 38 lower,
    # and touches their pivot there, which lifts them those 38.
    home = (425, 110)
    for r, row in enumerate(rows):
        ys = [y for _, y in row]
        level = (min(ys) + max(ys)) / 2
        assert max(ys) - level < 25, f"row {r + 1} is too uneven for one sweep"
        s.drag((home[0], home[1] + 20), (470, level + 78), 700, aim=True)
        if r == 1:
            s.shot("hedge_scissors.png", 1500)
        s.drag((470, level + 40), (5, level + 40), 3000, 800)
    s.t += 600                                     # the rakes come
    s.shot("hedge_scissors_done.png", -700)
    # The rakes comb 10 left of and 80 below the finger; four lines over
    # the grass and the furrows.
    teeth = [(415, 190), (478, 235), (2, 235), (2, 262), (478, 262), (478, 289), (2, 289), (2, 316), (478, 316)]
    s.shot("hedge_rakes.png", 2400)
    s.path([(x + 10, y - 80) for x, y in teeth], 3, 1200)
    # The shovel digs 30 left of and 130 below its grip and drops its load
    # 55 left of and 140 below it. Each hole, right to left: a drag from the
    # shovel's place digs it (the shovel lifts the soil by itself); the
    # finger lets go, the shovel rests at (440, 70); a second drag drops
    # the soil on the heap's spot and lets go, and the shovel goes back to
    # (425, 60). Both are grabbed at (430, 110).
    grip = (430, 110)
    for k, ((hx, hy), (sx, sy)) in enumerate(reversed(holes)):
        s.drag(grip, (hx + 30 + 5, hy - 130 + 50), 800, 1400, aim=True)
        if k == 0:
            s.shot("hedge_dug.png", -1000)
        s.drag(grip, (sx + 55 - 10, sy - 140 + 40), 800, 900, aim=True)
    # The seed bag comes; each seed pops above it, rides 30 above the
    # finger and is let go on its hole.
    s.t += 700
    for k, ((hx, hy), _) in enumerate(reversed(holes)):
        s.drag((266.5, 182), (hx, hy), 600, 1100, aim=True)
        if k == 0:
            s.shot("hedge_seed.png", -1000)
    # The shovel comes back where it let go of the last heap's load (at the
    # first hole's heap, 140 above it); it takes each heap back (its drop
    # point on the heap) and covers its hole (30 left of, 160 below the grip).
    s.t += 600
    place = (425, holes[0][1][1] - 140)
    for k, ((hx, hy), (sx, sy)) in enumerate(reversed(holes)):
        g = (place[0] + 5, place[1] + 50)
        s.drag(g, (sx + 55 + 5, sy - 140 + 50), 800, 1400, aim=True)
        s.drag(grip, (hx + 30 - 10, hy - 160 + 40), 800, 900, aim=True)
        if k == 0:
            s.shot("hedge_covered.png", -700)
        place = (425, 60)
    # The can: held still with its centre 98 right of and 70 above a hole,
    # tilted, its drops end on the hole two times in three (a flower is
    # full after 200, at 50 a second): 8 s a hole.
    s.t += 600
    can = (425, 110)
    for k, ((hx, hy), _) in enumerate(reversed(holes)):
        spot = (hx + 98, hy - 70)
        s.drag(can, spot, 600, aim=True)
        if k == 0:
            s.shot("hedge_watering.png", 3000)
        s.drag(spot, (spot[0] + 1, spot[1]), 8000, 700)
    s.shot("hedge_flowers.png", -600)
    coin(s, "hedge_coin.png")


def main():
    kind = sys.argv[1] if len(sys.argv) > 1 else "bees"
    if kind == "bees":
        s = Script(sys.argv[2] if len(sys.argv) > 2 else None)
        street(s)
        bee_house(s)
        dog_house(s)
    else:
        s = Script(sys.argv[3] if len(sys.argv) > 3 else None)
        street(s)
        if len(sys.argv) < 3:  # only as far as the hedgerow, to dump its layout
            s.tap(250, 125, 3000)
            s.at(s.t, "dump hedgerow_tree.json")
            print("\n".join(s.lines))
            return
        hedgerow(s, read_layout(display_tree.load(sys.argv[2])))
        dog_house(s, pours=2)
    win_and_town(s)
    print("\n".join(s.lines))
    print(f"run for about {s.t + 3000:g} ms", file=sys.stderr)


if __name__ == "__main__":
    main()
