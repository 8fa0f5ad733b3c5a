// The quote server's sessions driven packet by packet on a virtual clock:
// what a client that speaks the shared protocol reads back from them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "data_sets.h"
#include "decoded_records.h"
#include "item_coding.h"
#include "market_time.h"
#include "company_reports.h"
#include "market_series.h"
#include "mktdata_tables.h"
#include "paid_data_set.h"
#include "quote_session.h"
#include "quote_test_client.h"
#include "text_codec.h"

using namespace quill;
using namespace quill::quoteserver;
using namespace quill::quoteserver::testing;
using codec::DecodedRecords;

namespace {

// The open day every test expects from the server's default test configuration. Given as both ends
// of a date range it asks for the records of today alone, and the day after it is 20240521.
constexpr int kOpen = 20240520;
// 10:00:00 on the virtual clock: half an hour of trading.
constexpr int kSecond = 1800;

// One server and one session driven without sockets or threads. Bytes go in through OnBytes,
// streamed parts come out through OnDrained, and timed work runs only when a test calls OnTimer.
// The server reads its clock from now_, so time stands still until a test adds milliseconds to it.
// Tests that need another configuration, or a session that ends once per case, build their own
// beside this one.
class SessionTest : public ::testing::Test {
 protected:
  // The clock is a lambda that reads now_ at each call, not a copy of its value, so a later change
  // to now_ reaches the server without telling it.
  explicit SessionTest(ServerConfig config = TestConfig())
      : server_(config, [this] { return now_; }), session_(server_) {}

  // Returns only what the session answers at once. For a reply of several parts that is the first
  // part; the others wait in the session until Drain takes them.
  std::vector<Bytes> Send(const Bytes& packet) { return Packets(session_.OnBytes(packet.data(), packet.size())); }
  // Plays a connection whose output has been written out: each OnDrained call lets the session
  // hand over its next piece, and an empty result means that nothing more is queued.
  std::vector<Bytes> Drain() {
    std::vector<Bytes> out;
    // The call stands in both the start and the step of the loop, so the bytes tested for
    // emptiness are the ones split in the body and no piece is asked for twice.
    for (Bytes b = session_.OnDrained(); !b.empty(); b = session_.OnDrained())
      for (Bytes& p : Packets(b)) out.push_back(std::move(p));
    return out;
  }
  // Everything a request brings, the parts that stream after it included.
  std::vector<Bytes> Ask(const Bytes& packet) {
    // The direct answer has to come before the drained parts, because the tests check that part
    // numbers rise with the position in the result.
    std::vector<Bytes> out = Send(packet);
    for (Bytes& p : Drain()) out.push_back(std::move(p));
    return out;
  }
  // Brings session_ to the serving state and returns the parsed tables. It uses EXPECT throughout,
  // since gtest's ASSERT macros return without a value and cannot stand in a function that returns
  // one.
  proto::LoginReply LogIn() {
    const std::vector<Bytes> replies = Send(LoginPacket());
    proto::LoginReply reply;
    std::string why;
    EXPECT_EQ(replies.size(), 1u);
    // The emptiness test comes first in the condition, so a log-in without an answer fails here
    // and does not index an empty vector.
    EXPECT_TRUE(!replies.empty() && proto::ParseLoginReply(replies[0].data(), replies[0].size(), reply, &why)) << why;
    EXPECT_EQ(session_.state(), CQuoteSession::State::kServing);
    return reply;
  }
  // The nth A share, counted from 0 in the order of Listed, among those listed before 2015. The
  // date bound leaves each of them years of history, which the requests for 250 days and for whole
  // ranges of reports rely on.
  const market::Security& Stock(int nth) {
    int seen = 0;
    // The count moves only for a share that passed the two tests before it, because && stops at
    // the first false one. With nth 2 the first two matches raise seen to 2 and the third is
    // returned.
    for (const market::Security* s : server_.market().Listed())
      if (s->kind == market::SecurityKind::kAShare && s->listDate < 20150101 && seen++ == nth) return *s;
    // ADD_FAILURE marks the test as failed but goes on, so some valid reference still has to be
    // returned.
    ADD_FAILURE();
    return *server_.market().Listed().front();
  }
  // The code must be one that the market lists, as the result of the lookup is dereferenced
  // directly.
  const market::Security& Code(uint32_t market, const char* code) { return *server_.market().ByCode(market, code); }
  // A subscription packet states the whole set of items, not a change to it: sending an empty list
  // ends the pushes that ran before.
  std::vector<Bytes> Subscribe(const std::vector<codec::SubscribeItem>& items) {
    return Send(proto::BuildSubscription(items.data(), int(items.size())));
  }

  // Virtual milliseconds. The order of these three members matters: members are constructed in the
  // order they are declared, so the clock's value exists before the server that reads it, and the
  // server before the session that refers to it. They are destroyed in the reverse order.
  int64_t now_ = 1'000'000;
  CQuoteServer server_;
  CQuoteSession session_;
};

// Tells an error packet from others and, for an error, whether it ends the connection. The out
// parameters are written only when the packet parses as an error, so a caller's starting values
// survive a false result. The text arrives in the protocol's code page and is converted, to
// compare with the literals here.
bool IsError(const Bytes& p, bool* ends = nullptr, std::string* text = nullptr) {
  bool e = false;
  std::string t;
  if (!proto::ParseError(p.data(), p.size(), e, t)) return false;
  if (ends) *ends = e;
  if (text) *text = wp::FromCodePage(t);
  return true;
}

// Looks for a pair of market and data set. The same data set id can be present for one market and
// absent for another, so both have to match.
bool HasNode(const proto::LoginReply& r, uint32_t market, uint8_t dyn) {
  for (const auto& n : r.nodes)
    if (n.market == market && n.dynId == dyn) return true;
  return false;
}

// The records of a static-data item, back from their byte planes.
std::vector<Bytes> ItemRecords(const uint8_t* item, uint32_t& market, uint8_t& type) {
  // Reads the head by its offsets: the market at 0, the type at 4, the payload's length at 23 and
  // the record count at 27. The caller must have checked that the head lies within the packet.
  market = LoadU32LE(item);
  type = item[4];
  const uint32_t length = LoadU32LE(item + 23), count = LoadU32LE(item + 27);
  const uint8_t* payload = item + kStaticItemHeadSize;
  // The record size is not stated but follows from length and count: 60 bytes for 3 records make
  // 20 each. An item without records would divide by zero, hence the 0.
  const size_t size = count ? length / count : 0;
  std::vector<Bytes> records(count, Bytes(size));
  // The payload holds byte 0 of every record, then byte 1 of every record, and so on. With 3
  // records of 2 bytes, the second byte of record 1 is at 1 * 3 + 1 = 4.
  for (size_t k = 0; k < count; ++k)
    for (size_t b = 0; b < size; ++b) records[k][b] = payload[b * count + k];
  return records;
}

}  // namespace

// The four tables are the static data list, the nodes (which market carries which data set), the
// kinds of ranking table with the data set behind each, and the open dates. The negative checks
// matter as much as the positive ones, since a reply that listed every pair would pass the others.
TEST_F(SessionTest, LoginReplyCarriesTheFourTables) {
  const proto::LoginReply reply = LogIn();
  // The three checks before the list's size are on a reply that LogIn has already parsed; the size
  // is asserted because the tests on static data build on these entries.
  EXPECT_EQ(reply.result, 0);
  // Three items for each of SHHQ, SZHQ and BARD, and the list of Z_SA.
  ASSERT_EQ(reply.staticList.size(), 10u);
  EXPECT_TRUE(HasNode(reply, market::kShanghai, 82));
  EXPECT_TRUE(HasNode(reply, market::kShenzhen, 125));
  EXPECT_TRUE(HasNode(reply, market::kShanghai, 133));
  EXPECT_TRUE(HasNode(reply, market::kBoards, 129));
  EXPECT_TRUE(HasNode(reply, kMarketWide, 34));
  EXPECT_FALSE(HasNode(reply, kMarketWide, 12)) << "the market-wide series have their one set";
  EXPECT_FALSE(HasNode(reply, market::kBoards, 125));
  EXPECT_TRUE(HasNode(reply, market::kShenzhen, 83));
  EXPECT_TRUE(HasNode(reply, market::kShanghai, 37));
  EXPECT_TRUE(HasNode(reply, market::kBoards, 19));
  EXPECT_FALSE(HasNode(reply, market::kBoards, 37)) << "boards have no order queues";
  // Both flags are collected over the whole table, so the check does not depend on the order in
  // which the server lists the kinds.
  bool base = false, twin = false;
  for (const auto& k : reply.kinds) {
    base = base || (k.market == market::kShanghai && k.kind == 127 && k.dynId == 83);
    twin = twin || (k.market == market::kShenzhen && k.kind == 197 && k.dynId == 82);
  }
  EXPECT_TRUE(base && twin);
  ASSERT_EQ(reply.opens.size(), 3u);
  for (const auto& o : reply.opens) EXPECT_EQ(o.date, uint32_t(kOpen));
}

// Before the log-in a heartbeat is taken without an answer and leaves the connection open, while a
// request for data gets a single error that ends it.
TEST_F(SessionTest, RequestsBeforeTheLoginEndTheConnection) {
  const Bytes heartbeat = proto::BuildHeartbeat(kOpen, 100000);
  EXPECT_TRUE(Send(heartbeat).empty());
  EXPECT_FALSE(session_.Finished());
  // The request itself is well formed, so the refusal comes from the missing log-in and not from
  // its contents.
  const std::vector<Bytes> r = Send(proto::BuildDataRequest(1, 0, 12, 1, kOpen, kOpen, -10));
  bool ends = false;
  std::string text;
  ASSERT_EQ(r.size(), 1u);
  ASSERT_TRUE(IsError(r[0], &ends, &text));
  EXPECT_TRUE(ends);
  EXPECT_EQ(text, "请先登录");
  EXPECT_TRUE(session_.Finished());
}

// Each way of turning a client down, with the packet it must arrive in. A refusal with a reason or
// a code uses the ordinary log-in reply with a result other than 0, while kFail sends the failure
// packet whose id is configured.
TEST(Login, RefusalsAsConfigured) {
  struct Case {
    const char* name;
    LoginOutcome outcome;
    uint16_t result;
    uint8_t failId;
    uint8_t expectedId;
  } cases[] = {
      {"refused with a reason", LoginOutcome::kRefuse, 1, 0, PKT_LOGIN},
      {"refused with a code", LoginOutcome::kCode, 7, 0, PKT_LOGIN},
      {"refusal packet i", LoginOutcome::kFail, 2, PKT_LOGINFAIL_I, PKT_LOGINFAIL_I},
      {"refusal packet k", LoginOutcome::kFail, 1, PKT_LOGINFAIL_K, PKT_LOGINFAIL_K},
  };
  // Every refusal finishes its session, so each case needs a server and a session of its own.
  for (const Case& c : cases) {
    ServerConfig config = TestConfig();
    config.login = c.outcome;
    config.loginResult = c.result;
    config.loginFailId = c.failId;
    config.loginText = "账户已过期";
    CQuoteServer server(config, [] { return int64_t(0); });
    CQuoteSession session(server);
    const Bytes login = LoginPacket();
    const std::vector<Bytes> r = Packets(session.OnBytes(login.data(), login.size()));
    ASSERT_EQ(r.size(), 1u) << c.name;
    EXPECT_EQ(r[0][0], c.expectedId) << c.name;
    uint16_t result = 0;
    std::string reason;
    // The packet's id decides which parser can read it; both give a result and a reason, so the
    // checks below are shared.
    if (c.expectedId == PKT_LOGIN) {
      proto::LoginReply reply;
      ASSERT_TRUE(proto::ParseLoginReply(r[0].data(), r[0].size(), reply)) << c.name;
      result = reply.result;
      reason = reply.reason;
    } else {
      ASSERT_TRUE(proto::ParseLoginFail(r[0].data(), r[0].size(), result, reason)) << c.name;
    }
    EXPECT_EQ(result, c.result) << c.name;
    // The text is configured in every case but compared only for result 1. The cases with results
    // 2 and 7 are checked by their number alone.
    if (c.result == 1) {
      EXPECT_EQ(wp::FromCodePage(reason), "账户已过期") << c.name;
    }
    EXPECT_TRUE(session.Finished()) << c.name;
  }
}

