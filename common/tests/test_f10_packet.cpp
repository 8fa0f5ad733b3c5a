// The F10 layouts: the packet header and its no-data form, the section
// index with counts, titles and entries the bytes may not hold, and the
// request record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "byte_io.h"
#include "f10_packet.h"

using namespace quill;

namespace {

// The header takes 45 bytes, the packed text starts right behind it at 45 and the packed index
// behind the text, so the total is 45 + 9 + 3 = 57. The raw lengths 1000 and 512 are only stated
// in the header; the builder stores them without tying them to the nine and three bytes it is
// given.
TEST(F10Packet, HeaderFieldsSitAtTheirOffsets) {
  const std::vector<uint8_t> p = f10::BuildPacket(1, 3, "SHHQ600000", 1000, "TEXTBLOCK", 512, "IDX");
  ASSERT_EQ(p.size(), 45u + 9 + 3);
  EXPECT_EQ(std::memcmp(p.data(), "RVPK", 4), 0);
  EXPECT_EQ(LoadU32LE(p.data() + 4), 5u);
  EXPECT_EQ(LoadU32LE(p.data() + 8), p.size());
  EXPECT_EQ(p[12], 1);
  EXPECT_EQ(LoadU16LE(p.data() + 13), 3);
  // The comparison reads up to the NUL. Ten characters and that NUL fill bytes 17 to 27, which is
  // why the next field starts at 28.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 17)), "SHHQ600000");
  EXPECT_EQ(LoadU32LE(p.data() + 28), 1000u);
  EXPECT_EQ(LoadU32LE(p.data() + 32), 9u);
  // Text lengths sit at 28 and 32, index lengths at 37 and 41. Byte 36 lies between the pairs, so
  // the index lengths are not on a four-byte boundary.
  EXPECT_EQ(LoadU32LE(p.data() + 37), 512u);
  EXPECT_EQ(LoadU32LE(p.data() + 41), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 45), 12), "TEXTBLOCKIDX");

  f10::PacketHeader h;
  ASSERT_TRUE(f10::ReadPacketHeader(p.data(), p.size(), &h));
  EXPECT_EQ(h.totalLength, p.size());
  EXPECT_EQ(h.method, 1);
  EXPECT_EQ(h.provider, 3);
  EXPECT_EQ(h.key, "SHHQ600000");
  EXPECT_TRUE(h.keyTerminated);
  EXPECT_EQ(h.textRaw, 1000u);
  EXPECT_EQ(h.textPacked, 9u);
  EXPECT_EQ(h.indexRaw, 512u);
  EXPECT_EQ(h.indexPacked, 3u);
}

TEST(F10Packet, TheNoDataAnswerIsTheBareHeaderWithProviderAndKey) {
  const std::vector<uint8_t> p = f10::BuildNoDataPacket(4, "SZHQ000001");
  ASSERT_EQ(p.size(), 45u);
  f10::PacketHeader h;
  ASSERT_TRUE(f10::ReadPacketHeader(p.data(), p.size(), &h));
  EXPECT_EQ(h.totalLength, 45u);
  EXPECT_EQ(h.provider, 4);
  EXPECT_EQ(h.key, "SZHQ000001");
  EXPECT_EQ(h.textPacked + h.indexPacked, 0u);
}

TEST(F10Packet, AKeyWithoutItsNulIsReadToTheFieldsEndAndMarked) {
  std::vector<uint8_t> p = f10::BuildNoDataPacket(3, "SHHQ600000");
  // Eleven characters cover bytes 17 to 27, the NUL at 27 included. The key is still accepted, and
  // keyTerminated is what tells a caller that the terminator was missing.
  std::memcpy(p.data() + 17, "SHHQ6000001", 11);
  f10::PacketHeader h;
  ASSERT_TRUE(f10::ReadPacketHeader(p.data(), p.size(), &h));
  EXPECT_FALSE(h.keyTerminated);
  EXPECT_EQ(h.key, "SHHQ6000001");
  EXPECT_FALSE(f10::ReadPacketHeader(p.data(), 44, &h)) << "shorter than the header";
}

// One row for the index reader; expectedEntries is the smaller of the stated count and the whole
// entries present.
struct IndexCase {
  const char* name;
  uint16_t statedCount;
  size_t entriesPresent;  // 256-byte entries behind the header
  size_t extraBytes;      // a partial entry after them
  size_t expectedEntries;
};

class F10IndexRead : public testing::TestWithParam<IndexCase> {};

