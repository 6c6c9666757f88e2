"""The garage (tools/manifest/garage.txt): the room, the electric cabinet,
the tire stands and the car wash. Flat bright shapes; the small objects are
emoji. The car is painted from the outline in garage.geometry.json, the same
file that holds the polygons the car wash tests its foam and stains against,
so the car's body and its hit shapes agree."""
import math

from .. import geometry
from ..art import Canvas, darker, lighter, mix, rgba
from ..painters import painter, seeded

WALL, WALL_DARK = "#a8dadc", "#86c5c9"
FLOOR, FLOOR_LINE = "#ffd6a5", "#f4b979"
STEEL, STEEL_DARK = "#ced4da", "#8d99ae"
CABINET = "#ffb703"
LAMP_COLOURS = {"red": "#ff0f1e", "yellow": "#ffdc19", "blue": "#00d2ff", "green": "#279a4d",
                "pink": "#ff4081", "marine": "#1f4ea6", "orange": "#ff6c00"}


def _floor(c, y0):
    c.rect(0, y0, c.w, c.h - y0, FLOOR)
    for x in range(-40, int(c.w) + 40, 64):
        c.line([(x, y0), (x - 30, c.h)], FLOOR_LINE, 2)
    c.rect(0, y0 - 5, c.w, 7, darker(WALL, 0.3))


def _cabinet(c, x, y, w, h, open_=False):
    """The electric cabinet on the wall: a yellow box with a bolt sign."""
    c.rect(x + 3, y + 4, w, h, rgba("#000000", 0.15), r=8)
    c.rect(x, y, w, h, CABINET, r=8, outline=darker(CABINET, 0.35), width=3)
    if not open_:
        c.rect(x + w * 0.15, y + h * 0.12, w * 0.7, h * 0.76, lighter(CABINET, 0.2), r=5)
        c.emoji("⚡", x + w / 2, y + h * 0.35, min(w, h) * 0.45)
        c.rect(x + w * 0.72, y + h * 0.5, w * 0.1, h * 0.12, darker(CABINET, 0.4), r=2)


