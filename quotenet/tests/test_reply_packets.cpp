// What servers send, built and read back, and the reader's refusal of
// counts that the bytes cannot hold; the assembly of reply parts.
#include <gtest/gtest.h>

#include <cstring>

#include "byte_io.h"
#include "reply_assembler.h"
#include "reply_packets.h"
#include "server_items.h"

namespace quill::proto {
namespace {

// Where a table has two entries, they differ in a field that the tests read back, so a reader that
// returned one entry twice would be noticed. result stays at its default, which the round trip
// expects to be 0.
LoginReply SampleLoginReply() {
  LoginReply r;
  StaticDataListEntry e{};
  e.m_dwMarket = MarketCodeValue("SHHQ");
  e.m_nType = 6;
  std::memset(e.m_version, 7, sizeof e.m_version);
  r.staticList = {e, e};
  r.staticList[1].m_nType = 10;
  r.nodes = {{MarketCodeValue("SHHQ"), 83}, {MarketCodeValue("SZHQ"), 12}};
  r.kinds = {{MarketCodeValue("SHHQ"), 24, 200}};
  r.opens = {{MarketCodeValue("SHHQ"), 20240102}, {MarketCodeValue("SZHQ"), 20240103}};
  return r;
}

TEST(ReplyPackets, LoginReplyTablesRoundTripAtTheirOffsets) {
  std::vector<uint8_t> p = BuildLoginReply(SampleLoginReply());
  // A header of 28 bytes, then the tables back to back: two static entries of 23, two nodes of 9,
  // one kind of 11 and two opens of 8, which makes 119. A change in one entry's size also moves
  // the tables behind it.
  ASSERT_EQ(p.size(), 28u + 2 * 23 + 2 * 9 + 11 + 2 * 8);
  EXPECT_EQ(p[0], 'm');
  // The counts are 16-bit values in the order of the tables: static entries at 12, nodes at 14,
  // kinds at 16 and opens at 18.
  EXPECT_EQ(LoadU16LE(&p[12]), 2u);
  EXPECT_EQ(LoadU16LE(&p[16]), 1u);
  EXPECT_EQ(p[28 + 4], 6) << "first entry's item type";
  EXPECT_EQ(p[28 + 46 + 4], 83) << "first node's dynamic id";
  // 28 + 46 + 18 = 92, the start of the kind map behind the two earlier tables.
  const size_t kindAt = 28 + 46 + 18;
  EXPECT_EQ(LoadU16LE(&p[kindAt + 4]), 24u);
  EXPECT_EQ(p[kindAt + 10], 200);

  LoginReply back;
  ASSERT_TRUE(ParseLoginReply(p.data(), p.size(), back));
  EXPECT_EQ(back.result, 0);
  ASSERT_EQ(back.staticList.size(), 2u);
  EXPECT_EQ(back.staticList[1].m_nType, 10);
  EXPECT_EQ(back.staticList[0].m_version[17], 7);
  ASSERT_EQ(back.nodes.size(), 2u);
  EXPECT_EQ(back.nodes[1].dynId, 12);
  ASSERT_EQ(back.kinds.size(), 1u);
  EXPECT_EQ(back.kinds[0].dynId, 200);
  ASSERT_EQ(back.opens.size(), 2u);
  EXPECT_EQ(back.opens[1].date, 20240103u);
}

TEST(ReplyPackets, LoginReplyIsRefusedWhenItsTablesRunPastThePacket) {
  std::vector<uint8_t> whole = BuildLoginReply(SampleLoginReply());
  struct Case {
    const char* name;
    size_t countOffset;  // 0: cut the packet instead
    uint16_t count;
  } cases[] = {
      {"cut inside the last table", 0, 0},
      {"static list larger than the bytes", 12, 3000},
      {"node count larger than the bytes", 14, 0xFFFF},
      {"kind map larger than the bytes", 16, 9},
      {"open entries larger than the bytes", 18, 3},
  };
  // The tightest count is the last: three opens need 24 bytes where 16 remain. That is less than
  // the whole packet of 119, so each table must be checked against the bytes left at its own
  // start.
  for (const Case& c : cases) {
    std::vector<uint8_t> p = whole;
    if (c.countOffset == 0) {
      p.resize(p.size() - 3);
      // Both length fields follow the cut to 116 bytes, so the refusal has to come from the table
      // check and not from a length that disagrees with the bytes.
      StoreU32LE(&p[2], uint32_t(p.size()));
      StoreU32LE(&p[6], uint32_t(p.size()));
    } else {
      StoreU16LE(&p[c.countOffset], c.count);
    }
    LoginReply back;
    std::string why;
    EXPECT_FALSE(ParseLoginReply(p.data(), p.size(), back, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
  // Counts without their tables at all.
  std::vector<uint8_t> shortOne(whole.begin(), whole.begin() + 20);
  // Twenty bytes end right after the last count: the counts can be read, but the 28-byte header is
  // incomplete.
  StoreU32LE(&shortOne[2], 20);
  StoreU32LE(&shortOne[6], 20);
  LoginReply back;
  EXPECT_FALSE(ParseLoginReply(shortOne.data(), shortOne.size(), back));
}

TEST(ReplyPackets, RefusedLoginCarriesReasonOrCode) {
  LoginReply refused;
  refused.result = 1;
  refused.reason = "\xd5\xca\xba\xc5";  // 账号 in code page 936
  std::vector<uint8_t> p = BuildLoginReply(refused);
  LoginReply back;
  ASSERT_TRUE(ParseLoginReply(p.data(), p.size(), back));
  EXPECT_EQ(back.result, 1);
  // The text is compared as raw bytes, so neither the builder nor the parser may convert its code
  // page.
  EXPECT_EQ(back.reason, refused.reason);

  // refused.reason is still set and back.reason still holds the text of the first parse. The empty
  // reason expected below therefore needs a result of 7 to travel without text, and the parser to
  // clear what the object held before.
  refused.result = 7;
  p = BuildLoginReply(refused);
  ASSERT_TRUE(ParseLoginReply(p.data(), p.size(), back));
  EXPECT_EQ(back.result, 7);
  EXPECT_TRUE(back.reason.empty());

  std::vector<uint8_t> fail = BuildLoginFail(PKT_LOGINFAIL_I, 1, "busy");
  uint16_t result = 0;
  std::string reason;
  ASSERT_TRUE(ParseLoginFail(fail.data(), fail.size(), result, reason));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(reason, "busy");
}

TEST(ReplyPackets, AnnouncementsRoundTripAndRefuseCountsBeyondTheBytes) {
  std::vector<uint8_t> dyn = BuildDynInfo({{MarketCodeValue("SZHQ"), 82}});
  // A header of 14 bytes with the count in its last four, at offset 10, then 9 bytes for each
  // node.
  ASSERT_EQ(dyn.size(), 14u + 9);
  std::vector<DynDataNode> nodes;
  ASSERT_TRUE(ParseDynInfo(dyn.data(), dyn.size(), nodes));
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].dynId, 82);
  // 268435456 nodes of 9 bytes would need about 2.4 GB where 9 bytes follow, so the count must be
  // weighed against the packet before it sizes a vector.
  StoreU32LE(&dyn[10], 0x10000000);
  EXPECT_FALSE(ParseDynInfo(dyn.data(), dyn.size(), nodes));

  std::vector<uint8_t> mi = BuildMarketInfo({{MarketCodeValue("SHHQ"), 20240103}});
  std::vector<MarketOpenEntry> opens;
  ASSERT_TRUE(ParseMarketInfo(mi.data(), mi.size(), opens));
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].date, 20240103u);
  // Two entries need 16 bytes and only 8 are there.
  StoreU32LE(&mi[10], 2);
  EXPECT_FALSE(ParseMarketInfo(mi.data(), mi.size(), opens));