// A log-in packet whose frame is right and whose 40-byte signature is not. It is turned down by
// the packet for this kind of failure, with result 1 and a text, and the session is finished.
TEST_F(SessionTest, ASignatureThatDoesNotReadIsRefused) {
  const Bytes junk(40, 0x33);
  const std::vector<Bytes> r = Send(proto::BuildLogin(junk.data(), junk.size()));
  ASSERT_EQ(r.size(), 1u);
  uint16_t result = 0;
  std::string reason;
  ASSERT_TRUE(proto::ParseLoginFail(r[0].data(), r[0].size(), result, reason));
  EXPECT_EQ(r[0][0], PKT_LOGINFAIL_G);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(wp::FromCodePage(reason), "签名无效");
  EXPECT_TRUE(session_.Finished());
}

// Asks for every item the log-in listed and walks through the reply by the lengths it states,
// checking known records by their raw offsets. A change in the layout of a record shows here even
// if reader and writer of the item changed together.
TEST_F(SessionTest, StaticDataHoldsTheSecurityListInBytePlanes) {
  const proto::LoginReply login = LogIn();
  std::vector<proto::StaticDataKey> keys;
  // The keys are sent in the order of the list, which lets the loop below compare the item at
  // position i with the list's entry i.
  for (const StaticDataListEntry& e : login.staticList) keys.push_back({e.m_dwMarket, e.m_nType});
  const std::vector<Bytes> r = Send(proto::BuildStaticDataRequest(keys.data(), int(keys.size())));
  ASSERT_EQ(r.size(), 1u);
  uint32_t count = 0;
  ASSERT_TRUE(proto::ParseStaticDataReply(r[0].data(), r[0].size(), count));
  ASSERT_EQ(count, 10u);
  const market::CMarket& m = server_.market();
  const market::Security& sh = Code(market::kShanghai, "000001");
  const market::Security& stock = Stock(4);
  // The first item starts at byte 14 of the reply. From there on only the lengths in the items'
  // heads lead from one to the next.
  size_t at = 14, checked = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The head must lie within the packet before anything in it is read; a wrong length in the
    // item before would otherwise send the reads past the end.
    ASSERT_LE(at + kStaticItemHeadSize, r[0].size());
    const uint8_t* item = r[0].data() + at;
    // The list entry names the item by its first 23 bytes.
    EXPECT_EQ(std::memcmp(item, &login.staticList[i], sizeof(StaticDataListEntry)), 0);
    uint32_t market;
    uint8_t type;
    const std::vector<Bytes> records = ItemRecords(item, market, type);
    for (const Bytes& rec : records) {
      const uint32_t id = LoadU32LE(rec.data());
      // A security's record has its id at 0, its market at 4, its code at 8 and its name at 21,
      // the last two ending in a zero byte, which the string comparisons need.
      if (type == kStaticSecurities && id == sh.stkId) {
        EXPECT_EQ(LoadU32LE(rec.data() + 4), market::kShanghai);
        EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 8), "000001");
        EXPECT_EQ(wp::FromCodePage(reinterpret_cast<const char*>(rec.data() + 21)), "上证指数");
        ++checked;
      }
      // The record of the day's values has the previous close at 4, the total shares at 8 and the
      // tradable shares at 12. The close is in the market's own unit, so it is compared without
      // the factor of 10 that quotes need.
      if (type == kStaticValues && id == stock.stkId) {
        EXPECT_EQ(int32_t(LoadU32LE(rec.data() + 4)), m.Day(stock, m.PreviousDate())->close);
        EXPECT_GT(LoadU32LE(rec.data() + 12), 0u);
        EXPECT_LE(LoadU32LE(rec.data() + 12), LoadU32LE(rec.data() + 8)) << "tradable within total";
        ++checked;
      }
      // A member record pairs a board's id with the id of one of its members. The binary search
      // also relies on the board's member list being sorted.
      if (type == kStaticMembers) {
        EXPECT_EQ(market, market::kBoards);
        const market::Security* board = m.ById(id);
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->kind, market::SecurityKind::kBoard);
        EXPECT_TRUE(std::binary_search(board->members.begin(), board->members.end(), LoadU32LE(rec.data() + 4)));
      }
    }
    if (type == kStaticSecurities && market == kMarketWide) {
      // The series of the two headline indices, numbered after the seed's
      // securities.
      ASSERT_EQ(records.size(), 2u);
      EXPECT_STREQ(reinterpret_cast<const char*>(records[0].data() + 8), "DAPAN2");
      EXPECT_STREQ(reinterpret_cast<const char*>(records[1].data() + 8), "GRPS");
      EXPECT_EQ(LoadU32LE(records[0].data()), m.LastStkId() + 1);
      EXPECT_EQ(LoadU32LE(records[1].data() + 4), kMarketWide);
    } else if (type == kStaticSecurities) {
      EXPECT_EQ(records.size(), m.ListedIn(market).size());
    }
    // Steps over the head and the payload, whose length is at offset 23 of the head.
    at += kStaticItemHeadSize + LoadU32LE(item + 23);
  }
  // The items must fill the packet exactly: bytes left over, or a last item cut short, would show
  // as a difference here.
  EXPECT_EQ(at, r[0].size());
  // One index and one stock must each have been met exactly once. Without this count a reply that
  // lacked them would pass, as the checks above run only on a match.
  EXPECT_EQ(checked, 2u);
}

// Follows one reply from its first part to its last and compares its records with the market's
// daily bars. At most 100 records go into a part, so 250 make parts of 100, 100 and 50.
TEST_F(SessionTest, KLineHistoryComesInPartsThatDecodeToTheMarket) {
  LogIn();
  const market::Security& s = Stock(2);
  // A negative count asks for that many records backwards from the date, so -250 gives the last
  // 250 days with the open day as the newest.
  const std::vector<Bytes> first = Send(proto::BuildDataRequest(7, 1, 12, s.stkId, kOpen, kOpen, -250));
  ASSERT_EQ(first.size(), 1u) << "one part at a time";
  std::vector<Bytes> parts = first;
  for (Bytes& p : Drain()) parts.push_back(std::move(p));
  ASSERT_EQ(parts.size(), 3u);
  const uint32_t counts[] = {100, 100, 50};
  for (size_t i = 0; i < parts.size(); ++i) {
    proto::ReplyPartHeader h;
    ASSERT_TRUE(proto::ParseReplyPart(parts[i].data(), parts[i].size(), h));
    EXPECT_EQ(h.id, PKT_DATA);
    EXPECT_EQ(h.requestId, 7u) << "the plain id, without the flag";
    EXPECT_EQ(h.partCount, 3);
    EXPECT_EQ(h.partIndex, i + 1);
    EXPECT_EQ(h.dynId, 12);
    EXPECT_EQ(h.recordCount, counts[i]);
  }
  std::string why;
  const DecodedRecords records = DecodeParts(parts, &why);
  ASSERT_EQ(records.count, 250) << why;
  // 249 finished days and the open day make up the 250 records; the open day is not among the
  // market's finished days and is checked on its own below.
  const std::vector<market::DailyBar> days = server_.market().LastDays(s, kOpen, 249);
  for (int i = 0; i < 249; ++i) {
    const auto k = RecordAt<codec::KLineRecord>(records, i);
    EXPECT_EQ(k.m_header.m_dwStockId, s.stkId);
    EXPECT_EQ(int(k.m_header.m_dwDate), days[size_t(i)].date);
    // The record's prices are in hundredths of a yuan and the market's in thousandths. A close of
    // 12.34 is 1234 in the record and 12340 in the market, hence the factor of 10 in these tests.
    EXPECT_EQ(k.m_nClose * 10, days[size_t(i)].close);
    EXPECT_EQ(k.m_nVolume, days[size_t(i)].volume);
    EXPECT_EQ(k.m_nAmount, days[size_t(i)].amount);
  }
  // The last is the open day so far.
  const auto today = RecordAt<codec::KLineRecord>(records, 249);
  const market::Snapshot now = server_.market().Now(s, kSecond);
  EXPECT_EQ(int(today.m_header.m_dwDate), kOpen);
  EXPECT_EQ(today.m_nClose * 10, now.last);
  EXPECT_EQ(today.m_nVolume, now.volume);
}

// Asks for the whole open day at 10:00 and expects each series to end at the clock. The one-minute
// sets have 30 records, set 94 has 30 / 5 = 6, and sets 24 and 20 have a record for each trade
// tick made so far.
TEST_F(SessionTest, TodaysSeriesStopAtTheClock) {
  LogIn();
  const market::Security& s = Stock(6);
  const market::DayPath& path = *server_.market().Path(s, kOpen);
  const int traded = path.TicksBy(kSecond);
  const market::Snapshot now = server_.market().Now(s, kSecond);
  struct Case {
    uint8_t dyn;
    int count;
  } cases[] = {{13, 30}, {27, 30}, {24, traded}, {20, traded}, {11, 30}, {94, 6}, {103, 30}};
  uint32_t id = 20;
  for (const Case& c : cases) {
    // The range has no end time, so nothing in the request holds back the rest of the day; it is
    // the server that must stop at the present second.
    const codec::ListItem item{c.dyn, s.stkId, uint32_t(kOpen), 0, 0, uint32_t(kOpen), codec::kNoEnd};
    const std::vector<Bytes> parts = Ask(proto::BuildListRequest(++id, 0, &item, 1));
    std::string why;
    const DecodedRecords r = DecodeParts(parts, &why);
    ASSERT_EQ(r.count, c.count) << int(c.dyn) << " " << why;
    const uint8_t* last = r.Record(r.count - 1);
    switch (c.dyn) {
      case 13:
      case 27:
        // The volume in a minute record runs up over the day, so that of the last one equals the
        // snapshot's. The first minute is stamped with its end, 9:31:00, not with its start.
        EXPECT_EQ(RecordAt<codec::MinuteRecord>(r, r.count - 1).m_last.m_nVolume, now.volume);
        EXPECT_EQ(RecordAt<codec::MinuteRecord>(r, 0).m_header.m_dwTime, 93100u);
        break;
      case 24:
        EXPECT_EQ(RecordAt<codec::ReportRecord>(r, r.count - 1).m_last.m_nPrice * 10, now.last);
        break;
      case 20:
        // In this set the header's time field holds a number that counts from 1, so in the last
        // record it equals the number of ticks.
        EXPECT_EQ(RecordAt<codec::TickTradeRecord>(r, r.count - 1).m_header.m_dwTime, uint32_t(traded))
            << "the sequence number";
        break;
      case 11:
      case 94:
        EXPECT_EQ(RecordAt<codec::KLineRecord>(r, r.count - 1).m_nClose * 10, now.last);
        break;
      case 103: {
        // The two volumes of group 6 together make up the whole turnover since the open, which the
        // last minute's record must bring to the snapshot's volume.
        const auto f = RecordAt<codec::Wav2CjRecord>(r, r.count - 1);
        EXPECT_EQ(f.m_groups[6].m_nVolume1 + f.m_groups[6].m_nVolume2, now.volume);
        break;
      }
    }
    (void)last;
  }
}

// Several stocks asked for in one request share the parts of one reply: a part is filled to 100
// records even when that takes it across from one stock to the next.
TEST_F(SessionTest, BatchOfStocksInPartsOfOneDataSet) {
  LogIn();
  std::vector<codec::ListItem> items;
  // The range ends in March, before the open day, so the expected number comes from finished days
  // alone.
  for (int i = 0; i < 3; ++i) items.push_back({12, Stock(i).stkId, 20240101, 0, 0, 20240331, 0});
  const std::vector<Bytes> parts = Ask(proto::BuildListRequest(42, 2, items.data(), int(items.size())));
  const DecodedRecords r = DecodeParts(parts);
  size_t days = 0;
  for (int i = 0; i < 3; ++i) days += server_.market().Days(Stock(i), 20240101, 20240331).size();
  ASSERT_EQ(size_t(r.count), days);
  // Rounds up to whole parts: 171 records give (171 + 99) / 100 = 2, and 200 give 299 / 100 = 2.
  ASSERT_EQ(parts.size(), (days + 99) / 100);
  // Records keep their stock across the parts' boundaries.
  uint32_t previous = 0;
  // Counts the places where the stock differs from the record before, starting from id 0. Three
  // unbroken runs give 3; stocks that were mixed would give more.
  int changes = 0;
  for (int i = 0; i < r.count; ++i) {
    const auto k = RecordAt<codec::KLineRecord>(r, i);
    changes += k.m_header.m_dwStockId != previous;
    previous = k.m_header.m_dwStockId;
  }
  EXPECT_EQ(changes, 3);
}