// The index is built with matching entries, then its count and tail are changed so that the two
// disagree. With 40 stated and 3 held, 3 are read; with 4 stated and 3 * 256 + 255 bytes behind
// the header, the fourth is one byte short and is left out.
TEST_P(F10IndexRead, TakesTheStatedCountOnlyAsFarAsTheEntriesGo) {
  const IndexCase& c = GetParam();
  std::vector<f10::IndexEntry> entries;
  for (size_t i = 0; i < c.entriesPresent; ++i)
    entries.push_back({"节" + std::to_string(i), uint32_t(i * 100), 100});
  std::vector<uint8_t> bytes = f10::BuildIndex(entries);
  // The count is a u16 at offset 10 of the 16-byte header. It has to be overwritten after
  // BuildIndex, which writes its own.
  StoreU16LE(bytes.data() + 10, c.statedCount);
  bytes.resize(bytes.size() + c.extraBytes, 'x');
  f10::IndexFile index;
  ASSERT_TRUE(f10::ReadIndex(bytes.data(), bytes.size(), &index));
  // The stated count is reported as it was read, even when fewer entries follow, so a caller can
  // compare it with entries.size().
  EXPECT_EQ(index.statedCount, c.statedCount);
  ASSERT_EQ(index.entries.size(), c.expectedEntries);
  for (size_t i = 0; i < index.entries.size(); ++i) {
    EXPECT_EQ(index.entries[i].title, "节" + std::to_string(i));
    EXPECT_EQ(index.entries[i].offset, i * 100);
    EXPECT_EQ(index.entries[i].length, 100u);
  }
}

// The lambda turns each row's name into part of the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Counts, F10IndexRead,
                         testing::Values(IndexCase{"as_stated", 3, 3, 0, 3},
                                         IndexCase{"none", 0, 0, 0, 0},
                                         IndexCase{"fewer_stated_than_held", 2, 5, 0, 2},
                                         IndexCase{"count_past_the_entries", 40, 3, 0, 3},
                                         IndexCase{"partial_entry_not_taken", 4, 3, 255, 3},
                                         IndexCase{"more_than_sixteen", 20, 20, 0, 20}),
                         [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST(F10IndexFile, ATitleWithoutItsNulStopsAtTheFieldsEnd) {
  std::vector<uint8_t> bytes = f10::BuildIndex({{"公司概况", 0, 10}, {"股本结构", 10, 10}});
  // Entry 0 starts at 16 and its title at 11 within it, so the fill covers bytes 27 to 170, the
  // whole 144-byte field. Entry 1 starts at 16 + 256 = 272 and stays untouched.
  std::memset(bytes.data() + 16 + 11, 'T', 144);
  f10::IndexFile index;
  ASSERT_TRUE(f10::ReadIndex(bytes.data(), bytes.size(), &index));
  ASSERT_EQ(index.entries.size(), 2u);
  EXPECT_EQ(index.entries[0].title, std::string(144, 'T'));
  EXPECT_EQ(index.entries[0].offset, 0u) << "the fields after the title are still its own";
  EXPECT_EQ(index.entries[1].title, "股本结构");
}

// An index without entries is exactly its header and is valid; one byte less is refused.
TEST(F10IndexFile, AHeaderShorterThanSixteenBytesIsRefused) {
  const std::vector<uint8_t> bytes = f10::BuildIndex({});
  ASSERT_EQ(bytes.size(), 16u);
  f10::IndexFile index;
  EXPECT_TRUE(f10::ReadIndex(bytes.data(), 16, &index));
  EXPECT_FALSE(f10::ReadIndex(bytes.data(), 15, &index));
}

// The 51 bytes are a 19-byte key field and two digests of 16. The digests get separate value
// ranges, 0x00 to 0x0F and 0xF0 to 0xFF, so swapping them would show in the comparison.
TEST(F10Request, TheRecordCarriesTheKeyAndBothDigests) {
  f10::RequestRecord r;
  r.key = "SZHQ000001";
  for (int i = 0; i < 16; ++i) {
    r.textDigest[i] = uint8_t(i);
    r.indexDigest[i] = uint8_t(0xF0 + i);
  }
  const std::vector<uint8_t> bytes = f10::BuildRequestRecord(r);
  ASSERT_EQ(bytes.size(), 51u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "SZHQ000001");
  // The key's ten characters end at byte 9, and the rest of its field, bytes 10 to 18, must be
  // zero.
  for (size_t i = 10; i < 19; ++i) EXPECT_EQ(bytes[i], 0) << "zero padding at " << i;
  f10::RequestRecord back;
  ASSERT_TRUE(f10::ReadRequestRecord(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.key, r.key);
  EXPECT_EQ(std::memcmp(back.textDigest, r.textDigest, 16), 0);
  EXPECT_EQ(std::memcmp(back.indexDigest, r.indexDigest, 16), 0);
  EXPECT_FALSE(f10::ReadRequestRecord(bytes.data(), 50, &back));
}

}  // namespace
