#!/usr/bin/env python3
"""Writes the game binary's --script of one run that serves a customer in
each of the seven rooms, one after another, as its ctest runs it:

    python3 tests/allrooms/seven_rooms.py build/dusterlings tests/allrooms [SEED, 7]

The street's customers come in the order the seed and the run's own draws
give, so the script is written in steps: each step plays the script so far
through the binary (--debug) and reads what it needs from the output (the
street's customers in the town, a mini-game's draws when it opens, the
moment a wiping stage ends). In the town the generator picks a customer of
a room not served yet, one whose wishes hold a mini-game it knows how to
play, scrolls the street until that customer stands on the screen and taps
it. In the room it plays one wished mini-game to its coin, OK, then the
back arrow, the win popup and back to the town.

A customer none of whose wishes it can play is sent home (into the room
and straight out by the back arrow), which brings a new one.

Not every seed gets through: the garage is served only through the tires,
the garden only through the dog house, the kitchen only through the
fridge, and the living room's towel fan does not finish every visit's
stains. A failing step says which and leaves the script so far in
partial.script. Seed 7 passes (seven_rooms.script, checked by
check_run.py in the ctest).

The mini-games are played as each room's own scripted visit plays them:
where that play does not depend on the visit's draws, its lines are taken
from the room's committed script (re-timed); the living room's and the
garage's tires follow the room's generator and solver.
"""
import atexit
import importlib.util
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)


def load(path, name):
    found = importlib.util.spec_from_file_location(name, os.path.join(TESTS, path))
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


living = load("livingroom/play_script.py", "livingroom_play")
tires = load("garage/tire_route.py", "tire_route")

W, H = 480, 320
HOUSE_X = [190, 540, 870, 1210, 1470, 1835, 2140]  # the town's houses (game_town.cpp)
STREET_END = -2350                                # the furthest scroll
ROOMS = {1: "attic", 2: "bathroom", 3: "garage", 4: "garden", 5: "kitchen", 6: "livingroom", 7: "bedroom"}
ENTER = 5000  # from the tap on a customer to the room's first touch


class Run(living.Visit):
    def run(self, run_for):
        # The living room's steps add screenshots, which make the binary
        # draw every frame: the steps' runs go without them.
        kept = self.lines
        self.lines = [l for l in kept if " screenshot " not in l]
        try:
            return super().run(run_for)
        finally:
            self.lines = kept

    def run_to(self, extra=200):
        return self.run(self.t + extra)


def segment(script, first, last, origin=None):
    """The lines of a committed script from time `first` to `last`, as
    (offset from `origin`, by default `first`, action)."""
    origin = first if origin is None else origin
    out = []
    with open(os.path.join(TESTS, script)) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            t, action = line.split(" ", 1)
            if first <= int(t) <= last:
                out.append((int(t) - origin, action.strip()))
    return out


def replay(v, seg, after):
    """The segment's lines from now on; v.t ends `after` ms past its last."""
    start = v.t
    for dt, action in seg:
        v.add(action, at=start + dt)
    v.t = start + seg[-1][0] + after


def stamp(line):
    """The virtual time in ms of a debug line ("TAG (seconds): text"); None
    for a line without one or stamped with the wall clock's epoch seconds
    (a room module's own lines)."""
    m = re.search(r"\((\d+(?:\.\d+)?)\):", line)
    return float(m.group(1)) * 1000 if m and float(m.group(1)) < 1e7 else None


