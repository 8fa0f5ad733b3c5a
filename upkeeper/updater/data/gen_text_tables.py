#!/usr/bin/python3
"""Builds the updater's three character tables from Debian's unicode-data.

gb_big5.bin   GB-to-Big5 (resource 231): 126 x 190 little-endian 16-bit
              entries, one per code page 936 double-byte character, indexed
              by (lead - 0x81) * 190 + (trail - 0x40, or trail - 0x41 from
              0x80 on); an entry holds the Big5 character, its first byte in
              the low byte.
big5_gb.bin   Big5-to-GB (resource 229): 94 x 157 entries indexed by
              (lead - 0xA1) * 157 + (trail - 0x40, or trail - 0x62 from 0xA1
              on), each the code page 936 character, first byte low.
initials.bin  initials (resource 4116): 4-byte records (lead, trail, 16-bit
              value) for every code page 936 character with a reading: the
              low byte is the upper-case first letter of its usual reading,
              the high byte the first other letter its readings begin with
              (0 when none).

A Simplified character becomes the most frequent in Traditional text
(kFrequency) of its kTraditionalVariant entries, itself among them, that
Big5 holds (系 stays 系, 体 becomes 體, 后 becomes 後); a Traditional one
the first of its kSimplifiedVariant entries that differs from it and GB
holds. Without such a variant a character stays itself where the target
holds it; a character the target cannot hold becomes the full-width
question mark, so a conversion never writes a NUL into a text. Code page
936 is Python's gbk, 950 its cp950.
Run with /usr/bin/python3:

    gen_text_tables.py [UNIHAN_FOLDER] [OUTPUT_FOLDER]
"""

import os
import struct
import sys

# The Unihan readers are those of the stock-name parser's tables (read
# without leaving compiled files in their folder).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "termmain", "session", "data"))
from gen_code_tables import UNIHAN, initial_of, readings_of, unihan_lines  # noqa: E402

READING_FIELDS = ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013")


def encode(ch, codec):
    try:
        b = ch.encode(codec)
    except UnicodeEncodeError:
        return None
    return b if len(b) == 2 else None


def decode(b, codec):
    try:
        s = b.decode(codec)
    except UnicodeDecodeError:
        return None
    return s if len(s) == 1 else None


def gb_pairs():
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            yield lead, trail, (lead - 0x81) * 190 + (trail - 0x40 if trail < 0x80 else trail - 0x41)


def big5_pairs():
    for lead in range(0xA1, 0xFF):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            yield lead, trail, (lead - 0xA1) * 157 + (trail - 0x40 if trail < 0x7F else trail - 0x62)


def variants(folder, field):
    out = {}
    for code, name, value in unihan_lines(folder, "Unihan_Variants.txt"):
        if name == field:
            out[code] = [int(v.split("<")[0][2:], 16) for v in value.split()]
    return out


def frequencies(folder):
    out = {}
    for code, name, value in unihan_lines(folder, "Unihan_DictionaryLikeData.txt"):
        if name == "kFrequency":
            out[code] = int(value)
    return out


def convert_table(pairs, count, source, target, table, fallback, frequency=None):
    entries = [0] * count
    for lead, trail, index in pairs:
        ch = decode(bytes([lead, trail]), source)
        if ch is None:
            continue
        choice = None
        listed = [v for v in table.get(ord(ch), []) if encode(chr(v), target)]
        if frequency is not None:
            # The most frequent form, the first listed of equals; 6 for none known.
            if listed:
                best = min(listed, key=lambda v: frequency.get(v, 6))
                choice = encode(chr(best), target)
        else:
            for v in listed:
                if v != ord(ch):
                    choice = encode(chr(v), target)
                    break
        if choice is None:
            choice = encode(ch, target) or fallback
        entries[index] = choice[0] | choice[1] << 8
    return struct.pack("<%dH" % count, *entries)


def initials_table(folder):
    usual, letters = {}, {}
    for code, field, value in unihan_lines(folder, "Unihan_Readings.txt"):
        if field not in READING_FIELDS:
            continue
        found = [x.upper() for x in (initial_of(s) for s in readings_of(field, value)) if x]
        if not found:
            continue
        if field == "kMandarin":
            usual[code] = found[0]
        seen = letters.setdefault(code, [])
        for x in found:
            if x not in seen:
                seen.append(x)
    out = bytearray()
    for lead, trail, _ in gb_pairs():
        ch = decode(bytes([lead, trail]), "gbk")
        if ch is None or ord(ch) not in letters:
            continue
        seen = letters[ord(ch)]
        first = usual.get(ord(ch), seen[0])
        other = next((x for x in seen if x != first), None)
        out += struct.pack("<BBH", lead, trail, ord(first) | (ord(other) << 8 if other else 0))
    return bytes(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else UNIHAN
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(os.path.abspath(__file__))
    tables = {
        "gb_big5.bin": convert_table(gb_pairs(), 126 * 190, "gbk", "cp950",
                                     variants(folder, "kTraditionalVariant"), "？".encode("cp950"),
                                     frequencies(folder)),
        "big5_gb.bin": convert_table(big5_pairs(), 94 * 157, "cp950", "gbk",
                                     variants(folder, "kSimplifiedVariant"), "？".encode("gbk")),
        "initials.bin": initials_table(folder),
    }
    for name, data in tables.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(", ".join(f"{name} {len(data)} bytes" for name, data in tables.items()))


if __name__ == "__main__":
    main()
