/*
 * Checks little-endian reads and writes against the end of the buffer. A failed read leaves its
 * target alone, while the cursor form returns zero and stays failed, so a caller can read several
 * fields and ask ok() once at the end.
 */
#include <gtest/gtest.h>

#include "byte_io.h"

using namespace quill;

TEST(ByteIo, ReadsAreBoundedByTheBuffer) {
  const uint8_t buf[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  uint32_t v = 7;
  EXPECT_TRUE(ReadU32LE(buf, 6, 2, v));
  EXPECT_EQ(v, 0x06050403u);
  v = 7;
  EXPECT_FALSE(ReadU32LE(buf, 6, 3, v));
  EXPECT_EQ(v, 7u);
  // size_t(-2) + 4 wraps round to 2, which a plain offset + width <= size test would let through.
  EXPECT_FALSE(ReadU32LE(buf, 6, size_t(-2), v));  // no wrap of offset + width
  uint16_t w;
  EXPECT_TRUE(ReadU16LE(buf, 6, 4, w));
  EXPECT_EQ(w, 0x0605);
}

TEST(ByteIo, CursorStaysFailedAfterAShortRead) {
  const uint8_t buf[] = {1, 0, 0, 0, 2};
  ByteReader r(buf, sizeof buf);
  EXPECT_EQ(r.u32(), 1u);
  // One byte is left for a read of four.
  EXPECT_EQ(r.u32(), 0u);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.u8(), 0);  // even though one byte is left
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteIo, WriterAndReaderAgree) {
  ByteWriter w;
  w.u8(0xab);
  w.u16(0x1234);
  w.i32(-5);
  w.i64(-1234567890123LL);
  w.f32(1.5f);
  w.f64(-2.25);
  w.fixed("abc", 5);
  ASSERT_EQ(w.size(), 1u + 2 + 4 + 8 + 4 + 8 + 5);
  ByteReader r(w.bytes().data(), w.size());
  EXPECT_EQ(r.u8(), 0xab);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.i32(), -5);
  EXPECT_EQ(r.i64(), -1234567890123LL);
  EXPECT_EQ(r.f32(), 1.5f);
  EXPECT_EQ(r.f64(), -2.25);
  char text[5];
  EXPECT_TRUE(r.bytes(text, 5));
  // The explicit length keeps the two padding zeros in the comparison; a plain C string would stop
  // at the c.
  EXPECT_EQ(std::string(text, 5), std::string("abc\0\0", 5));
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}