def trim_drags(v, start_n, pattern, count=1):
    """Keeps of the drags added since index start_n the fewest after which
    the count-th debug line matching pattern has come (found by halving,
    each try playing the script so far up to the end of its last drag);
    the script's time goes on from the end of the last drag kept."""
    drags = v.lines[start_n:]
    del v.lines[start_n:]

    def end_of(line):
        t, _, *rest = line.split()
        return int(t) + int(rest[-1])

    def enough(k):
        v.lines += drags[:k]
        out = v.run(end_of(drags[k - 1]) + 300)
        del v.lines[start_n:]
        return len(re.findall(pattern, out)) >= count

    lo, hi = 1, len(drags)
    if not enough(hi):
        sys.exit(f"no {count} debug lines {pattern!r}")
    while lo < hi:
        mid = (lo + hi) // 2
        lo, hi = (lo, mid) if enough(mid) else (mid + 1, hi)
    v.lines += drags[:lo]
    v.t = end_of(drags[lo - 1])


# --- the rooms: each starts at the tap on its customer (v.t) and ends
# after OK of its mini-game's end popup ---

def attic(v, wished):
    # The duster's fan over the cobwebs, the trumpet's valves in turn.
    v.t += ENTER
    start_n = len(v.lines)
    # The attic's scripted visit sweeps the left and the bottom; the webs
    # a visit draws may also hang at the top and on the right.
    ends = [(25, y) for y in range(48, 333, 8)] + [(x, 332) for x in range(25, 470, 8)]
    ends += [(x, 10) for x in range(25, 470, 12)] + [(470, y) for y in range(10, 333, 12)]
    ends += [(x, y) for y in (90, 170, 250) for x in range(25, 470, 24)]
    for x, y in ends:
        v.drag((452, 125), (x, y), 600, 650)
    trim_drags(v, start_n, r"Duster stage done")
    v.t += 2700  # the signs pop up
    replay(v, segment("attic/trumpet_chest_playthrough.script", 124000, 140400), 3000)


def toilet(v, wished):
    # The five germs sit on a ring round the bowl at angles the visit
    # draws: the spray is carried from its place to points all round the
    # ring until it is done. Then, as the toilet's scripted visit plays
    # them, the plunger pumped and the stains brushed off, OK.
    script = "bathroom/toilet_playthrough.script"
    replay(v, segment(script, 18000, 18000, origin=11500), 2000)  # the toilet's sign
    start_n = len(v.lines)
    for k in range(30):
        a = math.radians(12 * k)
        v.drag((425, 160), (255 + 67.5 * math.sin(a), 252 + 82.5 * math.cos(a)), 2000, 600)
    trim_drags(v, start_n, r"GAME ROOM.*Prev tool: spray")
    v.t += 1100
    replay(v, segment(script, 33500, 84500), 2000)


def garage_tires(v, wished):
    v.t += ENTER
    v.add("tap 245 290")  # the tires' sign
    v.t += 1800
    lines = [l for l in v.lines if " screenshot " not in l]
    [(_, tree)] = tires.display_tree.trees_of_run(v.binary, v.seed, lines, [v.t + 200])
    xs = [(i - 0.25) * W / 4.5 for i in range(1, 5)]
    for a, b in tires.route(tires.stands_of(tree)):
        v.add(f"drag {xs[a]:.0f} 200 {xs[b]:.0f} 200 250")
        v.t += 800
    v.t += 1900
    v.add("tap 240 242")  # OK
    v.t += 2000


def dog_house(v, wished):
    # The broom over both webs, the can over the bowl until it is full, OK.
    v.t += ENTER + 1000
    replay(v, segment("garden/garden_playthrough.script", 31100, 163700), 2000)


def fridge(v, wished):
    # The hammer, the fan, the towel, the basket's foods, the door, OK.
    v.t += ENTER + 1000
    replay(v, segment("kitchen/fridge_playthrough.script", 13000, 111600), 2000)


def livingroom(v, wished):
    v.t += ENTER
    living.towel_stage(v)
    for m, play in ((2, living.clock), (1, living.fireplace), (3, living.sofa)):
        if m in wished:
            play(v, "/tmp/allrooms_livingroom")
            return


