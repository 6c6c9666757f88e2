"""The five characters: skeleton data (docs/formats/skeleton.md) and the
attachment pictures, drawn flat from a few shapes per species.

Lengths in the data are at scale 1, where the game reads them at 0.25 x the
character's scale; a picture is made at a quarter of its attachment's size
in points (its "-hd" twin at twice that), the size it has on screen at
character scale 1.

Every species has one rig: hips, body, head with ears, two arms, two legs
and a tail (the elephant a trunk). Skins dress slots: body colours
(c1..c3, e1..e3, p1..p3), eyes (pupil_1..3) and add-ons (tops, necklaces,
aprons, shoes, bow tie, glasses). Animation names are those the game asks
for; voice events name the sound sets of the audio service.
"""
import json
import math
import os

from .art import Canvas, darker, lighter, mix, save_pair

READ_SCALE = 0.25
SIZE = 0.75      # the rig below is drawn big; the data is written at this share
EASE = [0.25, 0, 0.75, 1]

# ---------------------------------------------------------------- looks

SPECIES = {
    # fur, belly, ear inner, muzzle, nose
    "fox": {"fur": "#ff8c2a", "belly": "#fff4e6", "inner": "#ffd1a8", "muzzle": "#fff4e6", "nose": "#3b2418",
            "ears": "pointy", "tail": "bushy", "folder": "fox/fox/", "voice": "f"},
    "cow": {"fur": "#ffffff", "belly": "#ffe3ec", "inner": "#ffb3c6", "muzzle": "#ffb3c6", "nose": "#d45d79",
            "ears": "side", "tail": "thin", "folder": "cow/", "voice": "c", "bodies": ["c1", "c2", "c3"],
            "spots": ["#3b3b3b", "#8d5524", "#9aa0a6"]},
    "elephant": {"fur": "#a7b4c8", "belly": "#c9d3e0", "inner": "#f2b8c6", "muzzle": "#a7b4c8",
                 "nose": "#6b7a90", "ears": "big", "tail": "thin", "folder": "elephant/", "voice": "e",
                 "bodies": ["e1", "e2", "e3"], "tints": ["#a7b4c8", "#b9a7c8", "#a7c8c0"]},
    "panda": {"fur": "#ffffff", "belly": "#ffffff", "inner": "#3b3b3b", "muzzle": "#ffffff", "nose": "#2b2b2b",
              "ears": "round_dark", "tail": "stub", "folder": "panda/panda/", "voice": "p",
              "bodies": ["p1", "p2", "p3"], "tints": ["#2b2b2b", "#5a4636", "#3a3f5c"]},
    "dog": {"fur": "#d9a066", "belly": "#fff1dc", "inner": "#a86b3c", "muzzle": "#fff1dc", "nose": "#3b2418",
            "ears": "floppy", "tail": "thin", "folder": "dog/dog/", "voice": "how_8"},
}
ADDONS = {
    "cow": ["top_1", "top_2", "top_3", "top_4", "necklace_1", "necklace_2", "necklace_3"],
    "elephant": ["apron_1", "apron_2", "top_1", "top_2", "top_3", "shoes_1", "bowtie"],
    "panda": ["glasses_1", "glasses_2", "top_1", "top_2", "top_3"],
}
TOPS = ["#ff6f91", "#00bbf9", "#9b5de5", "#43aa8b"]
BEADS = ["#ffd23f", "#ff6f91", "#00f5d4"]

# part sizes at scale 1 (file units): width, height
SIZES = {"body": (300, 330), "head": (340, 300), "ear": (120, 150), "arm": (80, 210), "leg": (100, 190),
         "tail": (180, 120), "eyes": (170, 70), "muzzle": (150, 100), "trunk": (80, 220),
         "top": (300, 200), "necklace": (200, 70), "apron": (220, 220), "shoe": (120, 60),
         "bowtie": (110, 60), "glasses": (230, 80)}
BIG_EARS = (200, 230)


def part_size(species, part):
    if part == "ear" and species == "elephant":
        return BIG_EARS
    return SIZES[part]


# Each drawer paints one attachment on a canvas of its size in points.

