// 信息决策's information files of the synthetic market, read back byte by
// byte: each event in the year or quarter file of its date, on the last
// trading days, of a listed A share, with the header's count right.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "byte_io.h"
#include "info_writer.h"
#include "market.h"
#include "market_calendar.h"
#include "temp_folder.h"

namespace {

using namespace quill;
namespace fs = std::filesystem;

// The last trading days before it reach back into the previous year and
// quarter.
constexpr int kOpen = 20240102;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(InfoWriter, EventsOfRecentDaysInTheFileOfTheirYearOrQuarter) {
  const market::CMarket market({5, 400, kOpen});
  TempFolder out;
  const minewriter::InfoWriteResult r = minewriter::WriteInfoDecisionFiles(market, out / "");
  ASSERT_TRUE(r.ok) << r.error;
  std::set<std::string> shares;
  for (const market::Security* s : market.Listed())
    if (s->kind == market::SecurityKind::kAShare) shares.insert(s->MarketCodeText());
  const market::TradingCalendar& calendar = market::TradingCalendar::Get();
  const int first = calendar.DateAt(calendar.IndexOnOrBefore(kOpen) - 4);

  int events = 0, files = 0;
  std::map<int, int> perKind;
  for (const int kind : {2, 3}) {
    const size_t size = kind == 2 ? 136 : 1188;
    for (const auto& entry : fs::directory_iterator(out / std::to_string(kind))) {
      const std::string bytes = ReadAll(entry.path().string());
      const int number = std::stoi(entry.path().stem().string());
      ASSERT_EQ(entry.path().extension(), ".dat");
      ASSERT_GE(bytes.size(), 32u);
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
      EXPECT_EQ(LoadU32LE(p), 0x0132DB19u);
      const uint32_t count = LoadU32LE(p + 12);
      ASSERT_EQ(bytes.size(), 32 + count * size) << entry.path();
      ++files;
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* rec = p + 32 + i * size;
        const std::string code(reinterpret_cast<const char*>(rec));
        const int date = int(LoadU32LE(rec + 16));
        EXPECT_TRUE(shares.count(code)) << code;
        EXPECT_GE(date, first);
        EXPECT_LE(date, kOpen);
        const int year = date / 10000, quarter = (date / 100 % 100 + 2) / 3;
        EXPECT_EQ(number, kind == 2 ? 20000000 + year * 100 : 30000000 + year * 100 + quarter) << date;
        ++perKind[kind];
        ++events;
      }
    }
  }
  EXPECT_EQ(events, r.events);
  EXPECT_EQ(files, r.files);
  // Both kinds, and both sides of the year's turn.
  EXPECT_GT(perKind[2], 0);
  EXPECT_GT(perKind[3], 0);
  EXPECT_TRUE(fs::exists(out / "2/20202300.dat"));
  EXPECT_TRUE(fs::exists(out / "2/20202400.dat"));
  EXPECT_TRUE(fs::exists(out / "3/30202304.dat"));
  EXPECT_TRUE(fs::exists(out / "3/30202401.dat"));
  // Some shares, not all.
  EXPECT_LT(events, int(shares.size()));

  // The same seed writes the same files.
  TempFolder again;
  ASSERT_TRUE(minewriter::WriteInfoDecisionFiles(market, again / "").ok);
  EXPECT_EQ(ReadAll(out / "2/20202300.dat"), ReadAll(again / "2/20202300.dat"));
  EXPECT_EQ(ReadAll(out / "3/30202401.dat"), ReadAll(again / "3/30202401.dat"));
}

}  // namespace
