// Server packets as the dispatcher meets them: log-in replies and their
// tables, list replies in parts, batches, MktData tables, pushes, errors,
// and the packets that end a connection.
#include <gtest/gtest.h>

#include <zlib.h>

#include "byte_io.h"
#include "md5.h"
#include "net_errors.h"
#include "text_codec.h"
#include "message_box.h"
#include "server_items.h"
#include "service_fixture.h"

namespace qn_test {
namespace {

using namespace quill;

// Built packets go in through Feed, and the tests check where their content comes out: records at
// the receiver and the windows, texts at the sink, closes and new requests at the connection.
// Dispatch logs in to service 5 and feeds its log-in reply first, so the tables are filled before
// a test begins. A list reply counts only under the id of a request made before it, while a push
// needs no request but a delta needs an earlier record of its stock. The message-box hook takes no
// context argument, so this global leads it to the running test's list.
std::vector<std::string>* g_boxes = nullptr;
// Answers IDOK at once, so no test stops at a box. Outside a running test the pointer is null and
// the text is dropped.
int RecordBox(HWND, const char* text, const char*, UINT) {
  if (g_boxes) g_boxes->push_back(text);
  return IDOK;
}

class Dispatch : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    g_boxes = &boxes;
    wp::SetMessageBoxHook(RecordBox);
    ASSERT_EQ(Login({5}), 1);
    // Each set is announced for both markets. Kind 24 of SHHQ and kind 25 of SZHQ both map to set
    // 200, which is why it stands in the list too; the MktData tests rely on these two kinds.
    Feed(5, LoginReply({83, 82, 12, 13, 200}, {{Market("SHHQ"), 24, 200}, {Market("SZHQ"), 25, 200}}));
    const int zero[] = {0};
    // Added after the log-in reply, so the window holds nothing from it. Key 0 makes it hear every
    // kind.
    core->AddReceiver(window.GetSafeHwnd(), zero, 1);
    sink.notices.clear();
  }
  // The hook goes before the list pointer is cleared. The core goes last, while the window it may
  // still list is alive.
  void TearDown() override {
    wp::SetMessageBoxHook(nullptr);
    g_boxes = nullptr;
    ServiceFixture::TearDown();
  }
  // Runs work that was put off until after the dispatch, such as the box for an unknown data set.
  void Pump() {
    for (int i = 0; i < 5; ++i) wp::PumpMessages();
  }
  // Times and prices run on from first, so the parts of one reply join without a gap: n = 2 and
  // first = 2 give 93200 and 93300 with prices 1002 and 1003. The time is only a number with 100
  // added for each minute, so first + n must not exceed 30, or 93000 would run on to 96000, which
  // is no clock time.
  static std::vector<uint8_t> Minutes(uint32_t stk, int n, int first = 0) {
    std::vector<codec::MinuteRecord> m(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      m[size_t(i)].m_header.m_dwStockId = stk;
      m[size_t(i)].m_header.m_dwDate = 20240102;
      m[size_t(i)].m_header.m_dwTime = uint32_t(93000 + (first + i) * 100);
      m[size_t(i)].m_header.m_wPriceWord = 4;
      m[size_t(i)].m_last.m_nPrice = 1000 + first + i;
    }
    return Bytes(m);
  }
  // Copies the matching packets in the order they arrived, so a list taken earlier does not change
  // with a later Feed.
  std::vector<ReceivedPacket> Delivered(unsigned kind) const {
    std::vector<ReceivedPacket> out;
    for (const ReceivedPacket& p : receiver.packets)
      if (p.header.m_nKind == kind) out.push_back(p);
    return out;
  }
  PacketWindow window;
  std::vector<std::string> boxes;
};

TEST_F(Dispatch, LoginReplyFillsTheTablesAndANewDayResetsTheWindows) {
  EXPECT_EQ(core->HasDynamicData(Market("SZHQ"), 82), 1);
  EXPECT_EQ(core->HasRequestKind(Market("SHHQ"), 24), 1);
  EXPECT_EQ(core->IsKindAvailable("SHHQ600000", 83), 1);
  PacketWindow reports, resets;
  const int seven[] = {7}, reset[] = {72};
  core->AddReceiver(reports.GetSafeHwnd(), seven, 1);
  core->AddReceiver(resets.GetSafeHwnd(), reset, 1);
  window.got.clear();
  // The date moves on from SetUp's 20240102 for both markets at once, yet each window is told only
  // once, with 72. The window registered for key 7 hears nothing.
  Feed(5, LoginReply({83}, {}, 20240103));
  // One set in two markets makes 2 nodes. The empty kind list still gets its own line, with 0.
  EXPECT_TRUE(sink.Has("收到 动态数据信息包，共 2 个节点。\n|"));
  EXPECT_TRUE(sink.Has("收到 Mkt数据信息包，共 0 个节点。\n|"));
  ASSERT_EQ(resets.got.size(), 1u);
  EXPECT_EQ(resets.got[0].wParam, 72u);
  EXPECT_EQ(resets.got[0].lParam, 0);
  EXPECT_EQ(window.got.size(), 1u);
  EXPECT_TRUE(reports.got.empty());
  EXPECT_EQ(core->Dispatcher().NewestOpenDate(), 20240103u);
  EXPECT_FALSE(core->Dispatcher().PreparedStaticRequest(5).empty()) << "the changed list entry is asked for";
  EXPECT_GE(host.freed, 1) << "the receiver's request is freed through the host";
  Feed(5, LoginReply({83}, {}, 20240103));
  EXPECT_EQ(resets.got.size(), 1u) << "the same date changes nothing";
}