// The day sets over every day, as the download asks for them, are made
// when their parts go out: any run of a plan's records is what the list of
// the whole gives at that place, the open day's bar last.
TEST_F(SessionTest, PlannedDaysAreTheRecordsOfTheList) {
  // List makes all records at once and serves as the reference; PlanDays only fixes what there is
  // to make, and MakeDays then makes any run of it.
  const CDataSets& sets = server_.dataSets();
  const market::Security& board = *server_.market().ListedIn(market::kBoards).front();
  for (uint8_t dyn : {uint8_t(12), uint8_t(104), uint8_t(129), uint8_t(134)}) {
    for (const market::Security* s : {&Stock(0), &Stock(3), &board}) {
      // Boards and shares carry different data sets, and a pair that the server does not carry has
      // no list to compare with.
      if (!server_.Carries(s->market, dyn)) continue;
      // The date 0 reaches back to the first day there is, and the second date starts in the
      // middle of the history.
      for (uint32_t from : {0u, 20240102u}) {
        SCOPED_TRACE(std::to_string(dyn) + " " + s->code + " from " + std::to_string(from));
        SeriesQuery q;
        q.dynId = dyn;
        q.stkId = s->stkId;
        q.fromDate = from;
        q.toDate = 0xFFFFFFFFu;
        SeriesRecords whole;
        ASSERT_TRUE(sets.List(q, kSecond, whole));
        const std::optional<DayPlan> plan = sets.PlanDays(q, kSecond);
        ASSERT_TRUE(plan.has_value());
        ASSERT_EQ(plan->Count(), whole.Count());
        ASSERT_EQ(plan->recordSize, whole.recordSize);
        EXPECT_TRUE(plan->today.has_value()) << "half an hour into the open day";
        Bytes made;
        // The runs grow as 1, 4, 13, 40, starting at records 0, 1, 5 and 18, so their borders fall
        // on no regular boundary. MakeDays adds to the buffer, and the last run may ask for more
        // than is left, which must give only the records that remain.
        for (size_t at = 0, step = 1; at < plan->Count(); at += step, step = step * 3 + 1)
          CDataSets::MakeDays(*plan, at, step, made);
        EXPECT_TRUE(made == whole.bytes);
      }
    }
  }
  // A query by count gets no plan and stays with List, whatever its data set.
  SeriesQuery counted;
  counted.dynId = 12;
  counted.stkId = Stock(0).stkId;
  counted.count = -10;
  EXPECT_FALSE(sets.PlanDays(counted, kSecond).has_value()) << "a count is listed as before";
}

// A full request of many stocks streams its planned days in parts that
// count and number themselves as a reply made whole at once would.
TEST_F(SessionTest, AFullBatchOfPlannedDaysComesInWholeParts) {
  // The expected total comes from List, one stock at a time, which does not pass through the
  // streaming that the request below uses.
  LogIn();
  std::vector<codec::ListItem> items;
  size_t expected = 0;
  for (int i = 0; i < 6; ++i) {
    items.push_back({104, Stock(i).stkId, 0, 0, 0, 0xFFFFFFFFu, 0});
    SeriesQuery q;
    q.dynId = 104;
    q.stkId = Stock(i).stkId;
    q.toDate = 0xFFFFFFFFu;
    SeriesRecords one;
    ASSERT_TRUE(server_.dataSets().List(q, kSecond, one));
    expected += one.Count();
  }
  const std::vector<Bytes> parts = Ask(proto::BuildListRequest(77, 2, items.data(), int(items.size())));
  // The number of parts has to be known when the first one goes out, before the later records are
  // made, since every part states it.
  ASSERT_EQ(parts.size(), (expected + 99) / 100);
  for (size_t i = 0; i < parts.size(); ++i) {
    proto::ReplyPartHeader h;
    ASSERT_TRUE(proto::ParseReplyPart(parts[i].data(), parts[i].size(), h, nullptr));
    EXPECT_EQ(h.partIndex, i + 1);
    EXPECT_EQ(h.partCount, parts.size());
    // Every part but the last is full. With 250 records in 3 parts, the last has index 2 and holds
    // 250 - 200 = 50.
    EXPECT_EQ(h.recordCount, i + 1 < parts.size() ? 100u : expected - 100 * i);
  }
  std::string why;
  const DecodedRecords r = DecodeParts(parts, &why);
  ASSERT_EQ(size_t(r.count), expected) << why;
  // Six stocks in order, their days oldest first.
  uint32_t stock = 0, date = 0;
  int changes = 0;
  for (int i = 0; i < r.count; ++i) {
    const auto f = RecordAt<codec::Wav2CjRecord>(r, i);
    // A new stock resets the date to 0, so its first day passes the check below although it is
    // older than the last day of the stock before.
    if (f.m_header.m_dwStockId != stock) {
      ++changes;
      stock = f.m_header.m_dwStockId;
      date = 0;
    }
    // Strictly greater, so a day sent twice at the border of two parts would fail as well as one
    // out of order.
    EXPECT_GT(f.m_header.m_dwDate, date);
    date = f.m_header.m_dwDate;
  }
  EXPECT_EQ(changes, 6);
}

// The events of a stock from its beginning to the open date, in the order and number the market
// gives them.
TEST_F(SessionTest, ExRightsUpToTheOpenDate) {
  LogIn();
  const market::Security& s = Stock(0);
  const std::vector<market::ExRights> events = server_.market().EventsUpTo(s, kOpen);
  // A stock without events would make the loop below check nothing, so the test insists on at
  // least one.
  ASSERT_FALSE(events.empty());
  const codec::ListItem item{23, s.stkId, 0, 0, 0, uint32_t(kOpen), 0};
  const DecodedRecords r = DecodeParts(Ask(proto::BuildListRequest(3, 0, &item, 1)));
  ASSERT_EQ(size_t(r.count), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const auto e = RecordAt<codec::ExRightsRecord>(r, int(i));
    EXPECT_EQ(int(e.m_dwExDate), events[i].date);
    // The ratio travels in ten-thousandths: a factor of 0.98 is 9800. The tolerance of one such
    // unit allows for the rounding.
    EXPECT_NEAR(double(e.m_nSecondRatio) / 10000.0, events[i].factor, 1e-4);
    EXPECT_EQ(e.m_nFirstRatio, events[i].tradableAfter);
  }
}

// The sets the download manager fetches whole: quarterly key financial
// data from a date on, the monthly paid data, the market-wide series and
// the boards' fund behaviour by day, each decoding to what the market gives.
TEST_F(SessionTest, TheDownloadSetsDecodeToTheMarket) {
  LogIn();
  const market::CMarket& m = server_.market();
  const market::Security& share = Stock(1);
  const market::Security& board = *m.ListedIn(market::kBoards).front();
  const std::vector<MarketSeries> series = MarketSeriesOf(m);
  // The list must hold both series, as the loop over them further down would pass without a check
  // if it were empty.
  ASSERT_EQ(series.size(), 2u);
  uint32_t id = 60;
  // Asks for one set of one security from a date on, without an end, and decodes the whole reply.
  // Each call takes a new request id, so that no two replies share one.
  auto list = [&](uint8_t dyn, uint32_t stkId, uint32_t from) {
    const codec::ListItem item{dyn, stkId, from, 0, 0, 0xFFFFFFFFu, 0};
    std::string why;
    const DecodedRecords r = DecodeParts(Ask(proto::BuildListRequest(++id, 0, &item, 1)), &why);
    EXPECT_TRUE(why.empty()) << int(dyn) << " " << why;
    return r;
  };
  // Compares byte for byte, padding and unused fields included. The counts are compared first, so
  // the loop cannot index past the expected records.
  auto same = [](const DecodedRecords& r, const auto& expected) {
    using Record = typename std::decay_t<decltype(expected)>::value_type;
    if (size_t(r.count) != expected.size()) return false;
    for (int i = 0; i < r.count; ++i)
      if (std::memcmp(r.Record(i), &expected[size_t(i)], sizeof(Record)) != 0) return false;
    return true;
  };

  // The reports from a stored quarter on, as an incremental download asks
  // for them (their contents are the F10 service's tests').
  const std::vector<KeyFinanceRecord> reports = CompanyReports(share, kOpen);
  ASSERT_GT(reports.size(), 4u);
  EXPECT_TRUE(same(list(125, share.stkId, 0), reports));
  // The start date belongs to the range: starting at the date of the fourth report from the end
  // brings back that one and the three after it.
  const uint32_t from = reports[reports.size() - 4].m_header.m_dwDate;
  EXPECT_EQ(list(125, share.stkId, from).count, 4) << "from the last stored quarter on";
  // The same set asked for a board brings an error as the first packet, since only some markets
  // carry it.
  const codec::ListItem boardItem{125, board.stkId, 0, 0, 0, 0xFFFFFFFFu, 0};
  const std::vector<Bytes> refused = Ask(proto::BuildListRequest(++id, 0, &boardItem, 1));
  ASSERT_FALSE(refused.empty());
  EXPECT_TRUE(IsError(refused[0])) << "the boards do not carry the reports";

  const std::vector<PaidDataRecord> months = PaidDataRecords(m, share, 0, kOpen);
  ASSERT_GT(months.size(), 12u);
  EXPECT_TRUE(same(list(133, share.stkId, 0), months));
  // Dividing a date by 100 leaves year and month: 20240520 becomes 202405, so the last record may
  // be of 202404 at the latest.
  EXPECT_LT(months.back().m_dwDate / 100, uint32_t(kOpen / 100)) << "the month under way is not whole";
  // The header's time field numbers the months one by one, so the last number is the first plus
  // the count less one. A month left out or sent twice would break this.
  EXPECT_EQ(months.back().m_header.m_dwTime, months.front().m_header.m_dwTime + months.size() - 1);

  for (const MarketSeries& ms : series) {
    SCOPED_TRACE(ms.code);
    const DecodedRecords r = list(34, ms.stkId, 0);
    const std::vector<market::DailyBar> days = m.Days(*ms.index, 0, kOpen);
    ASSERT_EQ(size_t(r.count), days.size());
    // Every 97th day is enough to catch a shift between the two lists, whose lengths have been
    // compared already.
    for (size_t i = 0; i < days.size(); i += 97) {
      const uint8_t* rec = r.Record(int(i));
      EXPECT_EQ(LoadU32LE(rec + 4), uint32_t(days[i].date));
      float turnover;
      // The float stands at offset 34, which is no multiple of 4, so it is copied out and not read
      // through a pointer.
      std::memcpy(&turnover, rec + 34, 4);
      EXPECT_GT(turnover, 0.3f);
      EXPECT_LT(turnover, 6.0f);
    }
  }

  const DecodedRecords behaviour = list(129, board.stkId, 20240101);
  // The market's finished days leave out the open day, while this set has a record for it as it
  // stands, hence one more.
  EXPECT_EQ(size_t(behaviour.count), m.Days(board, 20240101, kOpen).size() + 1) << "with the open day so far";
}

// The valuation band of shares, indices and boards: a record a day with a
// risk level above and a safety level below a slow mean of the close.
TEST_F(SessionTest, ValuationBandsFollowASlowMeanOfTheClose) {
  const proto::LoginReply reply = LogIn();
  EXPECT_TRUE(HasNode(reply, market::kShanghai, 90));
  EXPECT_TRUE(HasNode(reply, market::kBoards, 90));
  const market::CMarket& m = server_.market();
  uint32_t id = 500;
  // A share and a board go through the same checks, as both have this set under the same id.
  for (const market::Security* s : {&Stock(1), m.ListedIn(market::kBoards).front()}) {
    SCOPED_TRACE(s->stkId);
    const codec::ListItem item{90, s->stkId, 0, 0, 0, 0xFFFFFFFFu, 0};
    std::string why;
    const DecodedRecords r = DecodeParts(Ask(proto::BuildListRequest(++id, 0, &item, 1)), &why);
    ASSERT_TRUE(why.empty()) << why;
    const std::vector<market::DailyBar> days = m.Days(*s, 0, kOpen);
    // Only finished days have a band: the count equals the market's days without one for the open
    // day.
    ASSERT_EQ(size_t(r.count), days.size());
    for (int i = 0; i < r.count; i += 53) {
      const auto g = RecordAt<codec::GzPriceRecord>(r, i);
      EXPECT_EQ(int(g.m_header.m_dwDate), days[size_t(i)].date);
      ASSERT_GT(g.m_nPrice2, 0);
      // Both levels are multiples of the same mean, 1.3 and 0.75 times, so the mean cancels out
      // and the ratio is about 1.733 whatever the prices were. The assertion before it keeps the
      // divisor above zero.
      EXPECT_NEAR(double(g.m_nPrice1) / g.m_nPrice2, 1.3 / 0.75, 0.01);
    }
  }
}