def draw_body(c, look, skin):
    w, h = c.w, c.h
    fur, belly = look["fur"], look["belly"]
    if "tint" in skin:
        fur = skin["tint"]
    c.ellipse(w / 2, h / 2, w * 0.47, h * 0.48, darker(fur, 0.12))
    c.ellipse(w / 2, h / 2 - 1, w * 0.45, h * 0.46, fur)
    if look is SPECIES["panda"]:
        c.rect(w * 0.05, h * 0.05, w * 0.9, h * 0.28, skin.get("tint", "#2b2b2b"), r=h * 0.12)
    c.ellipse(w / 2, h * 0.58, w * 0.3, h * 0.32, belly)
    for x, y, r in skin.get("spots", []):
        c.circle(w * x, h * y, w * r, skin["spot"])


def draw_head(c, look, skin, species):
    w, h = c.w, c.h
    fur = skin.get("tint", look["fur"]) if species != "panda" else look["fur"]
    c.ellipse(w / 2, h / 2, w * 0.48, h * 0.47, darker(fur, 0.12))
    c.ellipse(w / 2, h / 2 - 1, w * 0.46, h * 0.45, fur)
    if species == "fox":
        c.poly([(w * 0.08, h * 0.55), (w * 0.5, h * 0.62), (w * 0.5, h * 0.95), (w * 0.2, h * 0.8)], look["belly"])
        c.poly([(w * 0.92, h * 0.55), (w * 0.5, h * 0.62), (w * 0.5, h * 0.95), (w * 0.8, h * 0.8)], look["belly"])
    if species == "panda":
        patch = skin.get("tint", "#2b2b2b")
        c.ellipse(w * 0.33, h * 0.5, w * 0.14, h * 0.16, patch)
        c.ellipse(w * 0.67, h * 0.5, w * 0.14, h * 0.16, patch)
    if species == "cow":
        for x, y, r in ((0.25, 0.25, 0.09), (0.72, 0.2, 0.07)):
            c.circle(w * x, h * y, w * r, skin["spot"])
        c.poly([(w * 0.2, h * 0.12), (w * 0.12, 0), (w * 0.3, h * 0.08)], "#f4e1b8")
        c.poly([(w * 0.8, h * 0.12), (w * 0.88, h * 0.0), (w * 0.7, h * 0.08)], "#f4e1b8")
    blush = mix(fur, "#ff7f9f", 0.45)   # drawn opaque: a translucent fill would cut a hole
    c.circle(w * 0.2, h * 0.7, w * 0.06, blush)
    c.circle(w * 0.8, h * 0.7, w * 0.06, blush)


def draw_ear(c, look, skin, species):
    w, h = c.w, c.h
    fur = skin.get("tint", look["fur"])
    kind = look["ears"]
    if kind == "pointy":
        c.poly([(w * 0.1, h), (w * 0.5, 0), (w * 0.9, h)], darker(fur, 0.1))
        c.poly([(w * 0.28, h * 0.95), (w * 0.5, h * 0.25), (w * 0.72, h * 0.95)], look["nose"])
        c.poly([(w * 0.32, h * 0.95), (w * 0.5, h * 0.4), (w * 0.68, h * 0.95)], look["inner"])
    elif kind == "round_dark":
        c.circle(w / 2, h / 2, w * 0.46, skin.get("tint", "#2b2b2b"))
    elif kind == "floppy":
        c.ellipse(w / 2, h / 2, w * 0.42, h * 0.48, look["inner"])
    else:
        c.ellipse(w / 2, h / 2, w * 0.47, h * 0.47, darker(fur, 0.1))
        c.ellipse(w / 2, h / 2, w * 0.32, h * 0.34, look["inner"])


