#!/usr/bin/env python3
"""Draws the page's icons in the game's look: the sky's gradient, a pastel road running
into the distance and the pink jelly blob on it with its highlight and rim.
  web-icons.py OUT_DIR
writes icon-32.png, icon-192.png, icon-512.png (rounded corners), apple-touch-icon.png
(180 px, square: the phone rounds it) and icon-maskable-512.png (the picture kept inside
the middle 80%, the sky to the edges, as launchers cut it to their own shape)."""
import math
import struct
import sys
import zlib
from pathlib import Path

SKY_TOP = (0.55, 0.72, 1.0)
SKY_BOTTOM = (1.0, 0.90, 0.95)
ROAD = (0.99, 0.95, 0.88)
ROAD_EDGE = (0.55, 0.45, 0.95)
JELLY = (1.0, 0.42, 0.62)
JELLY_DARK = (0.80, 0.18, 0.42)
INK = (0.30, 0.18, 0.42)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def coverage(distance, pixel):
    """Share of a pixel inside a shape, from the signed distance to its edge (negative inside)."""
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def pixel_colour(u, v, pixel, inset):
    """Colour at (u, v) in 0..1 of the picture (v down); `inset` shrinks the subject toward
    the middle (maskable icons keep it in their safe zone)."""
    colour = mix(SKY_TOP, SKY_BOTTOM, min(1.0, max(0.0, v * 1.15)))
    # The subject's own coordinates.
    x = (u - 0.5) / (1.0 - 2 * inset) + 0.5
    y = (v - 0.5) / (1.0 - 2 * inset) + 0.5
    p = pixel / (1.0 - 2 * inset)
    # The road: a trapezoid from the horizon at y 0.52 to the bottom edge.
    if y > 0.52:
        t = (y - 0.52) / 0.48
        half = 0.06 + 0.44 * t
        edge = abs(x - 0.5) - half
        colour = mix(colour, ROAD_EDGE, coverage(edge, p))
        colour = mix(colour, ROAD, coverage(edge + 0.035 * (0.3 + t), p))
    # The blob: a squashed ball with a soft shadow below it.
    shadow = math.hypot((x - 0.5) / 0.30, (y - 0.83) / 0.06) - 1.0
    colour = mix(colour, INK, 0.22 * coverage(shadow * 0.06, p * 3))
    bx, by = (x - 0.5) / 0.32, (y - 0.60) / 0.25
    d = math.hypot(bx, by)
    outline = (d - 1.0) * 0.25
    if outline < p * 2:
        shade = min(1.0, max(0.0, 0.5 + 0.55 * (bx * 0.4 + by * 0.8)))
        body = mix(JELLY, JELLY_DARK, shade * shade)
        rim = max(0.0, d - 0.78) / 0.22
        body = mix(body, (1.0, 0.9, 0.95), 0.35 * rim * rim)
        spot = math.hypot((x - 0.40) / 0.075, (y - 0.49) / 0.05) - 1.0
        body = mix(body, (1.0, 1.0, 1.0), 0.95 * coverage(spot * 0.05, p))
        colour = mix(colour, INK, coverage(outline, p))
        colour = mix(colour, body, coverage(outline + 0.018, p))
    return colour


def draw(size, inset=0.0, corner=0.0):
    rows = []
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            u, v = (i + 0.5) / size, (j + 0.5) / size
            r, g, b = pixel_colour(u, v, 1.0 / size, inset)
            alpha = 1.0
            if corner > 0:
                # Rounded square: distance to the corner circles' edge.
                cx = min(max(u, corner), 1 - corner)
                cy = min(max(v, corner), 1 - corner)
                alpha = coverage(math.hypot(u - cx, v - cy) - corner, 1.0 / size)
            row += bytes(int(round(255 * min(1.0, max(0.0, c)))) for c in (r, g, b, alpha))
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: web-icons.py OUT_DIR")
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    icons = {
        "icon-32.png": (32, 0.0, 0.18),
        "icon-192.png": (192, 0.0, 0.18),
        "icon-512.png": (512, 0.0, 0.18),
        "apple-touch-icon.png": (180, 0.0, 0.0),
        "icon-maskable-512.png": (512, 0.1, 0.0),
    }
    for name, (size, inset, corner) in icons.items():
        (out / name).write_bytes(draw(size, inset, corner))


if __name__ == "__main__":
    main()
