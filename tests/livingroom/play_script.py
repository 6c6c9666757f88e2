#!/usr/bin/env python3
"""Writes the game binary's --script files of the living room, one visit each:

    python3 tests/livingroom/play_script.py build/dusterlings tests/livingroom [clock_sofa] [fireplace]

livingroom_clock_sofa.script (--seed 6: the cow of the first house wants
the clock and the sofa) and livingroom_fireplace.script (--seed 28: the
cow of the first house wants the clock and the fireplace; the fireplace is
played and the room left). Each visit: the menu, the daily bonus, the
customer's bubble, the towel in a fan of drags from its place over the
dirt until the stage ends, then each mini-game to its coin, OK, the back
arrow, the win popup and the town.

The draws of a mini-game (the logs' and wheels' menu order, the clock's
layout, the tear and its order) are read from the display tree (the script
action "dump") of a run up to the mini-game's opening, and the towel stage's
end from the room's debug output, so the script is written in steps, each
step's run playing the script so far. With LIVINGROOM_SHOTS=1 in the
environment the scripts also take screenshots mid-play (/tmp/livingroom_*). The needle's way is worked out by
following the mini-game's own rules frame by frame (its glide onto the
finger, the thread point, the turn towards the last hole).
"""
import math
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import display_tree  # noqa: E402

W, H = 480, 320
CX, CY = 240, 160
FRAME = 1000 / 60
TOWEL = (425, 160)  # the towel's place (R - 55, cy)


class Visit:
    def __init__(self, binary, seed, wished):
        self.binary, self.seed, self.wished = binary, seed, wished
        self.lines = []
        self.t = 0

    def add(self, line, at=None):
        self.lines.append(f"{self.t if at is None else at} {line}")

    def run(self, run_for):
        """The debug output of the script so far, run for run_for ms."""
        with tempfile.TemporaryDirectory() as d:
            script = os.path.join(d, "s.script")
            with open(script, "w") as f:
                f.write("\n".join(self.lines) + "\n")
            env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
            out = subprocess.run([self.binary, "--headless", "--seed", str(self.seed), "--documents",
                                  os.path.join(d, "docs"), "--script", script, "--run-for", str(int(run_for)),
                                  "--debug"], capture_output=True, text=True, env=env, timeout=600)
            return out.stdout + out.stderr

    def drag(self, a, b, ms, pause):
        self.add(f"drag {a[0]:.1f} {a[1]:.1f} {b[0]:.1f} {b[1]:.1f} {ms}")
        self.t += ms + pause


def fan():
    """Border points of the dirt's box: the drags from the towel's place to
    them sweep over every stain of the room."""
    pts = [(190, y) for y in range(50, 250, 14)]
    pts += [(x, 250) for x in range(190, 480, 18)]
    pts += [(x, 50) for x in range(190, 480, 18)]
    pts += [(x, 120) for x in range(190, 400, 30)]
    pts += [(x, 200) for x in range(190, 400, 30)]
    # the fireplace's soot and web, far left
    pts += [(2, y) for y in range(0, 236, 10)]
    pts += [(x, 2) for x in range(10, 190, 16)]
    pts += [(x, 210) for x in range(10, 190, 16)]
    pts += [(x, 120) for x in range(10, 190, 20)]
    return pts


def towel_stage(v):
    """As many fan drags as the stage needs (its end's debug line names the
    release), so that no drag is left to open a mini-game by accident."""
    start_t, start_n = v.t, len(v.lines)
    pts = fan()
    for p in pts:
        v.drag(TOWEL, p, 300, 600)
    m = re.findall(r"Towel stage done at release (\d+)", v.run(v.t + 200))
    if not m:
        sys.exit("the fan does not finish the towel stage")
    del v.lines[start_n:]
    v.t = start_t
    for p in pts[:int(m[0])]:
        v.drag(TOWEL, p, 300, 600)
    v.t += 1500  # the signs pop up


