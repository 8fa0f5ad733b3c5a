// A saved view record of 板块轮值表 or 资金流向 read back. An accepted record
// hands back children that lie inside it, and writing its fixed items and
// children again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fund_flow_states.h"
#include "tlv.h"

namespace {

template <class State, class Load, class Save>
void Check(const uint8_t* data, size_t size, Load load, Save save) {
  State s;
  std::vector<StateChild> children;
  if (!load(data, int(size), &s, &children)) return;
  std::vector<uint8_t> tags;
  for (const StateChild& c : children) {
    if (c.length < 0 || c.value < data || c.value + c.length > data + size) __builtin_trap();
    tags.push_back(c.tag);
  }
  std::vector<uint8_t> again(size + 16);
  size_t next = 0;
  const int n = save(
      s, tags,
      [&](uint8_t* buffer, int bufferSize, int* position, uint8_t tag) {
        const StateChild& c = children[next++];
        return c.tag == tag && TlvPut(buffer, tag, size_t(c.length), c.value, bufferSize, position);
      },
      again.data(), int(again.size()));
  if (n != int(size) || std::memcmp(again.data(), data, size) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 60000) return 0;
  Check<PlateDutyState>(data, size, LoadPlateDutyState, SavePlateDutyState);
  Check<FundFlowState>(data, size, LoadFundFlowState, SaveFundFlowState);
  return 0;
}
