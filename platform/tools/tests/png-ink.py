#!/usr/bin/env python3
"""Prints a PNG's width, height and ink: the pixels far from the colour most of it has.
   png-ink.py <file.png> [<top> <bottom>]   (8-bit RGB or RGBA, not interlaced, as the toolkit writes them)
   With a band, the ink counts only its rows, top included, bottom not, against the band's own
   commonest colour."""
import struct
import sys
import zlib
from collections import Counter


def rows(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: no PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: not 8-bit RGB(A), or interlaced")
    size = 4 if colour == 6 else 3
    raw, stride, previous, out = zlib.decompress(idat), width * size, bytearray(width * size), []
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - size] if x >= size else 0
            up, corner = previous[x], previous[x - size] if x >= size else 0
            if kind == 1: line[x] = (line[x] + left) & 255
            elif kind == 2: line[x] = (line[x] + up) & 255
            elif kind == 3: line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        out.append([tuple(line[x:x + 3]) for x in range(0, stride, size)])
        previous = line
    return width, height, out


width, height, pixels = rows(sys.argv[1])
if len(sys.argv) == 4:
    pixels = pixels[int(sys.argv[2]):int(sys.argv[3])]
common = Counter(p for row in pixels for p in row).most_common(1)[0][0]
ink = sum(1 for row in pixels for p in row if sum(abs(a - b) for a, b in zip(p, common)) > 60)
print(width, height, ink)