TEST_F(Dispatch, RefusedLoginTellsReasonOrCodeAndClosesTheService) {
  proto::LoginReply refused;
  refused.result = 1;
  // The reason travels as GBK bytes and is compared below as UTF-8, so the dispatcher has to
  // convert it.
  refused.reason = wp::ToCodePage("账号已过期", CP_GBK);
  Feed(5, proto::BuildLoginReply(refused));
  auto codeOf = [&](const std::string& text) {
    for (const Notice& n : sink.notices)
      if (n.text == text) return n.code;
    // No notice carries -1 in this test, so a missing text fails differently from a wrong code.
    return -1;
  };
  EXPECT_EQ(codeOf("登录服务器失败，错误原因：账号已过期"), 1);
  EXPECT_EQ(connection.closed, std::vector<int>{5});
  // With an empty reason the text falls back to the code, here 9.
  Feed(5, proto::BuildLoginFail(PKT_LOGINFAIL_J, 9, ""));
  EXPECT_EQ(codeOf("登录服务器失败，错误代码：9"), 9);
}

TEST_F(Dispatch, LoginReplyWithTablesBeyondItsBytesIsRefused) {
  std::vector<uint8_t> p = LoginReply({99});
  // The packet keeps its length, but the 16-bit field at offset 14 now says 5000, so the tables
  // would reach past the end. Set 99 must stay unknown although its node really is in the bytes.
  StoreU16LE(&p[14], 5000);
  Feed(5, p);
  EXPECT_EQ(core->HasDynamicData(Market("SHHQ"), 99), 0);
  ASSERT_FALSE(sink.notices.empty());
  EXPECT_EQ(sink.notices.back().code, int(NETERR_RECEIVE));
}

TEST_F(Dispatch, CompressedLoginReplyIsDecompressedAndARawLengthBeyondBoundIsRefused) {
  std::vector<uint8_t> raw = LoginReply({94});
  // The first 12 bytes stay uncompressed and only the rest is packed. The buffer takes zlib's
  // worst case first and is cut to the real length after the call.
  std::vector<uint8_t> body(compressBound(uLong(raw.size() - 12)));
  uLongf n = uLongf(body.size());
  ASSERT_EQ(compress(body.data(), &n, raw.data() + 12, uLong(raw.size() - 12)), Z_OK);
  body.resize(n);
  std::vector<uint8_t> packed = proto::WithCompressedBody(raw, 3, body);
  Feed(5, packed);
  EXPECT_EQ(core->HasDynamicData(Market("SHHQ"), 94), 1);

  // Raw lengths refused before anything is sized by them (30021), not
  // found wrong by the decompression (30016).
  const uint32_t packedBody = uint32_t(packed.size() - 12);
  const struct {
    const char* name;
    uint32_t raw;
  } refused[] = {
      {"past the largest packet", 0x7FFFFFFF},
      {"more than deflate makes of the bytes", 12 + packedBody * 1032 + 1},
      {"shorter than the header", 11},
  };
  for (const auto& c : refused) {
    // Only the raw length at offset 6 changes. The packet is otherwise the one accepted above, so
    // the refusal can come from this field alone.
    StoreU32LE(&packed[6], c.raw);
    sink.notices.clear();
    Feed(5, packed);
    ASSERT_EQ(sink.notices.size(), 1u) << c.name;
    EXPECT_EQ(sink.notices[0].serviceId, 0);
    EXPECT_NE(sink.notices[0].text.find("DDS回应包解压缩失败"), std::string::npos) << c.name;
    EXPECT_NE(sink.notices[0].text.find("(30021)"), std::string::npos) << c.name << ": " << sink.notices[0].text;
  }
}

TEST_F(Dispatch, ListReplyIsDeliveredOnceWhenAllItsPartsArrivedInIndexOrder) {
  struct Case {
    const char* name;
    std::vector<uint16_t> order;
  } cases[] = {{"in order", {1, 2, 3}}, {"last first", {3, 1, 2}}, {"middle last", {1, 3, 2}}};
  for (const Case& c : cases) {
    receiver.packets.clear();
    const int id = request->RequestItem("SHHQ600000", DATAKIND_MINUTE, 20240102, 20240102, 0, 10);
    ASSERT_GT(id, 0) << c.name;
    for (size_t i = 0; i < c.order.size(); ++i) {
      // Checked before each part, the last one included, so a delivery after one or two parts
      // would show.
      EXPECT_TRUE(Delivered(DATAKIND_MINUTE).empty()) << c.name << ": nothing before the last part";
      const uint16_t index = c.order[i];
      // The records follow the index and not the arrival: part 3 carries records 4 and 5 even when
      // it comes first.
      Feed(5, Part(uint32_t(id), 3, index, 13, Minutes(600000, 2, (index - 1) * 2)));
    }
    std::vector<ReceivedPacket> got = Delivered(DATAKIND_MINUTE);
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_EQ(got[0].header.m_nCount, 6u);
    EXPECT_EQ(got[0].header.m_nRequestId, uint32_t(id));
    EXPECT_EQ(got[0].header.m_nFlag, 1u) << "six records, ten expected";
    const auto* m = reinterpret_cast<const minute_t*>(got[0].records.data());
    // Prices arrive in hundredths, so 1004 becomes 10.04. Parts joined in order of arrival would
    // break this sequence in the second and third case.
    for (int r = 0; r < 6; ++r) EXPECT_FLOAT_EQ(m[r].m_fNew, float(1000 + r) / 100) << c.name << " record " << r;
    EXPECT_EQ(core->Dispatcher().HeldParts(), 0u);
    EXPECT_EQ(request->GetLastRequestId(), 0u);
  }
  ASSERT_FALSE(window.got.empty());
  EXPECT_EQ(window.got.back().wParam, WPARAM(DATAKIND_MINUTE));
  EXPECT_EQ(window.got.back().packet.header.m_nCount, 6u);
}