def draw_limb(c, look, skin, species, part):
    w, h = c.w, c.h
    fur = skin.get("tint", look["fur"])
    if species == "panda":
        fur = skin.get("tint", "#2b2b2b")
    c.rect(w * 0.1, 0, w * 0.8, h * 0.95, darker(fur, 0.12), r=w * 0.4)
    c.rect(w * 0.14, 0, w * 0.72, h * 0.92, fur, r=w * 0.36)
    paw = look["nose"] if species in ("fox",) else darker(fur, 0.2)
    c.ellipse(w / 2, h * 0.86, w * 0.4, h * 0.12, paw)
    if species == "cow" and part == "leg":
        c.rect(w * 0.12, h * 0.8, w * 0.76, h * 0.18, "#5a3e1b", r=w * 0.2)


def draw_tail(c, look, skin, species):
    w, h = c.w, c.h
    fur = skin.get("tint", look["fur"])
    kind = look["tail"]
    if kind == "bushy":
        c.ellipse(w * 0.45, h * 0.5, w * 0.44, h * 0.36, darker(fur, 0.08))
        c.ellipse(w * 0.14, h * 0.5, w * 0.13, h * 0.22, look["belly"])
    elif kind == "stub":
        c.circle(w * 0.8, h * 0.5, h * 0.3, skin.get("tint", "#2b2b2b"))
    else:
        c.line([(w * 0.95, h * 0.5), (w * 0.5, h * 0.45), (w * 0.15, h * 0.6)], darker(fur, 0.2), h * 0.12)
        c.ellipse(w * 0.12, h * 0.65, w * 0.1, h * 0.18, skin.get("spot", darker(fur, 0.4)))


def draw_eyes(c, style, shut=False):
    w, h = c.w, c.h
    for x in (0.25, 0.75):
        if shut:
            c.line([(w * (x - 0.13), h * 0.5), (w * x, h * 0.62), (w * (x + 0.13), h * 0.5)], "#2b2b2b", h * 0.09)
            continue
        c.ellipse(w * x, h / 2, w * 0.16, h * 0.42, "#ffffff")
        pr = {1: 0.1, 2: 0.13, 3: 0.07}[style]
        c.ellipse(w * x, h * 0.55, w * pr, h * pr * 2.6, "#2b2b2b" if style != 3 else "#3d5a80")
        c.circle(w * (x + 0.04), h * 0.4, w * 0.035, "#ffffff")
        if style == 2:
            c.circle(w * (x - 0.04), h * 0.65, w * 0.02, "#ffffff")


def draw_muzzle(c, look, species):
    w, h = c.w, c.h
    if species == "elephant":
        c.line([(w * 0.3, h * 0.35), (w * 0.5, h * 0.55), (w * 0.7, h * 0.35)], "#5b6b80", h * 0.08)
        return
    c.ellipse(w / 2, h / 2, w * 0.46, h * 0.44, look["muzzle"])
    if species == "cow":
        c.circle(w * 0.32, h * 0.45, w * 0.06, look["nose"])
        c.circle(w * 0.68, h * 0.45, w * 0.06, look["nose"])
    else:
        c.ellipse(w / 2, h * 0.3, w * 0.16, h * 0.14, look["nose"])
    c.line([(w * 0.35, h * 0.62), (w * 0.5, h * 0.75), (w * 0.65, h * 0.62)], "#5a2a1a", h * 0.06)


def draw_trunk(c, look, skin):
    w, h = c.w, c.h
    fur = skin.get("tint", look["fur"])
    c.line([(w / 2, 0), (w * 0.5, h * 0.5), (w * 0.62, h * 0.85)], darker(fur, 0.12), w * 0.7)
    c.line([(w / 2, 0), (w * 0.5, h * 0.5), (w * 0.62, h * 0.85)], fur, w * 0.6)
    for y in (0.3, 0.45, 0.6):
        c.line([(w * 0.3, h * y), (w * 0.7, h * y)], darker(fur, 0.2), w * 0.05)


