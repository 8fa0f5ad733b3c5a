# Makes the LZO block fixtures of the block tests with python3-lzo (run with
# /usr/bin/python3 from this folder). A block is the u32 little-endian
# unpacked length followed by LZO1X-1 data; each .raw file holds what its
# .lzo block unpacks to.
import random
import struct

import lzo


def block(raw):
    return struct.pack('<I', len(raw)) + lzo.compress(raw, 1, False)


def write(name, raw):
    with open(name + '.raw', 'wb') as f:
        f.write(raw)
    with open(name + '.lzo', 'wb') as f:
        f.write(block(raw))


lines = []
for i in range(40):
    lines.append('第%d节 公司概况：浦发银行股份有限公司，注册地上海，主营存贷款业务，总股本%d万股。\r\n' % (i, 2935208 + i * 17))
write('lzo_text', ''.join(lines).encode('gbk'))
# Random bytes do not shrink: the block is longer than what it unpacks to.
rng = random.Random(20240102)
write('lzo_random', bytes(rng.randrange(256) for _ in range(300)))
