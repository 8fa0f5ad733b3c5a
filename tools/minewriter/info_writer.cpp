/*
 * Picks dated events for some of the A shares and writes them as fixed-size records into numbered
 * files. Hashes of a share's key decide whether it has an event and on which day, so equal markets
 * give equal files. The events are first gathered by file number, since the record count in the
 * header must be known before a file is written, and then saved folder by folder.
 */
#include "info_writer.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "byte_io.h"
#include "market_calendar.h"
#include "mine_writer.h"
#include "noise.h"

namespace quill::minewriter {

namespace {

// Mixed into the hashes to keep the draws apart; the later two count on from the first.
enum Stream : uint64_t { kBonus = 0x494E464F, kForecast, kDay };

constexpr uint32_t kMagic = 0x0132DB19;
constexpr size_t kHeaderSize = 32;
constexpr size_t kYearRecordSize = 136;
constexpr size_t kQuarterRecordSize = 1188;
// The events lie on this many trading days up to the open date.
constexpr int kDays = 5;

struct Event {
  std::string code;
  int date;
};

// Bytes not set below stay zero, in the header as in the records.
bool WriteInfoFile(const std::string& path, size_t recordSize, const std::vector<Event>& events) {
  std::vector<uint8_t> bytes(kHeaderSize + recordSize * events.size(), 0);
  StoreU32LE(bytes.data(), kMagic);
  StoreU32LE(bytes.data() + 12, uint32_t(events.size()));
  for (size_t i = 0; i < events.size(); ++i) {
    uint8_t* r = bytes.data() + kHeaderSize + i * recordSize;
    // At most 15 bytes are copied, so byte 15 stays zero and ends the text before the date at 16.
    std::memcpy(r, events[i].code.data(), std::min<size_t>(events[i].code.size(), 15));
    StoreU32LE(r + 16, uint32_t(events[i].date));
  }
  return ReplaceFile(path, bytes);
}

}  // namespace

InfoWriteResult WriteInfoDecisionFiles(const market::CMarket& market, const std::string& folder) {
  InfoWriteResult result;
  const market::TradingCalendar& calendar = market::TradingCalendar::Get();
  // The open date may fall on a day without trading; the trading day before it then counts as the
  // last.
  const int last = calendar.IndexOnOrBefore(market.OpenDate());
  // File number -> its events; years in folder 2, quarters in folder 3.
  std::map<int, std::vector<Event>> years, quarters;
  for (const market::Security* s : market.Listed()) {
    if (s->kind != market::SecurityKind::kAShare) continue;
    for (uint64_t stream : {uint64_t(kBonus), uint64_t(kForecast)}) {
      const uint64_t h = market::Hash(s->key, stream);
      if (market::Below(h, 8) != 0) continue;  // one share in eight
      // Goes back 0 to 4 trading days, but not past the calendar's first.
      const int day = std::max(0, last - int(market::Below(market::Hash(s->key, stream, kDay), kDays)));
      const int date = calendar.DateAt(day);
      // A share cannot have an event before its first trading day, so it goes without.
      if (date < s->listDate) continue;
      // 20240520 has month 5, and (5 - 1) / 3 + 1 is quarter 2: file 30202402, or 20202400 by
      // year.
      const int year = date / 10000, quarter = (date / 100 % 100 - 1) / 3 + 1;
      if (stream == kBonus)
        years[20000000 + year * 100].push_back({s->MarketCodeText(), date});
      else
        quarters[30000000 + year * 100 + quarter].push_back({s->MarketCodeText(), date});
      ++result.events;
    }
  }
  for (const auto& [kind, files, size] :
       {std::tuple{2, &years, kYearRecordSize}, std::tuple{3, &quarters, kQuarterRecordSize}}) {
    const std::string sub = folder + std::to_string(kind) + "/";
    std::error_code ec;
    std::filesystem::create_directories(sub, ec);
    for (const auto& [number, events] : *files) {
      const std::string path = sub + std::to_string(number) + ".dat";
      if (!WriteInfoFile(path, size, events)) {
        result.ok = false;
        result.error = "cannot write " + path;
        // Stops at the first failure; files already written stay.
        return result;
      }
      ++result.files;
    }
  }
  return result;
}

}  // namespace quill::minewriter
