#!/usr/bin/env python3
"""Draws the game's flat UI icons into assets/sprites/ as PNGs (white shapes on transparency, so
the UI can tint them). Run it again after changing a shape; the PNGs are committed."""

import math
import os
import struct
import zlib

SIZE = 128
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "sprites")


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def coverage(shape, px, py):
    covered = 0
    for sy in range(4):
        for sx in range(4):
            x = px + (sx + 0.5) / 4 - SIZE / 2
            y = SIZE / 2 - (py + (sy + 0.5) / 4)
            covered += 1 if shape(x, y) <= 0 else 0
    return covered / 16


def render(shape, disk=None):
    """shape(x, y) -> signed distance in pixels (negative inside), 4x4 supersampled. Plain icons
    are white on transparency; with `disk` (r, g, b) the icon sits in white on a disk of that colour."""
    rows = []
    back = circle(0, 0, 63)
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            a = coverage(shape, px, py)
            if disk is None:
                row += [255, 255, 255, int(a * 255)]
                continue
            d = coverage(back, px, py)
            # The symbol shrinks a little to leave a rim of the disk around it.
            colour = [int(c + (255 - c) * a) for c in disk]
            row += colour + [int(max(a, d) * 255)]
        rows.append(row)
    return rows


def render_outlined(shape, width, outline):
    """A white shape with an `outline` (r, g, b) rim `width` pixels wide, to stand out on light and
    dark ground alike."""
    grown = lambda x, y: shape(x, y) - width
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            inner, outer = coverage(shape, px, py), coverage(grown, px, py)
            f = inner / outer if outer > 0 else 0
            row += [int(c + (255 - c) * f) for c in outline] + [int(outer * 255)]
        rows.append(row)
    return rows


def scaled(shape, factor):
    return lambda x, y: shape(x / factor, y / factor) * factor


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


def box(cx, cy, hw, hh, radius=0.0):
    def d(x, y):
        qx, qy = abs(x - cx) - hw + radius, abs(y - cy) - hh + radius
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    return d


def segment(ax, ay, bx, by, width):
    def d(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - width / 2
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def arc(cx, cy, r, width, start, end):
    """A ring between two angles (degrees, counter-clockwise from +x)."""
    def d(x, y):
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
        inside = (start <= angle <= end) if start <= end else (angle >= start or angle <= end)
        if inside:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (start, end)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return d


def triangle(p0, p1, p2):
    def d(x, y):
        def side(a, b):
            return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])
        s = [side(p0, p1), side(p1, p2), side(p2, p0)]
        inside = all(v >= 0 for v in s) or all(v <= 0 for v in s)
        edge = min(segment(*p0, *p1, 0)(x, y), segment(*p1, *p2, 0)(x, y), segment(*p2, *p0, 0)(x, y))
        return -edge if inside else edge
    return d


def gear():
    teeth = [box(0, 0, 0, 0)]
    shapes = [circle(0, 0, 36)]
    for i in range(8):
        a = math.radians(i * 45)
        shapes.append(segment(36 * math.cos(a), 36 * math.sin(a), 50 * math.cos(a), 50 * math.sin(a), 18))
    del teeth
    return minus(union(*shapes), circle(0, 0, 15))


def speaker():
    body = union(box(-30, 0, 12, 14, 3), triangle((-22, 0), (8, 32), (8, -32)))
    return body


def sound_on():
    return union(speaker(), arc(10, 0, 24, 8, 300, 60), arc(10, 0, 40, 8, 305, 55))


def slash():
    return segment(-44, -44, 44, 44, 10)


def sound_off():
    return union(minus(speaker(), segment(-44, -44, 44, 44, 24)), slash())


def phone():
    return minus(box(0, 0, 20, 38, 8), box(0, 2, 13, 27, 2))


def vibro_on():
    waves = [segment(s * 32, -18, s * 32, 18, 7) for s in (-1, 1)] + [segment(s * 44, -10, s * 44, 10, 7) for s in (-1, 1)]
    return union(phone(), *waves)


def vibro_off():
    return union(minus(phone(), segment(-44, -44, 44, 44, 24)), slash())


def restart():
    return union(arc(0, 0, 34, 12, 60, 360), triangle((10, 34 + 20), (10, 34 - 20), (36, 34)))


def quit_icon():
    """Leaving: an open door frame with an arrow walking out of it to the right."""
    frame = minus(box(-14, 0, 26, 40, 4), box(-14, 0, 16, 30))
    doorway = box(12, 0, 12, 22)
    arrow = union(segment(-12, 0, 30, 0, 11), triangle((24, 20), (24, -20), (48, 0)))
    return union(minus(frame, doorway), arrow)


def bolt():
    return union(triangle((16, 66), (-36, -8), (10, -8)), triangle((-10, 8), (36, 8), (-16, -66)),
                 box(0, 0, 10, 8))


def hand():
    """A hand pointing up, the fingertip at the top, a little left of the middle."""
    palm = box(4, -20, 28, 26, 12)
    index = segment(-14, 0, -14, 46, 20)
    folded = [segment(6, 2, 6, 10, 18), segment(22, 0, 22, 8, 16), segment(34, -4, 34, 2, 14)]
    thumb = segment(-28, -28, -38, -8, 16)
    cuff = box(4, -54, 22, 6, 3)
    return union(palm, index, thumb, cuff, *folded)


def coin():
    return minus(circle(0, 0, 52), ring(0, 0, 38, 6))


ICONS = {
    "IconGear": gear(),
    "IconSoundOn": sound_on(),
    "IconSoundOff": sound_off(),
    "IconVibroOn": vibro_on(),
    "IconVibroOff": vibro_off(),
    "IconRestart": restart(),
    "IconQuit": quit_icon(),
    "IconCoin": coin(),
    "Round": circle(0, 0, 62),
    "Ring": ring(0, 0, 56, 10),
    "RoundedBox": box(0, 0, 62, 62, 26),
}

BLUE = (0x45, 0x7B, 0x9D)
NAVY = (0x1D, 0x35, 0x57)
RED = (0xE6, 0x39, 0x46)

# Round buttons: a white symbol on a coloured disk, in one picture, so a button's image can swap
# between its on and off pictures.
BUTTONS = {
    "ButtonGear": (gear(), NAVY),
    "ButtonSoundOn": (sound_on(), BLUE),
    "ButtonSoundOff": (sound_off(), BLUE),
    "ButtonVibroOn": (vibro_on(), BLUE),
    "ButtonVibroOff": (vibro_off(), BLUE),
    "ButtonRestart": (restart(), BLUE),
    "ButtonQuit": (quit_icon(), RED),
    "ButtonDeveloper": (bolt(), BLUE),
}

# Pictures that must show on the platform as well as on the sky: white with a dark rim.
OUTLINED = {
    "Hand": (hand(), 6, (0x28, 0x28, 0x30)),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, shape in ICONS.items():
        write_png(os.path.join(OUT, name + ".png"), render(shape))
        print("wrote", name)
    for name, (shape, colour) in BUTTONS.items():
        write_png(os.path.join(OUT, name + ".png"), render(scaled(shape, 0.62), colour))
        print("wrote", name)
    for name, (shape, width, outline) in OUTLINED.items():
        write_png(os.path.join(OUT, name + ".png"), render_outlined(shape, width, outline))
        print("wrote", name)
