// The requests a client sends, byte by byte, and the server's reading of
// them.
#include <gtest/gtest.h>

#include "byte_io.h"
#include "quote_packets.h"
#include "server_items.h"

namespace quill::proto {
namespace {

TEST(QuotePackets, DataRequestCarriesTaggedIdAndSplitsDateTimesOfIntradaySets) {
  struct Case {
    const char* name;
    uint8_t dynId;
    int32_t from, to;
    DataRange want;
  };
  // Packed date-times read as year, month, day, hour and minute in two digits each, with years
  // counted from 1990. So 2005201430 is year 20, or 2010, May 20, 14:30, and splits into 20100520
  // and 143000. For a daily set the dates pass unchanged and the times span the whole day. The
  // values 0 and -1 are not split: they fill both date and time with zeros or with set bits.
  const Case cases[] = {
      {"daily set keeps dates, whole days", 12, 20100520, 20100601, {20100520, 0, 20100601, 0xFFFFFFFFu}},
      {"intraday set splits packed date-times", 11, 2005201430, 2006011500, {20100520, 143000, 20100601, 150000}},
      {"second intraday set", 94, 1803151430, 0, {20080315, 143000, 0, 0}},
      {"all bits set stays as it is", 11, 0, -1, {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> p = BuildDataRequest(5, 1, c.dynId, 600000, c.from, c.to, -120);
    ASSERT_EQ(p.size(), kDataRequestSize) << c.name;
    EXPECT_EQ(p[0], 'e');
    EXPECT_EQ(p[1], 0);
    // The length stands twice, at offsets 2 and 6, and counts the whole packet with its header.
    EXPECT_EQ(LoadU32LE(&p[2]), 41u);
    EXPECT_EQ(LoadU32LE(&p[6]), 41u);
    // The tag is 5 x 4 + 1 = 21; the parser's helpers take it apart again below.
    EXPECT_EQ(LoadU32LE(&p[10]), 21u) << "request id 5 with flag 1";
    EXPECT_EQ(p[14], c.dynId);
    EXPECT_EQ(LoadU32LE(&p[15]), 600000u);
    EXPECT_EQ(LoadU32LE(&p[19]), c.want.fromDate) << c.name;
    // Two zero bytes separate the start date from the start time, so the fields after them begin
    // at odd offsets.
    EXPECT_EQ(LoadU16LE(&p[23]), 0u);
    EXPECT_EQ(LoadU32LE(&p[25]), c.want.fromTime) << c.name;
    EXPECT_EQ(LoadU32LE(&p[29]), c.want.toDate) << c.name;
    EXPECT_EQ(LoadU32LE(&p[33]), c.want.toTime) << c.name;
    // The count is signed, and a negative one must come through both building and parsing
    // unchanged.
    EXPECT_EQ(int32_t(LoadU32LE(&p[37])), -120);

    DataRequest r;
    ASSERT_TRUE(ParseDataRequest(p.data(), p.size(), r)) << c.name;
    EXPECT_EQ(UntagRequestId(r.taggedId), 5u);
    EXPECT_EQ(RequestFlagOf(r.taggedId), 1);
    EXPECT_EQ(r.range.fromTime, c.want.fromTime);
    EXPECT_EQ(r.count, -120);
  }
}

TEST(QuotePackets, ListRequestCodesItemsBehindItsSixteenByteHeader) {
  ListItem items[2] = {{12, 600000, 20240101, 0, 0, 20240301, 0}, {12, 600004, 20240102, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  std::vector<uint8_t> p = BuildListRequest(5, 1, items, 2);
  ASSERT_GT(p.size(), kListRequestHeaderSize);
  EXPECT_EQ(p[0], 'l');
  EXPECT_EQ(LoadU32LE(&p[2]), p.size());
  EXPECT_EQ(LoadU32LE(&p[6]), p.size());
  // The item count has only two bytes here, against four in a subscription, which moves the tagged
  // id to offset 12 and the coded items to 16.
  EXPECT_EQ(LoadU16LE(&p[10]), 2u);
  EXPECT_EQ(LoadU32LE(&p[12]), 21u);

  CodedItems coded;
  ASSERT_TRUE(ParseListRequest(p.data(), p.size(), coded));
  EXPECT_EQ(UntagRequestId(coded.taggedId), 5u);
  std::vector<ListItem> back;
  // Parsing checks only the frame and hands on the coded bytes with their count; decoding the
  // items is a step of its own.
  ASSERT_TRUE(encoders::DecodeListItems(coded.coded, coded.codedLength, int(coded.count), back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].m_dwStockId, 600004u);
  EXPECT_EQ(back[0].m_dwToDate, 20240301u);
  EXPECT_EQ(back[1].m_dwToTime, 0xFFFFFFFFu);

  // With no items or a null array the builder returns an empty vector, so a caller must check for
  // that before sending.
  EXPECT_TRUE(BuildListRequest(1, 0, items, 0).empty());
  EXPECT_TRUE(BuildListRequest(1, 0, nullptr, 2).empty());
}

TEST(QuotePackets, SubscriptionIsSortedByDynamicIdThenStockAndEmptyOneIsFourteenBytes) {
  // Given out of order on purpose: the item with dynamic id 7 must come first, then stocks 3 and 9
  // under id 20, each keeping its own new flag.
  SubscribeItem items[3] = {{9, 20, 1}, {3, 20, 0}, {1, 7, 1}};
  std::vector<uint8_t> p = BuildSubscription(items, 3);
  EXPECT_EQ(p[0], 'f');
  EXPECT_EQ(LoadU32LE(&p[2]), p.size());
  EXPECT_EQ(LoadU32LE(&p[10]), 3u);
  CodedItems coded;
  ASSERT_TRUE(ParseSubscription(p.data(), p.size(), coded));
  std::vector<SubscribeItem> back;
  ASSERT_TRUE(encoders::DecodeSubscribeItems(coded.coded, coded.codedLength, int(coded.count), back));
  ASSERT_EQ(back.size(), 3u);
  const uint32_t wantStock[3] = {1, 3, 9};
  const uint8_t wantDyn[3] = {7, 20, 20};
  const uint8_t wantNew[3] = {1, 0, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].m_dwStockId, wantStock[i]);
    EXPECT_EQ(back[i].m_nDynId, wantDyn[i]);
    EXPECT_EQ(back[i].m_nNew, wantNew[i]);
  }

  // Unlike a list request, a subscription to nothing is a valid packet: a bare header with count
  // 0, which the parser accepts.
  std::vector<uint8_t> empty = BuildSubscription(nullptr, 0);
  ASSERT_EQ(empty.size(), 14u);
  EXPECT_EQ(LoadU32LE(&empty[2]), 14u);
  EXPECT_EQ(LoadU32LE(&empty[10]), 0u);
  ASSERT_TRUE(ParseSubscription(empty.data(), empty.size(), coded));
  EXPECT_EQ(coded.count, 0u);
}

TEST(QuotePackets, FixedRequestsHaveTheirLayouts) {
  MktDataItem m[2];
  m[0].kind = 24;
  m[0].market = MarketCodeValue("SHHQ");
  m[1].kind = 25;
  m[1].market = MarketCodeValue("SZHQ");
  m[1].digest.fill(0xAB);
  std::vector<uint8_t> mk = BuildMktDataRequest(m, 2);
  // Each item takes 22 bytes: two for the kind, four for the market and 16 for the digest. The
  // second therefore starts at 14 + 22 = 36, with its market at 38 and its digest at 42.
  ASSERT_EQ(mk.size(), 14u + 44u);
  EXPECT_EQ(mk[0], 'I');
  EXPECT_EQ(LoadU32LE(&mk[10]), 2u);
  EXPECT_EQ(LoadU16LE(&mk[36]), 25u);
  EXPECT_EQ(MarketCodeText(LoadU32LE(&mk[38])), "SZHQ");
  EXPECT_EQ(mk[42], 0xAB);
  std::vector<MktDataItem> back;
  ASSERT_TRUE(ParseMktDataRequest(mk.data(), mk.size(), back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].digest, m[1].digest);
  EXPECT_TRUE(BuildMktDataRequest(m, 0).empty());

  std::vector<uint8_t> hb = BuildHeartbeat(20240102, 93015);
  ASSERT_EQ(hb.size(), 18u);
  EXPECT_EQ(hb[0], 'M');
  uint32_t date = 0, hms = 0;
  ASSERT_TRUE(ParseHeartbeat(hb.data(), hb.size(), date, hms));
  EXPECT_EQ(date, 20240102u);
  EXPECT_EQ(hms, 93015u);

  std::vector<uint8_t> cancel = BuildCancel(77);
  ASSERT_EQ(cancel.size(), 14u);
  EXPECT_EQ(cancel[0], 'h');
  // A cancel names the request by its plain id. Tagged as in a data request, 77 would be at least
  // 77 x 4 = 308.
  EXPECT_EQ(LoadU32LE(&cancel[10]), 77u) << "no flag bits";

  const uint8_t sig[5] = {1, 2, 3, 4, 5};
  std::vector<uint8_t> login = BuildLogin(sig, 5);
  // Ten bytes of header, 32 zero bytes and the five of the signature make 47.
  ASSERT_EQ(login.size(), 47u);
  EXPECT_EQ(login[0], 'm');
  for (size_t i = 10; i < 42; ++i) EXPECT_EQ(login[i], 0) << i;
  EXPECT_EQ(login[42], 1);
  const uint8_t* s = nullptr;
  size_t n = 0;
  ASSERT_TRUE(ParseLogin(login.data(), login.size(), s, n));
  EXPECT_EQ(n, 5u);
  // The optional third argument replaces only the type byte checked here, so one builder serves
  // both packet types.
  EXPECT_EQ(BuildLogin(sig, 5, PKT_LOGINFAIL_K)[0], 'k');

  std::vector<uint8_t> noop = BuildNoop();
  // The header alone: the type, one more byte and the two four-byte lengths.
  ASSERT_EQ(noop.size(), 10u);
  EXPECT_EQ(noop[0], 'B');

  StaticDataKey keys[2] = {{MarketCodeValue("SHHQ"), 6}, {MarketCodeValue("SZHQ"), 10}};
  std::vector<uint8_t> sd = BuildStaticDataRequest(keys, 2);
  ASSERT_EQ(sd.size(), 24u);
  EXPECT_EQ(sd[0], 'K');
  std::vector<StaticDataKey> keysBack;
  ASSERT_TRUE(ParseStaticDataRequest(sd.data(), sd.size(), keysBack));
  ASSERT_EQ(keysBack.size(), 2u);
  EXPECT_EQ(keysBack[1].type, 10);
}

// Each case spoils one thing in a packet that was valid when built, so the refusal can come only
// from that change.
TEST(QuotePackets, ServerRefusesRequestsWhoseLengthsDisagree) {
  std::vector<uint8_t> data = BuildDataRequest(1, 0, 12, 1, 0, 0, 1);
  DataRequest r;
  // The buffer now has 40 bytes while both length fields still say 41.
  std::vector<uint8_t> cut(data.begin(), data.end() - 1);
  EXPECT_FALSE(ParseDataRequest(cut.data(), cut.size(), r));
  // Here the buffer is whole, but the first length says 40 and the second 41.
  StoreU32LE(&data[2], 40);
  EXPECT_FALSE(ParseDataRequest(data.data(), data.size(), r));

  MktDataItem m;
  std::vector<uint8_t> mk = BuildMktDataRequest(&m, 1);
  // The count claims a million items in a packet of 14 + 22 = 36 bytes, so it must be checked
  // against the size.
  StoreU32LE(&mk[10], 1000000);
  std::vector<MktDataItem> items;
  EXPECT_FALSE(ParseMktDataRequest(mk.data(), mk.size(), items));

  ListItem item{12, 1, 20240101, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
  std::vector<uint8_t> list = BuildListRequest(1, 0, &item, 1);
  // 60000 still fits the two-byte count, but one item's coded bytes cannot hold that many. The
  // parser itself must refuse, before any item is decoded.
  StoreU16LE(&list[10], 60000);
  CodedItems coded;
  EXPECT_FALSE(ParseListRequest(list.data(), list.size(), coded));
}

}  // namespace
}  // namespace quill::proto