def draw_addon(c, kind, n):
    w, h = c.w, c.h
    if kind == "top":
        col = TOPS[(n - 1) % len(TOPS)]
        c.rect(w * 0.06, h * 0.05, w * 0.88, h * 0.9, col, r=w * 0.2)
        c.ellipse(w / 2, h * 0.05, w * 0.22, h * 0.12, (0, 0, 0, 0))
        if n % 2 == 0:
            for x in (0.3, 0.5, 0.7):
                c.circle(w * x, h * 0.55, w * 0.04, "#ffffff")
        else:
            c.rect(w * 0.06, h * 0.45, w * 0.88, h * 0.12, lighter(col, 0.5))
    elif kind == "necklace":
        col = BEADS[(n - 1) % len(BEADS)]
        for i in range(9):
            a = math.pi * (0.1 + 0.8 * i / 8)
            c.circle(w / 2 - w * 0.42 * math.cos(a), h * 0.2 + h * 0.55 * math.sin(a), h * 0.12, col)
    elif kind == "apron":
        col = ["#ffadad", "#caffbf"][(n - 1) % 2]
        c.rect(w * 0.15, h * 0.1, w * 0.7, h * 0.85, col, r=w * 0.1)
        c.rect(w * 0.3, h * 0.5, w * 0.4, h * 0.25, lighter(col, 0.5), r=w * 0.06)
    elif kind == "shoe":
        c.ellipse(w / 2, h * 0.55, w * 0.48, h * 0.42, "#e63946")
        c.rect(w * 0.2, h * 0.3, w * 0.6, h * 0.15, "#ffffff", r=h * 0.07)
    elif kind == "bowtie":
        c.poly([(0, 0), (w / 2, h / 2), (0, h)], "#ff006e")
        c.poly([(w, 0), (w / 2, h / 2), (w, h)], "#ff006e")
        c.circle(w / 2, h / 2, h * 0.22, "#c9184a")
    elif kind == "glasses":
        col = ["#3a86ff", "#ff006e"][(n - 1) % 2]
        for x in (0.25, 0.75):
            c.circle(w * x, h / 2, h * 0.45, col)
            c.circle(w * x, h / 2, h * 0.36, (255, 255, 255, 60))
        c.rect(w * 0.45, h * 0.4, w * 0.1, h * 0.12, col)


# ---------------------------------------------------------------- the rig

# ear bones on the head: x (mirrored for the left ear), y, rotation
EARS = {"pointy": (110, -250, 15), "side": (175, -170, 60), "big": (170, -110, 0),
        "round_dark": (115, -245, 0), "floppy": (160, -150, 10)}


def rig(species):
    """Bones and slots (draw order) at scale 1; y grows downwards."""
    big = species == "elephant"
    ex, ey, er = EARS[SPECIES[species]["ears"]]
    bones = [
        {"name": "root"},
        {"name": "hips", "parent": "root", "y": -170},
        {"name": "body", "parent": "hips", "y": -10},
        {"name": "tail", "parent": "hips", "x": -130, "y": -20, "rotation": 10},
        {"name": "leg_l", "parent": "hips", "x": -70, "y": 0},
        {"name": "leg_r", "parent": "hips", "x": 70, "y": 0},
        {"name": "arm_l", "parent": "body", "x": -150, "y": -230, "rotation": 20},
        {"name": "arm_r", "parent": "body", "x": 150, "y": -230, "rotation": -20},
        {"name": "head", "parent": "body", "y": -330},
        {"name": "ear_l", "parent": "head", "x": -ex, "y": ey, "rotation": -er},
        {"name": "ear_r", "parent": "head", "x": ex, "y": ey, "rotation": er},
    ]
    if big:
        bones.append({"name": "trunk", "parent": "head", "y": 40})
    slots = [("tail", "tail"), ("leg_l", "leg_l"), ("leg_r", "leg_r"), ("shoe_l", "leg_l"), ("shoe_r", "leg_r"),
             ("arm_l", "arm_l"), ("body", "body"), ("apron", "body"), ("top", "body"), ("necklace", "body"),
             ("bowtie", "body"), ("arm_r", "arm_r"), ("ear_l", "ear_l"), ("ear_r", "ear_r"), ("head", "head"),
             ("eyes", "head"), ("muzzle", "head")]
    if big:
        slots.append(("trunk", "trunk"))
    slots.append(("glasses", "head"))
    return bones, slots


