#!/usr/bin/env python3
"""Writes the game binary's --script files of the kitchen's table and sink,
one visit each, as the ctests run them:

    python3 tests/kitchen/play_script.py build/dusterlings tests/kitchen [table] [sink]

Seed 1 puts the kitchen's customer (the first house, bubble at 62,225)
first on the street; it wants the table and the sink. Each visit: the menu,
the daily bonus, the customer, the mini-game to its coin, OK, the back
arrow, the win popup and the town.

The table: the plates' places, the silhouettes the belt brings (each with
its height at a moment it was on the belt; it rides down one point a frame)
and the table's stains are read from display trees (the script action
"dump") of a run of the script so far, so the script is written plate by
plate: a drop changes the draws, and so the silhouettes that come after it.

The sink needs no draws: every dirt lies so near its dish's middle that its
scrub box always holds the middle, so the sponge is brought there and kept
rubbing (one move a frame; about 800 moves clean a dish). Each drag begins
where the last one ended, in the frame of its release, before the sponge's
glide home has moved it.

With KITCHEN_SHOTS=DIR in the environment the scripts also take
screenshots mid-play into DIR.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import display_tree  # noqa: E402

W, H = 480, 320
CX, CY = 240, 160
FRAME = 1000 / 60
SEED = 1
BUBBLE = (62, 225)
SIGNS = {"dish": (253, 210), "table": (430, 245)}


class Visit:
    def __init__(self, binary):
        self.binary = binary
        self.lines = []
        self.t = 0.0
        self.shots = os.environ.get("KITCHEN_SHOTS")

    def add(self, line, at=None):
        self.lines.append(f"{int(round(self.t if at is None else at))} {line}")

    def tap(self, p, wait):
        self.add(f"tap {p[0]:.0f} {p[1]:.0f}")
        self.t += wait

    def drag(self, a, b, ms, pause=0):
        self.add(f"drag {a[0]:.1f} {a[1]:.1f} {b[0]:.1f} {b[1]:.1f} {ms}")
        self.t += ms + pause

    def shot(self, name, dt=0):
        if self.shots:
            self.add(f"screenshot {os.path.join(self.shots, name)}", at=self.t + dt)

    def trees(self, times):
        """The display trees of the script so far at each of the times, as
        (time, tree), from one run up to the last of them."""
        return display_tree.trees_of_run(self.binary, SEED, [l for l in self.lines if " screenshot " not in l], times)

    def write(self, path, header):
        with open(path, "w") as f:
            f.write(header % int(self.t) + "\n".join(self.lines) + "\n")
        print(path, "runs for", self.t)


def enter(v, sign):
    v.t = 2000
    v.tap((300, 162), 3000)   # play
    v.tap((240, 255), 2000)   # the daily bonus
    v.tap(BUBBLE, 6000)       # the customer; the kitchen and its signs
    v.shot("kitchen_room.png", -100)
    v.tap(SIGNS[sign], 1100)  # the mini-game opens


def finish(v, shot):
    """The coin lands, OK, the back arrow, the win popup, the town."""
    v.t += 500 + 2600
    v.shot(f"{shot}_coin.png", -100)
    v.tap((240, 243), 3400)   # OK
    v.tap((25, 25), 2500)     # the back arrow: the win popup
    v.shot(f"{shot}_win.png")
    v.t += 4500


# --- the table ---

MENU_X = W - 51  # the belt's x; its children sit at x 0 in it


def silhouettes(v, until):
    """(id, shape, y, ms) of every silhouette on the belt from now until
    `until`: its height at the first moment (of one a second) it was seen."""
    seen = {}
    for ms, tree in v.trees(range(int(v.t), int(until), 1000)):
        menu = display_tree.need(display_tree.need(tree, "scene_table"), "menu")
        for sil in menu.get("children", []):  # the belt, silhouettes and plates dropped on them
            image = sil.get("children", [{}])[0].get("image", "")
            if "/plate_silhouette_" in image:
                shape = int(image.rsplit("_", 1)[1].split(".")[0])
                seen.setdefault(int(sil["names"][0]), (shape, sil["y"], ms))
    return [(i, shape, y, ms) for i, (shape, y, ms) in sorted(seen.items())]


def belt_y(sil, t):
    """The silhouette's y at the frame of time t (one point a frame)."""
    _, _, y, ms = sil
    return y + (t - ms) / FRAME


