// The mine files of the synthetic market, read back as the terminal reads
// them: an index for most A shares with items of the last trading days,
// several on some days and in some minutes, some without their body yet,
// and the bodies where the records say; the same seed writes the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "market.h"
#include "mine_records.h"
#include "mine_writer.h"
#include "temp_folder.h"
#include "text_codec.h"

namespace {

using namespace quill;
namespace fs = std::filesystem;

constexpr int kOpen = 20240520;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file that does not open gives no records. A failed read is only an EXPECT, so that the file is
// still closed.
std::vector<MineRecord> ReadIndex(const std::string& path) {
  std::vector<MineRecord> records;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return records;
  EXPECT_TRUE(ReadMineIndex(f, records)) << path;
  std::fclose(f);
  return records;
}

class MineWriter : public ::testing::Test {
 protected:
  MineWriter() : market_({5, 200, kOpen}) {}
  // The closing slash is needed: the writer appends file names straight to the folder.
  minewriter::MineFolders Folders(const TempFolder& t) { return {t / "sh/", t / "sz/"}; }
  market::CMarket market_;
  TempFolder out_;
};

// Recounts shares, items and special cases from the files alone, then holds the totals against the
// WriteResult and loose bounds.
TEST_F(MineWriter, MostSharesGetIndexesOfRecentItemsWithTheirBodies) {
  const minewriter::WriteResult r = WriteMineFiles(market_, Folders(out_));
  ASSERT_TRUE(r.ok) << r.error;
  int shares = 0, indexes = 0, unfetched = 0, busyDays = 0, sharedMinutes = 0, items = 0;
  const market::TradingCalendar& calendar = market::TradingCalendar::Get();
  // 39 days back and the open date itself make the writer's 40 days; this must change together
  // with kDays.
  const int firstDate = calendar.DateAt(calendar.IndexOnOrBefore(kOpen) - 39);
  for (const market::Security* s : market_.Listed()) {
    const std::string folder = s->market == market::kShanghai ? out_ / "sh/" : out_ / "sz/";
    const std::string index = folder + s->MarketCodeText() + ".hid";
    if (s->kind != market::SecurityKind::kAShare) {
      EXPECT_FALSE(fs::exists(index)) << s->MarketCodeText();
      continue;
    }
    ++shares;
    // Not an error by itself, since some shares have no news; the bounds on indexes at the end
    // catch too many or too few.
    if (!fs::exists(index)) continue;
    ++indexes;
    const std::vector<MineRecord> records = ReadIndex(index);
    ASSERT_FALSE(records.empty());
    items += int(records.size());
    const std::string bodies = ReadAll(folder + records[0].m_szFileName);
    std::map<uint32_t, int> perDay;
    std::map<std::pair<uint32_t, uint32_t>, int> perMinute;
    std::set<uint32_t> ids;
    for (const MineRecord& m : records) {
      EXPECT_TRUE(ids.insert(m.m_dwId).second) << "ids are the share's own";
      EXPECT_GE(int(m.m_dwDate), std::max(firstDate, s->listDate));
      EXPECT_LE(int(m.m_dwDate), kOpen);
      EXPECT_LE(m.m_dwTime, 235959u);
      // rfind from position 0 tests for a prefix. Only the code is compared, as the title is in
      // the code page while s->name is not; the body below is converted back first.
      EXPECT_EQ(std::string(m.m_szTitle).rfind(s->code + " ", 0), 0u) << m.m_szTitle;
      EXPECT_EQ(std::string(m.m_szFileName), s->MarketCodeText() + ".txt");
      ++perDay[m.m_dwDate];
      // Items without a time are left out, or two of them would pass for a shared minute. Dividing
      // by 100 drops the seconds: 101523 and 101545 both count for 1015.
      if (m.m_dwTime) ++perMinute[{m.m_dwDate, m.m_dwTime / 100}];
      if (m.m_dwBodyLength == 0) {
        ++unfetched;
        continue;
      }
      // Widened before adding so that the sum cannot wrap at 32 bits, and an ASSERT because substr
      // throws when the offset lies past the end.
      ASSERT_LE(size_t(m.m_dwBodyOffset) + m.m_dwBodyLength, bodies.size());
      const std::string body = wp::FromCodePage(bodies.substr(m.m_dwBodyOffset, m.m_dwBodyLength));
      EXPECT_EQ(body.rfind(s->name + "（" + s->code + "）", 0), 0u) << body;
    }
    for (auto [day, n] : perDay) busyDays += n >= 3;
    for (auto [minute, n] : perMinute) sharedMinutes += n >= 2;
  }
  EXPECT_EQ(r.indexFiles, indexes);
  EXPECT_EQ(r.items, items);
  EXPECT_GT(indexes, shares / 2);
  EXPECT_LT(indexes, shares) << "some shares have no news";
  EXPECT_GT(unfetched, 0);
  EXPECT_GT(busyDays, 0) << "days with three items or more";
  EXPECT_GT(sharedMinutes, 0) << "minutes with two items or more";
}

TEST_F(MineWriter, TheSameSeedWritesTheSameFiles) {
  TempFolder again;
  ASSERT_TRUE(WriteMineFiles(market_, Folders(out_)).ok);
  // A second market built from the fixture's arguments, so that the making of the market has to
  // repeat as well as the writing.
  ASSERT_TRUE(WriteMineFiles(market::CMarket({5, 200, kOpen}), Folders(again)).ok);
  int compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(out_.path())) {
    if (!e.is_regular_file()) continue;
    // The same relative path under the other root.
    const std::string other = again.path() + e.path().string().substr(out_.path().size());
    EXPECT_EQ(ReadAll(e.path().string()), ReadAll(other)) << e.path();
    ++compared;
  }
  // Keeps the test from passing on an empty folder, where the loop compares nothing.
  EXPECT_GT(compared, 100);
}

}  // namespace