TEST_F(Dispatch, FlagTellsWhetherTheReplyFellShortOfTheExpectedCount) {
  // Three are expected and three come, so the flag is 0; the test before expected ten, got six and
  // saw 1.
  const int full = request->RequestItem("SHHQ600000", DATAKIND_MINUTE, 20240102, 20240102, 0, 3);
  Feed(5, Part(uint32_t(full), 1, 1, 13, Minutes(600000, 3)));
  ASSERT_EQ(Delivered(DATAKIND_MINUTE).size(), 1u);
  EXPECT_EQ(Delivered(DATAKIND_MINUTE)[0].header.m_nFlag, 0u);
  // The last argument is the expected count. With 0 there is nothing to fall short of, so a single
  // record still gives flag 0.
  const int byId = request->RequestById(DATAKIND_MINUTE, 0, 600000, 20240102, 0, 150000, 0);
  Feed(5, Part(uint32_t(byId), 1, 1, 13, Minutes(600000, 1)));
  EXPECT_EQ(Delivered(DATAKIND_MINUTE)[1].header.m_nFlag, 0u) << "no expected count";
}

// A reply by id for a day before the trade date is a past day's (a replay,
// a dated minute line): the windows get it, the live store does not. The
// trade date's own day, other requests and a cancelled id's later reuse
// reach both.
TEST_F(Dispatch, RepliesByIdForAPastDayReachTheWindowsButNotTheReceiver) {
  // The past-day decision compares with the trade date the receiver holds, so it has to be set
  // before the requests are made.
  receiver.tradeDate = 20240103;
  struct Case {
    const char* name;
    bool byId;
    int date;
    bool toReceiver;
  } cases[] = {
      {"by id, the day before the trade date", true, 20240102, false},
      {"by id, the trade date", true, 20240103, true},
      {"by id, no date", true, 0, true},
      {"by range, the day before", false, 20240102, true},
  };
  for (const Case& c : cases) {
    receiver.packets.clear();
    window.got.clear();
    const int id = c.byId ? request->RequestById(DATAKIND_MINUTE, 0, 600000, c.date, 0, -1, 1)
                          : request->RequestItem("SHHQ600000", DATAKIND_MINUTE, c.date, c.date, 0, 0);
    ASSERT_GT(id, 0) << c.name;
    // The records are dated 20240102 in all four cases, so it is the date of the request, not that
    // of the data, that decides whether the receiver gets them.
    Feed(5, Part(uint32_t(id), 1, 1, 13, Minutes(600000, 3)));
    EXPECT_EQ(Delivered(DATAKIND_MINUTE).size(), c.toReceiver ? 1u : 0u) << c.name;
    ASSERT_EQ(window.got.size(), 1u) << c.name;
    EXPECT_EQ(window.got[0].packet.header.m_nCount, 3u) << c.name;
  }
  EXPECT_TRUE(core->PastDayRequests().empty()) << "a delivered reply forgets its id";
  // The id is noted when the request is made, before any reply. If a cancel left it there, a later
  // request given the same id would be kept from the receiver.
  const int cancelled = request->RequestById(DATAKIND_MINUTE, 0, 600000, 20240102, 0, -1, 1);
  EXPECT_EQ(core->PastDayRequests().count(uint32_t(cancelled)), 1u);
  request->CancelRequest(unsigned(cancelled));
  EXPECT_TRUE(core->PastDayRequests().empty()) << "a cancel forgets it too";
}

TEST_F(Dispatch, PartsThatTogetherDecodePastTheLimitAreCutWhereTheyPassIt) {
  // The limit is five records and the parts hold two each: 2 and 4 fit, 6 does not. The third part
  // is dropped whole, so the count is 4 and not 5.
  core->Dispatcher().Decoder().SetDecodedBytesLimit(5 * sizeof(codec::MinuteRecord));
  const int id = request->RequestItem("SHHQ600000", DATAKIND_MINUTE, 20240102, 20240102, 0, 6);
  for (uint16_t index = 1; index <= 3; ++index)
    Feed(5, Part(uint32_t(id), 3, index, 13, Minutes(600000, 2, (index - 1) * 2)));
  std::vector<ReceivedPacket> got = Delivered(DATAKIND_MINUTE);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].header.m_nCount, 4u) << "the third part would pass the limit";
  EXPECT_EQ(got[0].header.m_nFlag, 1u) << "short of the six asked for";
  EXPECT_EQ(core->Dispatcher().HeldParts(), 0u);
}

