// Tag-length records built by hand for the tests of the chart state.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace klinetest {

inline std::vector<uint8_t> Tlv(uint8_t tag, std::vector<uint8_t> payload) {
  std::vector<uint8_t> r{tag, uint8_t(payload.size() & 0xFF), uint8_t(payload.size() >> 8)};
  r.insert(r.end(), payload.begin(), payload.end());
  return r;
}

inline std::vector<uint8_t> Le32(int32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace klinetest
