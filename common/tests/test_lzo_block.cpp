// LZO blocks as python3-lzo packs them (tests/data/make_lzo_blocks.py):
// what unpacks, and each way a block or its buffer can be wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "byte_io.h"
#include "lzo_block.h"

namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
  std::ifstream f(std::string(QUILL_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Case {
  const char* name;
  const char* fixture;
  // Changes to the block and the buffer before unpacking.
  int64_t announcedDelta;  // added to the u32 prefix
  size_t cutBytes;         // taken off the end of the block
  int64_t capacityDelta;   // added to the raw length
  bool ok;
  // What the out length must be when the call fails (-1: not checked).
  int64_t producedOnFailure;
};

class LzoBlockTable : public testing::TestWithParam<Case> {};

TEST_P(LzoBlockTable, UnpacksExactlyTheAnnouncedLengthWithinTheCapacity) {
  const Case& c = GetParam();
  std::vector<uint8_t> block = Fixture(std::string(c.fixture) + ".lzo");
  const std::vector<uint8_t> raw = Fixture(std::string(c.fixture) + ".raw");
  ASSERT_GT(block.size(), 4u);
  ASSERT_EQ(quill::LoadU32LE(block.data()), raw.size()) << "fixture";
  quill::StoreU32LE(block.data(), uint32_t(int64_t(raw.size()) + c.announcedDelta));
  block.resize(block.size() - c.cutBytes);
  const auto capacity = size_t(int64_t(raw.size()) + c.capacityDelta);
  // Guard bytes behind the capacity catch a write past it.
  std::vector<uint8_t> out(capacity + 16, 0xA5);
  uint32_t produced = 12345;
  const bool ok =
      LzoBlockDecompress(block.data(), uint32_t(block.size()), out.data(), uint32_t(capacity), &produced);
  EXPECT_EQ(ok, c.ok);
  for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "written past the capacity at " << i;
  if (c.ok) {
    EXPECT_EQ(produced, raw.size());
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.begin()));
  } else if (c.producedOnFailure >= 0) {
    EXPECT_EQ(int64_t(produced), c.producedOnFailure);
  }
}

// The text shrinks (504 bytes for 3510); the random bytes do not (310 for 300).
INSTANTIATE_TEST_SUITE_P(
    Blocks, LzoBlockTable,
    testing::Values(
        Case{"text", "lzo_text", 0, 0, 0, true, -1},
        Case{"text_into_a_larger_buffer", "lzo_text", 0, 0, 100, true, -1},
        // The capacity bounds only the unpacked length: a block longer than
        // its buffer still unpacks.
        Case{"random_block_longer_than_its_buffer", "lzo_random", 0, 0, 0, true, -1},
        // Announced above the capacity: refused before anything is unpacked.
        Case{"announced_above_capacity", "lzo_text", 1, 0, 0, false, 0},
        // Announced above what the stream holds, with room for it.
        Case{"announced_too_long", "lzo_text", 7, 0, 7, false, 3510},
        // Announced below the stream, with room for the whole stream.
        Case{"announced_too_short", "lzo_text", -10, 0, 0, false, 3510},
        // A stream that would run past the buffer stops at it.
        Case{"stream_past_capacity", "lzo_text", -10, 0, -10, false, -1},
        Case{"cut_stream", "lzo_text", 0, 40, 0, false, -1},
        Case{"cut_random_stream", "lzo_random", 0, 1, 0, false, -1}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LzoBlock, BlocksOfFourBytesOrFewerAreRefused) {
  uint8_t block[4] = {0, 0, 0, 0};
  uint8_t out[8];
  uint32_t produced = 99;
  for (uint32_t n = 0; n <= 4; ++n) {
    EXPECT_FALSE(LzoBlockDecompress(block, n, out, sizeof out, &produced)) << n;
    EXPECT_EQ(produced, 0u) << n;
  }
  EXPECT_FALSE(LzoBlockDecompress(nullptr, 10, out, sizeof out, &produced));
}

TEST(LzoBlock, TheOutLengthIsOptional) {
  const std::vector<uint8_t> block = Fixture("lzo_text.lzo");
  std::vector<uint8_t> out(3510);
  EXPECT_TRUE(LzoBlockDecompress(block.data(), uint32_t(block.size()), out.data(), uint32_t(out.size()), nullptr));
}

}  // namespace