// Requests two ranking tables, decodes them against the market, and then sends their digests back.
// A table whose digest the client already holds comes as a block without entries.
TEST_F(SessionTest, MktDataTablesComeWithTheirDigestsAndEmptyWhenUnchanged) {
  LogIn();
  std::vector<proto::MktDataItem> items(2);
  items[0].kind = 123;
  items[0].market = market::kShanghai;
  items[1].kind = 127;
  items[1].market = market::kShenzhen;
  std::vector<Bytes> r = Send(proto::BuildMktDataRequest(items.data(), 2));
  ASSERT_EQ(r.size(), 1u);
  std::vector<proto::MktDataBlock> blocks;
  std::string why;
  ASSERT_TRUE(proto::ParseMktDataReply(r[0].data(), r[0].size(), blocks, &why)) << why;
  ASSERT_EQ(blocks.size(), 2u);
  const market::CMarket& m = server_.market();
  for (size_t b = 0; b < 2; ++b) {
    size_t expected = 0;
    // Indexes have no place in these two tables, so the expected size counts all other securities
    // of the market.
    for (const market::Security* s : m.ListedIn(items[b].market)) expected += s->kind != market::SecurityKind::kIndex;
    ASSERT_EQ(blocks[b].count, expected);
    std::vector<codec::MktDataEntry> entries(blocks[b].count);
    ASSERT_EQ(codec::DecodeMktDataEntries(blocks[b].coded.data(), uint32_t(blocks[b].coded.size()), entries.data(),
                                          int(entries.size())), 1);
    // The digest is computed over the decoded entries, so client and server reach the same one
    // only if the coding lost nothing.
    EXPECT_EQ(MktDataDigest(entries), blocks[b].digest);
    for (const codec::MktDataEntry& e : entries) {
      const market::Security* s = m.ById(e.m_dwStockId);
      ASSERT_NE(s, nullptr);
      const market::Snapshot n = m.Now(*s, kSecond);
      if (b == 0) {
        EXPECT_EQ(e.m_nScale, 5);
        // Kind 123 is the last price in the market's own unit, so it is equal to the snapshot's
        // without any conversion.
        EXPECT_EQ(e.m_nValue, n.last);
      } else {
        EXPECT_EQ(e.m_nScale, 4);
        // The change is in hundredths of a percent: a price of 10500 against a reference of 10000
        // is 5 percent and comes as 500. Rounding may be off by 0.005, and the tolerance lies just
        // above that.
        EXPECT_NEAR(double(e.m_nValue) / 100.0, (double(n.last) / m.ReferencePrice(*s) - 1) * 100, 0.006);
      }
    }
    // Keeps the digest for the second request, which is otherwise the same as the first.
    items[b].digest = blocks[b].digest;
  }
  // The virtual clock has not moved in between, so the tables are unchanged and both blocks must
  // come back empty.
  r = Send(proto::BuildMktDataRequest(items.data(), 2));
  ASSERT_TRUE(proto::ParseMktDataReply(r[0].data(), r[0].size(), blocks));
  EXPECT_EQ(blocks[0].count, 0u);
  EXPECT_EQ(blocks[1].count, 0u);
}

// A data set the server does not know is no reason to close. The client gets an error that leaves
// the connection open, then an empty last part under its request id, so that it does not wait for
// a reply that never ends.
TEST_F(SessionTest, UnknownDataSetIsRefusedButTheRequestEnds) {
  LogIn();
  const std::vector<Bytes> r = Ask(proto::BuildDataRequest(9, 0, 99, Stock(0).stkId, kOpen, kOpen, -5));
  ASSERT_EQ(r.size(), 2u);
  // Starts as true, so the check below holds only if the packet itself says that the connection
  // goes on.
  bool ends = true;
  ASSERT_TRUE(IsError(r[0], &ends));
  EXPECT_FALSE(ends);
  proto::ReplyPartHeader h;
  ASSERT_TRUE(proto::ParseReplyPart(r[1].data(), r[1].size(), h));
  EXPECT_EQ(h.requestId, 9u);
  EXPECT_EQ(h.recordCount, 0u);
  EXPECT_EQ(h.partIndex, h.partCount);
  EXPECT_FALSE(session_.Finished());
}

// The 250 records need three parts, so two are still waiting when the cancel names the request by
// its id. The cancel has no answer of its own, and nothing is left to drain after it.
TEST_F(SessionTest, CancelDropsTheRestOfAReply) {
  LogIn();
  const std::vector<Bytes> first = Send(proto::BuildDataRequest(5, 0, 12, Stock(1).stkId, kOpen, kOpen, -250));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(Send(proto::BuildCancel(5)).empty());
  EXPECT_TRUE(Drain().empty());
}

// Each packet breaks one rule of the protocol, and each must be met by a last packet that is an
// error and ends the connection.
TEST_F(SessionTest, MalformedRequestsEndTheConnection) {
  struct Case {
    const char* name;
    Bytes packet;
  };
  // Starts from a good request and cuts it to 30 bytes. Both length fields are set to the new
  // size, so the packet frames properly and it is only the body that is too short.
  Bytes shortData = proto::BuildDataRequest(1, 0, 12, 1, kOpen, kOpen, -1);
  shortData.resize(30);
  StoreU32LE(shortData.data() + 2, 30);
  StoreU32LE(shortData.data() + 6, 30);
  // Seventeen bytes long, as both of its length fields say, so that it gets past the framing and
  // fails in the decoding of its items.
  const Bytes garbageList = {PKT_LIST, 0, 17, 0, 0, 0, 17, 0, 0, 0, 5, 0, 1, 0, 0, 0, 0xFF};
  // States a length of 4, less than the 10 bytes its own header takes.
  Bytes badLength = {PKT_DATA, 0, 4, 0, 0, 0, 4, 0, 0, 0};
  const Case cases[] = {
      {"small packet", {1, 5, 83, 0, 0}},
      {"unknown id", proto::BuildNoop()},
      {"short data request", shortData},
      {"list items that do not decode", garbageList},
      {"length below the header", badLength},
      {"second log-in", LoginPacket()},
  };
  for (const Case& c : cases) {
    // The error ends the session, so each case logs in on a new one; the server is shared. The
    // log-in also makes the last case the second of its session.
    CQuoteSession session(server_);
    const Bytes login = LoginPacket();
    session.OnBytes(login.data(), login.size());
    Bytes packet = c.packet;
    // The packet comes from a builder, to have a valid frame, and gets an id here that no request
    // uses.
    if (std::string(c.name) == "unknown id") packet[0] = 'Z';
    const std::vector<Bytes> r = Packets(session.OnBytes(packet.data(), packet.size()));
    ASSERT_FALSE(r.empty()) << c.name;
    bool ends = false;
    EXPECT_TRUE(IsError(r.back(), &ends)) << c.name;
    EXPECT_TRUE(ends) << c.name;
    EXPECT_TRUE(session.Finished()) << c.name;
  }
}

// The default rate is ten pushes a second. The first push after a subscription is sent at once and
// in full; those after it are deltas, 100 ms apart by the virtual clock.
TEST_F(SessionTest, SubscriptionPushesAtOnceThenAtTheRate) {
  LogIn();
  const market::Security& s = Stock(3);
  // The third value marks the item as new, which is what brings the full push at once.
  std::vector<Bytes> r = Subscribe({{s.stkId, 83, 1}});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0][0] == PKT_SMALL_PUSH || r[0][0] == PKT_PUSH) << "a full push first";
  EXPECT_EQ(session_.NextTimerMs(), now_ + 100);
  now_ += 1000;
  // Ten pushes fell due in the 1000 ms and are made up for in one call. The second argument is the
  // number of bytes still waiting on the connection, here none.
  r = Packets(session_.OnTimer(now_, 0));
  EXPECT_EQ(r.size(), 10u);
  for (const Bytes& p : r) EXPECT_TRUE(p[0] == PKT_SMALL_PUSH_DELTA || p[0] == PKT_PUSH_DELTA);
  now_ += 550;
  // 550 ms hold five whole intervals of 100 ms; the 50 ms left over make no push yet.
  EXPECT_EQ(Packets(session_.OnTimer(now_, 0)).size(), 5u);
  // An item sent again as not new keeps its stream; an empty set ends it.
  r = Subscribe({{s.stkId, 83, 0}});
  EXPECT_TRUE(r.empty());
  r = Subscribe({});
  EXPECT_TRUE(r.empty());
  now_ += 1000;
  EXPECT_TRUE(session_.OnTimer(now_, 0).empty());
}

// A client that reads its pushes gets them all; one whose connection
// holds a backlog, or that stalled the server past the largest burst it
// makes up for, loses the pushes due, which the server counts; either way
// the pushes go on at the rate afterwards.
TEST(PushTally, PushesMadeAndDroppedByWhatTheClientRead) {
  // The numbers follow from rate times time: 10 a second over 1000 ms is 10 pushes due, and 1000 a
  // second over 3000 ms is 3000. In each case all those due are either made or dropped, never
  // divided between the two.
  struct Case {
    const char* name;
    double rate;
    int64_t afterMs;
    // Bytes the connection has not sent yet, as the caller of OnTimer reports them. The second
    // case puts them one above the limit.
    size_t pending;
    int64_t made, dropped;
  } cases[] = {
      {"read in time", 10, 1000, 0, 10, 0},
      {"a backlog on the connection", 10, 1000, CQuoteSession::kPushBacklog + 1, 0, 10},
      {"a stall longer than a burst", 1000, 3000, 0, 0, 3000},
  };
  for (const Case& c : cases) {
    ServerConfig config = TestConfig();
    config.pushRate = c.rate;
    int64_t now = 1'000'000;
    CQuoteServer server(config, [&now] { return now; });
    CQuoteSession session(server);
    const Bytes login = LoginPacket();
    ASSERT_FALSE(session.OnBytes(login.data(), login.size()).empty()) << c.name;
    const market::Security* share = nullptr;
    // The loop has no break, so it ends with the last share that fits; any share with a history
    // would do.
    for (const market::Security* s : server.market().Listed())
      if (s->kind == market::SecurityKind::kAShare && s->listDate < 20150101) share = s;
    ASSERT_NE(share, nullptr);
    const std::vector<codec::SubscribeItem> items = {{share->stkId, 83, 1}};
    const Bytes subscribe = proto::BuildSubscription(items.data(), 1);
    // The full push that answers the subscription is not part of the tally, which is why the count
    // of pushes made below equals the timed ones alone.
    ASSERT_EQ(Packets(session.OnBytes(subscribe.data(), subscribe.size())).size(), 1u) << c.name;
    now += c.afterMs;
    EXPECT_EQ(int64_t(Packets(session.OnTimer(now, c.pending)).size()), c.made) << c.name;
    EXPECT_EQ(server.PushesMade(), c.made) << c.name;
    EXPECT_EQ(server.PushesDropped(), c.dropped) << c.name;
    // Half a second later, with no backlog, the rate applies again: 5 pushes at 10 a second, 500
    // at 1000. The number dropped stays as it was, so what was lost is neither sent late nor
    // counted again.
    now += 500;
    EXPECT_EQ(Packets(session.OnTimer(now, 0)).size(), size_t(c.rate / 2)) << c.name;
    EXPECT_EQ(server.PushesDropped(), c.dropped) << c.name;
  }
}

