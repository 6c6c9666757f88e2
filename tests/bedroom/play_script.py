#!/usr/bin/env python3
"""Writes the game binary's --script for one visit to the bedroom, as the
closing check runs it:

    python3 tests/bedroom/play_script.py > /tmp/bedroom.script
    build/dusterlings --headless --seed 20 --documents DIR --run-for 217000 \
        --script /tmp/bedroom.script --debug

Seed 7 puts the bedroom's customer (the elephant, bubble at 142,120) first
on the street. Menu, daily bonus, the customer; in the bedroom a fan of
drags from the tool's place to every point of the screen's border wipes
with whichever tool is in, until all three are done; then the seven
decorate buttons, a picture, confirm, the coin, OK, the win popup and the
town.
"""
W, H = 480, 320
HOME = (425, 160)  # where each tool waits (R - 55, cy)


def fan(step=20):
    border = [(0, y) for y in range(0, H + 1, step)] + [(x, 0) for x in range(0, W + 1, step)]
    border += [(x, H - 1) for x in range(0, W + 1, step)] + [(W - 1, y) for y in range(0, H + 1, step)]
    return border


def main():
    t = 2000
    lines = [f"{t} tap 300 160"]            # play
    lines.append(f"{t + 3000} tap 240 252")   # the daily bonus
    lines.append(f"{t + 6000} tap 142 120")   # the bedroom's customer
    lines.append(f"{t + 10000} screenshot /tmp/bedroom_dirty.png")
    t += 11000
    for _ in range(3):  # each tool is done within about 70 drags
        for x, y in fan():
            lines.append(f"{t} drag {HOME[0]} {HOME[1]} {x} {y} 200")
            t += 750
    lines.append(f"{t} screenshot /tmp/bedroom_clean.png")
    t += 1000
    for i, taps in ((1, 2), (2, 1), (3, 2), (4, 3), (5, 1), (6, 2), (7, 2)):
        for _ in range(taps):
            lines.append(f"{t} tap {240 + (i - 4) * 50} 25")
            t += 400
    t += 600
    lines.append(f"{t} screenshot /tmp/bedroom_decorated.png")
    t += 200
    lines.append(f"{t} tap 440 25")            # confirm
    t += 750 + 1500                             # the end popup; its coin lands
    lines.append(f"{t} screenshot /tmp/bedroom_coin.png")
    lines.append(f"{t + 100} tap 240 243")      # OK
    lines.append(f"{t + 1000} screenshot /tmp/bedroom_win.png")
    lines.append(f"{t + 4500} screenshot /tmp/bedroom_town.png")
    print("\n".join(lines))
    return t + 5000


if __name__ == "__main__":
    main()