TEST_F(Dispatch, CancelledRequestDropsHeldPartsAndLaterOnes) {
  const int id = request->RequestItem("SHHQ600000", DATAKIND_MINUTE, 20240102, 20240102, 0, 10);
  Feed(5, Part(uint32_t(id), 2, 1, 13, Minutes(600000, 2)));
  EXPECT_EQ(core->Dispatcher().HeldParts(), 1u);
  request->CancelRequest(unsigned(id));
  EXPECT_EQ(core->Dispatcher().HeldParts(), 0u);
  // Part 1 went with the cancel, so if part 2 were kept it would wait for a partner that never
  // comes. The next line sends a part under an id that was never asked for.
  Feed(5, Part(uint32_t(id), 2, 2, 13, Minutes(600000, 2)));
  Feed(5, Part(999999, 1, 1, 13, Minutes(600000, 2)));
  EXPECT_EQ(core->Dispatcher().HeldParts(), 0u) << "parts of no awaited request are not kept";
  EXPECT_TRUE(Delivered(DATAKIND_MINUTE).empty());
}

TEST_F(Dispatch, BatchPartsGoOnlyToTheirWindowWithTheLastMarked) {
  PacketWindow target;
  BatchItem items[2] = {{600000, 20240102, 20240102}, {600004, 20240102, 20240102}};
  const int id = request->RequestBatch(target.GetSafeHwnd(), items, 2, Market("SHHQ"), DATAKIND_MINUTE, 0);
  ASSERT_GT(id, 0);
  window.got.clear();
  // Each batch part is passed on as it comes, here 2, 1, 3, and is not held back to be put in
  // order as the parts of a list reply are.
  Feed(5, Part(uint32_t(id), 3, 2, 13, Minutes(600004, 2)));
  // A part without records still sends its message, with no packet, so the window can count the
  // parts.
  Feed(5, Part(uint32_t(id), 3, 1, 13, {}));
  Feed(5, Part(uint32_t(id), 3, 3, 13, Minutes(600000, 1)));
  // A repeat of the part that ended the batch. The batch is over by then, so the window stays at
  // three messages.
  Feed(5, Part(uint32_t(id), 3, 3, 13, Minutes(600000, 1)));
  ASSERT_EQ(target.got.size(), 3u);
  EXPECT_TRUE(target.got[0].batch);
  ASSERT_TRUE(target.got[0].hasPacket);
  EXPECT_EQ(target.got[0].packet.header.m_nPartIndex, 2);
  EXPECT_EQ(target.got[0].packet.header.m_nPartCount, 3);
  EXPECT_EQ(target.got[0].packet.header.m_nFlag, 1u);
  EXPECT_EQ(target.got[0].packet.header.m_nRequestId, uint32_t(id));
  EXPECT_EQ(target.got[0].lParam, 0);
  EXPECT_EQ(target.got[1].wParam, 0u) << "a part without records";
  EXPECT_EQ(target.got[1].lParam, 0);
  EXPECT_EQ(target.got[2].lParam, 1) << "the last part";
  EXPECT_TRUE(window.got.empty());
  EXPECT_TRUE(Delivered(DATAKIND_MINUTE).empty()) << "the receiver does not get batch parts";

  // The part that completes the reply is the last, whatever its index.
  PacketWindow early;
  // Arrival 2, 1 tells the two readings of "last" apart: lParam is 1 for the part that completes
  // the reply, although its index is 1.
  const int shuffled = request->RequestBatch(early.GetSafeHwnd(), items, 2, Market("SHHQ"), DATAKIND_MINUTE, 0);
  Feed(5, Part(uint32_t(shuffled), 2, 2, 13, Minutes(600004, 1)));
  Feed(5, Part(uint32_t(shuffled), 2, 1, 13, Minutes(600000, 1)));
  ASSERT_EQ(early.got.size(), 2u);
  EXPECT_EQ(early.got[0].packet.header.m_nPartIndex, 2);
  EXPECT_EQ(early.got[0].lParam, 0) << "part 2 of 2 came first: more is to come";
  EXPECT_EQ(early.got[1].lParam, 1);
  EXPECT_EQ(core->Batches()[uint32_t(shuffled)].window, 0u) << "the batch ended";

  const int cancelled = request->RequestBatch(target.GetSafeHwnd(), items, 2, Market("SHHQ"), DATAKIND_MINUTE, 0);
  request->CancelBatch(unsigned(cancelled), target.GetSafeHwnd());
  // Part 1 of 1 would complete the batch if it were still awaited, so the unchanged count of 3
  // shows the cancel at work.
  Feed(5, Part(uint32_t(cancelled), 1, 1, 13, Minutes(600000, 1)));
  EXPECT_EQ(target.got.size(), 3u) << "a cancelled batch's parts are discarded";
}