// A new rate holds from the moment it is set: no burst makes up for the
// time at the old one, and the session's timer comes at once to take it.
TEST_F(SessionTest, ARateSetWhileServingHoldsFromThatMoment) {
  LogIn();
  Subscribe({{Stock(2).stkId, 83, 1}});
  now_ += 1000;
  EXPECT_EQ(Packets(session_.OnTimer(now_, 0)).size(), 10u);
  // Nine pushes of the old rate fall due in these 900 ms, and the timer has not run for them when
  // the rate changes.
  now_ += 900;
  server_.SetPushRate(200);
  // A time of 0 lies before any value of the clock here and so means that the timer is due at
  // once.
  EXPECT_EQ(session_.NextTimerMs(), 0);
  EXPECT_TRUE(session_.OnTimer(now_, 0).empty()) << "nothing owed from before the change";
  // 200 pushes a second are one every 5 ms, counted from the moment the session took the new rate.
  EXPECT_EQ(session_.NextTimerMs(), now_ + 5);
  now_ += 500;
  EXPECT_EQ(Packets(session_.OnTimer(now_, 0)).size(), 100u);
  // A rate of 0 stops the pushes altogether, though the item stays subscribed.
  server_.SetPushRate(0);
  now_ += 1000;
  EXPECT_TRUE(session_.OnTimer(now_, 0).empty());
  // 10 at the first rate and 100 at the second. The nine owed at the change are neither made nor
  // counted as dropped.
  EXPECT_EQ(server_.PushesMade(), 110);
  EXPECT_EQ(server_.PushesDropped(), 0);
}

// Rebuilds every record from a long run of pushes as a client has to, and compares the end state
// with the market. An error in any delta would carry on into the records after it, so the check at
// the end covers the chain before it.
TEST_F(SessionTest, PushesDecodeAgainstThePreviousRecordOfTheStock) {
  ServerConfig c = TestConfig();
  c.speed = 30;
  c.pushRate = 20;
  CQuoteServer server(c, [this] { return now_; });
  CQuoteSession session(server);
  const Bytes login = LoginPacket();
  session.OnBytes(login.data(), login.size());
  // Stock belongs to the fixture's server, while this test runs a server of its own. The share is
  // therefore looked up again by its id in the market whose records are compared.
  const market::Security& s = *server.market().ById(Stock(5).stkId);
  const market::Security& index = *server.market().ByCode(market::kShanghai, "000001");
  const std::vector<codec::SubscribeItem> items = {{s.stkId, 82, 1}, {s.stkId, 24, 1}, {index.stkId, 19, 1}};
  const Bytes sub = proto::BuildSubscription(items.data(), int(items.size()));
  std::vector<Bytes> pushes = Packets(session.OnBytes(sub.data(), sub.size()));
  // Twenty steps of 500 ms move the virtual clock on by ten seconds, and the pushes are kept in
  // the order in which they were sent.
  for (int i = 0; i < 20; ++i) {
    now_ += 500;
    for (Bytes& p : Packets(session.OnTimer(now_, 0))) pushes.push_back(std::move(p));
  }
  // Decoded as the client does: each delta against the last record of the
  // same stock and data set.
  codec::CRecordDecoder decoder;
  // Keyed by data set and stock together, because one stock has a separate chain of records in
  // each set it is subscribed in.
  std::map<std::pair<uint8_t, uint32_t>, Bytes> previous;
  int deltas = 0;
  int64_t lastTickVolume = 0;
  for (const Bytes& p : pushes) {
    proto::PushView v;
    ASSERT_TRUE(proto::ParsePush(p.data(), p.size(), v));
    uint32_t id = 0;
    // The stock's id has to be known before the record is decoded, since it selects the earlier
    // record that a delta is applied to.
    ASSERT_EQ(codec::PeekRecordId(v.coded, v.codedLength, &id), 1);
    const bool delta = v.id == PKT_PUSH_DELTA || v.id == PKT_SMALL_PUSH_DELTA;
    // The index operator makes an empty entry on first use. The assertion then demands that the
    // first push of each chain is a full one.
    Bytes& prev = previous[{v.dynId, id}];
    ASSERT_TRUE(!delta || !prev.empty());
    const int size = decoder.DecodePushRecord(v.dynId, v.coded, v.codedLength, delta ? std::span<const uint8_t>(prev)
                                                                                     : std::span<const uint8_t>());
    ASSERT_GT(size, 0) << int(v.dynId);
    // Copied out of the decoder only after decoding, because until then the bytes in prev serve as
    // the base of the delta.
    prev = decoder.DecodeBuffer();
    deltas += delta;
    if (v.dynId == 24) {
      const auto t = RecordAt<codec::ReportRecord>({24, uint32_t(size), 1, prev}, 0);
      // The volume of the day can only grow, so a tick sent twice passes and one sent out of order
      // is caught.
      EXPECT_GE(t.m_last.m_nVolume, lastTickVolume) << "ticks in order";
      lastTickVolume = t.m_last.m_nVolume;
    }
  }
  EXPECT_GT(deltas, 150);
  // The last quote is the market now.
  const int second = server.SessionSecond();
  const auto l2 = RecordAt<codec::L2QuoteRecord>({82, 326, 1, previous[{82, s.stkId}]}, 0);
  EXPECT_EQ(l2.m_last.m_nPrice * 10, server.market().Now(s, second).last);
  EXPECT_EQ(l2.m_last.m_nVolume, server.market().Now(s, second).volume);
  // Of the index's counts the first is compared with the rising shares and the third with the
  // falling ones, at the second the server's clock shows after the last step.
  const auto idx = RecordAt<codec::IndexQuoteRecord>({19, 74, 1, previous[{19, index.stkId}]}, 0);
  const market::CMarket::Breadth b = server.market().BreadthOf(index, second);
  EXPECT_EQ(uint32_t(idx.m_stats.m_nCounts[0]), b.rising);
  EXPECT_EQ(uint32_t(idx.m_stats.m_nCounts[2]), b.falling);
}

// Here the subscription names a market in place of a security. Set 36 then gives one push at once
// for each of its securities other than the indexes.
TEST_F(SessionTest, MarketWideSortPushesEveryStockOfTheMarket) {
  LogIn();
  const std::vector<Bytes> r = Subscribe({{market::kShenzhen, 36, 1}});
  size_t stocks = 0;
  for (const market::Security* s : server_.market().ListedIn(market::kShenzhen))
    stocks += s->kind != market::SecurityKind::kIndex;
  EXPECT_EQ(r.size(), stocks);
  std::set<uint32_t> ids;
  for (const Bytes& p : r) {
    proto::PushView v;
    ASSERT_TRUE(proto::ParsePush(p.data(), p.size(), v));
    EXPECT_EQ(v.dynId, 36);
    uint32_t id = 0;
    codec::PeekRecordId(v.coded, v.codedLength, &id);
    ids.insert(id);
  }
  // The number of packets alone would not show a stock pushed twice in place of another; the set
  // of ids does.
  EXPECT_EQ(ids.size(), stocks);
}

// For these sets as well a market in place of a security's id stands for all its securities, but
// here the indexes and boards are among them.
TEST_F(SessionTest, PositionAndFundSetsUnderAMarketTagPushItsSecurities) {
  LogIn();
  const std::pair<uint32_t, uint8_t> cases[] = {{market::kShanghai, 109}, {market::kShanghai, 128},
                                                 {market::kShanghai, 103}, {market::kBoards, 109},
                                                 {market::kBoards, 128}};
  for (const auto& [tag, dyn] : cases) {
    SCOPED_TRACE(int(dyn));
    const std::vector<Bytes> r = Subscribe({{tag, dyn, 1}});
    std::set<uint32_t> listed, ids;
    bool index = false;
    for (const market::Security* s : server_.market().ListedIn(tag)) listed.insert(s->stkId);
    for (const Bytes& p : r) {
      proto::PushView v;
      ASSERT_TRUE(proto::ParsePush(p.data(), p.size(), v));
      EXPECT_EQ(v.dynId, dyn);
      uint32_t id = 0;
      codec::PeekRecordId(v.coded, v.codedLength, &id);
      EXPECT_EQ(listed.count(id), 1u) << id;
      ids.insert(id);
      const market::Security* s = server_.market().ById(id);
      // The id comes from the packet and may be unknown to the market, so the pointer is tested
      // before it is used.
      index |= s && s->IsIndexLike();
    }
    EXPECT_EQ(ids.size(), r.size()) << "one push a security";
    // More than half and not all, so a security that has no record in a set does not fail the
    // test.
    EXPECT_GT(ids.size(), listed.size() / 2);
    EXPECT_TRUE(index) << "the indexes' and boards' records too";
  }
  // Under a security's id the same sets stay the security's own.
  const market::Security& s = Stock(3);
  // Two items of one stock give exactly two pushes, both with its own id, so these sets spread
  // over a market only when the item names a market.
  const std::vector<Bytes> own = Subscribe({{s.stkId, 109, 1}, {s.stkId, 103, 1}});
  ASSERT_EQ(own.size(), 2u);
  for (const Bytes& p : own) {
    proto::PushView v;
    ASSERT_TRUE(proto::ParsePush(p.data(), p.size(), v));
    uint32_t id = 0;
    codec::PeekRecordId(v.coded, v.codedLength, &id);
    EXPECT_EQ(id, s.stkId);
  }
}

// The server keeps the reply it made for a request: the same request gets
// the same bytes, another order of items its own reply in its order, and
// a new day the new day's items.
TEST_F(SessionTest, AStaticDataReplyIsKeptForItsRequestUntilTheDayChanges) {
  const proto::LoginReply login = LogIn();
  std::vector<proto::StaticDataKey> keys;
  for (const StaticDataListEntry& e : login.staticList) keys.push_back({e.m_dwMarket, e.m_nType});
  const Bytes request = proto::BuildStaticDataRequest(keys.data(), int(keys.size()));
  const std::vector<Bytes> first = Send(request);
  // The same items in reverse order, so that a reply kept under the set of its items and not under
  // their order would show as wrong.
  std::vector<proto::StaticDataKey> reversed(keys.rbegin(), keys.rend());
  const std::vector<Bytes> other = Send(proto::BuildStaticDataRequest(reversed.data(), int(reversed.size())));
  // Sent after the other order on purpose: the reply made in between must not have taken the place
  // of the first.
  const std::vector<Bytes> again = Send(request);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(other.size(), 1u);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0], first[0]);
  uint32_t count = 0;
  ASSERT_TRUE(proto::ParseStaticDataReply(other[0].data(), other[0].size(), count));
  ASSERT_EQ(count, uint32_t(keys.size()));
  // The first item of the reversed request is the last one of the log-in's list, and it starts at
  // byte 14 of the reply.
  EXPECT_EQ(std::memcmp(other[0].data() + 14, &login.staticList.back(), sizeof(StaticDataListEntry)), 0);

  const auto values = std::find_if(keys.begin(), keys.end(), [](const proto::StaticDataKey& k) {
    return k.type == kStaticValues;
  });
  ASSERT_NE(values, keys.end());
  // A copy, as the server makes new values on the change of day and the old bytes are still needed
  // for the comparison.
  const Bytes old = server_.staticData().Find(values->market, values->type)->bytes;
  server_.NextDay();
  // The session takes note of the new day in its timer, so it runs once before the request is sent
  // again. What it announces is checked in the test on the day change.
  Packets(session_.OnTimer(now_, 0));
  const std::vector<Bytes> next = Send(request);
  ASSERT_EQ(next.size(), 1u);
  const Bytes fresh = server_.staticData().Find(values->market, values->type)->bytes;
  // If the two days had the same bytes, the searches below could not tell an old reply from a new
  // one.
  ASSERT_NE(fresh, old);
  // Looks for the item's bytes as one unbroken run anywhere in the reply, without walking through
  // the items before it.
  auto holds = [](const Bytes& reply, const Bytes& item) {
    return std::search(reply.begin(), reply.end(), item.begin(), item.end()) != reply.end();
  };
  EXPECT_TRUE(holds(first[0], old));
  EXPECT_TRUE(holds(next[0], fresh));
  EXPECT_FALSE(holds(next[0], old));
}

