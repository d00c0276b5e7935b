#!/usr/bin/env python3
"""Draws the tray watcher's icon and its About picture.

make_art.py OUTDIR writes OUTDIR/Traywatch.ico (16x16 and 32x32, 32-bit
with alpha) and OUTDIR/about.bmp (100x244, 24-bit). Both show a silver disc
with a rainbow sheen; the picture puts it low on a night-blue ground.
"""
import math
import struct
import sys


def disc_colour(dx, dy, r_outer, r_hole):
    """Colour of a disc at offset (dx, dy) from its centre, or None outside."""
    r = math.hypot(dx, dy)
    if r > r_outer or r < r_hole:
        return None
    if r < r_hole * 1.9:  # the clear hub ring
        return (200, 206, 214)
    a = math.atan2(dy, dx)
    # A sheen that runs twice round the disc, brighter towards the rim.
    sheen = 0.5 + 0.5 * math.cos(2 * a)
    hue = (a / (2 * math.pi) + r / r_outer * 0.35) % 1.0
    rb, gb, bb = hsv(hue, 0.45, 1.0)
    base = 150 + 60 * sheen
    k = 0.55
    c = tuple(int(base * (1 - k) + v * k) for v in (rb, gb, bb))
    if r > r_outer - 1.2:  # a dark rim
        c = tuple(v // 2 for v in c)
    return c


def hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return (int(r * 255), int(g * 255), int(b * 255))


def icon_image(size):
    """Rows top to bottom of (r, g, b, a)."""
    c = (size - 1) / 2.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            # Four samples per pixel for smooth edges.
            acc = [0, 0, 0, 0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    col = disc_colour(x - c + sx - 0.5, y - c + sy - 0.5, size / 2.0 - 0.5, size / 10.0)
                    if col:
                        acc[0] += col[0]; acc[1] += col[1]; acc[2] += col[2]; acc[3] += 1
            n = acc[3]
            row.append((acc[0] // n, acc[1] // n, acc[2] // n, n * 255 // 4) if n else (0, 0, 0, 0))
        rows.append(row)
    return rows


def ico_entry_data(size):
    rows = icon_image(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b''
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + xor + mask


def write_ico(path):
    sizes = (32, 16)
    datas = [ico_entry_data(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, d in zip(sizes, datas):
        out += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(d), offset)
        offset += len(d)
    with open(path, 'wb') as f:
        f.write(out + b''.join(datas))


def write_about(path, w=100, h=244):
    cx, cy, ro = w / 2.0, h * 0.66, 40.0
    rows = []
    for y in range(h):
        t = y / (h - 1)
        ground = (int(12 + 30 * t), int(24 + 50 * t), int(60 + 110 * t))
        row = []
        for x in range(w):
            col = disc_colour(x - cx, y - cy, ro, 5.0)
            # Faint stars in the upper half.
            if col is None and y < h * 0.4 and (x * 7919 + y * 104729) % 997 < 4:
                col = (220, 225, 255)
            row.append(col or ground)
        rows.append(row)
    stride = (w * 3 + 3) & ~3
    pixels = b''
    for row in reversed(rows):
        line = b''.join(bytes((b, g, r)) for (r, g, b) in row)
        pixels += line + b'\0' * (stride - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, 'wb') as f:
        f.write(head + info + pixels)


if __name__ == '__main__':
    out = sys.argv[1]
    write_ico(out + '/Traywatch.ico')
    write_about(out + '/about.bmp')
