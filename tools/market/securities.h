// The securities of the synthetic market: indices, A and B shares and funds
// of Shanghai and Shenzhen with realistic codes and Chinese names, and the
// boards (industries, concepts, regions) that classify them. The whole set
// is a function of the seed; which of them are listed depends on the date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quill::market {

// A four-character market code as the wire's little-endian u32 ('S' lowest
// for "SHHQ").
constexpr uint32_t MarketCode(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | (uint32_t(uint8_t(t[1])) << 8) | (uint32_t(uint8_t(t[2])) << 16) |
         (uint32_t(uint8_t(t[3])) << 24);
}
std::string MarketText(uint32_t market);

inline constexpr uint32_t kShanghai = MarketCode("SHHQ");
inline constexpr uint32_t kShenzhen = MarketCode("SZHQ");
inline constexpr uint32_t kBoards = MarketCode("BARD");

enum class SecurityKind : uint8_t { kIndex, kAShare, kBShare, kFund, kBoard };

// Boards are coded Z01xxx (industries), Z02xxx (concepts) and Z03xxx
// (regions), the prefixes by which the terminal files them.
enum class BoardGroup : uint8_t { kNone = 0, kIndustry = 1, kConcept = 2, kRegion = 3 };

struct Security {
  uint32_t stkId = 0;
  uint32_t market = 0;
  std::string code;
  std::string name;  // UTF-8
  SecurityKind kind = SecurityKind::kAShare;
  BoardGroup group = BoardGroup::kNone;
  int decimals = 2;  // of the price: 2 (a tick of 0.01) or 3
  int listDate = 0;  // YYYYMMDD of the first trading day
  // Shares; for an index or a board the volume base of its market.
  int64_t totalShares = 0;
  int64_t tradableShares = 0;
  double baseLevel = 0;   // the price, in yuan, that the path wanders around
  double volatility = 0;  // scale of the daily moves
  double turnover = 0;    // typical daily volume over the tradable shares
  int32_t issuePrice = 0; // mills (0.001 yuan)
  int industry = -1;      // index into Industries(), shares only
  int region = -1;        // index into Regions()
  uint64_t key = 0;       // the security's own random stream
  std::vector<uint32_t> members;  // boards: member StkIDs, ascending

  // The price step in mills.
  int32_t Tick() const { return decimals >= 3 ? 1 : 10; }
  bool IsIndexLike() const { return kind == SecurityKind::kIndex || kind == SecurityKind::kBoard; }
  std::string MarketCodeText() const { return MarketText(market) + code; }
};

struct UniverseConfig {
  uint64_t seed = 1;
  int shareCount = 3000;  // A shares of both exchanges
};

// Every security the seed makes, listed or not yet, ordered by StkID
// (which starts at 1 and never changes for a seed).
std::vector<Security> BuildUniverse(const UniverseConfig& config);

// Names of the boards of each group, in code order.
const std::vector<std::string>& Industries();
const std::vector<std::string>& Concepts();
const std::vector<std::string>& Regions();

}  // namespace quill::market
