#!/usr/bin/python3
"""Builds the stock-name parser's two tables from Debian's unicode-data.

hzk.txt  the initial-letter table: one line per letter (upper case), the
         letter followed by every GB2312 character whose usual reading
         begins with it.
hdyz.txt the polyphone table: groups of lower-case letters followed by one
         character, for every GB2312 character whose readings begin with
         more than one letter (行 in 银行 and 行走, 长, 重, 厦 ...).

The character set is kGB0 (GB2312); the usual reading is kMandarin, and the
readings are every one of kMandarin, kHanyuPinyin, kXHC1983 and kTGHZ2013,
so that a second reading listed by only one dictionary still counts.
Both files are written in GB2312. Run with /usr/bin/python3:

    gen_code_tables.py [UNIHAN_FOLDER] [OUTPUT_FOLDER]
"""

import bz2
import os
import sys
import unicodedata

UNIHAN = "/usr/share/unicode"
GROUPS_PER_LINE = 32


def unihan_lines(folder, name):
    path = os.path.join(folder, name)
    opener = bz2.open if path.endswith(".bz2") else open
    if not os.path.exists(path) and os.path.exists(path + ".bz2"):
        path, opener = path + ".bz2", bz2.open
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= 3:
                yield int(fields[0][2:], 16), fields[1], fields[2]


def initial_of(reading):
    """The first letter of a pinyin reading, without its tone marks."""
    for ch in unicodedata.normalize("NFD", reading.lower()):
        if "a" <= ch <= "z":
            return ch
        if unicodedata.category(ch) == "Mn":
            continue
        return None
    return None


def readings_of(field, value):
    """The pinyin syllables of one reading field."""
    if field == "kMandarin":
        return value.split()
    syllables = []
    for entry in value.split():
        # "20811.060:háng,xìng" (kHanyuPinyin) or "0442.080:háng" (kXHC1983,
        # kTGHZ2013); an entry without a location is a bare reading.
        text = entry.split(":", 1)[1] if ":" in entry else entry
        syllables.extend(s for s in text.split(",") if s)
    return syllables


def build(folder):
    gb = {}
    for code, field, value in unihan_lines(folder, "Unihan_OtherMappings.txt"):
        if field == "kGB0":
            gb[code] = int(value)
    usual, letters = {}, {}
    for code, field, value in unihan_lines(folder, "Unihan_Readings.txt"):
        if code not in gb or field not in ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013"):
            continue
        found = [x for x in (initial_of(s) for s in readings_of(field, value)) if x]
        if not found:
            continue
        if field == "kMandarin":
            usual[code] = found[0]
        seen = letters.setdefault(code, [])
        for x in found:
            if x not in seen:
                seen.append(x)
    for code, seen in letters.items():
        usual.setdefault(code, seen[0])
        # The usual letter leads the character's letters.
        seen.remove(usual[code])
        seen.insert(0, usual[code])
    return gb, usual, letters


def write_tables(out, gb, usual, letters):
    order = sorted(usual, key=lambda c: gb[c])
    rows = {}
    for code in order:
        rows.setdefault(usual[code], []).append(chr(code))
    with open(os.path.join(out, "hzk.txt"), "w", encoding="gb2312", newline="\n") as f:
        for letter in sorted(rows):
            f.write(letter.upper() + "".join(rows[letter]) + "\n")
    groups = ["".join(letters[c]) + chr(c) for c in order if len(letters[c]) > 1]
    with open(os.path.join(out, "hdyz.txt"), "w", encoding="gb2312", newline="\n") as f:
        for i in range(0, len(groups), GROUPS_PER_LINE):
            f.write("".join(groups[i:i + GROUPS_PER_LINE]) + "\n")
    return len(rows), len(order), len(groups)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else UNIHAN
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(os.path.abspath(__file__))
    gb, usual, letters = build(folder)
    missing = len(gb) - len(usual)
    lines, chars, poly = write_tables(out, gb, usual, letters)
    print(f"{lines} letter lines, {chars} characters ({missing} of GB2312 without a reading), "
          f"{poly} polyphones")


if __name__ == "__main__":
    main()
