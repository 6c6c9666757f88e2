#!/usr/bin/env python3
"""Writes the game binary's --script for a visit to the bathroom that plays
the bath or the washing machine to its coin, as the ctests run them:

    python3 tests/bathroom/play_script.py bath [SHOTS_DIR] > tests/bathroom/bath_playthrough.script
    SAFE=36 python3 tests/bathroom/play_script.py bath > tests/bathroom/bath_playthrough_iphone.script
    python3 tests/bathroom/play_script.py washing > tests/bathroom/washing_playthrough.script
    build/dusterlings --headless --seed 5 --documents DIR --run-for MS \
        --script tests/bathroom/bath_playthrough.script --debug

The pieces of trash, the foam, the heap and the washed garments lie where
the visit's draws put them, so the script does not aim at them: it sweeps
every place they can be, in the order the mini-game takes them. The last
line's time plus a few seconds is the run's length (printed on stderr).

Seed 5 puts the customer who wants the bath and the washing machine one
drag down the street, at 398,215. SAFE is the device's safe-area offset
(the iphone profile's 36), which moves the back arrow and the waste bin.
"""
import math
import os
import sys

W, H = 480, 320
CX, CY = 240, 160
SAFE = float(os.environ.get("SAFE", "0"))


def scrub(frm, area, ms, speed=500, spacing=14):
    """A child's scrub in one touch, as tests/support/scrub.cpp strokes it:
    the finger takes hold at `frm` and rubs back and forth over `area`
    (x0, y0, x1, y1) for `ms`, wobbling up and down and overshooting the
    ends a little, drifting down the area and back up."""
    x0, y0, x1, y1 = area
    budget = ms / 1000 * speed
    w, h = max(1.0, x1 - x0), y1 - y0
    rows = max(1, math.ceil(h / spacing))
    at, points, length, k = frm, [frm], 0.0, 0
    while length < budget:
        lap, in_lap = divmod(k, rows)
        row = in_lap if lap % 2 == 0 else rows - 1 - in_lap
        y = min(y1, y0 + (row + (lap % 3) / 3) * spacing)
        over = 6 + 5 * math.sin(k * 1.7)
        x_from, x_to = at[0], (x1 + over if k % 2 == 0 else x0 - over)
        wobbles = max(2, int(w / 40))
        for i in range(1, wobbles + 1):
            f = i / wobbles
            p = (x_from + (x_to - x_from) * f, y + (0 if i == wobbles else spacing * 0.45 * math.sin(i * 2.3 + k)))
            length += math.hypot(p[0] - at[0], p[1] - at[1])
            points.append(p)
            at = p
        k += 1
    return points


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

    def path(self, points, ms, wait):
        """One touch through every point ("MS path X1 Y1 ... DURATION")."""
        coords = " ".join(f"{x:.1f} {y:.1f}" for x, y in points)
        self.at(self.t, f"path {coords} {ms}")
        self.t += ms + wait

    def shot(self, name, dt=0):
        if self.shots:
            self.at(self.t + dt, f"screenshot {self.shots}/{name}")


def on_screen(points):
    """No finger beyond the screen's edge."""
    return [(min(max(x, 0), W - 1), min(max(y, 0), H - 1)) for x, y in points]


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
    s.tap(25 + SAFE, 25, 0)        # the back arrow
    s.t += 8000


def bath(s):
    street(s)
    s.tap(90, 160, 2400)           # the bath; the bin slides up
    s.shot("bath_trash.png")
    # Trash: every place a piece may lie, each dragged 30 points below the
    # bin's rim (the piece rides 30 above the finger).
    bin_drop = (57 + SAFE, 242)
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
    # Each tool in one touch, taken where it rests, scrubbed back and forth
    # over its dirt (the finger on the screen): the mop wipes 35 left of and
    # 125 below the finger, the sponge 20 left of and 25 above it.
    s.path(on_screen(scrub((425, 160), (25, 140, 479, 210), 6000)), 6000, 1500)
    s.shot("bath_sponge.png")
    s.path(on_screen(scrub((425, 110), (20, 40, 398, 300), 9000)), 9000, 1500)
    # The shower held by its head: its water lands 20 to 260 points left of
    # the head and 80 above to 10 below it, so the head sweeps 140 right of
    # and 35 below the foam.
    s.shot("bath_shower.png", 4000)
    s.path(on_screen(scrub((425, 160), (44, 29, 479, 319), 18000)), 18000, 700)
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
        # the pour zone (17 to 43 right of the drawer point) for 5 s.
        s.drag(bottles[kind], (78, 144), 40000, 1500)
        if n == 0:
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
        for p in range(len(spots) + 4):
            q = spots[p % len(spots)]
            for x in range(14 + 25 * (p // len(spots)), 480, 50):
                s.drag(q, (x, 100), 200, 520, aim=True)
                if p == 1 and x == 214:
                    s.shot(f"washing_hang_{kind}.png", -300)
        s.t += 1000
    finish(s)


if __name__ == "__main__":
    main()