def enter(v, bubble=(142, 125)):
    v.t = 3000
    v.add("tap 300 162")          # play
    v.t = 5000
    v.add("tap 240 255")          # the daily bonus
    v.t = 7000
    v.add(f"tap {bubble[0]} {bubble[1]}")   # the customer
    v.t = 12000                   # the greeting, the fade, the towel in


def open_minigame(v, at, name):
    """Taps the mini-game's sign; its display tree once it is in."""
    v.add(f"tap {at[0]} {at[1]}")
    v.t += 1300
    [(_, tree)] = display_tree.trees_of_run(v.binary, v.seed, [l for l in v.lines if " screenshot " not in l], [v.t])
    return display_tree.need(tree, "scene_" + name)


def menu_order(game, prefix):
    """The numbers of the menu's items named prefix + n, top to bottom."""
    menu = display_tree.need(game, "menu")
    items = [(n["y"], int(name[len(prefix):])) for n in menu.get("children", []) for name in n.get("names", [])
             if name.startswith(prefix)]
    return [k for _, k in sorted(items)]


def end_popup(v, shot):
    v.t += 500 + 2200              # the end popup, its coin lands
    v.add(f"screenshot {shot}")
    v.t += 100
    v.add("tap 240 243")           # OK
    v.t += 2000


# --- the fireplace ---

LOG_OFFSETS = {1: (-29, 19), 3: (5, 19), 4: (47, 19), 5: (-48, 19), 2: (17, 19)}


def fireplace(v, shot):
    logs = menu_order(open_minigame(v, (90, 150), "fireplace"), "log_")
    mx = W - 51
    gap = (H - 395 * 0.75) / 6
    y = 39.5 * 0.75 + gap
    fire = (CX - 25, CY + 72)
    for n in logs:
        ox, oy = LOG_OFFSETS[n]
        v.drag((mx, y), (fire[0] + ox, fire[1] + oy), 400, 400)
        y += 79 * 0.75 + gap
    v.t += 300 + 250 + 500 + 600   # the menu leaves, the box comes, the match fades in
    box = (CX - 100, CY)
    match = (CX - 20, CY + 40)
    start = (box[0] + 3 + 11, box[1] + 39 + 19)   # the match where its test point enters the strip
    end = (box[0] + 26 + 11, box[1] - 2 + 19)
    v.drag((match[0] + 4, match[1] - 30), start, 500, 300)
    v.add(f"screenshot {shot}_match.png")
    v.drag(start, end, 500, 1400)                # struck; the flame grows
    light = (CX - 25 + 11, CY + 95 + 19)
    v.drag(end, light, 500, 200)
    v.t += 500 + 1500
    end_popup(v, f"{shot}_coin.png")


# --- the clock ---

SIZES = [85, 85, 71, 53, 81]
LAYOUTS = [
    [(-69, 60), (-79, 141), (5, 71), (-35, 6), (15, 142)],
    [(-83, 142), (-18, 93), (28, 153), (35, 59), (-69, 31)],
    [(-4, 33), (-73, 152), (-63, 78), (39, 161), (6, 109)],
    [(18, 97), (-13, 22), (-11, 166), (-71, 148), (-63, 84)],
    [(-41, 21), (12, 145), (-63, 155), (-73, 74), (21, 68)],
]


def clock(v, shot):
    game = open_minigame(v, (230, 150), "clock")
    wheels = menu_order(game, "wheel_")
    # The layout whose places the five silhouettes stand on.
    places = [display_tree.need(game, f"silhouette_{w}")["at"] for w in range(1, 6)]
    layout = 1 + min(range(len(LAYOUTS)), key=lambda k: sum(
        math.dist(p, (CX + ox, CY + oy - 20)) for p, (ox, oy) in zip(places, LAYOUTS[k])))
    mx = W - 51
    gap = (H - 0.75 * 375) / 6
    y, prev = None, None
    for i, w in enumerate(wheels):
        s = SIZES[w - 1]
        y = 0.375 * s + gap if y is None else y + 0.375 * prev + 0.375 * s + gap
        prev = s
        ox, oy = LAYOUTS[layout - 1][w - 1]
        v.drag((mx, y), (CX + ox, CY + oy - 20), 400, 400)
        if i == 2:
            v.add(f"screenshot {shot}_wheels.png", at=v.t - 100)
    v.t += 300 + 2250
    end_popup(v, f"{shot}_coin.png")


