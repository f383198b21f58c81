#!/usr/bin/env python3
"""Draws icon 128, a small blue turtle, as a 32x32 and a 48x48 image in 24-bit colour.

Run it from res/ to rewrite aogame.ico: python3 make_icon.py aogame.ico
"""
import struct
import sys

SHELL_DARK = (22, 52, 128)
SHELL = (40, 104, 206)
PLATE = (92, 156, 236)
SHINE = (178, 214, 255)
RIM = (30, 78, 168)
SKIN = (86, 178, 112)
SKIN_DARK = (48, 120, 70)
EYE = (16, 16, 16)
OUTLINE = (18, 36, 60)


def inside(u, v, cx, cy, rx, ry):
    return ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1.0


def part(u, v):
    """What lies at (u, v) of the unit square; the turtle faces right."""
    # The shell: a dome over a flat rim.
    if v <= 0.62 and inside(u, v, 0.46, 0.62, 0.33, 0.34):
        if inside(u, v, 0.36, 0.40, 0.07, 0.04):
            return SHINE
        # Plates: a centre plate and a ring of side plates, parted by dark seams.
        if inside(u, v, 0.46, 0.52, 0.11, 0.08):
            return PLATE
        for cx, cy in ((0.26, 0.56), (0.66, 0.56), (0.33, 0.40), (0.59, 0.40), (0.46, 0.35)):
            if inside(u, v, cx, cy, 0.075, 0.06):
                return PLATE
        if not inside(u, v, 0.46, 0.62, 0.29, 0.30):
            return SHELL_DARK
        return SHELL
    if 0.62 < v <= 0.68 and 0.14 <= u <= 0.78:
        return RIM
    # Head and neck.
    if inside(u, v, 0.86, 0.50, 0.10, 0.09) or (0.74 <= u <= 0.84 and 0.50 <= v <= 0.60):
        if inside(u, v, 0.89, 0.47, 0.022, 0.025):
            return EYE
        return SKIN
    # Legs: the near ones in front, the far ones a shade darker.
    for cx, colour in ((0.24, SKIN), (0.66, SKIN), (0.36, SKIN_DARK), (0.78, SKIN_DARK)):
        if inside(u, v, cx, 0.74, 0.065, 0.09) and v >= 0.66:
            return colour
    if inside(u, v, 0.11, 0.63, 0.06, 0.03):  # tail
        return SKIN
    return None


def render(n):
    grid = [[part((x + 0.5) / n, (y + 0.5) / n) for x in range(n)] for y in range(n)]
    # A one-pixel outline around the whole figure keeps it crisp on any background.
    out = [row[:] for row in grid]
    for y in range(n):
        for x in range(n):
            if grid[y][x] is None:
                near = [grid[j][i] for j in (y - 1, y, y + 1) for i in (x - 1, x, x + 1)
                        if 0 <= j < n and 0 <= i < n]
                if any(p is not None for p in near):
                    out[y][x] = OUTLINE
    return out


def image(n):
    grid = render(n)
    rows = []
    mask_rows = []
    for y in range(n - 1, -1, -1):  # bottom-up
        row = b""
        bits = 0
        mask = b""
        for x in range(n):
            p = grid[y][x]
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
