#!/usr/bin/env python3
"""Draws icon 128 (a small blue turtle) as a 32x32 and a 48x48 image in 24-bit colour."""
import struct
import sys


def pixel(x, y, n):
    # Coordinates scaled to a 0..1 square; the turtle faces right.
    u, v = (x + 0.5) / n, (y + 0.5) / n
    def inside(cx, cy, rx, ry):
        return ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1.0
    if inside(0.46, 0.52, 0.30, 0.22):                      # shell
        edge = not inside(0.46, 0.52, 0.25, 0.17)
        spot = inside(0.46, 0.52, 0.09, 0.07) or inside(0.30, 0.50, 0.06, 0.05) \
            or inside(0.62, 0.50, 0.06, 0.05)
        if edge:
            return (20, 50, 140)
        return (120, 170, 240) if spot else (40, 100, 210)
    if inside(0.82, 0.46, 0.11, 0.09):                      # head
        return (10, 10, 10) if inside(0.86, 0.43, 0.02, 0.02) else (90, 190, 120)
    for cx in (0.28, 0.64):                                 # legs
        if inside(cx, 0.74, 0.07, 0.08):
            return (90, 190, 120)
    if inside(0.13, 0.56, 0.06, 0.035):                     # tail
        return (90, 190, 120)
    return None


def image(n):
    rows = []
    mask_rows = []
    for y in range(n - 1, -1, -1):                          # bottom-up
        row = b""
        bits = 0
        mask = b""
        for x in range(n):
            p = pixel(x, y, n)
            r, g, b = p if p else (0, 0, 0)
            row += bytes((b, g, r))
            bits = (bits << 1) | (0 if p else 1)
            if x % 8 == 7:
                mask += bytes((bits,))
                bits = 0
        row += b"\0" * ((4 - len(row) % 4) % 4)
        mask += b"\0" * ((4 - len(mask) % 4) % 4)
        rows.append(row)
        mask_rows.append(mask)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 24, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + b"".join(mask_rows)


def main(path):
    images = [(n, image(n)) for n in (32, 48)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in images:
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 24, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "aogame.ico")
