// The F10 service's request and reply as both ends build and read them.
#include <gtest/gtest.h>

#include <cstring>

#include "byte_io.h"
#include "f10_packets.h"
#include "quote_packets.h"

namespace {

using namespace quill;

TEST(F10Packets, TheRequestCarriesProviderAndRecord) {
  // One byte is marked at the very start of the text digest and one at the very end of the index
  // digest, so a field shifted or cut short shows up when the record is read back.
  f10::RequestRecord r;
  r.key = "SHHQ600000";
  r.textDigest[0] = 0xAB;
  r.indexDigest[15] = 0xCD;
  const std::vector<uint8_t> record = f10::BuildRequestRecord(r);
  const std::vector<uint8_t> p = proto::BuildF10Request(2, record.data(), record.size());
  // 12 bytes come before the 51-byte record: two type bytes, two 32-bit lengths at offsets 2 and
  // 6, and the 16-bit provider at 10. Both lengths count the whole packet, 12 + 51 = 63.
  ASSERT_EQ(p.size(), 63u);
  EXPECT_EQ(p[0], 'P');
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(LoadU32LE(p.data() + 2), 63u);
  EXPECT_EQ(LoadU32LE(p.data() + 6), 63u);
  EXPECT_EQ(LoadU16LE(p.data() + 10), 2);
  EXPECT_EQ(std::memcmp(p.data() + 12, record.data(), 51), 0);

  uint16_t provider = 0;
  f10::RequestRecord back;
  ASSERT_TRUE(proto::ParseF10Request(p.data(), p.size(), provider, back));
  EXPECT_EQ(provider, 2);
  EXPECT_EQ(back.key, "SHHQ600000");
  EXPECT_EQ(back.textDigest[0], 0xAB);
  EXPECT_EQ(back.indexDigest[15], 0xCD);

  EXPECT_TRUE(proto::BuildF10Request(2, record.data(), 50).empty()) << "a record of another size";
  EXPECT_FALSE(proto::ParseF10Request(p.data(), 62, provider, back)) << "cut";
  std::vector<uint8_t> longer = p;
  longer.push_back(0);
  // The length at offset 2 is raised to match the longer buffer, so the parser cannot refuse it
  // merely because that field and the buffer disagree.
  StoreU32LE(longer.data() + 2, 64);
  EXPECT_FALSE(proto::ParseF10Request(longer.data(), longer.size(), provider, back)) << "too long";
}

TEST(F10Packets, TheReplyCarriesThePacketWithoutItsPrefix) {
  const std::vector<uint8_t> packet = f10::BuildPacket(0, 2, "SZHQ000001", 5, "hello", 0, {});
  const std::vector<uint8_t> reply = proto::BuildF10Reply(packet);
  // The 10-byte quote header replaces the packet's 8-byte prefix, so the reply is 2 bytes longer
  // than the packet.
  ASSERT_EQ(reply.size(), 10 + packet.size() - 8);
  EXPECT_EQ(reply[0], 'P');
  EXPECT_EQ(LoadU32LE(reply.data() + 2), reply.size());
  // The total length sits at offset 8 of the packet. With the prefix gone and the header in front
  // it lands at 8 - 8 + 10 = 10.
  EXPECT_EQ(LoadU32LE(reply.data() + 10), packet.size()) << "the packet's own total length";

  std::vector<uint8_t> back;
  ASSERT_TRUE(proto::ParseF10Reply(reply.data(), reply.size(), back));
  EXPECT_EQ(back, packet) << "the prefix is made again";
}

TEST(F10Packets, ARepliesPacketMustBeAsLongAsItSays) {
  const std::vector<uint8_t> packet = f10::BuildNoDataPacket(4, "SHHQ600000");
  std::vector<uint8_t> reply = proto::BuildF10Reply(packet);
  std::vector<uint8_t> back;
  ASSERT_TRUE(proto::ParseF10Reply(reply.data(), reply.size(), back));
  ASSERT_EQ(back.size(), 45u);
  // One below and one above the true 45, then the two ends of the 32-bit range, where adding to
  // the stated length could wrap.
  for (uint32_t stated : {44u, 46u, 0u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> bad = reply;
    StoreU32LE(bad.data() + 10, stated);
    EXPECT_FALSE(proto::ParseF10Reply(bad.data(), bad.size(), back)) << stated;
  }
  // Too short to hold the packet's total length.
  std::vector<uint8_t> tiny = {'P', 0, 13, 0, 0, 0, 13, 0, 0, 0, 11, 0, 0};
  // Both header lengths say 13, which is right, but only 3 bytes follow the 10-byte header and the
  // packet's total needs 4.
  EXPECT_FALSE(proto::ParseF10Reply(tiny.data(), tiny.size(), back));
  EXPECT_FALSE(proto::ParseF10Reply(reply.data(), reply.size() - 1, back)) << "quote header's total differs";
}

}  // namespace
