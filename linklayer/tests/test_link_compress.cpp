/*
 * Checks LinkCompress and LinkDecompress on generated data, from round trips to refused input.
 * Both return 0 or a NETERR code. The length passed to LinkCompress holds the destination's
 * capacity on entry and the packed size on success, whereas LinkDecompress is told the exact size
 * it must produce.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <vector>

#include "link_compress.h"
#include "net_errors.h"

using namespace quill::link;

namespace {

std::vector<uint8_t> Body(size_t n) {
  std::vector<uint8_t> b(n);
  // The values repeat every 251 bytes, so the data compresses well: 15 gives 225, and 16 gives 256
  // % 251 = 5.
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * i) % 251);
  return b;
}

}  // namespace

TEST(LinkCompress, BothMethodsRoundTrip) {
  std::vector<uint8_t> raw = Body(5000);
  for (uint8_t method : {uint8_t(2), uint8_t(3)}) {
    std::vector<uint8_t> packed(8000);
    int length = int(packed.size());
    ASSERT_EQ(LinkCompress(method, raw.data(), int(raw.size()), packed.data(), &length), 0) << int(method);
    std::vector<uint8_t> back(raw.size());
    EXPECT_EQ(LinkDecompress(method, packed.data(), length, back.data(), int(back.size())), 0);
    EXPECT_EQ(back, raw);
  }
}

TEST(LinkCompress, InflatedLengthOtherThanTheStatedOneIsRefused) {
  std::vector<uint8_t> raw = Body(1000);
  std::vector<uint8_t> packed(2000);
  uLongf length = packed.size();
  // Packed by zlib directly, so this also pins method 3 to the plain zlib format.
  ASSERT_EQ(compress(packed.data(), &length, raw.data(), raw.size()), Z_OK);
  std::vector<uint8_t> back(1200);
  // The stream holds 1000 bytes: a stated 1200 is too many and 999 too few, and both must fail.
  // The raw bytes after that have no valid zlib header.
  EXPECT_EQ(LinkDecompress(3, packed.data(), int(length), back.data(), 1200), int(NETERR_DECOMPRESS));
  EXPECT_EQ(LinkDecompress(3, packed.data(), int(length), back.data(), 999), int(NETERR_DECOMPRESS));
  EXPECT_EQ(LinkDecompress(3, raw.data(), 100, back.data(), 1000), int(NETERR_DECOMPRESS));
}

TEST(LinkCompress, UnknownMethodLeavesTheDestination) {
  std::vector<uint8_t> raw = Body(300), out(400, 0xEE);
  int length = int(out.size());
  EXPECT_EQ(LinkCompress(7, raw.data(), int(raw.size()), out.data(), &length), int(NETERR_UNKNOWN_COMPRESSION));
  EXPECT_EQ(out, std::vector<uint8_t>(400, 0xEE));
  EXPECT_EQ(length, 400);
  EXPECT_EQ(LinkDecompress(0, raw.data(), 10, out.data(), 10), int(NETERR_UNKNOWN_COMPRESSION));
}

TEST(LinkCompress, DestinationTooSmallFails) {
  std::vector<uint8_t> raw = Body(5000), out(10);
  int length = 10;
  EXPECT_EQ(LinkCompress(3, raw.data(), int(raw.size()), out.data(), &length), int(NETERR_COMPRESS));
  // Set again because the failed call may have changed it.
  length = 10;
  EXPECT_EQ(LinkCompress(2, raw.data(), int(raw.size()), out.data(), &length), int(NETERR_COMPRESS));
}