// The change of day is made on the server and reaches the client with the session's next timer:
// first the market information with the new dates, then the pushes of the new day.
TEST_F(SessionTest, DayChangeAnnouncesTheNewDateAndNewStaticData) {
  const proto::LoginReply before = LogIn();
  const market::Security& s = Stock(1);
  Subscribe({{s.stkId, 83, 1}});
  server_.NextDay();
  // The timer is due at once, so the client does not wait for the next push to learn of the new
  // day.
  EXPECT_EQ(session_.NextTimerMs(), 0);
  const std::vector<Bytes> r = Packets(session_.OnTimer(now_, 0));
  ASSERT_GE(r.size(), 2u);
  std::vector<MarketOpenEntry> opens;
  ASSERT_TRUE(proto::ParseMarketInfo(r[0].data(), r[0].size(), opens));
  ASSERT_EQ(opens.size(), 3u);
  for (const MarketOpenEntry& e : opens) EXPECT_EQ(e.date, 20240521u);
  // A delta here would refer to a record of the day before, so the stream of each item starts
  // again in full.
  EXPECT_TRUE(r[1][0] == PKT_SMALL_PUSH || r[1][0] == PKT_PUSH) << "the new day's first push is full";
  // The day's values changed, the security list did not.
  const std::vector<StaticDataListEntry> after = server_.staticData().List();
  ASSERT_EQ(after.size(), before.staticList.size());
  for (size_t i = 0; i < after.size(); ++i) {
    // An entry of the list is what tells a client whether its stored item is still good, so it
    // must differ for the changed values and stay the same for the unchanged list of securities.
    const bool same = std::memcmp(&after[i], &before.staticList[i], sizeof after[i]) == 0;
    if (after[i].m_nType == kStaticValues) {
      EXPECT_FALSE(same);
    }
    if (after[i].m_nType == kStaticSecurities) {
      EXPECT_TRUE(same);
    }
  }
  // After the announcement the stream goes on at ten pushes a second, counted from now.
  EXPECT_EQ(session_.NextTimerMs(), now_ + 100);
}

// With nothing subscribed the timer only looks for a day change or a
// close, once a second: a timer that stays due would spin the loop.
TEST_F(SessionTest, WithoutSubscriptionsTheTimerComesOnceASecond) {
  LogIn();
  EXPECT_TRUE(session_.OnTimer(now_, 0).empty());
  EXPECT_EQ(session_.NextTimerMs(), now_ + 1000);
  server_.NextDay();
  EXPECT_EQ(session_.NextTimerMs(), 0) << "a day change is announced at once";
  // The call comes only 10 ms after the last one, well inside the second, and still brings the
  // announcement. The next one is then counted from this call.
  EXPECT_FALSE(session_.OnTimer(now_ + 10, 0).empty());
  EXPECT_EQ(session_.NextTimerMs(), now_ + 10 + 1000);
}

// Closing is requested on the server and carried out by the session's timer, which becomes due at
// once. The client's only packet is an error that carries the text and ends the connection.
TEST_F(SessionTest, CloseAllEndsTheConnectionWithItsText) {
  LogIn();
  server_.CloseAll();
  EXPECT_EQ(session_.NextTimerMs(), 0);
  const std::vector<Bytes> r = Packets(session_.OnTimer(now_, 0));
  ASSERT_EQ(r.size(), 1u);
  bool ends = false;
  std::string text;
  ASSERT_TRUE(IsError(r[0], &ends, &text));
  EXPECT_TRUE(ends);
  EXPECT_EQ(text, "服务器维护，连接关闭");
  EXPECT_TRUE(session_.Finished());
}

// The second byte of a packet names the method it is compressed with. The test reads it from the
// raw bytes and then compares the packets once unpacked, which must be the same for every method.
TEST(Compression, EveryMethodGivesTheSameStaticData) {
  struct Case {
    uint8_t method;
    const char* name;
  } cases[] = {{0, "none"}, {2, "gzip member"}, {3, "zlib stream"}};
  Bytes reference;
  for (const Case& c : cases) {
    ServerConfig config = TestConfig();
    config.compression = c.method;
    CQuoteServer server(config, [] { return int64_t(0); });
    CQuoteSession session(server);
    const Bytes login = LoginPacket();
    // Kept as raw bytes, because Packets unpacks what it splits and the method byte would be lost.
    const Bytes loginBytes = session.OnBytes(login.data(), login.size());
    ASSERT_GE(loginBytes.size(), 2u);
    EXPECT_EQ(loginBytes[1], c.method) << c.name << ": the log-in reply as sent";
    const proto::StaticDataKey key{market::kShanghai, kStaticSecurities};
    const Bytes request = proto::BuildStaticDataRequest(&key, 1);
    const Bytes sent = session.OnBytes(request.data(), request.size());
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1], c.method) << c.name;
    const std::vector<Bytes> r = Packets(sent);
    ASSERT_EQ(r.size(), 1u) << c.name;
    EXPECT_EQ(r[0][1], 0) << c.name << ": decompressed";
    // The first case is the one without compression, so its packet is what the other two are
    // measured by.
    if (reference.empty()) reference = r[0];
    EXPECT_EQ(r[0], reference) << c.name;
  }
}

// Sends 300 packets with a valid frame and a random body. Each must be answered with whole
// packets, or refused with an error that ends the session.
TEST_F(SessionTest, RandomRequestsAreAnsweredOrRefusedNeverMisread) {
  LogIn();
  // A fixed start gives the same packets in every run, so a round that fails can be repeated by
  // its number.
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Takes the upper 31 bits of the state, as the low bits of such a generator repeat after short
    // periods, and the remainders taken below depend on the low bits of the result.
    return uint32_t(state >> 33);
  };
  const uint8_t ids[] = {PKT_DATA, PKT_LIST, PKT_SUBSCRIBE, PKT_MKTDATA, PKT_STATICDATA, PKT_CANCEL, PKT_HEARTBEAT};
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    CQuoteSession session(server_);
    const Bytes login = LoginPacket();
    session.OnBytes(login.data(), login.size());
    // From 10 to 69 bytes, so never shorter than the header.
    const size_t length = 10 + next() % 60;
    Bytes packet(length);
    for (uint8_t& b : packet) b = uint8_t(next());
    // A known id, no compression and the true length in both fields bring the packet past the
    // framing, so the random bytes reach the code that reads the requests.
    packet[0] = ids[next() % (sizeof ids)];
    packet[1] = 0;
    StoreU32LE(packet.data() + 2, uint32_t(length));
    StoreU32LE(packet.data() + 6, uint32_t(length));
    Bytes out = session.OnBytes(packet.data(), packet.size());
    // A random request may be a valid one with a long reply, so the later parts are fetched too
    // before the answer is split.
    for (Bytes more = session.OnDrained(); !more.empty(); more = session.OnDrained()) out.insert(out.end(), more.begin(), more.end());
    bool cut = false;
    const std::vector<Bytes> r = Packets(out, &cut);
    // The flag tells that the bytes split into whole packets with nothing left over, which an
    // answer broken off midway would not do.
    EXPECT_TRUE(cut) << "round " << round << ": the answer frames cleanly";
    if (session.Finished()) {
      ++refused;
      bool ends = false;
      ASSERT_FALSE(r.empty()) << round;
      EXPECT_TRUE(IsError(r.back(), &ends) && ends) << "round " << round << ": refused with an error that ends";
    }
    for (const Bytes& p : r) {
      proto::ReplyPartHeader h;
      if (proto::IsReplyPartId(p[0])) {
        EXPECT_TRUE(proto::ParseReplyPart(p.data(), p.size(), h)) << round;
      }
    }
  }
  // Makes sure the bodies were bad often enough for the refusals to be tested at all.
  EXPECT_GT(refused, 100);
}

// Sets that describe a state and not a series have a single record, whatever the range: the
// request covers the whole day and gets the market as it is at the clock. Every value is compared
// with a book and queues computed here from the same snapshot.
TEST_F(SessionTest, StateSetsGiveOneRecordAtTheClock) {
  LogIn();
  const market::Security& s = Stock(8);
  const market::Snapshot now = server_.market().Now(s, kSecond);
  const market::Book book = market::BookOf(s, now);
  // The first two are quotes, 22 and 21 the queues at the best bid and ask, and 38 and 37 the same
  // two queues written as operations.
  const uint8_t sets[] = {83, 82, 22, 21, 38, 37};
  uint32_t id = 100;
  for (uint8_t dyn : sets) {
    const codec::ListItem item{dyn, s.stkId, uint32_t(kOpen), 0, 0, uint32_t(kOpen), codec::kNoEnd};
    const DecodedRecords r = DecodeParts(Ask(proto::BuildListRequest(++id, 0, &item, 1)));
    ASSERT_EQ(r.count, 1) << int(dyn);
    switch (dyn) {
      case 83: {
        const auto q = RecordAt<codec::StkL1Record>(r, 0);
        EXPECT_EQ(q.m_last.m_nPrice * 10, now.last);
        EXPECT_EQ(q.m_buy[0].m_nPrice * 10, book.bids[0].price);
        // The last of the five levels is checked as well as the first, so that levels in the wrong
        // order or cut off would show.
        EXPECT_EQ(q.m_sell[4].m_nVolume, book.asks[4].volume);
        EXPECT_EQ(q.m_nQuantityA, now.trades);
        break;
      }
      case 82: {
        const auto q = RecordAt<codec::L2QuoteRecord>(r, 0);
        EXPECT_EQ(q.m_sell[9].m_nPrice * 10, book.asks[9].price);
        EXPECT_EQ(q.m_ohl.m_nHigh * 10, now.high);
        break;
      }
      case 21:
      case 22: {
        const auto q = RecordAt<codec::OrderQueueRecord>(r, 0);
        const market::OrderQueue expected = market::QueueOf(s, now, book, dyn == 22 ? 1 : 2);
        // The data set chooses the side twice, here for the price and above for the queue; 22 must
        // take the bids in both places.
        EXPECT_EQ(q.m_nPrice * 10, (dyn == 22 ? book.bids : book.asks)[0].price);
        EXPECT_EQ(q.m_nOrders, expected.orders);
        // Asserted before the loop, because the listed count is the bound for indexing the
        // expected volumes.
        ASSERT_EQ(size_t(q.m_nListed), expected.volumes.size());
        EXPECT_LE(q.m_nListed, 50);
        for (int i = 0; i < q.m_nListed; ++i) EXPECT_EQ(q.m_nVolumes[i], expected.volumes[size_t(i)]);
        break;
      }
      case 37:
      case 38: {
        // The whole queue as operations: set the level, then one order each.
        const auto q = RecordAt<codec::OrderQueueExRecord>(r, 0);
        const market::OrderQueue expected = market::QueueOf(s, now, book, dyn == 38 ? 1 : 2);
        // The lowest bit of the flags tells the client to drop the queue it holds, and the nine
        // bits above it count the operations. A queue of four orders has 5 operations and flags of
        // 5 * 2 + 1 = 11.
        EXPECT_EQ(q.m_wFlags & 1, 1) << "reset";
        const uint32_t ops = (q.m_wFlags >> 1) & 0x1FF;
        ASSERT_EQ(ops, 1 + expected.volumes.size());
        EXPECT_EQ(q.m_ops[0].m_dwWord & 7, codec::kOqOpSetLevel);
        // An operation's word has its code in the lowest 3 bits and, for this one, the number of
        // orders from bit 12 up.
        EXPECT_EQ(int32_t(q.m_ops[0].m_dwWord >> 12), expected.orders);
        for (uint32_t i = 1; i < ops; ++i) {
          EXPECT_EQ(q.m_ops[i].m_dwWord & 7, codec::kOqOpAppend);
          // Operation 0 sets the level, so the order at place i - 1 belongs to operation i.
          EXPECT_EQ(q.m_ops[i].m_nVolume, expected.volumes[i - 1]);
        }
        break;
      }
    }
  }
  // An index's quote counts the rising and falling shares of its exchange.
  const market::Security& index = Code(market::kShenzhen, "399001");
  const codec::ListItem item{19, index.stkId, uint32_t(kOpen), 0, 0, uint32_t(kOpen), codec::kNoEnd};
  const DecodedRecords r = DecodeParts(Ask(proto::BuildListRequest(++id, 0, &item, 1)));
  ASSERT_EQ(r.count, 1);
  const auto q = RecordAt<codec::IndexQuoteRecord>(r, 0);
  const market::CMarket::Breadth b = server_.market().BreadthOf(index, kSecond);
  EXPECT_EQ(uint32_t(q.m_stats.m_nCounts[0]), b.rising);
  EXPECT_EQ(uint32_t(q.m_stats.m_nCounts[1]), b.unchanged);
  EXPECT_EQ(uint32_t(q.m_stats.m_nCounts[2]), b.falling);
}