  // Static data: every item has at least its 35-byte head.
  std::vector<uint8_t> sd = BuildStaticDataReply(2, std::vector<uint8_t>(70, 0));
  uint32_t items = 0;
  ASSERT_TRUE(ParseStaticDataReply(sd.data(), sd.size(), items));
  EXPECT_EQ(items, 2u);
  // Seventy bytes hold exactly two heads of 35; three would need 105.
  StoreU32LE(&sd[10], 3);
  EXPECT_FALSE(ParseStaticDataReply(sd.data(), sd.size(), items));
  StoreU32LE(&sd[10], 0xFFFFFFFFu);
  EXPECT_FALSE(ParseStaticDataReply(sd.data(), sd.size(), items));
}

MktDataBlock Block(uint16_t kind, const char* market, const std::vector<codec::MktDataEntry>& entries) {
  MktDataBlock b;
  b.kind = kind;
  b.market = MarketCodeValue(market);
  b.count = uint32_t(entries.size());
  // Without entries coded stays empty and count is 0, which gives the tests a block with nothing
  // between it and the next one.
  if (!entries.empty()) b.coded = encoders::EncodeMktDataEntries(entries.data(), int(entries.size()));
  return b;
}

TEST(ReplyPackets, MktDataBlocksFollowOneAnotherAndEmptyOnesArePassedOver) {
  std::vector<codec::MktDataEntry> entries;
  // The values run from -3000 to 6000, so the coding has to carry negative numbers, zero and
  // positive numbers.
  for (uint32_t i = 0; i < 10; ++i) entries.push_back({600000 + i, 2, int64_t(i) * 1000 - 3000});
  std::vector<uint8_t> p = BuildMktDataReply({Block(24, "SHHQ", {}), Block(25, "SZHQ", entries)});
  std::vector<MktDataBlock> blocks;
  ASSERT_TRUE(ParseMktDataReply(p.data(), p.size(), blocks));
  // The empty block is still listed. Passing over it means that the reader finds the second block
  // right behind it.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].count, 0u);
  EXPECT_TRUE(blocks[0].coded.empty());
  EXPECT_EQ(blocks[1].kind, 25);
  EXPECT_EQ(MarketCodeText(blocks[1].market), "SZHQ");
  ASSERT_EQ(blocks[1].count, 10u);
  // DecodeMktDataEntries writes into memory that the caller provides, so the vector needs its ten
  // elements before the call.
  std::vector<codec::MktDataEntry> decoded(10);
  ASSERT_EQ(codec::DecodeMktDataEntries(blocks[1].coded.data(), uint32_t(blocks[1].coded.size()),
                                        decoded.data(), 10),
            1);
  EXPECT_EQ(decoded[9].m_dwStockId, 600009u);
  EXPECT_EQ(decoded[0].m_nValue, -3000);
}

TEST(ReplyPackets, MktDataReaderRefusesHostileCountsAndLengths) {
  std::vector<codec::MktDataEntry> entries = {{600000, 2, 5}, {600001, 2, 6}};
  const std::vector<uint8_t> whole = BuildMktDataReply({Block(24, "SHHQ", entries)});
  // The first block starts behind the 14-byte header, whose block count is at 10. Within the block
  // the entry count is at 22 and the coded length at 26, so the cases write at 36 and 40.
  const size_t block = 14;
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
  } cases[] = {
      {"block count beyond the packet", 10, 5000},
      {"coded length beyond the packet", block + 26, 1u << 30},
      {"entry count the coded bytes cannot hold", block + 22, 100000},
      {"entry count beyond any table", block + 22, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> p = whole;
    StoreU32LE(&p[c.offset], c.value);
    std::vector<MktDataBlock> blocks;
    std::string why;
    EXPECT_FALSE(ParseMktDataReply(p.data(), p.size(), blocks, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

TEST(ReplyPackets, ReplyPartHeaderIsCheckedAgainstItsBytes) {
  ReplyPartHeader h;
  h.id = PKT_DATA;
  h.requestId = 9;
  h.partCount = 3;
  h.partIndex = 2;
  h.dynId = 12;
  h.recordCount = 4;
  std::vector<uint8_t> p = BuildReplyPart(h, std::vector<uint8_t>(8, 0x55));
  // 23 bytes of header and 8 of coded data.
  ASSERT_EQ(p.size(), 31u);
  ReplyPartHeader back;
  ASSERT_TRUE(ParseReplyPart(p.data(), p.size(), back));
  EXPECT_EQ(back.requestId, 9u);
  EXPECT_EQ(back.partIndex, 2);
  EXPECT_EQ(back.dynId, 12);
  EXPECT_EQ(back.recordCount, 4u);

  struct Case {
    const char* name;
    size_t offset;
    int width;
    uint32_t value;
  } cases[] = {
      {"part index 0", 16, 2, 0},
      {"part index above the count", 16, 2, 4},
      {"part count 0", 14, 2, 0},
      {"record count the bytes cannot hold", 19, 4, 65},
      {"stated length longer than the part", 2, 4, 400},
  };
  // Part indexes start at 1, so with three parts both 0 and 4 are out of range. The 8 coded bytes
  // are 64 bits and a record takes at least one, so 65 records cannot fit.
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = p;
    // The width matters: a 32-bit write of the part count at 14 would also overwrite the part
    // index at 16, and the case would no longer test one field.
    if (c.width == 2) StoreU16LE(&bad[c.offset], uint16_t(c.value));
    else StoreU32LE(&bad[c.offset], c.value);
    EXPECT_FALSE(ParseReplyPart(bad.data(), bad.size(), back)) << c.name;
  }
}

TEST(ReplyPackets, PushesErrorsAndCompressedBodies) {
  std::vector<uint8_t> coded = {1, 2, 3, 4};
  std::vector<uint8_t> small = BuildSmallPush(PKT_SMALL_PUSH_DELTA, 83, coded);
  ASSERT_EQ(small.size(), 7u);
  EXPECT_EQ(small[1], 7);
  PushView v;
  ASSERT_TRUE(ParsePush(small.data(), small.size(), v));
  EXPECT_EQ(v.dynId, 83);
  EXPECT_EQ(v.codedLength, 4u);
  // Three bytes of header and 253 coded make 256, one more than the length byte can state. The
  // builder answers with an empty packet, which a caller has to check for.
  EXPECT_TRUE(BuildSmallPush(PKT_SMALL_PUSH, 83, std::vector<uint8_t>(253, 0)).empty());

  std::vector<uint8_t> large = BuildPush(PKT_PUSH, 82, coded);
  ASSERT_EQ(large.size(), 15u);
  ASSERT_TRUE(ParsePush(large.data(), large.size(), v));
  EXPECT_EQ(v.id, PKT_PUSH);
  // coded points into the packet and is no copy, so the packet must outlive the view.
  EXPECT_EQ(v.coded, large.data() + 11);

  std::vector<uint8_t> err = BuildError("bye", true);
  bool ends = false;
  std::string text;
  ASSERT_TRUE(ParseError(err.data(), err.size(), ends, text));
  EXPECT_TRUE(ends);
  EXPECT_EQ(text, "bye");

  std::vector<uint8_t> raw = BuildMarketInfo({{1, 2}, {3, 4}});
  // The body is taken as already compressed and put in as it is. The 14 header bytes stay and the
  // 16 bytes of entries give way to 3, so 17 is the length sent and 30 the length before
  // compression.
  std::vector<uint8_t> packed = WithCompressedBody(raw, 3, {9, 9, 9});
  ASSERT_EQ(packed.size(), 17u);
  EXPECT_EQ(packed[1], 3);
  EXPECT_EQ(LoadU32LE(&packed[2]), 17u);
  EXPECT_EQ(LoadU32LE(&packed[6]), uint32_t(raw.size()));
  EXPECT_EQ(LoadU32LE(&packed[10]), 2u) << "the extended header stays uncompressed";
}

std::vector<uint8_t> Part(uint32_t id, uint16_t count, uint16_t index) {
  ReplyPartHeader h;
  h.requestId = id;
  h.partCount = count;
  h.partIndex = index;
  h.recordCount = 1;
  // The body is the index itself, so the last byte of a part tells which one it is. One record in
  // one byte also passes the count check of ParseReplyPart.
  return BuildReplyPart(h, {uint8_t(index)});
}

TEST(ReplyAssembler, ReplyIsCompleteOnlyWhenEveryPartArrivedAndComesOutInIndexOrder) {
  CReplyAssembler a;
  using R = CReplyAssembler::AddResult;
  auto add = [&](uint32_t id, uint16_t count, uint16_t index) {
    // p ends with the lambda while Take reads the parts later, so the assembler has to keep its
    // own copy of the bytes.
    std::vector<uint8_t> p = Part(id, count, index);
    ReplyPartHeader h;
    EXPECT_TRUE(ParseReplyPart(p.data(), p.size(), h));
    return a.Add(h, p.data(), p.size());
  };
  EXPECT_EQ(add(7, 3, 3), R::kHeld) << "the last index first is not the end";
  EXPECT_EQ(add(8, 2, 1), R::kHeld);
  EXPECT_EQ(add(7, 3, 1), R::kHeld);
  EXPECT_EQ(add(7, 3, 3), R::kDuplicate);
  // Index 2 is still missing for request 7, but a part that states four parts does not fit a reply
  // begun with three.
  EXPECT_EQ(add(7, 4, 2), R::kMismatch);
  // Two parts of request 7 and one of request 8; the duplicate and the mismatch are not kept.
  EXPECT_EQ(a.HeldParts(), 3u);
  EXPECT_EQ(add(7, 3, 2), R::kComplete);
  // Take hands over the parts and forgets the request, while request 8 stays held. They arrived as
  // 3, 1, 2 and come out as 1, 2, 3.
  std::vector<std::vector<uint8_t>> parts = a.Take(7);
  ASSERT_EQ(parts.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(parts[i].back(), i + 1) << "index order";
  EXPECT_FALSE(a.Holds(7));
  EXPECT_TRUE(a.Holds(8));
  EXPECT_EQ(a.Drop(8), 1u);
  // Take and Drop must both subtract the bytes they remove, or the total would not return to 0.
  EXPECT_EQ(a.HeldBytes(), 0u);
  // A reply of one part is complete with its first Add.
  EXPECT_EQ(add(9, 1, 1), R::kComplete);
}

}  // namespace
}  // namespace quill::proto
