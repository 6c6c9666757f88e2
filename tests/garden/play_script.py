#!/usr/bin/env python3
"""Writes the game binary's --script for one visit to the garden, as its
ctest runs it:

    python3 tests/garden/play_script.py [SHOTS_DIR] > garden.script
    build/dusterlings --headless --seed 46 --documents DIR --run-for 140000 \\
        --script garden.script --debug

Seed 46 puts the garden's customer (bee house and dog house) in the second
house, its bubble at 142,120. Menu, daily bonus, the customer; the bee house
first: its level (level 10 with its columns mirrored, for this seed) is
solved by four drags from the tray onto the hive; the coin, OK; then the
dog house: the broom over both cobwebs, the can held over the bowl until
it is full; the coin, OK, the win popup and the town. With SHOTS_DIR the
script also takes screenshots mid-play into that folder;
garden_playthrough.script is the script without them.
"""
import sys

CX, CY = 240, 160


def grid(r, c):
    return CX - 42 + 37 * (c - 3), CY + 14 + 37 * (r - 3)


def main():
    t = 2000
    lines = [f"{t} tap 300 160", f"{t + 3000} tap 240 252", f"{t + 6000} tap 142 120"]
    t += 12000
    lines.append(f"{t - 500} screenshot /tmp/garden_room.png")
    lines.append(f"{t} tap 90 170")                # the bee house's sign
    t += 2000
    # (tray place, first cell's offset in the piece, its grid cell)
    pieces = [((401, 50.125), (-55.5, -37), (3, 2)),    # red
              ((401, 128), (-37, -18.5), (1, 1)),        # yellow
              ((401, 192), (0, -18.5), (1, 4)),          # orange
              ((401, 269.875), (-55.5, -37), (3, 1))]    # green
    for k, ((px, py), (lx, ly), (r, c)) in enumerate(pieces):
        gx, gy = grid(r, c)
        for _ in range(2):  # a second try in case a bee took the first touch
            lines.append(f"{t} drag {px + 0.75 * lx:.2f} {py + 0.75 * ly:.2f} {gx - 0.25 * lx:.2f} {gy - 0.25 * ly:.2f} 600")
            t += 1200
        if k == 1:
            lines.append(f"{t} screenshot /tmp/garden_bees.png")
    t += 500 + 2500                                 # the end popup, its coin
    lines.append(f"{t} screenshot /tmp/garden_bees_coin.png")
    lines.append(f"{t + 100} tap 240 243")         # OK
    t += 2500
    lines.append(f"{t} tap 290 215")               # the dog house's sign
    t += 2000
    lines.append(f"{t} drag 425 50 265 170 2000")  # the broom over the lower web
    t += 2700
    lines.append(f"{t} drag 425 50 250 64 2000")   # and the upper one
    t += 2700
    lines.append(f"{t - 100} screenshot /tmp/garden_dog_swept.png")
    # The can over the bowl: crumbs land on the heap while the can's centre
    # is within about 10 left to 20 right of the bowl's; each slow drag ends
    # 8 left of it (the finger 40 right of and 20 above the can).
    pour = 40000
    for k in range(3):
        lines.append(f"{t} drag 425 50 141 162 {pour}")
        if k == 0:
            lines.append(f"{t + pour - 3000} screenshot /tmp/garden_dog_pouring.png")
        t += pour + 700
    t += 500 + 2500
    lines.append(f"{t} screenshot /tmp/garden_dog_coin.png")
    lines.append(f"{t + 100} tap 240 243")         # OK
    t += 2500
    lines.append(f"{t} screenshot /tmp/garden_win.png")
    t += 4500
    lines.append(f"{t} screenshot /tmp/garden_town.png")
    shots = sys.argv[1] if len(sys.argv) > 1 else None
    out = [l.replace("/tmp/", shots.rstrip("/") + "/") if shots else l for l in lines if shots or " screenshot " not in l]
    print("\n".join(out))
    return t


if __name__ == "__main__":
    main()
