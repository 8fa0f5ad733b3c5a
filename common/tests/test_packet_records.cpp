/*
 * Checks how CPacketBuffer lays a header and its zeroed records out in one block, the record sizes
 * by kind, and the fixed-size stock key. MakePacket returns a pointer into the buffer, and the
 * next call reuses or moves that memory, so an earlier packet must not be touched after it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "packet_records.h"

TEST(PacketRecords, MakePacketLaysOutHeaderAndZeroedRecords) {
  CPacketBuffer buf;
  RcvDataPacket* p = buf.MakePacket(DATAKIND_REPORT, 3);
  ASSERT_NE(p, nullptr);
  // Three report records take 780 bytes, 260 each.
  EXPECT_EQ(buf.Size(), kPacketHeaderSize + 780);
  EXPECT_EQ(std::string(p->m_magic, 4), "RVPK");
  EXPECT_EQ(p->m_nKind, 7u);
  EXPECT_EQ(p->m_nCount, 3u);
  // The record pointer leads into the same block, directly behind the header.
  EXPECT_EQ(static_cast<uint8_t*>(p->m_pRecords), reinterpret_cast<uint8_t*>(p) + kPacketHeaderSize);
  const auto* bytes = static_cast<const uint8_t*>(p->m_pRecords);
  for (int i = 0; i < 780; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(p->m_nPartCount, 0);
  EXPECT_EQ(p->m_nRequestId, 0u);

  RcvDataPacket* empty = buf.MakePacket(DATAKIND_SERVERSORT, 0);
  EXPECT_EQ(buf.Size(), kPacketHeaderSize);
  // Without records the pointer is null, not the address behind the header, so the count must be
  // looked at before the records are read.
  EXPECT_EQ(empty->m_pRecords, nullptr);
  EXPECT_EQ(empty->m_nKind, 24u);

  // A kind without records makes a header-only packet whatever the count.
  RcvDataPacket* none = buf.MakePacket(99, 5);
  EXPECT_EQ(buf.Size(), kPacketHeaderSize);
  EXPECT_EQ(none->m_pRecords, nullptr);
}

TEST(PacketRecords, TheNextPacketTakesOverTheBuffer) {
  CPacketBuffer buf;
  RcvDataPacket* first = buf.MakePacket(DATAKIND_MINUTE, 2);
  first->m_nRequestId = 77;
  first->m_nFlag = 1;
  // Fields, key and records are all dirtied first; otherwise the zero checks on the second packet
  // could pass on memory that had never been used.
  std::memset(first->m_szKey, 'S', kStockKeySize);
  std::memset(first->m_pRecords, 0xAB, 2 * sizeof(minute_t));
  // Smaller: the same bytes, all zero again but for the new header.
  RcvDataPacket* second = buf.MakePacket(DATAKIND_TICKS, 1);
  // From here on only second is valid, and Current must agree with the latest call.
  EXPECT_EQ(buf.Current(), second);
  EXPECT_EQ(buf.Size(), kPacketHeaderSize + sizeof(bsdetail_t));
  EXPECT_EQ(second->m_nKind, unsigned(DATAKIND_TICKS));
  EXPECT_EQ(second->m_nCount, 1u);
  EXPECT_EQ(second->m_nRequestId, 0u);
  EXPECT_EQ(second->m_nFlag, 0u);
  EXPECT_EQ(second->m_szKey[0], 0);
  const auto* bytes = static_cast<const uint8_t*>(second->m_pRecords);
  for (size_t i = 0; i < sizeof(bsdetail_t); ++i) ASSERT_EQ(bytes[i], 0) << i;
  // Larger: the buffer may move; the records still follow the header.
  RcvDataPacket* third = buf.MakePacket(DATAKIND_FUNDFLOW_DAY, 100);
  EXPECT_EQ(buf.Current(), third);
  EXPECT_EQ(buf.Size(), kPacketHeaderSize + 100 * sizeof(SWav2CjData));
  // Compared with third itself, because a record pointer kept from before a move would lead into
  // the old memory.
  EXPECT_EQ(static_cast<uint8_t*>(third->m_pRecords), reinterpret_cast<uint8_t*>(third) + kPacketHeaderSize);
  EXPECT_EQ(third->m_nKind, unsigned(DATAKIND_FUNDFLOW_DAY));
}

// Several kinds may share one record type, as 2, 66 and 67 all use kdata_t. Kinds 72, 5 and 1 have
// size 0, meaning that they carry no records.
TEST(PacketRecords, RecordSizesMatchTheKindTable) {
  struct Case {
    unsigned kind;
    size_t size;
  } cases[] = {{10, 11}, {24, sizeof(ServerSortRecord)}, {67, sizeof(kdata_t)}, {33, sizeof(SWav2CjData)},
               {36, sizeof(SWav2ZnData)}, {49, sizeof(SQuillCjData)}, {55, sizeof(SQuillLtData)},
               {70, sizeof(SQuillForecastData)}, {69, sizeof(CloseArgRecord)},
               {2, sizeof(kdata_t)},       {66, sizeof(kdata_t)},          {3, sizeof(drdata_t)},
               {7, sizeof(report_t)},      {8, sizeof(minute_t)},          {12, sizeof(trade_t)},
               {14, sizeof(bsdetail_t)},   {15, sizeof(top50bs_t)},        {32, sizeof(SWav2CjData)},
               {34, sizeof(SGzPriceData)}, {35, sizeof(SWav2ZnData)},      {48, sizeof(SQuillCjData)},
               {56, sizeof(SQuillLtData)}, {50, sizeof(SQuillForecastData)},
               {71, sizeof(WavTransRecord)},      {11, sizeof(SortRecord)},       {57, sizeof(KeyFinanceRecord)},
               {64, sizeof(PaidDataRecord)},    {65, sizeof(SimuKlineRecord)},  {68, sizeof(CloseArgRecord)},
               {72, 0}, {5, 0}, {1, 0}};
  for (const auto& c : cases) EXPECT_EQ(RecordSizeOfKind(c.kind), c.size) << c.kind;
}

TEST(PacketRecords, StockKeyKeepsAtMostTenCharacters) {
  char key[kStockKeySize];
  SetStockKey(key, "SHHQ600000");
  EXPECT_EQ(StockKeyView(key), "SHHQ600000");
  // Fourteen characters are cut to the first ten, and the terminator goes to index 10.
  SetStockKey(key, "SHHQ6000001234");
  EXPECT_EQ(StockKeyView(key), "SHHQ600000");
  EXPECT_EQ(key[10], 0);
  // An empty key must also hide the longer one that was in the array before.
  SetStockKey(key, "");
  EXPECT_EQ(StockKeyView(key), "");
}
