#!/usr/bin/env python3
"""Paints the fund-flow windows' bar bitmaps: short horizontal strips,
shaded across like a rod so that they keep their look when a bar stretches
them. Red buys, green sells; the six behaviour classes take the wheel's
colours. Run once; the PNG files are committed."""
import struct
import zlib

BARS = {
    # id: (width, height, (r, g, b))
    446: (24, 6, (230, 30, 30)),    # 主力 buy
    450: (24, 6, (30, 200, 60)),    # 主力 sell
    447: (16, 6, (255, 90, 90)),    # 散户 buy
    451: (16, 6, (90, 230, 120)),   # 散户 sell
    477: (16, 6, (210, 0, 0)),      # net arrow body, buying
    478: (16, 6, (0, 210, 0)),      # net arrow body, selling
    480: (16, 6, (253, 1, 0)),      # 拉升
    476: (16, 6, (248, 4, 250)),    # 跟风
    474: (16, 6, (253, 128, 0)),    # 抄底
    475: (16, 6, (37, 233, 35)),    # 打压
    473: (16, 6, (5, 248, 132)),    # 杀跌
    481: (16, 6, (8, 194, 207)),    # 抛压
}


def shade(c, x, w):
    # Brightest a third in from the left, darker at both edges; never pure
    # black, which the windows take as their transparent background.
    t = abs((x + 0.5) / w - 0.35) / 0.65
    k = 1.15 - 0.55 * t
    return tuple(max(8, min(255, int(v * k))) for v in c)


def png(w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


for ident, (w, h, colour) in BARS.items():
    with open(f"bmp_{ident}.png", "wb") as f:
        f.write(png(w, h, lambda x, y: shade(colour, x, w)))