# where each part hangs on its bone: slot -> (part, x, y)
PLACES = {
    "tail": ("tail", -70, 0), "leg_l": ("leg", 0, 75), "leg_r": ("leg", 0, 75),
    "shoe_l": ("shoe", 0, 160), "shoe_r": ("shoe", 0, 160), "arm_l": ("arm", 0, 90), "arm_r": ("arm", 0, 90),
    "body": ("body", 0, -140), "apron": ("apron", 0, -110), "top": ("top", 0, -190),
    "necklace": ("necklace", 0, -280), "bowtie": ("bowtie", 0, -300), "ear_l": ("ear", 0, 0),
    "ear_r": ("ear", 0, 0), "head": ("head", 0, -120), "eyes": ("eyes", 0, -140), "muzzle": ("muzzle", 0, -60),
    "trunk": ("trunk", 0, 60), "glasses": ("glasses", 0, -140),
}


def attachment(species, slot, image):
    part, x, y = PLACES[slot]
    w, h = part_size(species, part)
    a = {"image": image, "x": x, "y": y, "width": w, "height": h}
    if slot == "ear_r" and species != "elephant":
        a["scaleX"] = -1
    if slot in ("ear_l",) and species == "elephant":
        a["scaleX"] = -1
    if species == "elephant" and slot == "muzzle":
        a["y"] = 20
    return a


def body_skins(species):
    """Skin name -> look overrides for the body pieces."""
    look = SPECIES[species]
    if species == "cow":
        spots = [(0.3, 0.35, 0.1), (0.7, 0.55, 0.12), (0.4, 0.8, 0.08)]
        return {name: {"spot": col, "spots": spots} for name, col in zip(look["bodies"], look["spots"])}
    if species in ("elephant", "panda"):
        return {name: {"tint": col} for name, col in zip(look["bodies"], look["tints"])}
    return {"": {}}


# ---------------------------------------------------------------- animations

def keys(kind, pts):
    out = []
    for p in pts:
        t, *v = p
        k = {"time": round(t, 3), "curve": EASE}
        if kind == "rotate":
            k["angle"] = v[0]
        else:
            k["x"], k["y"] = v
        out.append(k)
    return out


class Anim:
    def __init__(self, duration):
        self.d = {"duration": duration, "bones": {}}

    def rot(self, bone, *pts):
        self.d["bones"].setdefault(bone, {})["rotate"] = keys("rotate", pts)
        return self

    def move(self, bone, *pts):
        self.d["bones"].setdefault(bone, {})["translate"] = keys("translate", pts)
        return self

    def scale(self, bone, *pts):
        self.d["bones"].setdefault(bone, {})["scale"] = keys("scale", pts)
        return self

    def blink(self, at):
        self.d.setdefault("slots", {})["eyes"] = {"attachment": [
            {"time": at, "name": "eyes_shut"}, {"time": round(at + 0.12, 3), "name": "eyes"}]}
        return self

    def say(self, t, name, free=False):
        ev = {"time": t, "name": name}
        if free:
            ev["string"] = "free_channel"
        self.d.setdefault("events", []).append(ev)
        return self


def wave(base, amp, dur, n, phase=0.0):
    """Keys of a swing around base, n half-swings over dur."""
    return [(dur * i / n, base + (amp if (i + phase) % 2 else -amp) * (0 if i in (0, n) else 1)) for i in range(n + 1)]


def idle(d, tilt, blink_at, v=None):
    a = Anim(d).scale("body", (0, 1, 1), (d / 2, 1.02, 0.97), (d, 1, 1)).rot("head", (0, 0), (d / 2, tilt), (d, 0))
    a.rot("arm_l", (0, 0), (d / 2, 4), (d, 0)).rot("arm_r", (0, 0), (d / 2, -4), (d, 0)).blink(blink_at)
    if v:
        a.say(0.2, v)
    return a


def hop(d, height, arms_up, v=None, spin=0):
    a = Anim(d).move("hips", (0, 0, 0), (d * 0.25, 0, 20), (d * 0.5, 0, -height), (d * 0.75, 0, 10), (d, 0, 0))
    a.rot("arm_l", (0, 0), (d * 0.5, -arms_up), (d, 0)).rot("arm_r", (0, 0), (d * 0.5, arms_up), (d, 0))
    a.rot("leg_l", (0, 0), (d * 0.5, -15), (d, 0)).rot("leg_r", (0, 0), (d * 0.5, 15), (d, 0))
    if spin:
        a.scale("root", (0, 1, 1), (d * 0.3, -1, 1), (d * 0.6, 1, 1), (d, 1, 1))
    if v:
        a.say(0.1, v)
    return a


