// The dynamic id that serves a stock and data kind, the lookups of what the
// services announced, and the order-queue side state.
#include <gtest/gtest.h>

#include <cstring>

#include "byte_io.h"
#include "host_doubles.h"
#include "packet_conversion.h"
#include "security_index.h"

namespace qn_test {
namespace {

using quill::qn::COrderQueueSides;
using quill::qn::CSecurityIndex;

// Makes a 16-character record with a terminator. The fill with zeros comes first because strncpy
// writes no terminator when the text has 16 characters or more.
void Record(const char* text, char out[17]) {
  std::memset(out, 0, 17);
  std::strncpy(out, text, 16);
}

TEST(SecurityIndex, SelectsTheDynamicIdOfKindMarketAndCode) {
  // For kind 7 the set 82 wins over 83 when both are announced. A stock gets the set itself, while
  // an index gets 19 in place of 82 and 18 in place of 83. Code and market together decide what an
  // index is: SHHQ000001 is one and SHHQ000696 is not.
  struct Case {
    const char* name;
    const char* record;
    int kind, subKey;
    std::vector<uint8_t> announced;
    int want;  // -1: fails
  } cases[] = {
      {"SH index with both quote sets", "SHHQ000001", 7, 0, {82, 83}, 19},
      {"SH stock with both quote sets", "SHHQ600000", 7, 0, {82, 83}, 82},
      {"SH index with the L1 set only", "SHHQ000001", 7, 0, {83}, 18},
      {"SH stock with the L1 set only", "SHHQ600000", 7, 0, {83}, 83},
      {"000696 is no index", "SHHQ000696", 7, 0, {82}, 82},
      {"SZ 399001 is an index", "SZHQ399001", 7, 0, {83}, 18},
      {"SZ 300001 is not", "SZHQ300001", 7, 0, {83}, 83},
      {"board codes are indices", "BARDZ01001", 7, 0, {82}, 19},
      {"no quote set announced", "SHHQ600000", 7, 0, {}, -1},
      {"minutes prefer 27", "SHHQ600000", 8, 0, {13, 27}, 27},
      {"minutes fall back to 13", "SHHQ600000", 8, 0, {13}, 13},
      {"trades fall back to 24", "SZHQ000001", 12, 0, {24}, 24},
      {"ticks of sub-key 4", "SHHQ600000", 14, 4, {28}, 28},
      {"ticks of an unknown sub-key", "SHHQ600000", 14, 9, {20, 28, 29}, -1},
      {"SH buy queue", "SHHQ600000", 15, 1, {38}, 38},
      {"SZ buy queue", "SZHQ000001", 15, 1, {22}, 22},
      {"board queue fails", "BARDZ01001", 15, 1, {21, 22, 37, 38}, -1},
      {"daily K-lines need no announcement", "ZZZZ1", 2, 0, {}, 12},
      {"ex-rights need none either", "SHHQ600000", 3, 0, {}, 23},
      {"fund flow needs its set", "SHHQ600000", 32, 0, {}, -1},
      {"fund flow with its set", "SHHQ600000", 32, 0, {103}, 103},
      {"Wav_Trans", "SZHQ000001", 71, 0, {74}, 74},
      {"simulated K-line of Z_SA", "Z_SA1", 65, 0, {}, 34},
      {"Z_SA has nothing else", "Z_SA1", 7, 0, {83}, -1},
      {"Hong Kong report", "2HKH00700", 7, 0, {58}, 58},
      {"Z_SK minutes", "Z_SK1", 8, 0, {13}, 13},
      {"unknown market", "NYSE1", 7, 0, {83}, -1},
  };
  for (const Case& c : cases) {
    // A fresh index for each case, so that no announcement of an earlier row can satisfy a later
    // one.
    CSecurityIndex index;
    char rec[17];
    Record(c.record, rec);
    // The market is the first four characters read as a little-endian number, so "Z_SA1" belongs
    // to market "Z_SA" and "2HKH00700" to "2HKH".
    uint32_t market = quill::LoadU32LE(reinterpret_cast<const uint8_t*>(rec));
    for (uint8_t d : c.announced) index.AddNode(market, d, 5);
    uint8_t dyn = 0;
    const bool ok = index.SelectDynamicId(rec, c.kind, c.subKey, &dyn);
    EXPECT_EQ(ok, c.want >= 0) << c.name;
    // When a case that should fail succeeds, the line above has reported it already, and there is
    // no wanted id to compare with.
    if (ok && c.want >= 0) {
      EXPECT_EQ(dyn, c.want) << c.name;
    }
  }
}

TEST(SecurityIndex, LookupsFollowTheLatestAnnouncement) {
  CSecurityIndex index;
  const uint32_t sh = Market("SHHQ");
  int service = 0;
  // Selecting an id and finding its service are separate steps. Id 12 can be selected without an
  // announcement, but no service is known for it until one announces it.
  EXPECT_FALSE(index.FindServiceForDynamicId(sh, 12, &service)) << "K-lines select 12 even unannounced";
  index.AddNode(sh, 83, 3);
  // The same set from a second service replaces the first one, so requests follow the newest
  // announcement.
  index.AddNode(sh, 83, 4);
  ASSERT_TRUE(index.FindServiceForDynamicId(sh, 83, &service));
  EXPECT_EQ(service, 4);
  // A kind is looked up in two steps, from kind to set and from set to service. Here 24 leads to
  // 200, which has no service until the AddNode below names service 6.
  index.AddKind(sh, 24, 200);
  EXPECT_FALSE(index.FindServiceForKind(sh, 24, &service)) << "kind maps to an unannounced set";
  EXPECT_FALSE(index.HasRequestKind(sh, 24));
  index.AddNode(sh, 200, 6);
  ASSERT_TRUE(index.FindServiceForKind(sh, 24, &service));
  EXPECT_EQ(service, 6);
  const uint8_t* digest = nullptr;
  // The digest is kept apart from the kind mapping: the kind has a service by now, yet there is no
  // digest until one is set.
  EXPECT_FALSE(index.GetMktDataDigest(sh, 24, &digest));
  uint8_t d[16] = {1, 2, 3};
  index.SetMktDataDigest(sh, 24, d);
  ASSERT_TRUE(index.GetMktDataDigest(sh, 24, &digest));
  EXPECT_EQ(digest[2], 3);
}

TEST(SecurityIndex, StockLookupsGoThroughTheReceiverAndReleaseWhatTheyGet) {
  ReceiverDouble receiver;
  receiver.AddStock(600000, "SHHQ600000", "x");
  CSecurityIndex index;
  uint32_t id = 0;
  EXPECT_FALSE(index.GetStkIdByMarketCode("SHHQ600000", &id)) << "no receiver";
  index.SetReceiver(&receiver);
  ASSERT_TRUE(index.GetStkIdByMarketCode("SHHQ600000", &id));
  EXPECT_EQ(id, 600000u);
  EXPECT_FALSE(index.GetStkIdByMarketCode("SHHQ600001", &id));
  char text[17];
  ASSERT_TRUE(index.GetMarketCodeText(600000, text));
  EXPECT_STREQ(text, "SHHQ600000");
  index.AddNode(Market("SHHQ"), 83, 2);
  uint8_t dyn = 0;
  uint32_t market = 0;
  ASSERT_TRUE(index.SelectDynamicIdForStock(600000, 7, 0, &dyn, &market));
  EXPECT_EQ(dyn, 83);
  EXPECT_EQ(market, Market("SHHQ"));
  // GetStockById adds a reference that the caller must give back. The receiver's own and this one
  // make 2; a lookup that kept its reference would push the count higher.
  IStockObject* s = receiver.GetStockById(600000);
  EXPECT_EQ(static_cast<StockDouble*>(s)->refs(), 2) << "every lookup released its reference";
  s->Release();
}

using quill::codec::OrderQueueExRecord;

// Builds an order-queue record for one stock. The flags hold the reset mark in bit 0 and the
// number of operations above it, so a reset with four operations is 1 | 4 << 1 = 9. The operations
// must fit into the record's array, as nothing here checks their number.
std::unique_ptr<OrderQueueExRecord> OqEx(uint32_t stkId, bool reset, std::vector<quill::codec::OrderQueueOp> ops) {
  auto r = std::make_unique<OrderQueueExRecord>();
  std::memset(r.get(), 0, sizeof *r);
  r->m_header.m_dwStockId = stkId;
  r->m_header.m_dwDate = 20240102;
  r->m_header.m_dwTime = 93000;
  r->m_header.m_wPriceWord = 4;
  r->m_wFlags = uint16_t((reset ? 1 : 0) | (ops.size() << 1));
  for (size_t i = 0; i < ops.size(); ++i) r->m_ops[i] = ops[i];
  return r;
}

// Packs the type into bits 0 to 2, the position from bit 3 and the order count from bit 12. A
// position must stay below 512, or it would run into the order count. Type 1 with 3 orders gives 1
// + 3 * 4096 = 12289.
quill::codec::OrderQueueOp Op(uint32_t type, uint32_t position, int64_t volume, int32_t price = 0,
                              uint32_t orders = 0) {
  return {type | (position << 3) | (orders << 12), price, volume};
}

TEST(OrderQueueSides, OperationsEditTheSideAndAnotherStockClearsBoth) {
  COrderQueueSides sides;
  top50bs_t out{};
  EXPECT_FALSE(sides.GetSide(OqEx(7, false, {Op(2, 0, 5)}).get(), &out, 1)) << "continues a side never set";
  // Type 1 sets the price and the order count, and type 2 appends a volume. Price code 4 divides
  // the raw price by 100, so 123456 becomes 1234.56.
  auto first = OqEx(7, true, {Op(1, 0, 0, 123456, 3), Op(2, 0, 5), Op(2, 0, 6), Op(2, 0, 7)});
  ASSERT_TRUE(sides.GetSide(first.get(), &out, 1));
  EXPECT_EQ(out.m_nOrders, 3);
  EXPECT_FLOAT_EQ(out.m_fPrice, 1234.56f);
  EXPECT_EQ(out.m_nSide, 1);
  ASSERT_EQ(out.m_nListed, 3);

  // Type 5 deletes: the volumes behind the position move up by one, and the slot that becomes free
  // at the end is set to 0.
  ASSERT_TRUE(sides.GetSide(OqEx(7, false, {Op(5, 0, 0)}).get(), &out, 1));
  ASSERT_EQ(out.m_nListed, 2) << "a delete at position 0 of {5, 6, 7}";
  EXPECT_EQ(out.m_dwVolumes[0], 6u);
  EXPECT_EQ(out.m_dwVolumes[1], 7u);
  EXPECT_EQ(out.m_dwVolumes[2], 0u);

  // Type 3 replaces a volume. The two operations out of range are skipped without making the call
  // fail, so the first one still counts.
  ASSERT_TRUE(sides.GetSide(OqEx(7, false, {Op(3, 1, 70), Op(3, 60, 1), Op(5, 9, 0)}).get(), &out, 1));
  EXPECT_EQ(out.m_dwVolumes[1], 70u) << "replace in place";
  EXPECT_EQ(out.m_nListed, 2) << "a replace beyond 50 and a delete beyond the count change nothing";

  auto sell = OqEx(7, true, {Op(1, 0, 0, 10000, 1), Op(2, 0, 9)});
  ASSERT_TRUE(sides.GetSide(sell.get(), &out, 2));
  EXPECT_EQ(sides.Side(1).m_nListed, 2) << "the buy side stays";

  // A record without operations is enough to switch the stock. Only side 2 is addressed, yet side
  // 1 is emptied as well, since both sides belong to one stock.
  sides.Apply(*OqEx(8, true, {}), 2);
  EXPECT_EQ(sides.StkId(), 8u);
  EXPECT_EQ(sides.Side(1).m_nListed, 0) << "another stock zeroes both sides";
  EXPECT_EQ(sides.Side(1).m_nSide, 0);

  auto full = OqEx(8, true, {Op(1, 0, 0, 1, 2)});
  for (int i = 0; i < 55; ++i) full->m_ops[1 + i] = Op(2, 0, i + 1);
  // The count was set for the single operation passed in. With the 55 appended by hand it has to
  // become 56, or the decoder would stop after the first.
  full->m_wFlags = uint16_t(1 | (56 << 1));
  ASSERT_TRUE(sides.GetSide(full.get(), &out, 2));
  EXPECT_EQ(out.m_nListed, 50) << "appends stop at 50";
  // The volumes run from 1 to 55, so 50 in the last slot shows that the late ones are dropped and
  // the early ones kept.
  EXPECT_EQ(out.m_dwVolumes[49], 50u);

  auto cleared = OqEx(8, false, {Op(4, 0, 0)});
  EXPECT_FALSE(sides.GetSide(cleared.get(), &out, 2)) << "a cleared side has no orders to copy";
}

TEST(ExRights, RecordTakesKeyDateRatiosFlagsAndAmounts) {
  ReceiverDouble receiver;
  receiver.AddStock(600000, "SHHQ600000", "x");
  CSecurityIndex index;
  index.SetReceiver(&receiver);
  quill::codec::ExRightsRecord in{};
  in.m_header.m_dwStockId = 600000;
  in.m_dwExDate = 20230615;
  in.m_nFirstRatio = 3000;
  in.m_nSecondRatio = 12500;
  in.m_flags[2] = 9;
  for (int i = 0; i < 8; ++i) in.m_nAmounts[i] = 100 * (i + 1);
  drdata_t out;
  // A fill that is not zero makes a field that was never written stand out from one that was set
  // to 0.
  std::memset(&out, 0xEE, sizeof out);
  ASSERT_EQ(quill::qn::ExRightsToRecord(index, &in, &out), 1);
  EXPECT_STREQ(out.m_szCode, "SHHQ600000");
  EXPECT_EQ(out.m_date, 20230615u);
  // The ratios come as whole numbers in units of 1/10000, so 3000 is 0.3 and 12500 is 1.25. The
  // amounts are not scaled: the last one is 100 * 8 = 800.
  EXPECT_FLOAT_EQ(out.m_fRatio1, 0.3f);
  EXPECT_FLOAT_EQ(out.m_fRatio2, 1.25f);
  EXPECT_EQ(out.m_flags[2], 9);
  EXPECT_FLOAT_EQ(out.m_fAmounts[7], 800.0f);

  in.m_header.m_dwStockId = 1234;
  std::memset(&out, 0xEE, sizeof out);
  EXPECT_EQ(quill::qn::ExRightsToRecord(index, &in, &out), 0);
  EXPECT_EQ(out.m_date, 0xEEEEEEEEu) << "unknown stock: out untouched";
}

}  // namespace
}  // namespace qn_test
