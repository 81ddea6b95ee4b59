#!/usr/bin/env python3
"""Renders the sample stereo pair: textured planes at known offsets.

The scene is a far background and three rectangles in front of it, each at
its own offset (position in the left frame minus position in the right
frame, in frame pixels, y counted from the bottom row).  The whole scene sits
one row higher in the left frame (dy = 1), as when the cameras are not quite
level.  The output is deterministic: the same bytes on every run and every
machine.

    python3 samples/make_sample_pair.py [output folder]   (default: samples/)
"""

import struct
import sys
from pathlib import Path

WIDTH = 320
HEIGHT = 240
SCENE_DY = 1


class Plane:
    """A rectangle of the right frame (bounds inclusive) seen at offset (dx, SCENE_DY)."""

    def __init__(self, name, dx, x0, y0, x1, y1, tint):
        self.name, self.dx = name, dx
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.tint = tint

    def covers(self, x, y):
        return self.x0 <= x <= self.x1 and self.y0 <= y <= self.y1


# Far to near: a nearer plane hides whatever lies behind it.
BACKGROUND = Plane("фон", 2, -10**6, -10**6, 10**6, 10**6, (70, 110, 90))
PLANES = [
    BACKGROUND,
    Plane("A", 5, 20, 40, 139, 209, (150, 90, 60)),
    Plane("B", 9, 175, 125, 299, 219, (60, 80, 160)),
    Plane("C", 14, 110, 20, 229, 99, (170, 160, 70)),
]


def noise(seed, u, v, channel):
    """A 32-bit integer hash: every texel of every plane differs from its
    neighbours, so a window of it matches in one place only."""
    h = (seed * 0x9E3779B1 + u * 0x85EBCA77 + v * 0xC2B2AE3D + channel * 0x27D4EB2F) & 0xFFFFFFFF
    h ^= h >> 15
    h = (h * 0x2C1B3C6D) & 0xFFFFFFFF
    h ^= h >> 12
    h = (h * 0x297A2D39) & 0xFFFFFFFF
    h ^= h >> 15
    return h


def texel(index, u, v):
    """Colour (blue, green, red) of plane `index` at left-frame position (u, v).

    The texture is tied to the plane, not to the frame, so both frames see
    the same colours at corresponding points."""
    plane = PLANES[index]
    colour = []
    for channel, base in enumerate(reversed(plane.tint)):  # tint is RGB, BMP wants BGR
        coarse = noise(index, u // 4, v // 4, channel) % 61 - 30  # blotches one sees
        fine = noise(index + 100, u, v, channel) % 81 - 40  # detail the matching needs
        colour.append(max(0, min(255, base + coarse + fine)))
    return tuple(colour)


def frontmost(x, y):
    """Index of the plane seen at right-frame pixel (x, y)."""
    for index in range(len(PLANES) - 1, -1, -1):
        if PLANES[index].covers(x, y):
            return index
    raise AssertionError("the background covers everything")


def right_pixel(x, y):
    index = frontmost(x, y)
    return texel(index, x + PLANES[index].dx, y + SCENE_DY)


def left_pixel(u, v):
    # The nearest plane whose right-frame rectangle, moved by its offset, covers (u, v).
    for index in range(len(PLANES) - 1, -1, -1):
        plane = PLANES[index]
        if plane.covers(u - plane.dx, v - SCENE_DY):
            return texel(index, u, v)
    raise AssertionError("the background covers everything")


def bmp_bytes(pixel):
    """An uncompressed 24-bit BMP with the 54-byte header, bottom row first."""
    row_bytes = (WIDTH * 3 + 3) // 4 * 4
    image_bytes = row_bytes * HEIGHT
    header = b"BM" + struct.pack("<IHHI", 54 + image_bytes, 0, 0, 54)
    header += struct.pack("<iiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, image_bytes, 0, 0, 0, 0)
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            row.extend(pixel(x, y))
        row.extend(b"\0" * (row_bytes - len(row)))
        rows.append(bytes(row))
    return header + b"".join(rows)


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent
    (folder / "left.bmp").write_bytes(bmp_bytes(left_pixel))
    (folder / "right.bmp").write_bytes(bmp_bytes(right_pixel))


if __name__ == "__main__":
    main()
