// The market tags of the pool tools' subscriptions and cached rankings, as
// 32-bit little-endian words of their four characters.
#pragma once

#include <cstdint>

constexpr uint32_t MarketTag(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}
constexpr uint32_t kTagSHHQ = MarketTag("SHHQ");
constexpr uint32_t kTagSZHQ = MarketTag("SZHQ");
constexpr uint32_t kTagBARD = MarketTag("BARD");