// With the option set, the log-in brings a second packet that repeats the table of nodes, entry by
// entry in the same order.
TEST(Login, DynamicDataInformationFollowsTheReplyWhenAsked) {
  ServerConfig config = TestConfig();
  config.dynInfoAfterLogin = true;
  // Naming the data sets limits the server to them, so the table has 3 * 3 = 9 entries for the
  // three markets.
  config.dataSets = {12, 13, 83};
  CQuoteServer server(config, [] { return int64_t(0); });
  CQuoteSession session(server);
  const Bytes login = LoginPacket();
  const std::vector<Bytes> r = Packets(session.OnBytes(login.data(), login.size()));
  ASSERT_EQ(r.size(), 2u);
  proto::LoginReply reply;
  ASSERT_TRUE(proto::ParseLoginReply(r[0].data(), r[0].size(), reply));
  std::vector<proto::DynDataNode> nodes;
  ASSERT_TRUE(proto::ParseDynInfo(r[1].data(), r[1].size(), nodes));
  ASSERT_EQ(nodes.size(), reply.nodes.size());
  EXPECT_EQ(nodes.size(), 9u) << "three data sets of three markets";
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].market, reply.nodes[i].market);
    EXPECT_EQ(nodes[i].dynId, reply.nodes[i].dynId);
  }
  // A data set the server was told not to carry is refused.
  const Bytes request = proto::BuildDataRequest(3, 0, 82, 1, kOpen, kOpen, -1);
  const std::vector<Bytes> refused = Packets(session.OnBytes(request.data(), request.size()));
  ASSERT_FALSE(refused.empty());
  EXPECT_TRUE(IsError(refused[0]));
}

// Unlike malformed packets, requests that are well formed but make little sense must leave the
// connection open. All 400 rounds run on one session, and each has to end with a proper last part,
// even one without records.
TEST_F(SessionTest, OddRangesAndCountsStillGiveRepliesThatDecode) {
  LogIn();
  uint64_t state = 99;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  };
  const uint8_t sets[] = {12, 11, 94, 13, 27, 20, 24, 23, 18, 19, 82, 83, 21, 22, 37,
                          38, 103, 104, 109, 110, 125, 128, 129, 130, 131, 132, 134, 74};
  // Among these are a day that does not exist, a Saturday, the open day and the days on either
  // side of the data. Ranges that run backwards come up too, as both ends are drawn separately.
  const uint32_t dates[] = {0, codec::kNoEnd, 19900101, 20240230, 20240518, 20240520, 20240521, 20990101, 19902024};
  const uint32_t times[] = {0, codec::kNoEnd, 93000, 113000, 130000, 150000, 250000, 996161};
  // The smallest value is here because its negative does not fit into 32 bits, which matters where
  // a negative count is turned into a number of records.
  const int32_t counts[] = {INT32_MIN, -100000, -1, 0, 1, 7, INT32_MAX};
  const uint32_t stocks[] = {0, 1, Stock(0).stkId, Stock(9).stkId, 99999};
  for (int round = 0; round < 400; ++round) {
    const uint8_t dyn = sets[next() % std::size(sets)];
    const uint32_t stk = stocks[next() % std::size(stocks)];
    Bytes request;
    // Odd rounds send the request for one series and even ones the list, so both parsers see the
    // same odd dates.
    if (round % 2) {
      request = proto::BuildDataRequest(uint32_t(round), 0, dyn, stk, int32_t(dates[next() % std::size(dates)]),
                                        int32_t(dates[next() % std::size(dates)]), counts[next() % std::size(counts)]);
    } else {
      const codec::ListItem item{dyn, stk, dates[next() % std::size(dates)], 0, times[next() % std::size(times)],
                                 dates[next() % std::size(dates)], times[next() % std::size(times)]};
      request = proto::BuildListRequest(uint32_t(round), 0, &item, 1);
    }
    const std::vector<Bytes> r = Ask(request);
    ASSERT_FALSE(session_.Finished()) << "round " << round;
    std::vector<Bytes> parts;
    // An error may come before the last part, as with an unknown data set, and is left out here.
    for (const Bytes& p : r)
      if (proto::IsReplyPartId(p[0])) parts.push_back(p);
    ASSERT_FALSE(parts.empty()) << "round " << round << ": every request ends with a part";
    proto::ReplyPartHeader last;
    ASSERT_TRUE(proto::ParseReplyPart(parts.back().data(), parts.back().size(), last));
    EXPECT_EQ(last.partIndex, last.partCount) << round;
    EXPECT_EQ(last.requestId, uint32_t(round)) << round;
    std::string why;
    // The total of the counts in the headers must equal the number of records that decode, so a
    // part that states more or fewer than it holds is found.
    size_t stated = 0;
    for (const Bytes& p : parts) {
      proto::ReplyPartHeader h;
      ASSERT_TRUE(proto::ParseReplyPart(p.data(), p.size(), h));
      stated += h.recordCount;
    }
    const DecodedRecords decoded = DecodeParts(parts, &why);
    EXPECT_EQ(size_t(decoded.count), stated) << "round " << round << " set " << int(dyn) << ": " << why;
  }
}

// Five data sets of the same 30 minutes are read side by side. Each is checked against the fund
// flow, the snapshot or the market's own functions, so the sets cannot drift apart from one
// another.
TEST_F(SessionTest, ForecastLtAndTradeWavesOfTodayAgreeWithTheFlowAndTheQuote) {
  LogIn();
  const market::Security& s = Stock(4);
  const market::Snapshot now = server_.market().Now(s, kSecond);
  const int32_t ref = server_.market().Path(s, kOpen)->bar.refPrice;
  const market::MinuteCurve curve(s, server_.market().Path(s, kOpen)->bar,
                                  market::TradingCalendar::Get().IndexOf(kOpen));
  // The count of 1000 is more than the day has minutes, so the 30 records show where the clock
  // stops the series and not where the count does.
  auto ask = [&](uint8_t dyn, uint32_t id) {
    std::string why;
    const DecodedRecords r = DecodeParts(Ask(proto::BuildDataRequest(id, 0, dyn, s.stkId, kOpen, kOpen, -1000)), &why);
    EXPECT_EQ(r.count, 30) << int(dyn) << " " << why << ": a record for each minute traded";
    return r;
  };
  const DecodedRecords flow = ask(103, 1), forecast = ask(130, 2), lt = ask(131, 3), trans = ask(74, 4),
                       behaviour = ask(128, 5);
  // The lambda can only note a wrong count and go on, so the counts are asserted here before the
  // loop reads 30 records from each.
  ASSERT_EQ(behaviour.count, 30);
  ASSERT_EQ(flow.count, 30);
  ASSERT_EQ(forecast.count, 30);
  ASSERT_EQ(lt.count, 30);
  ASSERT_EQ(trans.count, 30);
  int64_t traded = 0;
  // The first minute has no minute before it and is compared with the day's reference price.
  int32_t previousPrice = ref;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    const auto f = RecordAt<codec::Wav2CjRecord>(flow, i);
    const auto p = RecordAt<codec::QuillForecastRecord>(forecast, i);
    const auto l = RecordAt<codec::QuillLtRecord>(lt, i);
    const auto t = RecordAt<codec::WavTransRecord>(trans, i);
    for (const RecordHeader& h : {p.m_header, l.m_header, t.m_header}) {
      EXPECT_EQ(h.m_dwStockId, s.stkId);
      EXPECT_EQ(int(h.m_dwDate), kOpen);
    }
    EXPECT_EQ(p.m_header.m_dwTime, f.m_header.m_dwTime);
    EXPECT_EQ(l.m_header.m_dwTime, f.m_header.m_dwTime);
    // The forecast: the short forecast from the minute's last price (the
    // 5-minute grade, the 15-minute move), money in 10,000 yuan of the main
    // (super-large and large) and retail orders, a price inside the limits.
    const auto& main = f.m_groups[4];
    const auto& retail = f.m_groups[5];
    // Minutes are counted from 1, hence i + 1. The price is the one from the trade waves, brought
    // from hundredths to thousandths.
    const market::ShortForecast ahead = market::ShortForecastAt(s, curve, i + 1, t.m_nRawPrice * 10);
    EXPECT_EQ(p.m_nValues[0], ahead.grade5);
    EXPECT_EQ(p.m_nValues[1], ahead.move15);
    EXPECT_GE(p.m_nValues[0], -100);
    EXPECT_LE(p.m_nValues[0], 100);
    // Whole units of 10,000 yuan, the remainder cut off: 12,345,678 yuan is 1234.
    EXPECT_EQ(int64_t(p.m_nValues[2]), main.m_nAmount1 / 10000);
    EXPECT_EQ(int64_t(p.m_nValues[3]), main.m_nAmount2 / 10000);
    EXPECT_EQ(int64_t(p.m_nValues[4]), retail.m_nAmount1 / 10000);
    EXPECT_EQ(int64_t(p.m_nValues[5]), retail.m_nAmount2 / 10000);
    // Ten percent to either side of the reference, with 10 thousandths more for rounding to a
    // cent. A reference of 10000 allows 8990 to 11010.
    EXPECT_GE(p.m_nPrice * 10, ref - ref / 10 - 10);
    EXPECT_LE(p.m_nPrice * 10, ref + ref / 10 + 10);
    // Fund behaviour in lots, the buy side first (拉升, 跟风, 抄底), then the
    // sell side (打压, 杀跌, 抛压): a rising minute has main and retail buying
    // and main selling into the rise, a falling one the other three.
    const auto b = RecordAt<codec::QuillCjRecord>(behaviour, i);
    EXPECT_EQ(b.m_header.m_dwTime, f.m_header.m_dwTime);
    // Lots of 100 shares, with any odd shares cut off as the record does.
    const int64_t mainBuy = main.m_nVolume1 / 100, mainSell = main.m_nVolume2 / 100;
    const int64_t retailBuy = retail.m_nVolume1 / 100, retailSell = retail.m_nVolume2 / 100;
    // The record has no flag for the direction, so it is read from the three classes that only a
    // rising minute fills. All six values are then checked, which shows that the two groups are
    // never filled together.
    const bool rising = b.m_nValues[0] || b.m_nValues[1] || b.m_nValues[5];
    const int64_t expected[6] = {rising ? mainBuy : 0,  rising ? retailBuy : 0,  rising ? 0 : mainBuy,
                                 rising ? 0 : mainSell, rising ? 0 : retailSell, rising ? mainSell : 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(int64_t(b.m_nValues[k]), expected[k]) << "class " << k;
    // The leader series: the market's positions of the minute, in hundredths.
    const market::CMarket::Position at = server_.market().PositionOf(s, kOpen, i + 1);
    EXPECT_EQ(l.m_nValues[0], at.a);
    EXPECT_EQ(l.m_nValues[1], at.b);
    EXPECT_GE(l.m_nValues[1], 0);
    EXPECT_LE(l.m_nValues[1], 10000);
    // The trade waves: numbered minutes whose volumes add up to the day's.
    EXPECT_EQ(t.m_header.m_dwTime, uint32_t(i + 1));
    EXPECT_EQ(t.m_dwTime2, f.m_header.m_dwTime);
    EXPECT_LE(t.m_dwTime1, t.m_dwTime2);
    EXPECT_GE(t.m_dwTime1, 93000u);
    // One byte holds two things: a count in the low 6 bits, which stays at 63 when the full value
    // is higher, and the direction in the top 2 bits. A count of 70 in a rising minute gives 63 +
    // 64 = 127.
    EXPECT_EQ(t.m_bits & 0x3F, std::min<uint32_t>(t.m_dwValue1, 63));
    const int direction = t.m_bits >> 6;
    const int32_t price = t.m_nRawPrice * 10;
    // 1 is up and 2 is down against the last price of the minute before, and 0 is unchanged.
    EXPECT_EQ(direction, price > previousPrice ? 1 : price < previousPrice ? 2 : 0);
    previousPrice = price;
    traded += t.m_nValues[0];
    // Value 0 is the minute's own volume and value 2 the running total, so the sum kept here must
    // match at every step and not only at the end.
    EXPECT_EQ(t.m_nValues[2], traded);
    EXPECT_EQ(int64_t(t.m_dwValue2), t.m_nValues[0] / 100);
    EXPECT_LE(t.m_nValues[4], t.m_nValues[2]);
  }
  const auto last = RecordAt<codec::WavTransRecord>(trans, 29);
  EXPECT_EQ(last.m_nValues[2], now.volume);
  EXPECT_EQ(last.m_nValues[3], now.amount);
  EXPECT_EQ(last.m_nRawPrice * 10, now.last);
  // Value 4 runs up as well and ends at the bought volume of the snapshot, which the loop has kept
  // within the total volume.
  EXPECT_EQ(last.m_nValues[4], now.buyVolume);
}

