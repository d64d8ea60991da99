#!/usr/bin/env python3
"""Checks that a solo-game screenshot shows the well the dump describes.

    check_well_shot.py SCREENSHOT.png DUMP.json

Every settled cell of player 1's well in the lower half (rows 10 to 19, below
where the falling piece and its landing shadow can be early in a game) must
be drawn as a bright block at its place on the 1280 x 720 picture, and no
empty one there may be (the dark floor, or the dim landing shadow of the
falling piece). Exits 1 with the cells that
differ, 0 when all match. Uses only the standard library (PNG: 8-bit RGB or
RGBA, not interlaced, as the game writes them)."""
import json
import struct
import sys
import zlib

# The solo well on the 1280 x 720 picture: its top-left cell's corner and
# the cell size, in pixels.
WELL_X, WELL_Y, CELL = 500, 98, 26


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unsupported PNG kind")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def main():
    shot, dump = sys.argv[1], sys.argv[2]
    width, height, channels, rows = read_png(shot)
    if (width, height) != (1280, 720):
        print(f"{shot}: {width} x {height}, not 1280 x 720")
        return 1
    well = json.load(open(dump, encoding="utf-8"))["Player1"]["rows"]
    wrong, filled = [], 0
    for r in range(10, 20):
        for c in range(10):
            x, y = WELL_X + c * CELL + CELL // 2, WELL_Y + r * CELL + CELL // 2
            pixel = rows[y][x * channels:x * channels + 3]
            bright = max(pixel)
            full = well[r][c] != "."
            filled += full
            if (full and bright < 150) or (not full and bright > 130):
                wrong.append(f"row {r} column {c}: {'block' if full else 'empty'} drawn as {tuple(pixel)}")
    if filled == 0:
        wrong.append("the dump shows no settled block in the lower half of the well")
    for line in wrong:
        print(line)
    print(f"{shot}: {'the well as dumped' if not wrong else 'the well differs'} ({filled} blocks)")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