def hello(d, v):
    return Anim(d).rot("arm_r", *[(0, 0)] + [(d * (i + 1) / 6, -140 + (25 if i % 2 else -25)) for i in range(4)]
                       + [(d * 5 / 6, -120), (d, 0)]).rot("head", (0, 0), (d / 2, 8), (d, 0)).say(0.1, v)


def sad(d, v=None, droop=14):
    a = Anim(d).rot("head", (0, 0), (d * 0.3, droop), (d * 0.7, droop), (d, 0)).move(
        "body", (0, 0, 0), (d / 2, 0, 12), (d, 0, 0)).rot("arm_l", (0, 0), (d / 2, -10), (d, 0)).rot(
        "arm_r", (0, 0), (d / 2, 10), (d, 0)).rot("ear_l", (0, 0), (d / 2, -25), (d, 0)).rot(
        "ear_r", (0, 0), (d / 2, 25), (d, 0))
    if v:
        a.say(0.2, v)
    return a


def shake(d, v):
    return Anim(d).rot("head", *wave(0, 12, d * 0.7, 6) + [(d, 0)]).move(
        "body", (0, 0, 0), (d / 2, 0, 14), (d, 0, 0)).say(0.1, v)


def walk(d, stride, steps_sound):
    a = Anim(d)
    a.rot("leg_l", (0, 0), (d / 4, stride), (d * 3 / 4, -stride), (d, 0))
    a.rot("leg_r", (0, 0), (d / 4, -stride), (d * 3 / 4, stride), (d, 0))
    a.rot("arm_l", (0, 0), (d / 4, -stride), (d * 3 / 4, stride), (d, 0))
    a.rot("arm_r", (0, 0), (d / 4, stride), (d * 3 / 4, -stride), (d, 0))
    a.move("hips", (0, 0, 0), (d / 4, 0, -10), (d / 2, 0, 0), (d * 3 / 4, 0, -10), (d, 0, 0))
    a.rot("tail", (0, 0), (d / 2, 12), (d, 0))
    if steps_sound:
        a.say(round(d / 4, 3), steps_sound, free=True).say(round(d * 3 / 4, 3), steps_sound, free=True)
    return a


def animations(species):
    """Every animation of the species; each also has "idle" and "walk2", the
    two ends of the one mix that every character sets."""
    anims = own_animations(species)
    anims.setdefault("idle", anims["idle_1"])
    anims.setdefault("walk2", walk(0.6, 26, "f_walk" if species == "fox" else None))
    return anims