TEST_F(Dispatch, CompressedReplyPartIsRefused) {
  const int id = request->RequestItem("SHHQ600000", DATAKIND_MINUTE, 20240102, 20240102, 0, 1);
  std::vector<uint8_t> p = Part(uint32_t(id), 1, 1, 13, Minutes(600000, 1));
  // Byte 1 says how the body is packed. Only this mark changes, and the body stays readable, so
  // the part is refused for the mark alone.
  p[1] = 2;
  Feed(5, p);
  // Both lengths are the packet's own size, because the raw length in the header still describes
  // an uncompressed packet.
  EXPECT_TRUE(sink.Has(quill::qn::Format("补数包包不应该压缩！Compress=2，Len=%u，RawLen=%u", unsigned(p.size()),
                                    unsigned(p.size()))));
  EXPECT_TRUE(receiver.packets.empty());
}

// The digest is the MD5 of the entries before coding, 13 bytes for each, in the order given.
// Passing false for goodDigest flips one bit of it and leaves the entries intact. An empty table
// returns early, with no coded bytes and no computed digest.
proto::MktDataBlock Block(uint16_t kind, const char* market, std::vector<codec::MktDataEntry> entries,
                          bool goodDigest = true) {
  proto::MktDataBlock b;
  b.kind = kind;
  b.market = Market(market);
  b.count = uint32_t(entries.size());
  if (entries.empty()) return b;
  b.coded = encoders::EncodeMktDataEntries(entries.data(), int(entries.size()));
  Md5Digest(reinterpret_cast<const uint8_t*>(entries.data()), int(entries.size() * 13), b.digest.data());
  if (!goodDigest) b.digest[0] ^= 1;
  return b;
}

TEST_F(Dispatch, MktDataTablesBecomeOneSortedServerSortPacket) {
  std::vector<codec::MktDataEntry> sh = {{600000, 2, 50}, {600004, 2, 70}, {600001, 2, 50}};
  // 600000 and 600001 share the value 50, so their order rests on the StkID alone. The empty block
  // fed before this one adds nothing: 0 + 3 + 1 makes the four records.
  Feed(5, proto::BuildMktDataReply({Block(24, "SHHQ", {}), Block(24, "SHHQ", sh), Block(25, "SZHQ", {{1, 1, -5}})}));
  std::vector<ReceivedPacket> got = Delivered(DATAKIND_SERVERSORT);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].header.m_nCount, 4u);
  const auto* r = reinterpret_cast<const ServerSortRecord*>(got[0].records.data());
  EXPECT_EQ(r[0].m_dwStockId, 600004u) << "value descending";
  EXPECT_EQ(r[1].m_dwStockId, 600001u) << "then StkID descending";
  EXPECT_EQ(r[2].m_dwStockId, 600000u);
  EXPECT_EQ(r[3].m_wKind, 25);
  EXPECT_EQ(std::string(r[3].m_szMarket, 4), "SZHQ");
  EXPECT_EQ(r[3].m_nValue, -5);
  EXPECT_EQ(r[0].m_nScale, 2);

  // The next request carries the digest of the table last received.
  MktDataKey key{24, Market("SHHQ")};
  ASSERT_EQ(request->RequestMktData(&key, 1, 0), 1);
  std::vector<proto::MktDataItem> asked;
  auto sent = connection.Sent(5, PKT_MKTDATA).back();
  ASSERT_TRUE(proto::ParseMktDataRequest(sent.data(), sent.size(), asked));
  // The digest is rebuilt from the entries in the order sent, so it belongs to the table as
  // received and not to the sorted records. The empty block of the same kind and market came
  // earlier and does not count.
  EXPECT_EQ(asked[0].digest, Block(24, "SHHQ", sh).digest);

  Feed(5, proto::BuildMktDataReply({Block(24, "SHHQ", {})}));
  EXPECT_EQ(Delivered(DATAKIND_SERVERSORT).back().header.m_nCount, 0u) << "empty tables still deliver a packet";
}

TEST_F(Dispatch, MktDataBlockWithWrongDigestIsToldYetUsedAsDecodedAndItsDigestKept) {
  std::vector<codec::MktDataEntry> sh = {{600000, 2, 50}, {600001, 2, 80}};
  const proto::MktDataBlock bad = Block(24, "SHHQ", sh, false);
  Feed(5, proto::BuildMktDataReply({bad, Block(25, "SZHQ", {{1, 1, 3}})}));
  int told = 0;
  // Adds 1 for a notice that has both this text and the message kind, and 0 otherwise.
  for (const Notice& n : sink.notices) told += n.text == "解码后的 MktData 哈希值不符！" && n.kind == NETNOTIFY_MESSAGE;
  EXPECT_EQ(told, 1) << "once, for the one block that differs";
  // The entries go on as decoded, sorted like any other table's.
  std::vector<ReceivedPacket> got = Delivered(DATAKIND_SERVERSORT);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].header.m_nCount, 3u) << "both blocks";
  const auto* r = reinterpret_cast<const ServerSortRecord*>(got[0].records.data());
  EXPECT_EQ(r[0].m_dwStockId, 600001u);
  EXPECT_EQ(r[0].m_nValue, 80);
  EXPECT_EQ(r[1].m_dwStockId, 600000u);
  EXPECT_EQ(r[2].m_dwStockId, 1u);

  // The digest map holds the block's digest as the server sent it, and the
  // next request names it.
  const uint8_t* digest = nullptr;
  ASSERT_TRUE(core->Index().GetMktDataDigest(Market("SHHQ"), 24, &digest));
  // The block's digest is one bit away from the MD5 of its entries, so this equality shows that
  // the digest was stored as sent and not computed anew.
  EXPECT_EQ(std::vector<uint8_t>(digest, digest + 16), std::vector<uint8_t>(bad.digest.begin(), bad.digest.end()));
  MktDataKey key{24, Market("SHHQ")};
  ASSERT_EQ(request->RequestMktData(&key, 1, 0), 1);
  std::vector<proto::MktDataItem> asked;
  auto sent = connection.Sent(5, PKT_MKTDATA).back();
  ASSERT_TRUE(proto::ParseMktDataRequest(sent.data(), sent.size(), asked));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].digest, bad.digest);
}

