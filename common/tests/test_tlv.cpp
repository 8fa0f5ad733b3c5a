/*
 * Exercises the record functions, the growable array they work with and the defaults of the
 * saved-state base. The round-trip tests write with one position and read back with a position
 * restarted at 0, so the bytes and the advance are both checked. The refusal tests pin where the
 * position stands after a false return: unchanged when the head is refused, 3 further on when only
 * the payload does not fit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tlv.h"

using quill::CGrowArray;

TEST(Tlv, RecordsRoundTripInOrder) {
  uint8_t buf[64];
  int pos = 0;
  const uint32_t a = 0xdeadbeef;
  const char name[] = "SH600000";
  ASSERT_TRUE(TlvPut(buf, 1, 4, &a, sizeof buf, &pos));
  ASSERT_TRUE(TlvPut(buf, 2, sizeof name, name, sizeof buf, &pos));
  ASSERT_TRUE(TlvPut(buf, 3, 0, nullptr, sizeof buf, &pos));
  // Three heads of 3 bytes plus payloads of 4, 9 (eight characters and the terminating zero) and 0
  // bytes: 22 in all.
  EXPECT_EQ(pos, 3 + 4 + 3 + int(sizeof name) + 3);
  // The readers get the written size as their limit, not the 64 bytes of the buffer, so reading
  // past the last record would fail.
  const int end = pos;

  pos = 0;
  uint32_t a2 = 0;
  char name2[sizeof name] = {};
  EXPECT_TRUE(TlvGet(buf, 1, 4, &a2, end, &pos));
  EXPECT_TRUE(TlvGet(buf, 2, sizeof name, name2, end, &pos));
  EXPECT_TRUE(TlvGet(buf, 3, 0, nullptr, end, &pos));
  EXPECT_EQ(pos, end);
  EXPECT_EQ(a2, a);
  EXPECT_STREQ(name2, name);
}

TEST(Tlv, GetRefusesMismatchesAndLeavesThePosition) {
  uint8_t buf[16];
  int pos = 0;
  const uint64_t eight = 42;
  ASSERT_TRUE(TlvPut(buf, 9, 8, &eight, sizeof buf, &pos));
  // The record takes 11 bytes, 3 of head and 8 of payload. With dataSize 10 the head passes but
  // only 7 payload bytes remain, so that case alone ends at position 3; the others fail on the
  // head and stay at 0.
  struct Case {
    const char* name;
    uint8_t tag;
    uint16_t length;
    int dataSize;
    int expectPos;
  } cases[] = {
      {"stored length 8, expected 4", 9, 4, 11, 0},
      {"other tag", 8, 8, 11, 0},
      {"head past the data", 9, 8, 2, 0},
      {"payload past the data", 9, 8, 10, 3},
  };
  for (const auto& c : cases) {
    int p = 0;
    uint64_t out = 0;
    EXPECT_FALSE(TlvGet(buf, c.tag, c.length, &out, c.dataSize, &p)) << c.name;
    EXPECT_EQ(p, c.expectPos) << c.name;
  }
}

TEST(Tlv, PutIntoShortBuffer) {
  uint8_t buf[8] = {};
  int pos = 5;  // exactly 3 bytes left
  const uint32_t v = 1;
  EXPECT_FALSE(TlvPut(buf, 7, 4, &v, sizeof buf, &pos));
  EXPECT_EQ(pos, 8);  // the head stays written
  EXPECT_EQ(buf[5], 7);
  // Two bytes are left, one too few for a head, so nothing is consumed.
  pos = 6;
  EXPECT_FALSE(TlvPut(buf, 7, 4, &v, sizeof buf, &pos));
  EXPECT_EQ(pos, 6);
}

TEST(Tlv, ArrayRecords) {
  CGrowArray<float> values{1.5f, -2.0f, 3.25f};
  uint8_t buf[64];
  int pos = 0;
  ASSERT_TRUE(TlvPutArray(buf, 0x20, values, sizeof buf, &pos));
  EXPECT_EQ(pos, 3 + 12);
  int rpos = 0;
  CGrowArray<float> back;
  ASSERT_TRUE(TlvGetArray(buf, 0x20, back, pos, &rpos));
  EXPECT_EQ(rpos, pos);
  EXPECT_EQ(back, values);

  // A record of length 10 yields two values and advances by 13.
  uint8_t odd[13] = {0x21, 10, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xff, 0xff};
  // Five old values make it visible that the reader resizes the array to the record instead of
  // filling only its front.
  CGrowArray<uint32_t> ints{9, 9, 9, 9, 9};
  rpos = 0;
  ASSERT_TRUE(TlvGetArray(odd, 0x21, ints, sizeof odd, &rpos));
  EXPECT_EQ(rpos, 13);
  ASSERT_EQ(ints.GetSize(), 2);
  EXPECT_EQ(ints[0], 1u);
  EXPECT_EQ(ints[1], 2u);

  // An empty record empties the array.
  uint8_t none[3] = {0x22, 0, 0};
  rpos = 0;
  ASSERT_TRUE(TlvGetArray(none, 0x22, ints, 3, &rpos));
  EXPECT_EQ(ints.GetSize(), 0);
  EXPECT_EQ(ints.GetData(), nullptr);
}

TEST(Tlv, ArrayWriterRefusesPayloadsAboveTheLengthField) {
  CGrowArray<uint32_t> big;
  big.SetSize(16384);  // 65536 bytes: one more than a u16 holds
  // Room for the whole array and its head, so a refusal can only come from the length limit.
  std::vector<uint8_t> buf(70000);
  int pos = 0;
  EXPECT_FALSE(TlvPutArray(buf.data(), 1, big, int(buf.size()), &pos));
  EXPECT_EQ(pos, 0);
  // 16383 values take 65532 bytes, the largest multiple of 4 that a 16-bit length can hold.
  big.SetSize(16383);
  EXPECT_TRUE(TlvPutArray(buf.data(), 1, big, int(buf.size()), &pos));
  EXPECT_EQ(pos, 3 + 65532);
}

TEST(Tlv, WritersRefusePayloadsAboveTheLengthField) {
  // 65536 bytes would wrap the u16 length to 0 and leave a record that
  // reads back as empty followed by garbage.
  std::vector<uint8_t> value(70000, 0xab);
  // Even the 70000-byte payload would fit with its head, so again the length field alone decides.
  std::vector<uint8_t> buf(70010);
  struct Case {
    const char* name;
    size_t length;
    bool ok;
  } cases[] = {
      {"largest length", 65535, true},
      {"one past the field", 65536, false},
      {"far past the field", 70000, false},
  };
  for (const auto& c : cases) {
    int pos = 0;
    EXPECT_EQ(TlvPut(buf.data(), 4, c.length, value.data(), int(buf.size()), &pos), c.ok) << c.name;
    // An oversized length is refused before the head is written, which is why the position is
    // still 0 and not 3.
    EXPECT_EQ(pos, c.ok ? 3 + int(c.length) : 0) << c.name;
    if (c.ok) {
      std::vector<uint8_t> back(c.length);
      int rpos = 0;
      EXPECT_TRUE(TlvGet(buf.data(), 4, c.length, back.data(), pos, &rpos)) << c.name;
      EXPECT_EQ(back, std::vector<uint8_t>(value.begin(), value.begin() + long(c.length)));
    }
  }

  // A reader asked for more than a record can hold never matches a wrapped
  // length: 65536 + 8 must not read the 8-byte record.
  uint8_t small[16];
  int pos = 0;
  const uint64_t eight = 7;
  ASSERT_TRUE(TlvPut(small, 2, 8, &eight, sizeof small, &pos));
  std::vector<uint8_t> out(65544);
  int rpos = 0;
  EXPECT_FALSE(TlvGet(small, 2, 65536 + 8, out.data(), pos, &rpos));
  EXPECT_EQ(rpos, 0);
}

TEST(Tlv, GrowArraySizing) {
  CGrowArray<uint32_t> a;
  a.SetSize(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], 0u);
  a[1] = 5;
  a.SetSize(40);  // new places are zeroed, old kept
  EXPECT_EQ(a[1], 5u);
  EXPECT_EQ(a[39], 0u);
  EXPECT_GE(a.GetCapacity(), 40);
  a.SetSize(0);
  EXPECT_EQ(a.GetCapacity(), 0);
  CGrowArray<uint32_t> stepped;
  // The second argument asks for room ahead of need: one element is in use, yet at least 100
  // places are reserved.
  stepped.SetSize(1, 100);
  EXPECT_GE(stepped.GetCapacity(), 100);
}

TEST(Tlv, SavedStateBaseKeepsNothing) {
  CSavedStateBase base;
  // A value other than 0, so that the write through the pointer shows.
  int size = 99;
  EXPECT_EQ(base.SaveState(&size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(base.StateOperation1(1, 2), 0);
  EXPECT_EQ(base.StateOperation2(1, 2), 0);
}