def _tool_wall(c, x, y, w, h, rng):
    """A pegboard with a few tools."""
    c.rect(x, y, w, h, "#e9c46a", r=6, outline=darker("#e9c46a", 0.3), width=2)
    for i in range(int(w // 14)):
        for j in range(int(h // 14)):
            c.circle(x + 8 + i * 14, y + 8 + j * 14, 1.4, darker("#e9c46a", 0.35))
    for k, glyph in enumerate(("🔧", "🪛", "🪚", "🔩")):
        c.emoji(glyph, x + w * (0.18 + 0.22 * k), y + h * 0.5, h * 0.5, rot=rng.uniform(-20, 20))


@painter("garage_room")
def p_garage_room(c, e):
    """The room view: the wall with the garage door frame, a window, the
    pegboard, the cabinet on the left wall and the floor. The screen's
    content area lies at (112, 20) of the 704 x 360 picture."""
    ox, oy = 112, 20
    rng = seeded(e)
    c.rect(0, 0, c.w, c.h, WALL)
    for y in range(16, int(c.h * 0.72), 22):
        c.line([(0, y), (c.w, y)], WALL_DARK, 1.5)
    # the ceiling beam and the lamp's cable
    c.rect(0, 0, c.w, 26, darker(WALL, 0.25))
    c.line([(ox + 231, 26), (ox + 231, oy + 76)], "#495057", 2)
    c.rect(ox + 206, oy + 74, 50, 10, STEEL_DARK, r=4)
    # a window and the pegboard
    c.rect(ox + 110, oy + 40, 80, 56, "#ffffff", r=6, outline="#6c757d", width=4)
    c.rect(ox + 114, oy + 44, 72, 48, "#bde0fe", r=4)
    c.line([(ox + 150, oy + 44), (ox + 150, oy + 92)], "#6c757d", 3)
    c.ellipse(ox + 130, oy + 58, 10, 5, "#ffffff")
    _tool_wall(c, ox + 380, oy + 40, 100, 56, rng)
    # the fish above the cabinet (its shine lies over it)
    c.emoji("🐟", ox + 149, oy + 88, 34)
    _floor(c, oy + 206)
    # the cabinet on the left: the cabinet mini-game's wires hang from it
    _cabinet(c, ox + 20, oy + 118, 46, 136)
    # oil stain and a bucket
    c.ellipse(ox + 150, oy + 292, 24, 6, rgba("#343a40", 0.15))
    c.emoji("🪣", ox + 150, oy + 270, 40)


@painter("garage_light")
def p_garage_light(c, e):
    """What the switched-on lights add: kind=lamp (the ceiling lamp and its
    cone), cabinet (the cabinet's gleam), fish (the tube over the fish)."""
    kind = e.opt("kind", "lamp")
    if kind == "lamp":
        glow = Canvas(c.w, c.h)
        glow.poly([(c.w * 0.3, 0), (c.w * 0.7, 0), (c.w, c.h), (0, c.h)], "#fff3b040")
        c.overlay(glow)
        c.ellipse(c.w / 2, 6, c.w * 0.28, 6, "#fff6c8")
        c.ellipse(c.w / 2, 6, c.w * 0.18, 3.5, "#ffffff")
    elif kind == "cabinet":
        c.rect(c.w * 0.1, c.h * 0.05, c.w * 0.25, c.h * 0.9, "#ffffff66", r=4)
        c.rect(c.w * 0.45, c.h * 0.05, c.w * 0.12, c.h * 0.9, "#ffffff40", r=3)
    else:
        c.rect(0, 0, c.w, c.h, "#fff6c8", r=c.h / 2)
        c.rect(c.w * 0.1, c.h * 0.25, c.w * 0.8, c.h * 0.35, "#ffffff", r=c.h / 4)


@painter("garage_door_piece")
def p_garage_door_piece(c, e):
    """The garage's front frame, drawn over the room: side=l (the left door
    post, a paint can at its foot) or r (the right door post). Each post
    stands in the picture's outer 60 points, so on a 480-point screen only
    a strip of it shows and the room stays in view."""
    w, h = c.w, c.h
    post = "#457b9d"
    if e.opt("side", "l") == "l":
        c.rect(0, 0, 56, h, post)
        c.rect(50, 0, 8, h, darker(post, 0.3))
        for y in range(12, int(h) - 20, 44):
            c.rect(8, y, 36, 28, lighter(post, 0.2), r=4)
        c.emoji("🛢️", 70, h - 22, 40)
    else:
        c.rect(w - 60, 0, 60, h, post)
        c.rect(w - 62, 0, 8, h, darker(post, 0.3))
        for y in range(30, int(h), 60):
            c.rect(w - 48, y, 40, 40, lighter(post, 0.2), r=4)


@painter("garage_base")
def p_garage_base(c, e):
    """The car lift's platform under the room's car."""
    w, h = c.w, c.h
    c.ellipse(w / 2, h * 0.8, w * 0.5, h * 0.2, rgba("#000000", 0.18))
    c.rect(w * 0.04, h * 0.45, w * 0.92, h * 0.3, STEEL_DARK, r=8)
    c.rect(w * 0.04, h * 0.42, w * 0.92, h * 0.16, STEEL, r=6)
    for fx in (0.2, 0.8):
        c.rect(w * fx - 8, h * 0.7, 16, h * 0.28, "#ffb703", r=3)


@painter("garage_wires")
def p_garage_wires(c, e):
    """Loose wires hanging from the dark cabinet."""
    w, h = c.w, c.h
    for k, col in enumerate(("#f94144", "#277da1", "#f9c74f")):
        x0 = w * (0.25 + 0.25 * k)
        c.line([(x0, 0), (x0 - 6 + 4 * k, h * 0.4), (x0 + 4, h * 0.7), (x0 - 3, h - 6)], col, 3.5)
        c.circle(x0 - 3, h - 6, 3, "#ffd60a")


def _tire(c, cx, cy, rx, ry, colour):
    c.ellipse(cx, cy + ry * 0.5, rx, ry, darker(colour, 0.45))
    c.ellipse(cx, cy, rx, ry, colour)
    c.ellipse(cx, cy, rx * 0.45, ry * 0.42, "#343a40")
    c.ellipse(cx, cy - ry * 0.1, rx * 0.32, ry * 0.26, "#6c757d")


@painter("garage_tires")
def p_garage_tires(c, e):
    """The room's tires: state=mess (tumbled over) or tidy (one stack)."""
    w, h = c.w, c.h
    cols = ["#495057", "#343a40", "#212529", "#495057", "#343a40"]
    if e.opt("state", "mess") == "mess":
        c.ellipse(w / 2, h * 0.85, w * 0.48, h * 0.12, rgba("#000000", 0.18))
        spots = [(0.2, 0.72), (0.5, 0.78), (0.8, 0.7), (0.36, 0.45), (0.66, 0.42)]
        for k, (fx, fy) in enumerate(spots):
            _tire(c, w * fx, h * fy, w * 0.17, h * 0.2, cols[k])
        c.emoji("🔩", w * 0.93, h * 0.9, 14)
    else:
        c.ellipse(w / 2, h * 0.9, w * 0.46, h * 0.08, rgba("#000000", 0.18))
        for k in range(5):
            _tire(c, w / 2, h * (0.82 - 0.15 * k), w * 0.42, h * 0.12, cols[k])


# ------------------------------------------------------------ electric cabinet

@painter("electric_bg")
def p_electric_bg(c, e):
    """Inside the open cabinet: the door, the back plate and the 5 x 5
    sockets of the grid (cells 44 x 42 from the centre + (2, 11))."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    c.rect(0, 0, w, h, "#264653")
    c.rect(cx - 170, 10, 340, h - 20, CABINET, r=18, outline=darker(CABINET, 0.35), width=5)
    c.rect(cx - 150, 28, 300, h - 56, "#fefae0", r=10)
    c.rect(cx - 300, 30, 110, h - 60, darker(CABINET, 0.15), r=12)   # the open door
    c.emoji("⚡", cx - 245, cy - 40, 60)
    gx, gy = cx + 2, cy + 11
    c.rect(gx - 118, gy - 113, 236, 226, "#e9ecef", r=10, outline=STEEL_DARK, width=3)
    for i in range(5):
        for j in range(5):
            x, y = gx + (i - 2) * 44, gy + (j - 2) * 42
            c.rect(x - 19, y - 18, 38, 36, "#ffffff", r=7, outline=STEEL, width=2)
            c.circle(x, y, 4, STEEL)
    c.rect(cx + 160, 40, 24, 60, "#6c757d", r=4)
    c.rect(cx + 164, 44, 16, 24, "#f94144", r=3)


@painter("electric_lamp")
def p_electric_lamp(c, e):
    """A lamp of the puzzle: colour=NAME; lit draws the lit bulb."""
    w, h = c.w, c.h
    col = LAMP_COLOURS[e.opt("colour", "red")]
    if e.opt("lit"):
        c.circle(w / 2, h * 0.42, min(w, h) * 0.48, rgba(lighter(col, 0.3), 0.45))
        c.circle(w / 2, h * 0.42, min(w, h) * 0.34, lighter(col, 0.25), outline="#ffffff", width=2)
        c.circle(w / 2, h * 0.42, min(w, h) * 0.16, lighter(col, 0.7))
        c.circle(w / 2 - 4, h * 0.32, min(w, h) * 0.08, "#ffffff")
        return
    c.rect(w * 0.34, h * 0.66, w * 0.32, h * 0.26, STEEL_DARK, r=3)
    c.circle(w / 2, h * 0.42, min(w, h) * 0.32, col, outline=darker(col, 0.35), width=2)
    c.ellipse(w / 2 - 4, h * 0.32, 4, 3, lighter(col, 0.5))


@painter("electric_glow")
def p_electric_glow(c, e):
    """A soft white glow, tinted by the code."""
    for i in range(14):
        t = i / 14
        c.circle(c.w / 2, c.h / 2, c.w / 2 * (1 - t * 0.85), (255, 255, 255, int(8 + 14 * i)))


@painter("electric_stick")
def p_electric_stick(c, e):
    """A path piece: a white rounded bar with a light core (tinted)."""
    c.rect(0, 0, c.w, c.h, "#e6e6e6", r=c.h / 2)
    c.rect(2, c.h * 0.25, c.w - 4, c.h * 0.3, "#ffffff", r=c.h / 4)


# ------------------------------------------------------------ tires

@painter("tire_bg")
def p_tire_bg(c, e):
    w, h = c.w, c.h
    c.rect(0, 0, w, h, "#cdb4db")
    for x in range(0, int(w), 44):
        c.rect(x, 0, 22, h * 0.75, lighter("#cdb4db", 0.15))
    _floor(c, h * 0.75)
    c.emoji("🏁", w * 0.5, h * 0.12, 34)


@painter("tire_stand")
def p_tire_stand(c, e):
    """A stand: the base plate and the pole at 0.29 of the width."""
    w, h = c.w, c.h
    px = w * 0.29
    c.ellipse(px + 8, h - 8, w * 0.45, 7, rgba("#000000", 0.2))
    c.rect(px - 4, 8, 8, h - 18, STEEL_DARK, r=4)
    c.rect(px - 4, 8, 3, h - 18, STEEL, r=2)
    c.circle(px, 8, 6, "#f94144")
    c.rect(px - 24, h - 16, 68, 10, "#6c757d", r=5)


@painter("tire_part")
def p_tire_part(c, e):
    """The layers of a tire ring seen from above at an angle: part=base (the
    ring in light grey, tinted by the code), multiply (its shading), add
    (a highlight), shadow (the shadow under it), mask (the ring's front
    half, white on black)."""
    w, h = c.w, c.h
    cx, cy = w / 2, h / 2
    part = e.opt("part", "base")
    rx, ry = w * 0.48, h * 0.44
    hole = Canvas(w, h)
    hole.ellipse(cx, cy - h * 0.04, rx * 0.45, ry * 0.38, "#ffffff")

    def cut(cv):
        from PIL import ImageChops
        a = cv.im.getchannel("A")
        cv.im.putalpha(ImageChops.subtract(a, hole.im.getchannel("A")))

    if part == "mask":
        c.rect(0, 0, w, h, "#000000")
        c.rect(0, cy, w, h - cy, "#ffffff")
        return
    if part == "shadow":
        c.ellipse(cx, cy, rx, ry, rgba("#000000", 0.3))
        return
    ring = Canvas(w, h)
    if part == "base":
        ring.ellipse(cx, cy, rx, ry, "#f2f2f2")
        ring.ellipse(cx, cy + ry * 0.15, rx * 0.62, ry * 0.55, "#e0e0e0")
    elif part == "multiply":
        ring.ellipse(cx, cy, rx, ry, "#9a9a9a")
        ring.ellipse(cx, cy - ry * 0.12, rx * 0.92, ry * 0.78, "#d9d9d9")
        ring.ellipse(cx, cy - ry * 0.05, rx * 0.62, ry * 0.52, "#bfbfbf")
    else:
        ring.ellipse(cx - rx * 0.35, cy - ry * 0.55, rx * 0.3, ry * 0.14, "#ffffff")
    cut(ring)
    c.overlay(ring)


# ------------------------------------------------------------ car wash

def _car_outline(c, e):
    return geometry.polygons(e, "car_outline")[0]


@painter("car_body")
def p_car_body(c, e):
    """The car's body, light so that the code's tint gives its colour; its
    edge is the geometry file's car_outline (origin= the car centre)."""
    body = _car_outline(c, e)
    c.poly(body, "#f4f4f4")
    ox, oy = (float(v) for v in e.opt("origin").split(","))
    c.rect(ox - 178, oy + 36, 356, 10, "#d8d8d8")
    c.rect(ox - 170, oy + 56, 340, 6, "#e4e4e4")


@painter("car_details")
def p_car_details(c, e):
    """What the tint must not colour: windows, wheels, lights, the door
    line and the bumpers."""
    ox, oy = (float(v) for v in e.opt("origin").split(","))
    for w in geometry.polygons(e, "car_windows"):
        c.poly(w, "#bde0fe", outline="#495057", width=3)
        xs = [p[0] for p in w]
        c.line([(min(xs) + 12, oy - 30), (min(xs) + 30, oy - 76)], "#ffffffaa", 5)
    c.line([(ox - 4, oy - 22), (ox - 4, oy + 70)], rgba("#000000", 0.25), 2.5)
    c.rect(ox + 22, oy + 4, 22, 6, rgba("#000000", 0.35), r=3)
    c.ellipse(ox + 170, oy + 16, 9, 12, "#ffe066")
    c.ellipse(ox - 175, oy + 28, 6, 10, "#ff6b6b")
    c.rect(ox - 182, oy + 84, 40, 12, "#adb5bd", r=5)
    c.rect(ox + 142, oy + 84, 40, 12, "#adb5bd", r=5)
    for x, y in geometry.points(e, "car_wheels"):
        c.circle(x, y, 28, "#212529")
        c.circle(x, y, 16, "#adb5bd")
        c.circle(x, y, 6, "#6c757d")


@painter("car_shine")
def p_car_shine(c, e):
    """White gleams across the body (shown at alpha 0.5 once clean)."""
    ox, oy = (float(v) for v in e.opt("origin").split(","))
    shine = Canvas(c.w, c.h)
    for dx in (-120, -40, 60, 130):
        shine.poly([(ox + dx, oy - 10), (ox + dx + 18, oy - 10), (ox + dx - 12, oy + 80), (ox + dx - 30, oy + 80)],
                   "#ffffffcc")
    shine.star(ox + 90, oy - 40, 14, 3, 4, "#ffffff")
    shine.star(ox - 120, oy + 10, 10, 2, 4, "#ffffff")
    body = Canvas(c.w, c.h)
    body.poly(_car_outline(c, e), "#ffffff")
    from PIL import ImageChops
    shine.im.putalpha(ImageChops.multiply(shine.im.getchannel("A"), body.im.getchannel("A")))
    c.overlay(shine)


@painter("car_wash_bg")
def p_car_wash_bg(c, e):
    """The wash bay: tiles, the brush arches and the drain."""
    w, h = c.w, c.h
    c.rect(0, 0, w, h, "#90e0ef")
    for x in range(0, int(w), 40):
        for y in range(0, int(h * 0.78), 40):
            c.rect(x + 2, y + 2, 36, 36, lighter("#90e0ef", 0.25), r=4)
    c.rect(0, h * 0.78, w, h * 0.22, "#adb5bd")
    for x in range(10, int(w), 30):
        c.line([(x, h * 0.84), (x + 14, h * 0.84)], "#6c757d", 3)
    for fx in (0.1, 0.9):
        c.rect(w * fx - 18, 20, 36, h * 0.76, "#0077b6", r=10)
        c.rect(w * fx - 12, 30, 24, h * 0.7, "#00b4d8", r=8)
    c.emoji("🫧", w * 0.22, h * 0.18, 40)
    c.emoji("🫧", w * 0.8, h * 0.3, 30)


@painter("car_platform")
def p_car_platform(c, e):
    w, h = c.w, c.h
    c.rect(0, h * 0.35, w, h * 0.65, "#6c757d", r=10)
    c.rect(0, h * 0.3, w, h * 0.2, "#adb5bd", r=8)
    for fx in (0.15, 0.5, 0.85):
        c.rect(w * fx - 14, h * 0.55, 28, h * 0.3, "#ffb703", r=4)


@painter("car_scratch")
def p_car_scratch(c, e):
    """A scratch: a grey gouge with a light edge, along the long side."""
    w, h = c.w, c.h
    rng = seeded(e)
    pts = [(2, h / 2)]
    for k in range(1, 5):
        pts.append((w * k / 5, h / 2 + rng.uniform(-h * 0.3, h * 0.3)))
    pts.append((w - 2, h / 2))
    c.line(pts, "#6c757d", max(2.0, h * 0.35))
    c.line([(x, y - 1) for x, y in pts], "#e9ecef", 1.2)


# The hose's nozzle and its water, as the game lays them out: the water
# picture hangs from its point (0.9, 0.95), which the game puts 12 left of
# and 17.4 above the hose's origin; the water hits 35 left of and 60 above
# that origin.
HOSE_TIP = (-12, -17.4)
HOSE_HIT = (-35, -60)


@painter("car_hose")
def p_car_hose(c, e):
    """The hose: a spray nozzle held at the tool's anchor (0.04 and 0.1 of
    the picture), its mouth up and to the left where the water leaves it,
    and the hose trailing to the bottom right."""
    w, h = c.w, c.h
    ox, oy = w * 0.04, h * 0.1
    tip = (ox + HOSE_TIP[0], oy + HOSE_TIP[1])
    dx, dy = HOSE_HIT[0] - HOSE_TIP[0], HOSE_HIT[1] - HOSE_TIP[1]
    d = math.hypot(dx, dy)
    ux, uy = dx / d, dy / d                      # the way the water goes
    back = (tip[0] - ux * 40, tip[1] - uy * 40)  # the nozzle's rear end, where the hose joins
    # the hose trails from the nozzle's rear as it always has: a hand that
    # holds the hose by its lowest shown part reaches the car's sills
    joint = (ox + 50, oy + 30)
    c.line([back, joint, (w * 0.3, h * 0.5), (w * 0.6, h * 0.7), (w - 4, h - 6)], "#2a9d8f", 14)
    c.line([(back[0] + 2, back[1] - 2), (joint[0], joint[1] - 3), (w * 0.3, h * 0.47), (w * 0.6, h * 0.67), (w - 4, h - 9)], "#52d1c1", 4)
    # the grip hangs below the barrel, the trigger in front of it
    grip = (back[0] - uy * 4, back[1] + ux * 4)
    c.line([grip, (grip[0] + 10, grip[1] + 22)], "#fb8500", 12)
    c.line([(tip[0] - ux * 22 - uy * 5, tip[1] - uy * 22 + ux * 5), (grip[0] + 2, grip[1] + 14)], "#e76f00", 3)
    c.line([back, (tip[0] - ux * 8, tip[1] - uy * 8)], "#ffb703", 15)
    c.line([(back[0] + uy * 4, back[1] - ux * 4), (tip[0] - ux * 9 + uy * 4, tip[1] - uy * 9 - ux * 4)],
           "#ffd166", 3.5)
    c.line([(tip[0] - ux * 9, tip[1] - uy * 9), tip], "#fb8500", 11, round_caps=False)
    c.circle(tip[0], tip[1], 4, "#8d4a00")


@painter("car_water")
def p_car_water(c, e):
    """One frame of the hose's water (frame=1..3): a jet from the nozzle's
    mouth at (0.9, 0.95) of the frame to where it hits the car, and the
    splash round that place, where the foam is rinsed."""
    w, h = c.w, c.h
    k = int(e.opt("frame", 1))
    rng = seeded(e, str(k))
    tip = (w * 0.9, h * 0.95)
    hit = (tip[0] + HOSE_HIT[0] - HOSE_TIP[0], tip[1] + HOSE_HIT[1] - HOSE_TIP[1])
    dx, dy = hit[0] - tip[0], hit[1] - tip[1]
    d = math.hypot(dx, dy)
    nx, ny = -dy / d, dx / d
    mist = Canvas(w, h)
    mist.circle(hit[0], hit[1], 26, rgba("#caf0f8", 0.45))
    mist.circle(hit[0], hit[1], 16, rgba("#f1fbff", 0.6))
    c.overlay(mist)
    # the jet widens a little on its way, with a rippling bright core
    for half, colour in ((6, rgba("#0096c7", 0.9)), (4.2, rgba("#caf0f8", 0.95))):
        c.poly([(tip[0] + nx * half * 0.6, tip[1] + ny * half * 0.6), (hit[0] + nx * half * 1.6, hit[1] + ny * half * 1.6),
                (hit[0] - nx * half * 1.6, hit[1] - ny * half * 1.6), (tip[0] - nx * half * 0.6, tip[1] - ny * half * 0.6)],
               colour)
    wave = [(tip[0] + dx * t + nx * 1.2 * math.sin(t * 9 + k * 2.1), tip[1] + dy * t + ny * 1.2 * math.sin(t * 9 + k * 2.1))
            for t in (i / 12 for i in range(13))]
    c.line(wave, rgba("#e0fbfc", 0.95), 1.6)
    # the splash: short streaks and drops thrown out all round the hit, white
    # in a blue rim so that they show on any car and on the foam
    for _ in range(16):
        a = rng.uniform(0, 2 * math.pi)
        r0, r1 = rng.uniform(5, 10), rng.uniform(14, 28)
        seg = [(hit[0] + r0 * math.cos(a), hit[1] + r0 * math.sin(a)), (hit[0] + r1 * math.cos(a), hit[1] + r1 * math.sin(a))]
        width = rng.uniform(1.6, 2.6)
        c.line(seg, rgba("#0096c7", 0.8), width + 1.2)
        c.line(seg, rgba("#f1fbff", 0.95), width)
    for _ in range(14):
        a, r = rng.uniform(0, 2 * math.pi), rng.uniform(8, 32)
        x, y, rr = hit[0] + r * math.cos(a), hit[1] + r * math.sin(a), rng.uniform(1.4, 2.8)
        c.circle(x, y, rr + 0.6, rgba("#0096c7", 0.8))
        c.circle(x, y, rr, rgba("#f1fbff", 0.95))


@painter("car_cloth")
def p_car_cloth(c, e):
    """The polishing cloth, folded; shadow draws its shadow."""
    w, h = c.w, c.h
    if e.opt("shadow"):
        c.rect(4, 6, w - 8, h - 10, rgba("#000000", 0.25), r=12)
        return
    c.poly([(4, h * 0.2), (w * 0.8, 2), (w - 4, h * 0.7), (w * 0.2, h - 3)], "#ff70a6")
    c.poly([(w * 0.2, h - 3), (w - 4, h * 0.7), (w * 0.7, h * 0.55), (w * 0.12, h * 0.75)], "#ff9770")
    for k in range(4):
        c.line([(w * (0.2 + 0.15 * k), h * 0.2), (w * (0.35 + 0.15 * k), h * 0.75)], "#ffd6e8", 1.5)


@painter("garage_spark")
def p_garage_spark(c, e):
    c.rect(0, 0, c.w, c.h, "#ffd60a", r=min(c.w, c.h) / 2)
    c.rect(c.w * 0.25, c.h * 0.2, c.w * 0.5, c.h * 0.5, "#fff3b0", r=min(c.w, c.h) / 4)