// A level-1 record with prices in hundredths. The five buy levels step down from the last price
// and the five sell levels up: 1050 gives 1049 to 1045 and 1051 to 1055.
std::vector<uint8_t> L1Record(uint32_t stk, int32_t price) {
  codec::StkL1Record q{};
  q.m_header.m_dwStockId = stk;
  q.m_header.m_dwDate = 20240102;
  q.m_header.m_dwTime = 93003;
  q.m_header.m_wPriceWord = 4;
  q.m_ohl = {1000, 1100, 990};
  q.m_last = {price, 1000, 100000};
  for (int i = 0; i < 5; ++i) q.m_buy[i] = {price - 1 - i, 10}, q.m_sell[i] = {price + 1 + i, 10};
  std::vector<uint8_t> out(sizeof q);
  std::memcpy(out.data(), &q, sizeof q);
  return out;
}

// With a previous record the coding is a delta against it, without one it stands alone. The id
// only picks the large or the small frame and is not checked against prev, so the caller has to
// pass a delta id together with a previous record.
std::vector<uint8_t> Push(uint8_t id, uint8_t dyn, const std::vector<uint8_t>& record, const std::vector<uint8_t>* prev) {
  std::vector<uint8_t> coded;
  EXPECT_TRUE(encoders::EncodePushRecord(dyn, record.data(), prev ? prev->data() : nullptr, prev != nullptr, coded));
  if (id == PKT_SMALL_PUSH || id == PKT_SMALL_PUSH_DELTA) return proto::BuildSmallPush(id, dyn, coded);
  return proto::BuildPush(id, dyn, coded);
}

TEST_F(Dispatch, PushesDecodeAgainstThePreviousRecordOfTheStock) {
  std::vector<uint8_t> first = L1Record(600000, 1050), second = L1Record(600000, 1060);
  Feed(5, Push(PKT_PUSH, 83, first, nullptr));
  // The first record came in a large frame and the delta comes in a small one, so both kinds have
  // to share the previous record of the stock. The last price goes from 10.50 to 10.60.
  Feed(5, Push(PKT_SMALL_PUSH_DELTA, 83, second, &first));
  std::vector<ReceivedPacket> got = Delivered(DATAKIND_REPORT);
  ASSERT_EQ(got.size(), 2u);
  const auto* r = reinterpret_cast<const report_t*>(got[1].records.data());
  EXPECT_FLOAT_EQ(r->m_fNew, 10.6f);
  EXPECT_STREQ(r->m_szCode, "SHHQ600000");
  EXPECT_EQ(got[1].header.m_nRequestId, 0u);
  ASSERT_EQ(window.got.size(), 2u);
  EXPECT_EQ(window.got[1].wParam, WPARAM(DATAKIND_REPORT));
  EXPECT_TRUE(connection.closed.empty());
}

TEST_F(Dispatch, ProtocolViolationsDropTheService) {
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    const char* textStart;
  };
  std::vector<uint8_t> rec = L1Record(600004, 1000);
  std::vector<uint8_t> unknownId = proto::PacketWriter('z').Finish();
  Case cases[] = {
      {"delta without previous record", Push(PKT_PUSH_DELTA, 83, rec, &rec),
       "收到的增量推送包(大包)无法获取上一笔行情，StkId=600004  DynId=83"},
      {"small delta without previous record", Push(PKT_SMALL_PUSH_DELTA, 83, rec, &rec),
       "收到的增量推送包(小包)无法获取上一笔行情"},
      {"push without its record", proto::BuildPush(PKT_PUSH, 83, {}), "收到的推送包(大包)无法获取股票ID！"},
      {"unknown small id", {7, 3, 83}, "小包ID无法识别！包ID：7，包长：3"},
      {"unknown large id", unknownId, "包ID无法识别！包ID：122，包长：10，上一个包（ID："},
  };
  // The closed services and the notices are cleared for each case, so each must close service 5
  // once by itself and tell its own text first.
  for (const Case& c : cases) {
    connection.closed.clear();
    sink.notices.clear();
    Feed(5, c.packet);
    EXPECT_EQ(connection.closed, std::vector<int>{5}) << c.name;
    ASSERT_FALSE(sink.notices.empty()) << c.name;
    EXPECT_EQ(sink.notices[0].text.rfind(c.textStart, 0), 0u) << c.name << ": " << sink.notices[0].text;
  }
  EXPECT_TRUE(Delivered(DATAKIND_REPORT).empty());
}