def bedroom(v, wished):
    # A fan from each tool's place over the screen until the tool is done,
    # the seven decorate buttons, a picture, confirm, OK.
    v.t += ENTER
    home = (425, 160)
    border = [(0, y) for y in range(0, H + 1, 20)] + [(x, 0) for x in range(0, W + 1, 20)]
    border += [(x, H - 1) for x in range(0, W + 1, 20)] + [(W - 1, y) for y in range(0, H + 1, 20)]
    for k in range(1, 4):
        start_n = len(v.lines)
        for x, y in border:
            v.add(f"drag {home[0]} {home[1]} {x} {y} 200")
            v.t += 750
        trim_drags(v, start_n, r"GAME BEDROOM.*Tool done:", k)
        v.t += 1500
    for i, taps in ((1, 2), (2, 1), (3, 2), (4, 3), (5, 1), (6, 2), (7, 2)):
        for _ in range(taps):
            v.add(f"tap {240 + (i - 4) * 50} 25")
            v.t += 400
    v.t += 800
    v.add("tap 440 25")  # confirm
    v.t += 2350
    v.add("tap 240 243")  # OK
    v.t += 2000


# The mini-games this run can play, by room, in the order it prefers them.
PLAYS = {
    "attic": {1: attic},
    "bathroom": {2: toilet},
    "garage": {2: garage_tires},
    "garden": {3: dog_house},
    "kitchen": {1: fridge},
    "livingroom": {2: livingroom, 1: livingroom, 3: livingroom},
    "bedroom": {1: bedroom},
}


def street(out):
    """The customers of the last street built, as dicts (room, house,
    minigames, done), and the virtual ms the town was built at."""
    start = out.rfind("costumers    [1] => {")
    built = [stamp(l) for l in out.splitlines() if "new_game_town()" in l]
    if start < 0 or not built:
        sys.exit("no street in the debug output")
    people, cur, in_games = [], None, False
    for line in out[start:].splitlines():
        if not line.startswith("costumers"):
            break
        body = line[len("costumers"):].strip()
        if re.match(r"\[\d+\] => \{", body) and not in_games:
            cur = {"minigames": []}
            people.append(cur)
        elif body.startswith("[minigames] => {"):
            in_games = True
        elif in_games and body == "}":
            in_games = False
        elif in_games:
            cur["minigames"].append(int(body.split("=> ")[1]))
        elif body.startswith("[room_id]"):
            cur["room"] = int(body.split("=> ")[1])
        elif body.startswith("[house_id]"):
            cur["house"] = int(body.split("=> ")[1])
        elif body.startswith("[done]"):
            cur["done"] = body.endswith("true")
    return people, built[-1]


def screen_x(house, s):
    """Where a customer of the house stands on the screen at scroll s (the
    characters' layer follows the scroll at 0.9)."""
    return 1.06 * HOUSE_X[house - 1] + 0.9 * s


def glide(v):
    """How far the street runs on after a finger leaves it at v points/ms
    (scroll_view.cpp: 0.972 of the speed kept per frame, stops under 0.02)."""
    d = 0.0
    while abs(v) >= 0.02:
        d += v * living.FRAME
        v *= 0.972
    return d


DRAG_MS = 3000


def scroll_by(v, delta):
    """Drags along the pavement (no element there, so the street takes the
    touch at once) until the street has moved by delta; returns the move
    made."""
    moved = 0.0
    while abs(delta - moved) > 1:
        want = max(-330.0, min(330.0, delta - moved))
        lo, hi = 0.0, 330.0
        for _ in range(40):  # the finger's length whose drag and glide make `want`
            mid = (lo + hi) / 2
            lo, hi = (mid, hi) if mid + glide(mid / DRAG_MS) < abs(want) else (lo, mid)
        length = lo if want > 0 else -lo
        x0 = 80 if length > 0 else 400
        v.add(f"drag {x0} 305 {x0 + length:.1f} 305 {DRAG_MS}")
        v.t += DRAG_MS + 1500
        moved += want
    return moved