# --- the sofa ---

TEAR_DOTS = {
    "a": [(-105, -18), (-105, 15), (-75, -19), (-75, 16), (-45, -20), (-45, 19), (-15, -23), (-15, 21),
          (15, -21), (15, 20), (45, -19), (45, 19), (75, -18), (75, 17), (105, -17), (105, 15)],
    "b": [(-60, -18), (-60, 18), (-30, -19), (-30, 19), (0, -20), (0, 20), (30, -19), (30, 19), (60, -18), (60, 18)],
}


def rot(p, deg):
    a = math.radians(deg)
    return (p[0] * math.cos(a) - p[1] * math.sin(a), p[0] * math.sin(a) + p[1] * math.cos(a))


def angle(a, b):
    d = math.degrees(math.atan2(b[1] - a[1], b[0] - a[0]))
    return d + 360 if d < 0 else d


class Needle:
    """The needle as the mini-game moves it (couch.cpp, touch_needle)."""
    V = (32 * 0.6, -5 * 0.6)   # the thread point from the needle's origin

    def __init__(self, tear, holes):
        self.tear, self.holes = tear, holes
        self.n = len(holes)
        self.next = 1
        self.sy = tear["sy"]
        self.line = False
        self.pos = self.dot(1)
        self.pos = (self.pos[0], self.pos[1] + 50)
        self.rot = -80.0
        self.d = (0.0, 0.0)
        self.last = self.pos
        self.glide = []

    def dot(self, k):
        x, y = TEAR_DOTS[self.tear["type"]][self.holes[k - 1] - 1]
        p = rot((x * self.tear["sx"], y * self.sy), self.tear["turn"])
        return (self.tear["x"] + self.tear["bx"] + p[0], self.tear["y"] + self.tear["by"] + p[1])

    def thread_point(self):
        p = rot(self.V, self.rot)
        return (self.pos[0] + p[0], self.pos[1] + p[1])

    def stretch(self):
        if self.line and self.next >= 2:
            self.rot = angle(self.dot(self.next - 1), self.pos) - 170

    def began(self, f):
        self.d = (self.pos[0] - f[0], self.pos[1] - f[1])
        self.last = f
        steps = math.ceil(max(abs(self.d[0]), abs(self.d[1])) / 10) + 2
        self.glide = [(self.d[0] / steps, self.d[1] / steps)] * steps

    def frame(self, f):
        if self.glide:
            sx, sy = self.glide.pop()
            self.d = (self.d[0] - sx, self.d[1] - sy)
            self.pos = (self.last[0] + self.d[0], self.last[1] + self.d[1])
            self.stretch()
        if f is None:
            return
        self.pos = (f[0] + self.d[0], f[1] + self.d[1])
        self.last = f
        e = self.thread_point()
        if self.next <= self.n and math.dist(e, self.dot(self.next)) < 5:
            self.reach()
        elif self.line:
            self.stretch()

    def reach(self):
        if self.line:
            self.stretch()
            self.sy = self.tear["sy"] * (1 - 0.25 * self.next / self.n)
        if self.next < self.n:
            self.line = True
            self.next += 1
        else:
            self.next = self.n + 1

    def grip(self):
        p = rot((8 * 0.6, -10 * 0.6), self.rot)
        return (self.pos[0] + p[0], self.pos[1] + p[1])

    def finger_for(self, k):
        """Where the finger ends so that the thread point lands on hole k."""
        d = self.dot(k)
        f = d
        for _ in range(50):
            r = self.rot if not self.line else angle(self.dot(self.next - 1), f) - 170
            p = rot(self.V, r)
            f = (d[0] - p[0], d[1] - p[1])
        return f