def own_animations(species):
    v = SPECIES[species]["voice"]
    if species == "dog":
        bark = "how_8"
        return {
            "idle_1": idle(2.0, 4, 1.5), "idle_2": idle(2.4, -5, 0.8),
            "sad_1": sad(2.0), "sad_2": sad(2.6, droop=18),
            "sad_random_1": sad(2.0).rot("tail", (0, 0), (0.5, -10), (1.0, 0), (1.5, -10), (2.0, 0)),
            "sad_random_2": sad(2.2, droop=8),
            "sad_random_3": sad(2.4).rot("ear_l", (0, 0), (0.6, -40), (1.2, 0), (1.8, -40), (2.4, 0)),
            "well_done_1": hop(1.0, 60, -60, bark), "well_done_2": hop(1.2, 40, -90, bark),
            "well_done_3": hop(1.1, 80, -40, bark, spin=1),
            "winning": hop(1.4, 100, -120, bark),
            "happy_1": idle(1.6, 6, 1.2).rot("tail", *wave(0, 25, 1.6, 8)),
            "happy_2": idle(2.0, -6, 0.4).rot("tail", *wave(0, 30, 2.0, 10)),
            "walk": walk(0.7, 22, None),
        }
    if species == "fox":
        hmm, mhm, ooo, smile = "f_hmm", "f_mhm", "f_ooo", "f_smile_20"
    else:
        hmm, mhm, ooo, smile = f"{v}_hmm", f"{v}_mhm", f"{v}_ooo", f"{v}_mhm"
    anims = {
        "idle_1": idle(2.0, 3, 1.6), "idle_2": idle(2.4, -4, 0.7),
        "idle_happy_1": idle(1.6, 6, 1.2).move("hips", (0, 0, 0), (0.4, 0, -12), (0.8, 0, 0), (1.2, 0, -12),
                                                (1.6, 0, 0)),
        "idle_happy_2": idle(2.0, -6, 0.5).rot("arm_r", (0, 0), (1.0, -40), (2.0, 0)),
        "idle_sad_1": sad(2.2, hmm), "idle_sad_2": sad(2.6, droop=20),
        "hello_1": hello(1.6, f"{v}_hello"), "hello_2": hello(1.3, f"{v}_hello"),
        "hello_3": hop(1.2, 40, -100, f"{v}_hello"),
        "loose_1": shake(1.6, f"{v}_loose"), "loose_2": sad(1.8, f"{v}_loose", droop=24),
        "winning_1": hop(1.2, 90, -130, f"{v}_win"), "winning_2": hop(1.4, 60, -100, f"{v}_win", spin=1),
        "winning_3": hop(1.0, 110, -150, f"{v}_win"),
        "random_1": idle(1.8, 12, 0.9, mhm), "random_2": idle(2.0, -14, 1.4, hmm),
        "random_3": hop(1.0, 30, -30, ooo),
        "random_4": Anim(1.6).rot("arm_r", (0, 0), (0.4, -150), (0.8, -130), (1.2, -150), (1.6, 0)).rot(
            "head", (0, 0), (0.8, -10), (1.6, 0)).say(0.3, smile),
        "random_5": Anim(1.8).rot("ear_l", *wave(0, 20, 1.8, 6)).rot("ear_r", *wave(0, 20, 1.8, 6, 1))
        .say(0.2, mhm),
        "random_6": Anim(2.0).rot("head", (0, 0), (0.5, 15), (1.0, -15), (1.5, 15), (2.0, 0)).blink(1.0).say(0.4, ooo),
        "walk": walk(0.8, 20, "f_walk" if species == "fox" else None),
    }
    if species == "fox":
        anims.update({
            "splash_1": idle(2.0, 5, 1.3).rot("tail", (0, 10), (1.0, -10), (2.0, 10)),
            "splash_2": hop(1.2, 80, -140, "f_win"),
            "splash_3": hello(1.5, "f_hello"),
            "splash_4": hop(1.4, 50, -90, "f_ooo", spin=1),
            "splash_5": Anim(1.6).rot("arm_l", (0, 0), (0.4, 120), (0.8, 100), (1.2, 120), (1.6, 0)).rot(
                "arm_r", (0, 0), (0.4, -120), (0.8, -100), (1.2, -120), (1.6, 0)).move(
                "hips", (0, 0, 0), (0.4, 0, -30), (0.8, 0, 0), (1.2, 0, -30), (1.6, 0, 0)).say(0.2, "f_smile_20"),
            "losing_1": shake(1.6, "f_loose"), "losing_2": sad(1.8, "f_loose", droop=24),
        })
    return anims


# ---------------------------------------------------------------- making one

def shrink(data, k):
    """Scales every length of the data by k (rotations and scales stay)."""
    def mul(d, *fields):
        for f in fields:
            if f in d:
                d[f] = round(d[f] * k, 2)
    for b in data["bones"]:
        mul(b, "x", "y", "length")
    for by_slot in data["skins"].values():
        for atts in by_slot.values():
            for a in atts.values():
                mul(a, "x", "y", "width", "height")
    for a in data["animations"].values():
        for timelines in a["bones"].values():
            for key in timelines.get("translate", []):
                mul(key, "x", "y")


