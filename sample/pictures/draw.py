#!/usr/bin/env python3
"""Draws the sample's pictures as PNG files beside this script, once; the build only
packs the PNG files (pack.txt). An artist replaces any PNG file with one of the same
size and use (docs/content.md, "The sample's pictures") and the build packs it.

  sample/pictures/draw.py

Every shape is a flat colour with an anti-aliased edge: the menus are drawn at 16 bits
and their pictures are dithered, where broad soft gradients would show as grain.
Shadows fall only a few pixels below a shape. Only the standard library is used.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The palette of the Plain skin and the menus.
NIGHT = (20, 24, 52)            # the purchase menu's ground
NIGHT_SPOT = (27, 33, 70)       # its large rings
NIGHT_SPOT2 = (33, 40, 84)
SEA = (13, 33, 46)              # the referral menu's ground
SEA_SPOT = (18, 45, 60)
SEA_SPOT2 = (23, 55, 72)
PANEL = (35, 43, 84)            # panels and windows
SECONDARY = (62, 74, 134)       # secondary buttons
SECONDARY_HOVER = (80, 95, 166)
SECONDARY_PRESSED = (45, 55, 104)
ACCENT = (255, 122, 47)         # the primary button
ACCENT_HOVER = (255, 148, 84)
ACCENT_PRESSED = (222, 98, 28)
ROW_BUTTON = (255, 164, 64)     # the buttons of the game list's white rows
ROW_BUTTON_HOVER = (255, 186, 104)
ROW_BUTTON_PRESSED = (232, 136, 40)
GOLD = (255, 201, 64)
WHITE = (255, 255, 255)


def on_16_bits(colour):
    """The colour moved to the nearest one that 5-6-5 pixels hold exactly: a flat area of
    it dithers to itself, the same in every pixel format."""
    def channel(v, bits):
        n = int(round(v * ((1 << bits) - 1) / 255.0))
        return (n << (8 - bits)) | (n >> (2 * bits - 8))
    return (channel(colour[0], 5), channel(colour[1], 6), channel(colour[2], 5))


def write_png(name, width, height, pixels):
    """pixels: a list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((clamp(r), clamp(g), clamp(b), clamp(a)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    path = os.path.join(HERE, name + ".png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(round(v))))


def picture(name, width, height, pixel):
    write_png(name, width, height, [[pixel(x + 0.5, y + 0.5) for x in range(width)] for y in range(height)])


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def cover(distance):
    """Coverage of a pixel whose centre lies at that signed distance outside a shape."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_box(x, y, left, top, right, bottom, radius):
    """Signed distance from (x, y) to the rounded rectangle (negative inside)."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def over(base, colour, alpha):
    """colour (r, g, b) with alpha 0..1 over the RGBA pixel base."""
    a = base[3] / 255.0
    out = alpha + a * (1 - alpha)
    if out <= 0:
        return (0, 0, 0, 0)
    return tuple((colour[i] * alpha + base[i] * a * (1 - alpha)) / out for i in range(3)) + (out * 255,)


# A bordered shape (window or button) of corner radius R: the masks that round its
# background, and a frame of four corners and four edges drawn over it: a light rim of
# one pixel along the top, a faint one down the sides and a shadow of S pixels below.
def shape_pieces(folder, prefix, r, rim, shadow):
    top_rim, side_rim = rim
    size = r + shadow

    def shape_pixel(x, y, w, h):
        # A pixel of a w x h shape's frame, in the shape's own coordinates (the shape
        # covers 0..w, 0..h; y may run below it into the shadow).
        d = rounded_box(x, y, 0, 0, w, h, r)
        inside = cover(d)
        rim_band = cover(d + 1.0)
        ring = inside - rim_band
        p = (0, 0, 0, 0)
        # The shadow: the shape moved down by half the shadow, its edge softened.
        ds = rounded_box(x, y, 0, shadow * 0.5, w, h + shadow * 0.5, r)
        shade = max(0.0, min(1.0, (shadow * 0.5 - ds) / shadow)) * (1 - inside)
        if shade > 0:
            p = over(p, (0, 0, 0), 0.38 * shade * shade)
        if ring > 0 and y < h - r:
            alpha = side_rim + (top_rim - side_rim) * max(0.0, min(1.0, (r - y) / r))
            p = over(p, WHITE, alpha * ring)
        return p

    # A notional shape much larger than the corners, so that the corners and edges are
    # cut from its frame.
    w = h = 4 * size
    corners = {
        "TL": (0, 0, r, r),
        "TR": (w - r, 0, r, r),
        "BL": (0, h - r, r, r + shadow),
        "BR": (w - r, h - r, r, r + shadow),
    }
    for suffix, (x0, y0, cw, ch) in corners.items():
        mask = "%s/%s Mask %s" % (folder, prefix, suffix)
        picture(mask, r, r, lambda x, y: (255, 255, 255, 255 * cover(rounded_box(x + x0, y + y0, 0, 0, w, h, r))))
        name = "%s/%s Frame %s" % (folder, prefix, suffix)
        picture(name, cw, ch, lambda x, y: shape_pixel(x + x0, y + y0, w, h))
    edges = {
        "Top": (w // 2, 0, 1, 1),
        "Left": (0, h // 2, 1, 1),
        "Right": (w - 1, h // 2, 1, 1),
        "Bottom": (w // 2, h - 1, 1, 1 + shadow),
    }
    for suffix, (x0, y0, ew, eh) in edges.items():
        name = "%s/%s Edge %s" % (folder, prefix, suffix)
        picture(name, ew, eh, lambda x, y: shape_pixel(x0 + x, y0 + y, w, h))


def flat(name, colour, width=64, height=64):
    colour = on_16_bits(colour)
    picture(name, width, height, lambda x, y: tuple(colour) + (255,))


# A pill-shaped picture button (the primary button) drawn at twice its design size,
# with a light rim along its top and a short shadow below.
def pill(name, width, height, colour, shadow):
    r = (height - shadow) / 2

    def pixel(x, y):
        body = rounded_box(x, y, 0, 0, width, height - shadow, r)
        inside = cover(body)
        p = (0, 0, 0, 0)
        ds = rounded_box(x, y, 0, shadow * 0.6, width, height - shadow * 0.4, r)
        shade = max(0.0, min(1.0, (shadow * 0.5 - ds) / shadow)) * (1 - inside)
        if shade > 0:
            p = over(p, (0, 0, 0), 0.45 * shade)
        if inside > 0:
            face = colour
            # A lighter band along the top third: one step, not a gradient.
            if y < (height - shadow) * 0.45:
                face = mix(colour, WHITE, 0.10)
            rim = cover(body + 2.0)
            face = mix(face, WHITE, 0.35 * (inside - rim) if y < (height - shadow) / 2 else 0)
            p = over(p, face, inside)
        return p

    picture(name, width, height, pixel)


def caption_plate(name, width, height):
    r = height / 2

    def pixel(x, y):
        d = rounded_box(x, y, 0, 0, width, height, r)
        inside = cover(d)
        p = (0, 0, 0, 0)
        if inside > 0:
            p = over(p, GOLD, inside)
        return p

    picture(name, width, height, pixel)


def background(name, ground, spot, spot2, rings):
    width, height = 1024, 768
    ground, spot, spot2 = on_16_bits(ground), on_16_bits(spot), on_16_bits(spot2)

    def pixel(x, y):
        c = ground
        for cx, cy, radius, which in rings:
            d = math.hypot(x - cx, y - cy) - radius
            if d < 0.5:
                c = mix(c, spot2 if which else spot, cover(d))
        return tuple(c) + (255,)

    picture(name, width, height, pixel)


def radio(name, pressed):
    def pixel(x, y):
        d = math.hypot(x - 9, y - 9)
        ring = cover(d - 8.5)
        p = (0, 0, 0, 0)
        if ring > 0:
            p = over(p, (255, 255, 255), ring)
            p = over(p, (190, 198, 228) if not pressed else ACCENT, cover(d - 8.5) - cover(d - 7.0))
            if pressed:
                p = over(p, ACCENT, cover(d - 4.5))
        return p

    picture(name, 18, 18, pixel)


def spinner():
    size, dots = 48, 8
    for frame in range(dots):
        def pixel(x, y, frame=frame):
            p = (0, 0, 0, 0)
            for d in range(dots):
                angle = 2 * math.pi * d / dots
                cx = size / 2 + 16 * math.sin(angle)
                cy = size / 2 - 16 * math.cos(angle)
                c = cover(math.hypot(x - cx, y - cy) - 4.5)
                if c > 0:
                    age = ((frame - d) % dots) / dots
                    p = over(p, mix(GOLD, SECONDARY, age * 1.4), c * (1 - 0.6 * age))
            return p
        picture("Anim/Spinner/spin %d" % (frame + 1), size, size, pixel)


def inside_polygon(x, y, polygon):
    inside = False
    j = len(polygon) - 1
    for i in range(len(polygon)):
        xi, yi = polygon[i]
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def pointer(name, width, height, outline):
    def pixel(x, y):
        outer = inner = 0
        for sy in range(4):
            for sx in range(4):
                px, py = x - 0.5 + (sx + 0.5) / 4, y - 0.5 + (sy + 0.5) / 4
                if inside_polygon(px, py, outline):
                    outer += 1
                    if all(inside_polygon(px + dx, py + dy, outline) for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))):
                        inner += 1
        if not outer:
            return (0, 0, 0, 0)
        white = inner / outer
        return tuple(mix((20, 24, 52), WHITE, white)) + (255 * outer / 16,)

    picture(name, width, height, pixel)


def game_picture(number, sky, ground, motif, shape):
    width, height = 200, 150

    def pixel(x, y):
        hill = 104 + 12 * math.sin(2 * math.pi * (x + number * 7) / 140.0)
        c = mix(sky, ground, cover(hill - y))
        for i in range(4):
            cx = 30 + i * 47
            cy = 62 + 10 * math.sin(i * 1.7 + number)
            r = 17 - (i % 2) * 4
            px, py = x - cx, y - cy
            if shape == 0:
                d = math.hypot(px, py) - r
            elif shape == 1:
                d = (abs(px) + abs(py) - r) / math.sqrt(2)
            else:
                angle = math.atan2(py, px) + math.pi / 2
                swing = abs(math.fmod(angle * 5 / (2 * math.pi) + 100.0, 1.0) - 0.5) * 2
                d = math.hypot(px, py) - r * (0.5 + 0.5 * swing)
            tint = motif if i % 2 == 0 else mix(motif, (0, 0, 0), 0.2)
            c = mix(c, tint, cover(d))
        return tuple(c) + (255,)

    picture("Catalogue/%dL" % number, width, height, pixel)


def main():
    shape_pieces("Skins/Plain", "Window", 14, (0.16, 0.06), 7)
    shape_pieces("Skins/Plain", "Button", 8, (0.22, 0.08), 3)
    flat("Skins/Plain/Background", PANEL)
    flat("Skins/Plain/Button", SECONDARY, 64, 32)
    flat("Skins/Plain/Button Hover", SECONDARY_HOVER, 64, 32)
    flat("Skins/Plain/Button Pressed", SECONDARY_PRESSED, 64, 32)
    flat("Skins/Plain/Row Button", ROW_BUTTON, 64, 32)
    flat("Skins/Plain/Row Button Hover", ROW_BUTTON_HOVER, 64, 32)
    flat("Skins/Plain/Row Button Pressed", ROW_BUTTON_PRESSED, 64, 32)
    caption_plate("Skins/Plain/Title Plate", 260, 30)
    pill("Pictures/Buy Button", 440, 112, ACCENT, 8)
    pill("Pictures/Buy Button Hover", 440, 112, ACCENT_HOVER, 8)
    pill("Pictures/Buy Button Pressed", 440, 112, ACCENT_PRESSED, 8)
    background("Purchase_Background", NIGHT, NIGHT_SPOT, NIGHT_SPOT2,
               [(880, 120, 260, 0), (120, 700, 220, 0), (960, 640, 120, 1), (300, 60, 70, 1), (60, 300, 40, 1)])
    background("Referral_Background", SEA, SEA_SPOT, SEA_SPOT2,
               [(140, 110, 240, 0), (930, 690, 260, 0), (860, 140, 90, 1), (520, 720, 60, 1), (990, 420, 36, 1)])
    for pressed in (False, True):
        radio("Main_Radio_Pressed" if pressed else "Main_Radio_Normal", pressed)
    spinner()
    pointer("MousePointer", 20, 26, [(1, 1), (1, 21), (6, 16.5), (9.5, 24.5), (13, 23), (9.5, 15.5), (16, 15.5)])
    pointer("MouseText", 12, 24, [(1, 1), (11, 1), (11, 4), (7.5, 4), (7.5, 20), (11, 20), (11, 23), (1, 23),
                                           (1, 20), (4.5, 20), (4.5, 4), (1, 4)])
    pointer("MouseFinger", 22, 26, [(6, 3), (7, 1), (9, 1), (10, 3), (10, 10), (13, 10), (15, 11), (17.5, 11.5),
                                             (20, 13), (20.5, 19), (18, 24.5), (8, 24.5), (3, 18), (1.5, 14), (3, 12.5),
                                             (6, 15)])
    looks = [
        (1001, (96, 170, 230), (52, 104, 170), (240, 248, 255), 0),
        (1002, (150, 210, 140), (64, 130, 60), (226, 60, 124), 1),
        (1003, (40, 40, 96), (26, 26, 56), (255, 200, 80), 2),
        (1004, (250, 190, 140), (226, 200, 150), (236, 100, 84), 2),
        (1005, (24, 28, 68), (48, 38, 84), (250, 246, 206), 2),
        (1006, (232, 150, 90), (150, 80, 40), (252, 232, 200), 1),
        (1007, (120, 210, 210), (206, 192, 150), (255, 140, 90), 0),
        (1008, (190, 150, 110), (110, 80, 60), (236, 204, 120), 0),
        (1009, (170, 220, 250), (108, 180, 80), (255, 236, 90), 0),
        (1010, (70, 120, 176), (40, 70, 110), (242, 222, 160), 1),
        (1011, (200, 220, 242), (240, 245, 250), (110, 152, 220), 2),
        (1012, (110, 70, 144), (60, 40, 84), (250, 160, 220), 1),
    ]
    for look in looks:
        game_picture(*look)


if __name__ == "__main__":
    main()