def sofa(v, shot):
    game = open_minigame(v, (440, 150), "sofa")
    group, back = display_tree.need(game, "tear"), display_tree.need(game, "back")
    kind = display_tree.images(group, "_phase_1.png")[0]["image"].rsplit("/tear_", 1)[1][0]
    tear = {"type": kind, "x": group["x"], "y": group["y"], "turn": group.get("rotation", 0),
            "sx": group.get("xScale", 1), "sy": group.get("yScale", 1), "bx": back["x"], "by": back["y"]}
    # The holes in the order they are sewn: one stitch mark for each visit of a hole.
    dots = TEAR_DOTS[kind]
    holes = [min(range(len(dots)), key=lambda k: math.dist(dots[k], (n["x"], n["y"]))) + 1
             for n in display_tree.images(group, "/stich_shadow_a.png")]
    needle = Needle(tear, holes)
    ms = 600
    steps = max(1, int(ms / FRAME))
    for k in range(1, len(holes) + 1):
        if needle.next > k:
            continue
        a = needle.grip()
        b = needle.finger_for(k)
        v.drag(a, b, ms, 300)
        needle.began(a)
        for j in range(1, steps):
            t = j / steps
            needle.frame((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
        needle.glide = []  # the ended and the pause
        if needle.next <= k:
            sys.exit(f"the needle misses hole {k}")
        if k == len(holes) // 2:
            v.add(f"screenshot {shot}_sewing.png", at=v.t - 100)
    v.t += 700 + 600
    end_popup(v, f"{shot}_coin.png")


def leave(v, shot):
    v.add("tap 25 25")                 # the back arrow: the win popup
    v.t += 2500
    v.add(f"screenshot {shot}_win.png")
    v.t += 4000
    v.add(f"screenshot {shot}_town.png")
    v.t += 1000


def write(v, path):
    # Screenshots make the binary draw every frame off-screen, which costs
    # minutes: they stay out of the scripts the tests run unless asked for.
    lines = v.lines if os.environ.get("LIVINGROOM_SHOTS") else [l for l in v.lines if " screenshot " not in l]
    with open(path, "w") as f:
        f.write(v.header + "\n".join(lines) + "\n")
    print(path, "runs for", v.t)


def main():
    binary, out = sys.argv[1], sys.argv[2]
    which = sys.argv[3:] or ["clock_sofa", "fireplace"]
    if "clock_sofa" in which:
        clock_sofa(binary, out)
    if "fireplace" in which:
        fire_visit(binary, out)


def clock_sofa(binary, out):
    v = Visit(binary, 6, (2, 3))
    enter(v)
    v.add("screenshot /tmp/livingroom_dirty.png", at=v.t - 200)
    towel_stage(v)
    clock(v, "/tmp/livingroom_clock")
    sofa(v, "/tmp/livingroom_sofa")
    leave(v, "/tmp/livingroom")
    v.header = ("# The living room through the game binary (--seed 6, --run-for %d): the menu, the daily\n"
                "# bonus, the cow of the first house (clock and sofa), the towel stage, the clock's five\n"
                "# wheels, the sofa's tear sewn, each to its coin, the back arrow, the win popup, the town.\n"
                "# Written by tests/livingroom/play_script.py.\n" % v.t)
    write(v, os.path.join(out, "livingroom_clock_sofa.script"))


def fire_visit(binary, out):
    v = Visit(binary, 28, (2, 1))
    enter(v)
    towel_stage(v)
    fireplace(v, "/tmp/livingroom_fireplace")
    leave(v, "/tmp/livingroom_fp")
    v.header = ("# The living room through the game binary (--seed 28, --run-for %d): the cow of the first\n"
                "# house wants the clock and the fireplace; the towel stage, the five logs, the match struck\n"
                "# and carried to them, the coin, the back arrow, the win popup, the town.\n"
                "# Written by tests/livingroom/play_script.py.\n" % v.t)
    write(v, os.path.join(out, "livingroom_fireplace.script"))


if __name__ == "__main__":
    main()
