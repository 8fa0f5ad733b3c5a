#!/bin/sh
# Makes the packed-block fixtures of the F10 block tests from f10_text.raw
# (a company text in code page 936): f10_text.lzo with python3-lzo (the u32
# little-endian raw length, then LZO1X-1 data) and f10_text.gz with gzip.
# Run from this folder.
set -e
/usr/bin/python3 - <<'PY'
import struct
import lzo
raw = open('f10_text.raw', 'rb').read()
open('f10_text.lzo', 'wb').write(struct.pack('<I', len(raw)) + lzo.compress(raw, 1, False))
PY
gzip -9 -n -c f10_text.raw >f10_text.gz