TEST_F(SessionTest, DailyForecastAndLtFollowTheDays) {
  LogIn();
  const market::Security& s = Stock(7);
  // Four finished days and the open day as it stands, to match the five records asked for below.
  std::vector<market::DailyBar> days = server_.market().LastDays(s, kOpen, 4);
  days.push_back(*server_.market().Today(s, kSecond));
  for (uint8_t dyn : {uint8_t(132), uint8_t(134)}) {
    SCOPED_TRACE(int(dyn));
    std::string why;
    const DecodedRecords r =
        DecodeParts(Ask(proto::BuildDataRequest(dyn, 0, dyn, s.stkId, kOpen, kOpen, -5)), &why);
    ASSERT_EQ(r.count, 5) << why;
    for (int i = 0; i < 5; ++i) {
      const market::DailyBar& b = days[size_t(i)];
      if (dyn == 132) {
        // The day's positions; the open day's up to its minute.
        const auto l = RecordAt<codec::QuillLtRecord>(r, i);
        EXPECT_EQ(int(l.m_header.m_dwDate), b.date);
        // A finished day is judged at its last minute and the open day at the minute of the clock,
        // as the positions change during the day.
        const int minute = b.date == kOpen ? market::DayPath::MinuteOf(kSecond) : market::kSessionMinutes;
        const market::CMarket::Position p = server_.market().PositionOf(s, b.date, minute);
        EXPECT_EQ(l.m_nValues[0], p.a);
        EXPECT_EQ(l.m_nValues[1], p.b);
        EXPECT_GT(p.a + p.b, 0) << "a share with an industry stands somewhere";
      } else {
        const auto p = RecordAt<codec::QuillForecastRecord>(r, i);
        EXPECT_EQ(int(p.m_header.m_dwDate), b.date);
        EXPECT_GE(p.m_nPrice * 10, b.refPrice - b.refPrice / 10 - 10);
        EXPECT_LE(p.m_nPrice * 10, b.refPrice + b.refPrice / 10 + 10);
        // Each of the four amounts is cut to whole units of 10,000 yuan, so their sum may fall
        // short of the day's turnover but may not exceed it.
        EXPECT_LE(int64_t(p.m_nValues[2] + p.m_nValues[3] + p.m_nValues[4] + p.m_nValues[5]), b.amount / 10000);
        EXPECT_GT(p.m_nValues[2] + p.m_nValues[3] + p.m_nValues[4] + p.m_nValues[5], 0);
      }
    }
  }
}

// The sprite signals: one record a day from the listing to today, the same
// for a day whatever range asks for it; each shape's status red at or above
// its mean, falling with the close, turned when the side differs from the
// day before (翻红 and 翻绿 both occur), nothing outside the statuses and the
// carry in bits 20-22; the push is today's record as the day stands.
TEST_F(SessionTest, SpriteSignalsComeDailyAndTodaysIsPushed) {
  const proto::LoginReply reply = LogIn();
  EXPECT_TRUE(HasNode(reply, market::kShanghai, 110));
  EXPECT_TRUE(HasNode(reply, market::kShenzhen, 109));
  const market::Security& s = Stock(3);
  std::vector<market::DailyBar> days = server_.market().Days(s, 0, kOpen);
  // Days gives the finished days only, so the open one is added to match the last record.
  days.push_back(*server_.market().Today(s, kSecond));
  std::string why;
  // The range runs from date 0 and the count is far above the number of days, so neither cuts the
  // series short.
  const DecodedRecords all =
      DecodeParts(Ask(proto::BuildDataRequest(1, 0, 110, s.stkId, 0, kOpen, 1000000)), &why);
  ASSERT_EQ(size_t(all.count), days.size()) << why;
  std::set<uint32_t> states;
  // Leaves out the last record, which is today's and is compared with the push at the end.
  for (int i = 0; i + 1 < all.count; ++i) {
    const auto r = RecordAt<codec::Wav2ZnRecord>(all, i);
    ASSERT_EQ(int(r.m_header.m_dwDate), days[size_t(i)].date);
    const bool falling = i > 0 && days[size_t(i)].close < days[size_t(i - 1)].close;
    // Three shapes have five bits each, starting at bits 5, 10 and 15.
    for (int shift : {5, 10, 15}) {
      const uint32_t state = r.m_dwBits >> shift & 31;
      // Within the five bits, 4 is red, 2 falling and 1 turned, and the two highest stay 0. A
      // shape that is red on a day of falling prices and has not turned reads 4 + 2 = 6.
      ASSERT_EQ(state & ~7u, 0u) << i;
      EXPECT_EQ((state & 2) != 0, falling) << i;
      // The side of the day before is read from the record before it; the first day has none and
      // may not be flagged as turned.
      const bool red = (state & 4) != 0, before = i > 0 && (RecordAt<codec::Wav2ZnRecord>(all, i - 1).m_dwBits >> shift & 4);
      EXPECT_EQ((state & 1) != 0, i > 0 && red != before) << i;
      // Drops the falling bit and keeps side and turn, which leaves four possible values.
      states.insert(state & 5);
    }
    // The first mask covers bits 5 to 19, the three shapes, and the second bits 20 to 22.
    EXPECT_EQ(r.m_dwBits & ~(0x7FFFu << 5 | 7u << 20), 0u) << "nothing outside the states and the carry";
    EXPECT_EQ(r.m_nPrices[0] * 10, days[size_t(i)].close);
  }
  // 0 is green, 1 just turned green, 4 red and 5 just turned red. All four must occur, or the
  // checks on turns would have had nothing to test.
  EXPECT_EQ(states, (std::set<uint32_t>{0, 1, 4, 5})) << "both sides, and turns to each";
  // From a later day on: the same records.
  const int from = days[days.size() - 20].date;
  const DecodedRecords tail =
      DecodeParts(Ask(proto::BuildDataRequest(2, 0, 110, s.stkId, from, kOpen, 1000000)), &why);
  ASSERT_EQ(tail.count, 20) << why;
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(RecordAt<codec::Wav2ZnRecord>(tail, i).m_dwBits,
              RecordAt<codec::Wav2ZnRecord>(all, all.count - 20 + i).m_dwBits);

  const std::vector<Bytes> pushes = Subscribe({{s.stkId, 109, 1}});
  ASSERT_EQ(pushes.size(), 1u);
  proto::PushView v;
  ASSERT_TRUE(proto::ParsePush(pushes[0].data(), pushes[0].size(), v));
  ASSERT_EQ(v.dynId, 109);
  codec::CRecordDecoder decoder;
  // A first push is a full one and needs no earlier record, hence the empty base.
  const int size = decoder.DecodePushRecord(v.dynId, v.coded, v.codedLength, {});
  ASSERT_EQ(size, int(sizeof(codec::Wav2ZnRecord)));
  const auto pushed = RecordAt<codec::Wav2ZnRecord>(DecodedRecords{v.dynId, uint32_t(size), 1, decoder.DecodeBuffer()}, 0);
  const auto today = RecordAt<codec::Wav2ZnRecord>(all, all.count - 1);
  EXPECT_EQ(int(pushed.m_header.m_dwDate), kOpen);
  EXPECT_EQ(pushed.m_header.m_dwStockId, s.stkId);
  EXPECT_EQ(pushed.m_dwBits, today.m_dwBits);
}

// The open day's statuses move with its minutes: each shape of most
// stocks turns red and green a few times over the day, a turn flagged for
// the minutes right after the side changed.
TEST_F(SessionTest, TodaysSpriteStatusesTurnBothWaysAFewTimesADay) {
  // Works on the data sets directly, which give the push of any second without moving a clock or
  // waiting for a rate.
  const CDataSets sets(server_.market());
  int turningStocks = 0;
  for (int nth = 0; nth < 6; ++nth) {
    const market::Security& s = Stock(nth);
    int turnsRed = 0, turnsGreen = 0, sideChanges = 0;
    bool wasRed = false;
    for (int minute = 1; minute <= market::kSessionMinutes; ++minute) {
      std::vector<uint8_t> bytes;
      // The last second that still belongs to the minute: 59 for the first, 119 for the second.
      const int second = minute * 60 - 1;
      // No record at that second is no failure; the minute is passed over.
      if (!sets.Push(109, s, second, int(market::ClockOfSessionSecond(second)), bytes)) continue;
      codec::Wav2ZnRecord r;
      ASSERT_EQ(bytes.size(), sizeof r);
      std::memcpy(&r, bytes.data(), sizeof r);
      const uint32_t wave = r.m_dwBits >> 5 & 31;
      const bool red = (wave & 4) != 0;
      // The first minute has no side before it to compare with.
      if (minute > 1 && red != wasRed) ++sideChanges;
      // Counts the minutes that carry the flag, not the turns, as one turn stays flagged for
      // several minutes. The changes of side are therefore counted separately.
      if (wave & 1) ++(red ? turnsRed : turnsGreen);
      wasRed = red;
    }
    // A stock counts only if it was flagged in both directions and changed sides at least three
    // times.
    if (turnsRed > 0 && turnsGreen > 0 && sideChanges >= 3) ++turningStocks;
  }
  EXPECT_GE(turningStocks, 4) << "most stocks turn both ways a few times a day";
}

// While a minute is running, these three sets push its record as far as it has come. Each is
// decoded without a base and compared with the snapshot at the session's second.
TEST_F(SessionTest, ForecastLtAndTradeWavesArePushedForTheMinuteUnderWay) {
  LogIn();
  const market::Security& s = Stock(2);
  const std::vector<Bytes> pushes = Subscribe({{s.stkId, 130, 1}, {s.stkId, 131, 1}, {s.stkId, 74, 1}});
  ASSERT_EQ(pushes.size(), 3u);
  codec::CRecordDecoder decoder;
  // The virtual clock has not moved since the subscription, so this is the second the pushes were
  // made at.
  const int second = server_.SessionSecond();
  const market::Snapshot now = server_.market().Now(s, second);
  std::set<int> seen;
  for (const Bytes& p : pushes) {
    proto::PushView v;
    ASSERT_TRUE(proto::ParsePush(p.data(), p.size(), v));
    EXPECT_TRUE(v.id == PKT_PUSH || v.id == PKT_SMALL_PUSH) << "a full push first";
    const int size = decoder.DecodePushRecord(v.dynId, v.coded, v.codedLength, {});
    ASSERT_GT(size, 0) << int(v.dynId);
    seen.insert(v.dynId);
    const DecodedRecords r{v.dynId, uint32_t(size), 1, decoder.DecodeBuffer()};
    const RecordHeader h = RecordAt<RecordHeader>(r, 0);
    EXPECT_EQ(h.m_dwStockId, s.stkId);
    EXPECT_EQ(int(h.m_dwDate), kOpen);
    if (v.dynId == 74) {
      const auto t = RecordAt<codec::WavTransRecord>(r, 0);
      // The trade waves put the number of the minute into the header's time field.
      EXPECT_EQ(t.m_header.m_dwTime, uint32_t(market::DayPath::MinuteOf(second)));
      EXPECT_EQ(t.m_nValues[2], now.volume);
      EXPECT_EQ(t.m_nRawPrice * 10, now.last);
    } else {
      // The other two sets carry the clock time at which the running minute ends: minute 30 ends
      // at session second 1800, which is 10:00:00.
      EXPECT_EQ(h.m_dwTime, uint32_t(market::ClockOfSessionSecond(market::DayPath::MinuteOf(second) * 60)));
    }
  }
  // Three packets could still be two of one set and none of another, which the set of ids rules
  // out.
  EXPECT_EQ(seen, (std::set<int>{74, 130, 131}));
}
