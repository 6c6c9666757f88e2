#!/usr/bin/env python3
"""Plays the seven-room script through the game binary and checks the run:

    check_run.py BINARY SEED SCRIPT DOCS

Each of the seven rooms must have been entered and, before the next
arrival in the town, have ended a mini-game ("Ending <id>" of the room
base; the bedroom, whose one mini-game is the room itself, logs its
"finish_minigame" event); the run ends in the town and raises no runtime
error.
"""
import os
import re
import shutil
import subprocess
import sys

ROOMS = ["attic", "bathroom", "bedroom", "garage", "garden", "kitchen", "livingroom"]


def main():
    binary, seed, script, docs = sys.argv[1:5]
    with open(script) as f:
        run_for = re.search(r"--run-for (\d+)", f.read()).group(1)
    shutil.rmtree(docs, ignore_errors=True)
    os.makedirs(docs)
    out = subprocess.run([binary, "--headless", "--run-for", run_for, "--seed", seed, "--documents", docs,
                          "--script", script, "--debug"], capture_output=True, text=True,
                         timeout=int(run_for) / 1000 + 60)  # the run's game time bounds it
    text = out.stdout + out.stderr
    if out.returncode != 0 or "Runtime error" in text:
        print(text[-4000:])
        sys.exit(f"the run failed (exit {out.returncode})")
    served = set()
    # One piece per visit: from a room's creation to the next town.
    for m in re.finditer(r"new_game_(?!town)(\w+)\(\)(.*?)(?=new_game_town\(\))", text, re.S):
        room, visit = m.group(1), m.group(2)
        ended = "finish_minigame" in visit if room == "bedroom" else re.search(r"GAME ROOM \([\d.]+\): Ending \d", visit)
        if ended:
            served.add(room)
    missing = [r for r in ROOMS if r not in served]
    if missing:
        sys.exit("no mini-game ended in: " + ", ".join(missing))
    last_room = max(text.rfind(f"new_game_{r}()") for r in ROOMS)
    if text.rfind("new_game_town()") < last_room:
        sys.exit("the run does not end in the town")
    print("served a customer in every room, back in the town")


if __name__ == "__main__":
    main()
