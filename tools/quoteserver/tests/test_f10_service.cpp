// The loopback server's F10 service and its quarterly reports, as a client
// reads them: the company text and index of each provider in its own
// packing, the bare header for nothing newer and for nothing at all, the
// options that change the texts, and the reports of data set 125.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "byte_io.h"
#include "company_reports.h"
#include "decoded_records.h"
#include "f10_packets.h"
#include "gzip_member.h"
#include "lzo_block.h"
#include "md5.h"
#include "quote_session.h"
#include "quote_test_client.h"
#include "text_codec.h"

using namespace quill;
using namespace quill::quoteserver;
using namespace quill::quoteserver::testing;

namespace {

// Must equal the openDate of TestConfig, since the tests compute the expected reports for this
// date and compare them with the server's.
constexpr int kOpen = 20240520;

// Both strings hold the unpacked bytes in code page 936. Index offsets count those bytes, so
// sections are cut out first and converted to UTF-8 afterwards.
struct Unpacked {
  f10::PacketHeader header;
  std::string text, index;
};

std::string Utf8(const std::string& gbk) { return wp::FromCodePage(gbk, CP_GBK); }

class F10Service : public ::testing::Test {
 protected:
  // The clock function stands still at 0. The log-in is sent here and its replies are dropped, so
  // that each test starts with a session that already serves requests.
  explicit F10Service(ServerConfig config = TestConfig()) : server_(config, [] { return int64_t(0); }), session_(server_) {
    const Bytes login = LoginPacket();
    session_.OnBytes(login.data(), login.size());
  }
  // Counts from 0 in listing order; seen advances on A shares alone, because the kind is tested
  // first. If there are too few, the test is marked as failed and the first security is returned
  // merely to have a valid reference.
  const market::Security& Share(int nth) {
    int seen = 0;
    for (const market::Security* s : server_.market().Listed())
      if (s->kind == market::SecurityKind::kAShare && seen++ == nth) return *s;
    ADD_FAILURE();
    return *server_.market().Listed().front();
  }
  // The F10 packet of one request, with its prefix, as the client makes it.
  std::vector<uint8_t> Ask(uint16_t provider, const std::string& key, const uint8_t* textDigest = nullptr,
                           const uint8_t* indexDigest = nullptr) {
    f10::RequestRecord r;
    r.key = key;
    // Without a digest the record keeps its default, which is how the tests ask as a client that
    // holds no text yet.
    if (textDigest) std::memcpy(r.textDigest, textDigest, 16);
    if (indexDigest) std::memcpy(r.indexDigest, indexDigest, 16);
    const std::vector<uint8_t> record = f10::BuildRequestRecord(r);
    const Bytes request = proto::BuildF10Request(provider, record.data(), record.size());
    const std::vector<Bytes> replies = Packets(session_.OnBytes(request.data(), request.size()));
    // One request must bring exactly one packet. These checks do not stop the test, so the next
    // one looks for an empty list before it reads the first reply.
    EXPECT_EQ(replies.size(), 1u);
    std::vector<uint8_t> packet;
    EXPECT_TRUE(!replies.empty() && proto::ParseF10Reply(replies[0].data(), replies[0].size(), packet));
    return packet;
  }
  // Without a share named, the last A share has no text.
  const market::Security& LastShare() {
    const market::Security* last = nullptr;
    for (const market::Security* s : server_.market().Listed())
      if (s->kind == market::SecurityKind::kAShare) last = s;
    return *last;
  }
  // The packed text follows the 45-byte header and the packed index follows the text, both packed
  // by the one method the header names. Each is unpacked on its own into a string of the raw
  // length stated for it.
  static Unpacked Unpack(const std::vector<uint8_t>& packet) {
    Unpacked u;
    EXPECT_TRUE(f10::ReadPacketHeader(packet.data(), packet.size(), &u.header));
    const f10::PacketHeader& h = u.header;
    EXPECT_EQ(h.totalLength, packet.size());
    EXPECT_EQ(45u + h.textPacked + h.indexPacked, packet.size());
    // The ASSERT macros return from this lambda only, which must therefore return void; after a
    // failure the caller still goes on to the index.
    auto unpack = [&](const uint8_t* p, uint32_t packed, uint32_t raw, std::string& out) {
      out.assign(raw, '\0');
      auto* d = reinterpret_cast<uint8_t*>(out.data());
      uint32_t produced = 0;
      int length = int(raw);
      switch (h.method) {
        case 0: ASSERT_EQ(packed, raw); std::memcpy(d, p, raw); break;
        case 1: ASSERT_TRUE(LzoBlockDecompress(p, packed, d, raw, &produced)); break;
        // The length goes in as the room available and comes back as the bytes produced, which
        // must fill the raw length exactly.
        case 2: ASSERT_EQ(GzipDecompress(p, int(packed), d, &length), 0); ASSERT_EQ(uint32_t(length), raw); break;
        default: FAIL() << "method " << int(h.method);
      }
    };
    unpack(packet.data() + 45, h.textPacked, h.textRaw, u.text);
    unpack(packet.data() + 45 + h.textPacked, h.indexPacked, h.indexRaw, u.index);
    return u;
  }
  static f10::IndexFile IndexOf(const Unpacked& u) {
    f10::IndexFile index;
    EXPECT_TRUE(f10::ReadIndex(reinterpret_cast<const uint8_t*>(u.index.data()), u.index.size(), &index));
    return index;
  }
  // Digests are taken over the unpacked bytes, so they do not depend on how a provider packs its
  // text.
  static void Digest(const std::string& data, uint8_t out[16]) {
    Md5Digest(reinterpret_cast<const uint8_t*>(data.data()), int(data.size()), out);
  }

