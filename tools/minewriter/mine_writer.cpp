/*
 * Walks the listed A shares, passes over about three in ten, and draws up to four items for each
 * of the last 40 trading days. The draws are hashes of the share's key with a stream number and
 * mostly the date and item number, not steps of a running generator, so a share's items do not
 * depend on the shares before it. The texts gather in one string per share while the records note
 * their places in it; both then go out through ReplaceFile.
 */
#include "mine_writer.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "market_calendar.h"
#include "mine_records.h"
#include "noise.h"
#include "text_codec.h"

namespace quill::minewriter {

namespace {

// Keeps the draws for one share apart: the same key and date under another stream give a different
// hash. Changing a value or the order changes what a seed writes.
enum Stream : uint64_t { kHasNews = 0x4D494E45, kItems, kKind, kTime, kFetched };

// How far back the items reach, in trading days.
constexpr int kDays = 40;

struct Kind {
  const char* title;  // after the share's code and name
  // after the share's name and its code in brackets; a line end is added
  const char* body;
};
const Kind kKinds[] = {
    {"关于召开股东大会的通知", "公司董事会决定召开股东大会，审议利润分配方案等议案。会议采取现场与网络投票相结合的方式。"},
    {"董事会决议公告", "公司董事会会议审议通过了关于聘任高级管理人员及向银行申请综合授信额度的议案。"},
    {"股票交易异常波动公告", "公司股票连续三个交易日收盘价格涨跌幅偏离值累计超过百分之二十，经自查不存在应披露而未披露的重大信息。"},
    {"业绩预告", "预计本报告期归属于上市公司股东的净利润同比增长百分之三十至百分之五十，主要原因是主营业务收入增长。"},
    {"关于签订重大合同的公告", "公司与客户签订销售合同，合同金额约占公司上一年度经审计营业收入的百分之十五。"},
    {"机构调研：维持买入评级", "研究机构认为公司订单饱满，产能逐步释放，维持买入评级，目标价较现价有一定空间。"},
    {"关于股东减持股份的提示性公告", "持股百分之五以上股东计划在未来六个月内以集中竞价方式减持公司股份。"},
    {"关于获得政府补助的公告", "公司及子公司近期收到与收益相关的政府补助资金，将计入当期损益。"},
};

// A time of the item: during the session mostly, before the open or with
// no time at all now and then.
uint32_t TimeOf(uint64_t h) {
  // Times are HHMMSS as a number, 0 for none. h is spent on this pick, so the later draws mix it
  // again.
  const uint32_t pick = market::Below(h, 10);
  if (pick == 0) return 0;
  // 08:30 to 08:59, whole minutes.
  if (pick == 1) return 83000 + market::Below(market::Mix64(h), 30) * 100;
  const int minute = int(market::Below(market::Mix64(h ^ 7), 240));
  // The 240 minutes of the session skip the midday break: 0 to 119 are 09:30 to 11:29, 120 to 239
  // are 13:00 to 14:59. Minute 130 gives 13 * 60 + 10, so 13:10.
  const int clock = minute < 120 ? 9 * 60 + 30 + minute : 13 * 60 + (minute - 120);
  return uint32_t((clock / 60) * 10000 + (clock % 60) * 100 + int(market::Below(market::Mix64(h ^ 9), 60)));
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) return false;
  }
  // The block above ends the stream and so closes the file first; Windows does not usually rename
  // a file that is still open.
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

WriteResult WriteMineFiles(const market::CMarket& market, const MineFolders& folders) {
  WriteResult result;
  std::error_code ec;
  // The error is not looked at here: a folder that could not be made shows when the first file in
  // it fails to open.
  for (const std::string& f : {folders.shanghai, folders.shenzhen}) std::filesystem::create_directories(f, ec);
  const market::TradingCalendar& calendar = market::TradingCalendar::Get();
  const int last = calendar.IndexOnOrBefore(market.OpenDate());
  for (const market::Security* s : market.Listed()) {
    if (s->kind != market::SecurityKind::kAShare) continue;
    const uint64_t news = market::Hash(s->key, kHasNews);
    if (market::Below(news, 10) >= 7) continue;  // three shares in ten have none
    const bool shanghai = s->market == market::kShanghai;
    const std::string key = s->MarketCodeText();
    const std::string bodyName = key + ".txt";

    std::vector<MineRecord> items;
    std::string bodies;
    // With last = 100 this runs from 61 to 100, 40 days with the open date's; max keeps a short
    // calendar from going below its first day.
    for (int day = std::max(0, last - kDays + 1); day <= last; ++day) {
      const int date = calendar.DateAt(day);
      if (date < s->listDate) continue;
      const uint64_t h = market::Hash(s->key, kItems, uint64_t(date));
      // Most days have nothing, some one item, a few up to four.
      const uint32_t roll = market::Below(h, 20);
      const int count = roll < 13 ? 0 : roll < 17 ? 1 : int(2 + market::Below(market::Mix64(h), 3));
      uint32_t previousTime = 0;
      for (int n = 0; n < count; ++n) {
        const uint64_t k = market::Hash(s->key, kKind, uint64_t(date), uint64_t(n));
        const Kind& kind = kKinds[market::Below(k, uint32_t(std::size(kKinds)))];
        MineRecord r;
        // The number runs on across the days from 1, so a share with stkId 12 has 120001, 120002
        // and so on. At most 40 * 4 = 160 items keep it within the 10000 ids of a share.
        r.m_dwId = s->stkId * 10000 + uint32_t(items.size() + 1);
        r.m_dwDate = uint32_t(date);
        // The second item of a busy day now and then comes in the minute of
        // the first.
        uint32_t time = TimeOf(market::Hash(s->key, kTime, uint64_t(date), uint64_t(n)));
        // 101523 becomes 101545. The bound leaves out a first item with no time or one before the
        // open.
        if (n == 1 && previousTime >= 93000 && market::Below(k, 2) == 0) time = previousTime / 100 * 100 + 45;
        r.m_dwTime = time;
        previousTime = time;
        // The last digit orders items of the same second; n is at most 3, so one digit holds it.
        r.m_dwSortKey = time * 10 + uint32_t(n);
        const std::string title = wp::ToCodePage(s->code + " " + s->name + "：" + kind.title);
        wp::CopyToField(r.m_szTitle, sizeof r.m_szTitle, title);
        wp::CopyToField(r.m_szFileName, sizeof r.m_szFileName, bodyName);
        // One item in five has not had its body fetched yet.
        if (market::Below(market::Hash(s->key, kFetched, r.m_dwId), 5) != 0) {
          const std::string body = wp::ToCodePage(s->name + "（" + s->code + "）" + kind.body + "\r\n");
          // Taken before the text is appended. Offset and length count code page bytes, as the
          // file holds them.
          r.m_dwBodyOffset = uint32_t(bodies.size());
          r.m_dwBodyLength = uint32_t(body.size());
          bodies += body;
        }
        items.push_back(r);
      }
    }
    // A share with news may still draw no item; it gets no files and is not counted.
    if (items.empty()) continue;
    if (items.size() > 0xFFFF) items.resize(0xFFFF);
    const std::vector<uint8_t> index = EncodeMineIndex(items);
    const std::string& folder = shanghai ? folders.shanghai : folders.shenzhen;
    // Bodies go first, and the index only once they are in place, so a new index does not point
    // into old bodies.
    if (!ReplaceFile(folder + bodyName, std::vector<uint8_t>(bodies.begin(), bodies.end())) ||
        !ReplaceFile(folder + key + ".hid", index)) {
      result.ok = false;
      result.error = "cannot write the mine files of " + key + " in " + folder;
      return result;
    }
    ++result.indexFiles;
    result.items += int(items.size());
  }
  return result;
}

}  // namespace quill::minewriter
