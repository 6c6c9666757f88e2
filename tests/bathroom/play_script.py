#!/usr/bin/env python3
"""Writes the game binary's --script for a visit to the bathroom that plays
the bath or the washing machine to its coin, as the ctests run them:

    python3 tests/bathroom/play_script.py bath [SHOTS_DIR] > tests/bathroom/bath_playthrough.script
    python3 tests/bathroom/play_script.py washing > tests/bathroom/washing_playthrough.script
    build/dusterlings --headless --seed 5 --documents DIR --run-for MS \
        --script tests/bathroom/bath_playthrough.script --debug

The pieces of trash, the foam, the heap and the washed garments lie where
the visit's draws put them, so the script does not aim at them: it sweeps
every place they can be, in the order the mini-game takes them. The last
line's time plus a few seconds is the run's length (printed on stderr).

Seed 5 puts the customer who wants the bath and the washing machine one
drag down the street, at 398,215.
"""
import sys

W, H = 480, 320
CX, CY = 240, 160


def inside(poly, x, y):
    odd = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            odd = not odd
        j = i
    return odd


def near(poly, x, y, r):
    return any(inside(poly, x + dx, y + dy) for dx in (-r, 0, r) for dy in (-r, 0, r))


class Script:
    def __init__(self, shots=None):
        self.t = 0
        self.lines = []
        self.shots = shots  # a folder: the script also takes screenshots there

    def at(self, t, line):
        self.lines.append(f"{int(t)} {line}")

    def tap(self, x, y, wait):
        self.at(self.t, f"tap {x:.0f} {y:.0f}")
        self.t += wait

    def drag(self, a, b, ms, wait, aim=False):
        """A drag from a to b; with aim, the finger's last move (the one before
        the release, which the binary sends at the end point) lands on b."""
        if aim:
            k = max(2, int(ms / (1000 / 60)))
            b = (a[0] + (b[0] - a[0]) * k / (k - 1), a[1] + (b[1] - a[1]) * k / (k - 1))
        self.at(self.t, f"drag {a[0]:.0f} {a[1]:.0f} {b[0]:.0f} {b[1]:.0f} {ms}")
        self.t += ms + wait

    def shot(self, name, dt=0):
        if self.shots:
            self.at(self.t + dt, f"screenshot {self.shots}/{name}")


def street(s):
    """Menu, daily bonus, the street scrolled to the customer, the room."""
    s.t = 3000
    s.tap(300, 162, 2000)          # play
    s.tap(240, 255, 2000)          # the daily bonus
    s.drag((460, 200), (20, 200), 300, 1700)
    s.tap(398, 215, 6500)          # the customer; the room and its signs


def finish(s):
    """The coin lands, OK, the back arrow, the win popup, the town."""
    s.t += 2500
    s.shot("bathroom_coin.png")
    s.tap(240, 242, 3000)
    s.tap(25, 25, 0)
    s.t += 8000


def bath(s):
    street(s)
    s.tap(90, 160, 2400)           # the bath; the bin slides up
    s.shot("bath_trash.png")
    # Trash: every place a piece may lie, each dragged 30 points below the
    # bin's rim (the piece rides 30 above the finger).
    bin_drop = (57, 242)
    areas = [[(120, 335), (320, 240), (360, 290), (396, 307), (462, 305), (467, 334)],
             [(18, 167), (259, 87), (280, 119), (323, 121), (343, 142), (50, 250)],
             [(403, 178), (449, 234), (409, 245), (378, 212)]]
    for poly in areas:
        xs = [p[0] for p in poly]
        ys = [p[1] for p in poly]
        for y in range(min(ys), min(max(ys), 300) + 1, 14):
            for x in range(min(xs), max(xs) + 1, 16):
                if x < 122 and y > 197:
                    continue
                if near(poly, x, y, 6):
                    s.drag((x, y), bin_drop, 120, 130, aim=True)
    s.t += 2500                    # the bin goes, the mop comes
    # The mop wipes 35 left of and 125 below the finger: lines over the floor.
    home = (425, 160)
    for y in (150, 185, 165, 195, 140, 175, 155, 190):
        s.drag(home, (5, y), 900, 650)
        s.drag(home, (475, y + 5), 400, 650)
    s.t += 1500                    # the sponge comes
    s.shot("bath_sponge.png")
    # The sponge wipes 20 left of and 25 above the finger: a fan over the tub.
    home = (425, 110)
    for y in (105, 135, 165, 195, 225, 255, 285, 120, 150, 180, 210, 240, 270, 300):
        s.drag(home, (2, y), 1100, 650)
    for y in (60, 90, 120, 150, 180):
        s.drag(home, (250, y), 500, 650)
    s.t += 1500                    # the shower comes
    # The shower rinses the cells 110 to 260 left of it and 20 to 80 above:
    # grabbed 40 left of its origin (so that it reaches the tub's right end),
    # lines from there to its left limit (R - 420), to the bottom and top
    # edges and to the right edge.
    grip = (385, 165)
    ends = [(20, y) for y in range(0, 320, 30)] + [(x, 319) for x in range(60, 480, 60)]
    ends += [(479, y) for y in range(20, 320, 50)] + [(x, 0) for x in range(80, 480, 80)]
    for i, end in enumerate(ends):
        if i == 4:
            s.shot("bath_shower.png", 900)
        s.drag(grip, end, 1300, 700)
    s.shot("bath_filled.png")
    finish(s)