TEST_F(Dispatch, UnknownDataSetDropsTheServiceAndItsTextIsShownOnceAfterDispatch) {
  std::vector<uint8_t> coded = {0x12, 0x34, 0x56};
  std::vector<uint8_t> push = proto::BuildPush(PKT_PUSH, 201, coded);
  bool shownInside = false;
  // Notices are sent while a packet is being dispatched, so looking at the boxes here catches one
  // that opens too early.
  sink.onNotice = [&](const Notice&) { shownInside = shownInside || !boxes.empty(); };
  Feed(5, push);
  EXPECT_EQ(connection.closed, std::vector<int>{5});
  EXPECT_TRUE(sink.Has("收到的增量推送包(大包)解码失败！主动断开连接……"));
  EXPECT_TRUE(boxes.empty()) << "no box inside the dispatch";
  // The second failure comes before the pump runs, so two failures are pending and still only one
  // box may open.
  Feed(5, push);
  Pump();
  EXPECT_FALSE(shownInside);
  ASSERT_EQ(boxes.size(), 1u) << "once per service and data set";
  EXPECT_EQ(boxes[0], "无法识别的动态数据ID：201");
  Feed(6, push);
  Pump();
  EXPECT_EQ(boxes.size(), 2u) << "another service shows it again";
}

TEST_F(Dispatch, ErrorPacketTellsItsTextAndMayEndTheConnection) {
  // The same kind of packet twice: the flag, and not the text, decides whether the connection
  // ends.
  Feed(5, proto::BuildError(wp::ToCodePage("服务器维护", CP_GBK), false));
  EXPECT_TRUE(sink.Has("收到错误包。\n错误描述：服务器维护"));
  EXPECT_TRUE(connection.closed.empty());
  Feed(5, proto::BuildError(wp::ToCodePage("服务器关闭", CP_GBK), true));
  EXPECT_EQ(connection.closed, std::vector<int>{5});
  const Notice& n = sink.notices.back();
  EXPECT_EQ(n.kind, NETNOTIFY_DISCONNECT);
  EXPECT_EQ(n.text, "收到错误包，断开连接。\n错误描述：服务器关闭");
  EXPECT_EQ(n.state, 5);
}

TEST_F(Dispatch, StaticDataReachesTheReceiverWholeAndSubscriptionsAreRenewed) {
  SubscriptionItem item{Market("SHHQ"), 600000, DATAKIND_REPORT, 0, 0, 0, {}};
  request->SetSubscription(&item, 1, 0);
  // Setting the subscription may already have sent packets of this kind, so the check below counts
  // from here.
  const size_t before = connection.Sent(5, PKT_SUBSCRIBE).size();
  // 3000 equal bytes pack into a much smaller body, so a receiver given the packet as it arrived,
  // or only a part of the items, would show a different size.
  std::vector<uint8_t> items(3000, 0x41);
  std::vector<uint8_t> raw = proto::BuildStaticDataReply(2, items);
  // Here 14 bytes stay uncompressed in front of the body, where the log-in reply has 12.
  std::vector<uint8_t> body(compressBound(uLong(raw.size() - 14)));
  uLongf n = uLongf(body.size());
  ASSERT_EQ(compress(body.data(), &n, raw.data() + 14, uLong(raw.size() - 14)), Z_OK);
  body.resize(n);
  Feed(5, proto::WithCompressedBody(raw, 3, body));
  ASSERT_EQ(receiver.staticPackets.size(), 1u);
  EXPECT_EQ(receiver.staticPackets[0].size(), raw.size()) << "the receiver walks all of the decompressed items";
  auto subs = connection.Sent(5, PKT_SUBSCRIBE);
  ASSERT_EQ(subs.size(), before + 2) << "the empty one, then the list marked new";
  EXPECT_EQ(subs[before].size(), 14u);
  EXPECT_TRUE(core->Waits().staticArrived.count(5));
}

TEST_F(Dispatch, StaticDataWhoseItemCountTheBytesCannotHoldIsRefused) {
  std::vector<uint8_t> p = proto::BuildStaticDataReply(1, std::vector<uint8_t>(35, 0));
  // The packet holds one item of 35 bytes, but the count at offset 10 now claims 2147483647. It
  // has to be checked against the bytes before anyone walks the items.
  StoreU32LE(&p[10], 0x7FFFFFFF);
  Feed(5, p);
  EXPECT_TRUE(receiver.staticPackets.empty());
  EXPECT_FALSE(core->Waits().staticArrived.count(5)) << "the wait goes on";
  ASSERT_FALSE(sink.notices.empty());
  EXPECT_EQ(sink.notices.back().code, int(NETERR_RECEIVE));
}