  // The order matters: the session is constructed with a reference to the server, so the server
  // has to be constructed first and destroyed last.
  CQuoteServer server_;
  CQuoteSession session_;
};

TEST_F(F10Service, EachProviderPacksTheCompanyTextItsOwnWay) {
  const market::Security& s = Share(0);
  const std::string key = s.MarketCodeText();
  const struct {
    uint16_t provider;
    uint8_t method;
    const char* source;
  } cases[] = {{3, 1, "巨潮F10"}, {1, 2, "维赛特F10"}, {2, 0, "巨灵F10"}};
  std::set<std::string> texts;
  for (const auto& c : cases) {
    const Unpacked u = Unpack(Ask(c.provider, key));
    EXPECT_EQ(u.header.provider, c.provider);
    EXPECT_EQ(u.header.method, c.method) << c.provider;
    EXPECT_EQ(u.header.key, key);
    const std::string text = Utf8(u.text);
    EXPECT_NE(text.find(std::string("资料来源：") + c.source), std::string::npos) << c.provider;
    EXPECT_NE(text.find("股票代码：" + s.code), std::string::npos);
    EXPECT_NE(text.find(s.name), std::string::npos);
    EXPECT_NE(text.find(market::Industries()[size_t(s.industry)]), std::string::npos);
    texts.insert(u.text);

    // The index's sections follow each other through the whole text.
    const f10::IndexFile index = IndexOf(u);
    ASSERT_GE(index.entries.size(), 3u);
    EXPECT_EQ(index.statedCount, index.entries.size());
    EXPECT_LE(index.entries.size(), 16u);
    EXPECT_EQ(Utf8(index.entries[0].title), "公司概况");
    EXPECT_EQ(Utf8(index.entries[1].title), "股本结构");
    EXPECT_EQ(Utf8(index.entries[2].title), "财务摘要");
    // next is where the coming section has to start. If the first entry has offset 0 and length
    // 300, the second must have offset 300, and the last must end at the text's size; gaps and
    // overlaps both fail.
    uint32_t next = 0;
    for (const f10::IndexEntry& e : index.entries) {
      EXPECT_EQ(e.offset, next);
      const std::string section = Utf8(u.text.substr(e.offset, e.length));
      // rfind with position 0 can match only at the start, so this demands that the section opens
      // with its own title in brackets.
      EXPECT_EQ(section.rfind("【" + Utf8(e.title) + "】", 0), 0u) << section;
      next = e.offset + e.length;
    }
    EXPECT_EQ(next, u.text.size());
  }
  EXPECT_EQ(texts.size(), 3u) << "each provider's text differs, and so do its digests";

  // Provider 4 has no text even for a share that the other three cover; the answer is the header
  // alone, still with the provider and key of the request.
  const std::vector<uint8_t> none = Ask(4, key);
  ASSERT_EQ(none.size(), 45u);
  f10::PacketHeader h;
  ASSERT_TRUE(f10::ReadPacketHeader(none.data(), none.size(), &h));
  EXPECT_EQ(h.provider, 4);
  EXPECT_EQ(h.key, key);
}

TEST_F(F10Service, CurrentDigestsGetTheBareHeader) {
  const std::string key = Share(1).MarketCodeText();
  const Unpacked u = Unpack(Ask(3, key));
  uint8_t text[16], index[16];
  Digest(u.text, text);
  Digest(u.index, index);
  const std::vector<uint8_t> current = Ask(3, key, text, index);
  ASSERT_EQ(current.size(), 45u);
  // Compared byte for byte: a client that is up to date gets the same packet as one that asks for
  // a text that does not exist.
  EXPECT_EQ(current, f10::BuildNoDataPacket(3, key));
  // Only both digests current make it short.
  const uint8_t stale[16] = {};
  EXPECT_GT(Ask(3, key, text, stale).size(), 45u);
  // The digests are those of provider 3's text, so provider 1 finds them outdated and sends its
  // own in full.
  EXPECT_GT(Ask(1, key, text, index).size(), 45u) << "another provider's text";
}

TEST_F(F10Service, OneShareAndWhatIsNoShareHaveNoText) {
  const std::string index = server_.market().Listed().front()->MarketCodeText();
  // 0 and 9 are not among the providers with a text; they too are answered with their own number
  // in the header and do not end the connection.
  for (uint16_t provider : {1, 2, 3, 4, 0, 9}) {
    for (const std::string& key : {LastShare().MarketCodeText(), index, std::string("SHHQ999999"), std::string("BARDZ01001"),
                                   std::string("SHHQ")}) {
      const std::vector<uint8_t> p = Ask(provider, key);
      ASSERT_EQ(p.size(), 45u) << provider << " " << key;
      f10::PacketHeader h;
      ASSERT_TRUE(f10::ReadPacketHeader(p.data(), p.size(), &h));
      EXPECT_EQ(h.provider, provider);
      // The header carries at most ten characters of the key; a shorter one such as SHHQ comes
      // back whole.
      EXPECT_EQ(h.key, key.substr(0, 10));
    }
  }
}

class F10ServiceOptions : public F10Service {
 protected:
  // The first A share gets twenty sections, the second no text.
  static ServerConfig WithOptions() {
    ServerConfig c = TestConfig();
    // The options name shares by code, but the server that holds the market is not built yet. A
    // second market from the same seed, share count and date supplies the codes, which relies on
    // equal settings giving equal markets.
    const market::CMarket market({c.seed, c.shareCount, c.openDate});
    std::vector<std::string> shares;
    for (const market::Security* s : market.Listed())
      if (s->kind == market::SecurityKind::kAShare) shares.push_back(s->MarketCodeText());
    c.f10.edition = 2;
    // at() throws when there are fewer than two A shares, instead of naming a share that does not
    // exist.
    c.f10.manySections = shares.at(0);
    c.f10.withoutText = shares.at(1);
    return c;
  }
  // WithOptions has to be static, because it runs before the base class is constructed.
  F10ServiceOptions() : F10Service(WithOptions()) {}
};

TEST_F(F10ServiceOptions, AnEditionChangesTheTextAndOneShareGetsTwentySections) {
  const std::string many = Share(0).MarketCodeText(), without = Share(1).MarketCodeText();
  F10Text plain, edited;
  const market::Security& s = Share(2);
  // Both texts are made directly from the same market, provider and share, so only the options can
  // account for a difference.
  ASSERT_TRUE(MakeF10Text(server_.market(), F10Options{}, 3, s.MarketCodeText(), &plain));
  ASSERT_TRUE(MakeF10Text(server_.market(), server_.config().f10, 3, s.MarketCodeText(), &edited));
  EXPECT_NE(plain.text, edited.text);
  // The edition counts from 0 and the text shows it from 1: edition 2 reads as the third.
  EXPECT_NE(Utf8(edited.text).find("资料版本：第3版"), std::string::npos);

  const f10::IndexFile index = IndexOf(Unpack(Ask(2, many)));
  EXPECT_EQ(index.entries.size(), 20u);
  EXPECT_EQ(Utf8(index.entries[19].title), "专题资料20");
  EXPECT_EQ(Ask(3, without).size(), 45u) << "the share named as without text";
  const Unpacked last = Unpack(Ask(3, LastShare().MarketCodeText()));
  EXPECT_EQ(IndexOf(last).entries.size(), 7u) << "the last A share has its text when another is named";
}

TEST_F(F10Service, AnUnreadableRequestEndsTheConnection) {
  // The record's vector is a temporary that lives until the end of this statement, long enough for
  // the builder to read it.
  Bytes request = proto::BuildF10Request(3, f10::BuildRequestRecord({}).data(), 51);
  request.resize(40);
  // Both length fields are set to the shortened size. Otherwise the session would take the packet
  // for an incomplete one and wait for more bytes, and the unreadable record would never be
  // reached.
  StoreU32LE(request.data() + 2, 40);
  StoreU32LE(request.data() + 6, 40);
  const std::vector<Bytes> r = Packets(session_.OnBytes(request.data(), request.size()));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][0], PKT_ERROR);
  EXPECT_EQ(session_.state(), CQuoteSession::State::kClosing);
}

