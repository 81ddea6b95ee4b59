#!/usr/bin/env python3
"""Writes the seed corpus under fuzz/corpus/: a few good files of odd sizes
and a few broken ones for the file readers, a few command lines for the CLI.
The fuzzers grow their own corpus from these; run again after a change here.
Beside them lie the inputs a long fuzzing campaign added (named by their
SHA-1), merged in with libFuzzer's -merge=1."""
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
def skeleton_jpeg(fill):
    return b"\xff\xd8\xff\xda\x00\x02" + bytes(i * 7 % 255 for i in range(fill)) + b"\xff\xd9"


def mpo(left, right, *, big=False, images=2, entries=2, right_type=0x020002, right_delta=0):
    """Two JPEGs and a Multi-Picture index in an APP2 segment after SOI."""
    e = ">" if big else "<"
    entries_at = 8 + 2 + 3 * 12 + 4
    header_bytes = entries_at + 16 * entries
    left_size = len(left) + 8 + header_bytes
    mp_start = 2 + 8
    head = (b"MM" if big else b"II") + struct.pack(e + "HI", 42, 8) + struct.pack(e + "H", 3)
    head += struct.pack(e + "HHI4s", 0xB000, 7, 4, b"0100")
    head += struct.pack(e + "HHII", 0xB001, 4, 1, images)
    head += struct.pack(e + "HHII", 0xB002, 7, 16 * images, entries_at) + struct.pack(e + "I", 0)
    for i in range(entries):
        if i == 0:
            head += struct.pack(e + "IIIHH", 0x20020002, left_size, 0, 0, 0)
        else:
            head += struct.pack(e + "IIIHH", right_type, len(right), left_size - mp_start + right_delta, 0, 0)
    segment = b"\xff\xe2" + struct.pack(">H", 2 + 4 + len(head)) + b"MPF\0" + head
    return left[:2] + segment + left[2:] + right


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
write("mpo_index", {
    "pair-ii.mpo": mpo(skeleton_jpeg(40), skeleton_jpeg(30)),
    "pair-mm.mpo": mpo(skeleton_jpeg(40), skeleton_jpeg(30), big=True),
    "previews.mpo": mpo(skeleton_jpeg(40), skeleton_jpeg(30), right_type=0x010001),
    "three.mpo": mpo(skeleton_jpeg(40), skeleton_jpeg(30), images=3, entries=3),
    "count-1000.mpo": mpo(skeleton_jpeg(10), skeleton_jpeg(10), images=1000),
    "past-end.mpo": mpo(skeleton_jpeg(10), skeleton_jpeg(10), right_delta=500),
    "cut.mpo": mpo(skeleton_jpeg(40), skeleton_jpeg(30))[:-9],
    "plain.jpg": skeleton_jpeg(20),
})
write("cli_options", {k: "\0".join(v).encode() for k, v in COMMAND_LINES.items()})