def make(entry, out_dir):
    species = entry.words[0] if entry.words else None
    if species not in SPECIES:
        raise ValueError(f"unknown species '{species}' (known: {', '.join(sorted(SPECIES))})")
    look = SPECIES[species]
    folder = os.path.join(out_dir, "images/characters", look["folder"])
    files = []
    pictures = {}   # image name -> (part, slot, skin look)

    bones, slots = rig(species)
    bodies = body_skins(species)
    first = next(iter(bodies))
    skins = {"default": {}}

    def body_images(skin_name, skin_look):
        suffix = f"_{skin_name}" if skin_name else ""
        out = {}
        for slot in ("tail", "leg_l", "leg_r", "arm_l", "arm_r", "body", "ear_l", "ear_r", "head") + \
                (("trunk",) if species == "elephant" else ()):
            part = PLACES[slot][0]
            image = f"{part}{suffix}"
            pictures[image] = (part, skin_look)
            # The attachment is named after the part in every body skin, so
            # that a later skin replaces an earlier one in the combined skin.
            out[slot] = {part: attachment(species, slot, image)}
        return out

    default = body_images(first, bodies[first])
    default["eyes"] = {"eyes": attachment(species, "eyes", "eyes_1"), "eyes_shut": attachment(species, "eyes", "eyes_shut")}
    default["muzzle"] = {"muzzle": attachment(species, "muzzle", "muzzle")}
    pictures["eyes_1"] = ("eyes", 1)
    pictures["eyes_shut"] = ("eyes", 0)
    pictures["muzzle"] = ("muzzle", None)
    skins["default"] = default
    if species in ADDONS:
        for name, skin_look in bodies.items():
            skins[name] = body_images(name, skin_look)
        for n in (1, 2, 3):
            skins[f"pupil_{n}"] = {"eyes": {"eyes": attachment(species, "eyes", f"eyes_{n}")}}
            pictures[f"eyes_{n}"] = ("eyes", n)
        for addon in ADDONS[species]:
            kind, _, num = addon.partition("_")
            n = int(num) if num else 1
            image = addon
            if kind == "shoes":
                skins[addon] = {"shoe_l": {"shoe": attachment(species, "shoe_l", image)},
                                "shoe_r": {"shoe": attachment(species, "shoe_r", image)}}
                pictures[image] = ("shoe", n)
            else:
                slot = kind
                skins[addon] = {slot: {slot: attachment(species, slot, image)}}
                pictures[image] = (kind, n)

    slot_list = []
    for name, bone in slots:
        s = {"name": name, "bone": bone}
        if name in default:
            s["attachment"] = next(iter(default[name]))
        elif name in ("shoe_l", "shoe_r"):
            s["attachment"] = "shoe"
        elif name in PLACES and name not in ("eyes", "muzzle"):
            s["attachment"] = name
        slot_list.append(s)

    anims = animations(species)
    event_names = sorted({ev["name"] for a in anims.values() for ev in a.d.get("events", [])})
    data = {"skeleton": {"name": species}, "bones": bones, "slots": slot_list, "skins": skins,
            "events": {n: {"int": 0, "string": ""} for n in event_names},
            "animations": {k: a.d for k, a in anims.items()}}

    shrink(data, SIZE)
    for image, (part, arg) in pictures.items():
        w, h = part_size(species, part)
        c = Canvas(w * SIZE * READ_SCALE, h * SIZE * READ_SCALE)
        if part == "body":
            draw_body(c, look, arg)
        elif part == "head":
            draw_head(c, look, arg, species)
        elif part == "ear":
            draw_ear(c, look, arg, species)
        elif part in ("arm", "leg"):
            draw_limb(c, look, arg, species, part)
        elif part == "tail":
            draw_tail(c, look, arg, species)
        elif part == "trunk":
            draw_trunk(c, look, arg)
        elif part == "eyes":
            draw_eyes(c, max(1, arg), shut=arg == 0)
        elif part == "muzzle":
            draw_muzzle(c, look, species)
        else:
            draw_addon(c, part, arg)
        files += save_pair(c, os.path.join(folder, image + ".png"))

    path = os.path.join(out_dir, entry.path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
    return files + [path]