TEST_F(F10Service, QuarterlyReportsComeAsDataSet125) {
  const market::Security& s = Share(3);
  const codec::ListItem item{125, s.stkId, 0, 0, 0, uint32_t(kOpen), codec::kNoEnd};
  const Bytes request = proto::BuildListRequest(7, 0, &item, 1);
  std::vector<Bytes> parts = Packets(session_.OnBytes(request.data(), request.size()));
  // OnBytes returns only the first of the reply; each OnDrained call says that the output has gone
  // and fetches what comes next, until an empty result marks the end.
  for (Bytes b = session_.OnDrained(); !b.empty(); b = session_.OnDrained())
    for (Bytes& p : Packets(b)) parts.push_back(std::move(p));
  std::string why;
  const codec::DecodedRecords decoded = DecodeParts(parts, &why);
  // DecodeParts returns no records on failure and gives the reason in why, so this check comes
  // before any count is compared.
  ASSERT_TRUE(why.empty()) << why;
  const std::vector<KeyFinanceRecord> reports = CompanyReports(s, kOpen);
  // Guards against a hollow pass: with no reports on either side the comparisons below would all
  // hold.
  ASSERT_GE(reports.size(), 4u);
  ASSERT_EQ(decoded.count, int(reports.size())) << "the codec carries every report";
  ASSERT_EQ(decoded.recordSize, sizeof(KeyFinanceRecord));
  for (int i = 0; i < decoded.count; ++i) {
    const auto r = RecordAt<KeyFinanceRecord>(decoded, i);
    EXPECT_EQ(std::memcmp(&r, &reports[size_t(i)], sizeof r), 0) << i;
    const uint32_t date = r.m_header.m_dwDate, published = r.m_dwOrderDate;
    // The last four digits are month and day, so 20240331 gives 331; only quarter ends are
    // allowed.
    EXPECT_TRUE(date % 10000 == 331 || date % 10000 == 630 || date % 10000 == 930 || date % 10000 == 1231) << date;
    EXPECT_GT(published, date);
    EXPECT_LE(published, uint32_t(kOpen));
    EXPECT_EQ(r.m_header.m_dwStockId, s.stkId);
    EXPECT_EQ(r.m_nValues1[0], s.totalShares / 100) << "total shares in hundreds";
    EXPECT_EQ(r.m_nValues1[1], s.tradableShares / 100);
    // Year-to-date earnings and net profit agree through the share count.
    const double eps = r.m_nValues2[0] / 10000.0, profit = double(r.m_nValues3[6]) * 100.0;
    // The stored figures are rounded, so 1 percent is allowed, and at least 1,000,000 so that a
    // profit near zero does not demand an exact match. fabs keeps the tolerance positive for a
    // loss.
    EXPECT_NEAR(profit, eps * double(s.totalShares), std::max(1e6, std::fabs(profit) * 0.01));
    EXPECT_GT(r.m_nValues4[4], 0) << "debt ratio in 1/1000 percent";
    // 100,000 thousandths of a percent are 100 percent, so the debt stays below the whole.
    EXPECT_LT(r.m_nValues4[4], 100000);
  }
}

TEST_F(F10Service, SomeAnnualReportsComeOutAfterTheNextFirstQuarter) {
  // Reports are sent by report date; ordered by publication they are not
  // always in that order, which a client's search must allow for.
  int late = 0;
  // The pairs are counted over 40 shares, so that no single share needs to have one.
  for (int nth = 0; nth < 40; ++nth) {
    const std::vector<KeyFinanceRecord> reports = CompanyReports(Share(nth), kOpen);
    for (size_t i = 1; i < reports.size(); ++i) {
      EXPECT_GT(reports[i].m_header.m_dwDate, reports[i - 1].m_header.m_dwDate);
      // Counts a report published before its predecessor: an annual report for 20231231 out on
      // 20240427 and a first quarter for 20240331 out on 20240422 make one such pair.
      if (reports[i].m_dwOrderDate < reports[i - 1].m_dwOrderDate) ++late;
    }
  }
  EXPECT_GT(late, 0);
}

}  // namespace