TEST_F(Dispatch, DynamicDataInformationAddsNodesOfTheService) {
  EXPECT_EQ(core->HasDynamicData(Market("SZHQ"), 103), 0);
  // Service 6 never logged in here; its announcement alone adds set 103 and takes set 83 of SHHQ
  // over from service 5.
  Feed(6, proto::BuildDynInfo({{Market("SZHQ"), 103}, {Market("SHHQ"), 83}}));
  EXPECT_EQ(core->HasDynamicData(Market("SZHQ"), 103), 1);
  int service = 0;
  ASSERT_TRUE(core->Index().FindServiceForDynamicId(Market("SHHQ"), 83, &service));
  EXPECT_EQ(service, 6) << "a later announcement moves the data set";
  EXPECT_TRUE(sink.notices.empty()) << "told to nobody";

  std::vector<uint8_t> p = proto::BuildDynInfo({{Market("SZHQ"), 104}});
  p[1] = 3;  // compressed, but the body is not a zlib stream
  // The raw length is larger than the packet but within the bounds, so the failure comes from the
  // decompression, with 30016, and not from the length check, with 30021.
  StoreU32LE(&p[6], uint32_t(p.size()) + 10);
  Feed(6, p);
  EXPECT_EQ(core->HasDynamicData(Market("SZHQ"), 104), 0);
  ASSERT_EQ(sink.notices.size(), 2u);
  EXPECT_NE(sink.notices[0].text.find("DDS回应包解压缩失败"), std::string::npos);
  EXPECT_EQ(sink.notices[1].text, "处理 动态数据信息包 失败，错误代码：30016！");
  EXPECT_TRUE(connection.closed.empty());
}

TEST_F(Dispatch, MarketInfoWithoutStocksIsToldAndANewDayIsBroadcast) {
  Feed(5, proto::BuildMarketInfo({{Market("SHHQ"), 20240104}}));
  // One in all, so the log-in reply fed in SetUp sent no such request itself.
  EXPECT_EQ(connection.Sent(5, PKT_STATICDATA).size(), 1u) << "a new day asks for the static-data list";
  EXPECT_EQ(receiver.tradeDate, 20240104u);
  ASSERT_FALSE(window.got.empty());
  EXPECT_EQ(window.got.back().wParam, 72u);
  // A receiver without stocks, put in through a second Init. The date moves on again, so this
  // packet too brings a new day.
  ReceiverDouble empty;
  HostDouble bare(&empty);
  core->Init(&bare);
  Feed(5, proto::BuildMarketInfo({{Market("SHHQ"), 20240105}}));
  EXPECT_TRUE(sink.Has("没有沪深股市代码表信息！"));
}

TEST_F(Dispatch, PacketStaysValidWhileItsReceiverRunsANestedDispatch) {
  std::vector<uint8_t> a = L1Record(600000, 1050), b = L1Record(600004, 2000);
  std::vector<uint8_t> pushB = Push(PKT_PUSH, 83, b, nullptr);
  bool nested = false;
  float seenAfter = 0;
  std::string keyAfter;
  window.onMessage = [&](UINT, WPARAM, LPARAM lParam) {
    auto* p = reinterpret_cast<const RcvDataPacket*>(lParam);
    if (nested || !p) return;
    // Set before the nested Feed, whose own message comes back to this handler; otherwise it would
    // feed without end.
    nested = true;
    Feed(5, pushB);  // as a nested message loop would
    // Read only after the nested packet has been delivered. Were the records in a buffer shared by
    // both dispatches, this would show 20.00 and SHHQ600004.
    const report_t& r = PacketRecords<report_t>(p)[0];
    seenAfter = r.m_fNew;
    keyAfter = r.m_szCode;
  };
  Feed(5, Push(PKT_PUSH, 83, a, nullptr));
  EXPECT_TRUE(nested);
  EXPECT_FLOAT_EQ(seenAfter, 10.5f);
  EXPECT_EQ(keyAfter, "SHHQ600000");
  EXPECT_EQ(Delivered(DATAKIND_REPORT).size(), 2u);
}

TEST_F(Dispatch, WalkGoesOnOverADestroyedWindowAfterANestedDispatch) {
  // The first window's handler dispatches a packet of its own (a nested
  // loop); the walk of the outer packet then meets a destroyed window.
  auto gone = std::make_unique<PacketWindow>();
  PacketWindow after;
  const int zero[] = {0};
  core->AddReceiver(gone->GetSafeHwnd(), zero, 1);
  core->AddReceiver(after.GetSafeHwnd(), zero, 1);
  // Destroyed after it was added, so its entry still stands between the two live windows when the
  // walk begins.
  gone->DestroyWindow();
  const std::vector<uint8_t> nestedPush = Push(PKT_PUSH, 83, L1Record(600004, 2000), nullptr);
  bool nested = false;
  window.onMessage = [&](UINT, WPARAM, LPARAM) {
    if (nested) return;
    nested = true;
    // This inner walk is the first to meet the destroyed window, so the list may shrink while the
    // outer walk is still at its first entry. The outer walk must neither skip the last window nor
    // run past the end.
    Feed(5, nestedPush);
  };
  Feed(5, Push(PKT_PUSH, 83, L1Record(600000, 1050), nullptr));
  ASSERT_TRUE(nested);
  ASSERT_EQ(after.got.size(), 2u) << "the nested packet, then the outer one";
  EXPECT_STREQ(reinterpret_cast<const report_t*>(after.got[0].packet.records.data())->m_szCode, "SHHQ600004");
  EXPECT_STREQ(reinterpret_cast<const report_t*>(after.got[1].packet.records.data())->m_szCode, "SHHQ600000");
  // What remains is the fixture's own window and the last one.
  ASSERT_EQ(core->Receivers().size(), 2u) << "the destroyed window left the list";
  EXPECT_EQ(core->Receivers()[1].window, after.GetSafeHwnd());
}

}  // namespace
}  // namespace qn_test
