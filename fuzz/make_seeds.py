#!/usr/bin/env python3
"""Writes the seed corpus under fuzz/corpus/: a few good files of odd sizes
and a few broken ones for the file readers, a few command lines for the CLI.
The fuzzers grow their own corpus from these; run again after a change here."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(w, h, *, bits=24, compression=0, offset=54, info=40, sig=b"BM", rows=None):
    row = (abs(w) * 3 + 3) // 4 * 4 if w > 0 else 0
    count = abs(h) if rows is None else rows
    pixels = bytes((x * 37 + y * 11) & 0xFF for y in range(count) for x in range(row))
    head = sig + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    head += struct.pack("<IiiHHIIiiII", info, w, h, 1, bits, compression, len(pixels), 0, 0, 0, 0)
    return head + bytes(max(0, offset - len(head))) + pixels


def picture3d(w, h, fmt=1, samples=None):
    depth = bytes((i * 5) % 149 for i in range(w * h if samples is None else samples))
    return bmp(w, h) + b"3D_file" + bytes([fmt, 148, 1]) + depth


FILES = {
    "1x1.bmp": bmp(1, 1),
    "3x2.bmp": bmp(3, 2),
    "641x1.bmp": bmp(641, 1),
    "4x4-v5-header.bmp": bmp(4, 4, offset=138, info=124),
    "ten-bytes.bmp": b"BM" + bytes(8),
    "8-bit.bmp": bmp(3, 2, bits=8),
    "cut-short.bmp": bmp(3, 2)[:-1],
    "negative-height.bmp": bmp(3, -2),
    "huge-in-tiny.bmp": bmp(2048, 1536, rows=0),
    "2049x1.bmp": bmp(2049, 1, rows=0),
}
PICTURES_3D = {
    "3x2.3d.bmp": picture3d(3, 2),
    "5x3-format-2.3d.bmp": picture3d(5, 3, fmt=2),
    "5x3-samples-cut.3d.bmp": picture3d(5, 3, samples=7),
    "7x1.3d.bmp": picture3d(7, 1),
}
COMMAND_LINES = {
    "full": ["--far", "2,1", "--near", "16,1", "left.bmp", "right.bmp", "--radius", "4",
             "--depth-map", "d.bmp", "--3dbmp", "p.bmp", "--width", "641", "--max-depth", "20",
             "--engine", "literal", "--threads", "2", "-q"],
    "equals": ["--far=-3,0", "--near=3,-1", "--width=1", "a", "b"],
    "help": ["--help"],
    "version": ["--version"],
    "bad": ["--far", "2", "--radius", "3.5", "--engine", "turbo", "--", "x"],
}


def write(folder, files):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(path, name), "wb") as out:
            out.write(data)


write("frame_reader", FILES)
write("depth_map", FILES)
write("picture3d", {**{k: FILES[k] for k in ("1x1.bmp", "641x1.bmp", "cut-short.bmp")}, **PICTURES_3D})
write("cli_options", {k: "\0".join(v).encode() for k, v in COMMAND_LINES.items()})