def visit_town(v, served):
    """In the town just built: the customer to serve next, tapped; returns
    its record."""
    out = v.run_to(1500)
    people, built = street(out)
    v.t = max(v.t, int(built) + 1500)
    served_one = [p for p in people if p["done"]]
    ref = 1.06 * HOUSE_X[(served_one[0] if served_one else min(people, key=lambda p: p["house"]))["house"] - 1]
    s = max(STREET_END, min(0.0, W / 4 - (ref + 45) / 0.9))
    wanted = [p for p in people if not p["done"] and ROOMS[p["room"]] not in served
              and any(m in PLAYS[ROOMS[p["room"]]] for m in p["minigames"])]
    quit_one = not wanted
    if quit_one:
        # Served by nobody: into its room and straight out again (the back
        # arrow before any mini-game), which sends the customer home and
        # brings a new one at the next arrival.
        wanted = [p for p in people if not p["done"]]
    c = min(wanted, key=lambda p: abs(screen_x(p["house"], s) - W / 2))
    c["quit"] = quit_one
    x = screen_x(c["house"], s)
    if not (60 <= x <= 185 or 295 <= x <= 420):
        goal = 360 if x > 420 else 120
        s_new = max(STREET_END, min(0.0, s + (goal - x) / 0.9))
        scroll_by(v, s_new - s)
        s = s_new
        x = screen_x(c["house"], s)
        v.t += 4500  # the fox walks back to the middle of the screen
    v.add(f"tap {x:.0f} 230")
    return c



def main():
    binary, outdir = sys.argv[1], sys.argv[2]
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    os.environ.update(SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", ALL_PROXY="http://127.0.0.1:9",
                      NO_PROXY="127.0.0.1,localhost")
    v = Run(binary, seed, ())
    v.t = 3000
    v.add("tap 300 162")   # play
    v.t = 5000
    v.add("tap 240 255")   # the daily bonus
    v.t = 7000
    served, quits = [], 0
    # A failing step leaves the script so far beside the output, to replay.
    atexit.register(lambda: open(os.path.join(outdir, "partial.script"), "w").write("\n".join(v.lines) + "\n"))
    while len(served) < 7:
        c = visit_town(v, served)
        room = ROOMS[c["room"]]
        tap_at = v.t
        out = v.run_to(ENTER)
        if f"new_game_{room}()" not in out[out.rfind("new_game_town()"):]:
            sys.exit(f"the tap at {tap_at} did not open the {room}")
        if c["quit"]:
            quits += 1
            if quits > 8:
                sys.exit("no street this run can serve")
            print(f"{tap_at}: the {room}, left at once", file=sys.stderr)
            v.t += ENTER + 1000
            v.add("tap 25 25")
            v.t += 4000
            continue
        game = next(m for m in PLAYS[room] if m in c["minigames"])
        print(f"{tap_at}: the {room}, mini-game {game}", file=sys.stderr)
        PLAYS[room][game](v, c["minigames"])
        served.append(room)
        if room != "bedroom":  # the bedroom's OK leads to the town itself
            v.add("tap 25 25")  # the back arrow: the win popup, then the town
        v.t += 7000
        out = v.run_to(0)
        ending = "finish_minigame" if room == "bedroom" else rf"GAME ROOM \([\d.]+\): Ending {game}"
        if not re.search(ending + r"\n(.|\n)*new_game_town\(\)", out[out.rfind(f"new_game_{room}()"):]):
            sys.exit(f"the {room}'s mini-game {game} did not end, or no town after it")
    v.t += 1000
    v.header = ("# One run through the seven rooms (--seed %d, --run-for %d): in each a customer served,\n"
                "# one mini-game played to its coin. Written by tests/allrooms/seven_rooms.py.\n" % (seed, v.t))
    living.write(v, os.path.join(outdir, "seven_rooms.script"))


if __name__ == "__main__":
    main()
