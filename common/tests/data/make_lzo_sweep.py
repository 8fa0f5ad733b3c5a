#!/usr/bin/python3
"""Writes LZO blocks as the servers pack them: a u32 little-endian length,
then the LZO1X-1 stream of Debian's python3-lzo. For each case NAME it
writes NAME.raw (the data) and NAME.lzo (the block) into the folder given.

    make_lzo_sweep.py FOLDER
"""
import os
import random
import struct
import sys

import lzo

SIZES = [0, 1, 17, 1000, 4096, 65536, 262144]


def text(n):
    words = ("公司概况 股本结构 财务摘要 主营业务收入 净利润 每股收益 "
             "The company reported its quarterly results. ").encode("gbk")
    out = bytearray()
    i = 0
    while len(out) < n:
        out += words[i % len(words):] + str(i).encode()
        i += 7
    return bytes(out[:n])


def noise(n):
    return random.Random(n * 7919 + 3).randbytes(n)


def repetitive(n):
    return (b"\x00\x01\x02\x03ABAB" * (n // 8 + 1))[:n]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for kind, make in (("text", text), ("random", noise), ("repeat", repetitive)):
        for n in SIZES:
            data = make(n)
            name = os.path.join(folder, "%s_%d" % (kind, n))
            with open(name + ".raw", "wb") as f:
                f.write(data)
            with open(name + ".lzo", "wb") as f:
                f.write(struct.pack("<I", len(data)) + lzo.compress(data, 1, False))


if __name__ == "__main__":
    main()
