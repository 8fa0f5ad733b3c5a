/*
 * Builds the text of a share section by section, adds an index of where the sections lie, and
 * answers a client's request with both or with a packet that has no data. A session's request goes
 * from OnF10 to AnswerF10, which has MakeF10Text check the provider and key and join the output of
 * SectionsOf. AnswerF10 then compares digests and packs the two parts in the provider's way.
 * Nothing is kept between requests: the text is made anew, so an unchanged market, options and
 * provider must give the same bytes for the digest comparison to work.
 */
#include "f10_service.h"

#include <lzo/lzo1x.h>

#include <cstdlib>
#include <cstring>

#include "company_reports.h"
#include "f10_packets.h"
#include "gzip_member.h"
#include "loopback_server.h"
#include "md5.h"
#include "quote_session.h"
#include "string_printf.h"
#include "text_codec.h"

namespace quill::quoteserver {
namespace {

using market::Security;

// Null doubles as the test for a provider without text: MakeF10Text refuses such a number, so
// adding a case here also opens that provider to requests.
const char* ProviderName(uint16_t provider) {
  switch (provider) {
    case 1: return "维赛特F10";
    case 2: return "巨灵F10";
    case 3: return "巨潮F10";
    default: return nullptr;
  }
}

// Splits the decimal digits of the date, so 20240315 gives 20240315 / 10000 = 2024, then 03 and
// 15.
std::string DateText(int yyyymmdd) {
  return StringPrintf("%04d-%02d-%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

// The share that has no text: the one named, else the market's last A share.
const Security* ShareWithoutText(const market::CMarket& market, const F10Options& options) {
  // A named key that matches no listed security gives null, and then no share is withheld. The
  // fallback to the last A share applies when no name is given.
  if (!options.withoutText.empty()) {
    for (const Security* s : market.Listed())
      if (s->MarketCodeText() == options.withoutText) return s;
    return nullptr;
  }
  const Security* last = nullptr;
  for (const Security* s : market.Listed())
    if (s->kind == market::SecurityKind::kAShare) last = s;
  return last;
}

struct Section {
  std::string title;  // UTF-8
  std::string body;
};

// The provider must be one that ProviderName knows, because its name goes straight into a %s;
// MakeF10Text checks this first. Text that varied from one call to the next, such as the time of
// day, would stop a client's digests from ever matching.
std::vector<Section> SectionsOf(const market::CMarket& market, const F10Options& options, uint16_t provider,
                                const Security& s) {
  const std::string exchange = s.market == market::kShanghai ? "上海证券交易所" : "深圳证券交易所";
  // A negative industry or region means none is set and must not reach the table lookup as an
  // index.
  const std::string industry = s.industry >= 0 ? market::Industries()[size_t(s.industry)] : "综合";
  const std::string region = s.region >= 0 ? market::Regions()[size_t(s.region)] : "";
  const std::vector<KeyFinanceRecord> reports = CompanyReports(s, market.OpenDate());
  std::vector<Section> out;

  // Editions count from 0 but print from 1, so edition 0 reads as 第1版. The issue price is held in
  // mills: 12340 prints as 12.34.
  out.push_back({"公司概况",
                 StringPrintf("资料来源：%s    资料版本：第%d版    ", ProviderName(provider), options.edition + 1) +
                     "资料日期：" + DateText(market.OpenDate()) + "\r\n\r\n" +
                     "公司名称：" + s.name + "股份有限公司\r\n" + "股票简称：" + s.name + "\r\n" +
                     "股票代码：" + s.code + "\r\n" + "上市地点：" + exchange + "\r\n" + "所属行业：" + industry +
                     "\r\n" + "所在地区：" + region + "\r\n" + "上市日期：" + DateText(s.listDate) + "\r\n" +
                     StringPrintf("发行价格：%.2f元\r\n", s.issuePrice / 1000.0)});

  std::string capital = StringPrintf("总股本：%.2f万股\r\n流通股本：%.2f万股\r\n", s.totalShares / 10000.0,
                               s.tradableShares / 10000.0);
  // The holder count comes from the last report in the list, so the line is left out when there is
  // none.
  if (!reports.empty()) capital += StringPrintf("股东总数：%lld户\r\n", (long long)reports.back().m_nValues1[2]);
  out.push_back({"股本结构", capital});

  std::string finance = "报告期        每股收益(元)  每股净资产(元)  净利润(万元)\r\n";
  // Shows at most the last four reports: with six of them i runs from 2 to 5. The size is compared
  // before subtracting because size_t would wrap round with fewer than four.
  for (size_t i = reports.size() > 4 ? reports.size() - 4 : 0; i < reports.size(); ++i) {
    const KeyFinanceRecord& r = reports[i];
    // The stored integers are scaled back here: 2500 is 0.25 yuan a share, and a profit of 50000
    // hundreds of yuan is 500.00 in units of ten thousand.
    finance += StringPrintf("%s    %8.4f      %8.4f      %12.2f\r\n", DateText(int(r.m_header.m_dwDate)).c_str(),
                      r.m_nValues2[0] / 10000.0, r.m_nValues2[1] / 10000.0, r.m_nValues3[6] / 100.0);
  }
  out.push_back({"财务摘要", finance});

  std::string recent = "日期          收盘价(元)    成交量(手)\r\n";
  for (const market::DailyBar& b : market.LastDays(s, market.PreviousDate(), 5))
    recent += StringPrintf("%s    %8.2f    %12lld\r\n", DateText(b.date).c_str(), b.close / 1000.0, (long long)(b.volume / 100));
  out.push_back({"近期行情", recent});

  std::string rights;
  for (const market::ExRights& e : market.EventsUpTo(s, market.OpenDate())) {
    // Taking 50000 from a YYYYMMDD number steps back five years: 20240315 becomes 20190315, and an
    // event on that very day is still listed.
    if (e.date < market.OpenDate() - 50000) continue;
    rights += DateText(e.date) + StringPrintf("  每10股派%.2f元  送%d股\r\n", e.dividend / 100.0, e.bonusPer10);
  }
  out.push_back({"分红送配", rights.empty() ? std::string("近五年无分红送配。\r\n") : rights});
  out.push_back({"主营业务", "公司主营" + industry + "相关业务，经营区域以" + region + "为主。\r\n"});
  out.push_back({"公司高管", "董事长、总经理、董事会秘书等高管人员情况详见公司公告。\r\n"});
  // Seven sections exist by now, so n runs from 8 to 20. Starting from the current size keeps the
  // total at 20 if sections are added above.
  if (s.MarketCodeText() == options.manySections)
    for (int n = int(out.size()) + 1; n <= 20; ++n)
      out.push_back({StringPrintf("专题资料%d", n), StringPrintf("第%d项专题资料。\r\n", n)});
  return out;
}

std::string View(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A length-prefixed LZO1X-1 block; empty when LZO does not shrink the data.
std::string LzoBlock(const std::string& raw) {
  // The static makes lzo_init run once, at the first call; if it fails, this and all later calls
  // return empty and the caller sends the data stored.
  static const bool ready = lzo_init() == LZO_E_OK;
  if (!ready) return {};
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  // LZO1X can expand data it cannot compress, by up to a sixteenth plus 67 bytes, and the
  // compressor does not check the space. The first 4 bytes are kept for the length.
  std::string out(4 + raw.size() + raw.size() / 16 + 64 + 3, '\0');
  lzo_uint produced = out.size() - 4;
  if (lzo1x_1_compress(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(),
                       reinterpret_cast<uint8_t*>(out.data() + 4), &produced, work.data()) != LZO_E_OK)
    return {};
  // The prefix counts towards the size, so a block that merely breaks even is refused too.
  if (4 + produced >= raw.size()) return {};
  out.resize(4 + produced);
  const auto n = uint32_t(raw.size());
  // The prefix is the unpacked size, low byte first: 1000 is written as E8 03 00 00.
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char(uint8_t(n >> (8 * i)));
  return out;
}

// The length goes in as the room available and comes back as the bytes used. Empty means that
// GzipCompress failed; unlike LzoBlock, a result larger than the input is kept.
std::string GzipMember(const std::string& raw) {
  std::string out(raw.size() + raw.size() / 100 + 1024, '\0');
  int length = int(out.size());
  if (GzipCompress(reinterpret_cast<const uint8_t*>(raw.data()), int(raw.size()),
                   reinterpret_cast<uint8_t*>(out.data()), &length) != 0)
    return {};
  out.resize(size_t(length));
  return out;
}

bool SameDigest(const std::string& data, const uint8_t digest[16]) {
  uint8_t d[16];
  Md5Digest(reinterpret_cast<const uint8_t*>(data.data()), int(data.size()), d);
  return std::memcmp(d, digest, 16) == 0;
}

}  // namespace

// The key is the four-character market text followed by the code, hence the minimum of five
// characters. The output is written on success alone, so a refused request leaves it untouched.
bool MakeF10Text(const market::CMarket& market, const F10Options& options, uint16_t provider,
                 const std::string& key, F10Text* out) {
  if (!ProviderName(provider) || key.size() < 5) return false;
  const Security* s = nullptr;
  for (uint32_t m : {market::kShanghai, market::kShenzhen})
    if (key.compare(0, 4, market::MarketText(m)) == 0) s = market.ByCode(m, key.substr(4));
  if (!s || (s->kind != market::SecurityKind::kAShare && s->kind != market::SecurityKind::kBShare) ||
      s == ShareWithoutText(market, options))
    return false;
  std::vector<f10::IndexEntry> entries;
  std::string text;
  for (const Section& section : SectionsOf(market, options, provider, *s)) {
    // Offsets and sizes in the index count code page bytes, so the section is converted before it
    // is measured. The heading 【公司概况】 with its line end takes 6 * 2 + 2 = 14 bytes, and the next
    // section's offset is the text size reached so far.
    const std::string body = wp::ToCodePage("【" + section.title + "】\r\n" + section.body + "\r\n");
    entries.push_back({wp::ToCodePage(section.title), uint32_t(text.size()), uint32_t(body.size())});
    text += body;
  }
  out->text = std::move(text);
  out->index = View(f10::BuildIndex(entries));
  return true;
}

std::vector<uint8_t> AnswerF10(const market::CMarket& market, const F10Options& options, uint16_t provider,
                               const f10::RequestRecord& request) {
  F10Text t;
  // Both digests must match for the bare reply; one stale part has both sent again. They are taken
  // over the unpacked text and index, so the packing does not affect them.
  if (!MakeF10Text(market, options, provider, request.key, &t) ||
      (SameDigest(t.text, request.textDigest) && SameDigest(t.index, request.indexDigest)))
    return f10::BuildNoDataPacket(provider, request.key);
  uint8_t method = 0;
  std::string text = t.text, index = t.index;
  if (provider == 3) {
    const std::string lzoText = LzoBlock(t.text), lzoIndex = LzoBlock(t.index);
    // The packet has one method number for both parts, so they are packed together or not at all.
    // If LZO fails to shrink a short index, the text goes out stored as well.
    if (!lzoText.empty() && !lzoIndex.empty()) {
      method = 1;
      text = lzoText;
      index = lzoIndex;
    }
  } else if (provider == 1) {
    const std::string gzText = GzipMember(t.text), gzIndex = GzipMember(t.index);
    if (!gzText.empty() && !gzIndex.empty()) {
      method = 2;
      text = gzText;
      index = gzIndex;
    }
  }
  // The sizes passed are those before packing, taken from t and not from the packed copies.
  return f10::BuildPacket(method, provider, request.key, uint32_t(t.text.size()), text, uint32_t(t.index.size()),
                          index);
}

bool ParseF10Options(int argc, char** argv, F10Options& out) {
  out.edition = std::atoi(tools::Option(argc, argv, "--f10-edition", "0").c_str());
  out.withoutText = tools::Option(argc, argv, "--f10-without", "");
  out.manySections = tools::Option(argc, argv, "--f10-many-sections", "");
  // atoi turns words into 0, which passes as the first edition; a negative number is what gets
  // refused.
  return out.edition >= 0;
}

void CQuoteSession::OnF10(const uint8_t* p, size_t n, Bytes& out) {
  uint16_t provider = 0;
  f10::RequestRecord request;
  if (!proto::ParseF10Request(p, n, provider, request)) return Fail("F10申请包格式错误", out);
  const Bytes reply = proto::BuildF10Reply(AnswerF10(server_.market(), server_.config().f10, provider, request));
  // The reply is appended, so packets already waiting in the buffer stay ahead of it.
  out.insert(out.end(), reply.begin(), reply.end());
}

}  // namespace quill::quoteserver