def table(v):
    [(_, tree)] = v.trees([v.t + 100])
    game = display_tree.need(tree, "scene_table")
    r = display_tree.lround
    plates = []
    for i in range(1, 6):
        plate = display_tree.need(game, f"plate_{i}")
        shape = int(display_tree.images(plate, "_rgb.png")[0]["image"].rsplit("/plate_", 1)[1].split("_")[0])
        plates.append((shape, r(plate["x"]), r(plate["y"])))
    stains = [(r(n["x"]), r(n["y"])) for n in (display_tree.find(game, f"stain_{k}") for k in range(1, 5)) if n]
    if not 2 <= len(stains) <= 4:
        sys.exit("no table in the display tree")
    taken = set()
    for i, (shape, x, y) in enumerate(plates):
        sils = silhouettes(v, v.t + 40000)
        drop = None
        # The first moment (in steps of a frame) that a silhouette of the
        # plate's shape, not taken yet, is well in view when the plate lands.
        for n in range(0, 2400):
            end = v.t + 400 + n * FRAME
            for sil in sils:
                if sil[1] == shape and sil[0] not in taken and sil[3] < end and 90 < belt_y(sil, end) < H - 60:
                    drop = (n, sil)
                    break
            if drop:
                break
        if not drop:
            sys.exit(f"no silhouette of shape {shape} for plate {i + 1}")
        n, sil = drop
        taken.add(sil[0])
        v.t += n * FRAME
        v.drag((x, y), (MENU_X, belt_y(sil, v.t + 400)), 400, 350)
        if i == 2:
            v.shot("table_plates.png", -300)
    v.t += 500 + 500 + 300  # the belt slides out, the towel slides in
    v.shot("table_towel_in.png", -100)
    towel = (W - 55, CY)
    for k, (sx, sy) in enumerate(stains):
        # Towel on the stain's left, then slowly across it: its box is at
        # least 46 points wide on each side and 49 high, so every move of
        # the crossing rubs it (80 moves wipe a stain).
        cy = min(max(CY + sy, 40), H - 40)
        a, b = (CX + sx - 30, cy), (CX + sx + 30, cy)
        v.drag(towel, a, 600)
        v.drag(a, b, 1700)
        towel = b
        if k == 0:
            v.shot("table_towel.png", -800)
    v.t += 600


# --- the sink ---

SPONGE = (440, 100)   # a point on the sponge at its place
MIDDLE = (250, 200)   # the finger that puts the sponge's scrub point on the dish's middle


def sink(v):
    v.t += 1000  # the first dish slides in
    for dish in range(1, 7):
        v.drag(SPONGE, MIDDLE, 1000)
        a, b = (MIDDLE[0] - 3, MIDDLE[1]), (MIDDLE[0] + 3, MIDDLE[1])
        v.drag(MIDDLE, a, 200)
        rub = v.t
        for k in range(3):  # 900 moves rubbing the middle
            v.drag(a, b, 5000)
            a, b = b, a
        if dish in (2, 3):
            v.shot(f"sink_scrub_{dish}.png", rub + 7000 - v.t)
            v.shot(f"sink_clean_{dish}.png", rub + 13900 - v.t)
        # The clean dish's dirt fades, the water runs, the dish slides out
        # and the next one in.
        v.t += 500 + 1500 + 1000 + 300
    v.t -= 3300


def main():
    binary, folder = sys.argv[1], sys.argv[2]
    which = sys.argv[3:] or ["table", "sink"]
    if "table" in which:
        v = Visit(binary)
        enter(v, "table")
        table(v)
        finish(v, "table")
        v.write(os.path.join(folder, "table_playthrough.script"),
                "# The kitchen's table through the game binary (--seed 1, --run-for %d): the menu, the\n"
                "# daily bonus, the customer of the first house (the table and the sink), the five plates\n"
                "# onto silhouettes of their shapes on the belt, the towel over the table's stains, the\n"
                "# coin, OK, the back arrow, the win popup, the town. Written by tests/kitchen/play_script.py.\n")
    if "sink" in which:
        v = Visit(binary)
        enter(v, "dish")
        sink(v)
        finish(v, "sink")
        v.write(os.path.join(folder, "sink_playthrough.script"),
                "# The kitchen's sink through the game binary (--seed 1, --run-for %d): the menu, the\n"
                "# daily bonus, the customer of the first house (the table and the sink), six dishes\n"
                "# scrubbed at their middles, the coin, OK, the back arrow, the win popup, the town.\n"
                "# Written by tests/kitchen/play_script.py.\n")


if __name__ == "__main__":
    main()