def main():
    kind = sys.argv[1] if len(sys.argv) > 1 else "bath"
    s = Script(sys.argv[2] if len(sys.argv) > 2 else None)
    if kind == "bath":
        bath(s)
    else:
        washing(s)
    print("\n".join(s.lines))
    print(f"run for {s.t}", file=sys.stderr)


def washing(s):
    """The washing machine: the mini-game sits 15 left of and 20 above the
    screen's origin (sx, sy on a 480-point-wide screen)."""
    street(s)
    s.tap(450, 230, 1400)          # the washing machine
    s.shot("washing_heap.png")
    # Sorting: every place of the heap dragged to the coloured basket, then
    # to the white one; a garment of the other kind flies home meanwhile.
    # A garment rides 20 above the finger (in the mini-game's points).
    baskets = {"color": (75, 300), "white": (345, 300)}
    for _ in range(2):
        for kind in ("color", "white"):
            for y in range(180, 300, 15):
                for x in range(120, 345, 16):
                    s.drag((x, y), baskets[kind], 250, 100, aim=True)
    s.t += 1500                    # the last drop; the door opens, the piles
    s.shot("washing_sorted.png")
    piles = {"color": (75, 270), "white": (345, 270)}
    bottles = {"color": (280, 156), "white": (220, 156)}  # their left edges
    for n, kind in enumerate(("color", "white")):
        # The pile into the washer's mouth (its top centre 30 above the washer).
        px, py = piles[kind]
        s.drag((px, py), (60, 229), 300, 1800, aim=True)
        # The bottle tipped over the drawer: the finger drifts slowly through
        # the pour zone (17 to 43 right of the drawer point), twice if need be.
        for ms in (40000, 20000):
            s.drag(bottles[kind], (78, 144), ms, 1500)
            if n == 0 and ms == 40000:
                s.shot("washing_pour.png", -1500 - 2000)
        s.t += 2000                # the drops gone, the drawer in, the button armed
        s.tap(107, 157, 0)         # start
        s.shot(f"washing_wash_{kind}.png", 6000)
        s.t += 11500 + 1500        # two runs, the line comes down
        s.shot(f"washing_line_{kind}.png")
        # Hanging: the garment on top at a spot of the drum, let go along the
        # line until its own silhouette takes it (a silhouette takes its
        # garment over a stretch of the line w + 40 wide, so 50 apart misses
        # none); a miss is back in the drum before the next drag.
        spots = [(x, y) for y in (228, 214, 242) for x in (54, 66, 42, 78)]
        for p in range(2 * len(spots)):
            q = spots[p % len(spots)]
            for x in range(14 + 25 * (p // len(spots)), 480, 50):
                s.drag(q, (x, 100), 200, 520, aim=True)
                if p == 1 and x == 214:
                    s.shot(f"washing_hang_{kind}.png", -300)
        s.t += 1000
    finish(s)


if __name__ == "__main__":
    main()
