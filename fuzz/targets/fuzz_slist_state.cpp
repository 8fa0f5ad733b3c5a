// The quote list's saved state from arbitrary bytes. A state that reads
// must write back into records that read to the same state.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "list_state.h"

namespace {

// Days count only where both columns have them; without hasDays the two values may differ and the
// states still match.
bool Same(const SListViewState& a, const SListViewState& b) {
  if (a.listType != b.listType || a.domainId != b.domainId || a.topRow != b.topRow ||
      a.leftColumn != b.leftColumn || a.domainName != b.domainName || a.sortColumn != b.sortColumn ||
      a.sortOrder != b.sortOrder || a.columns.size() != b.columns.size())
    return false;
  // The column counts were found equal above, so i is in range for both vectors.
  for (size_t i = 0; i < a.columns.size(); ++i)
    if (a.columns[i].variant != b.columns[i].variant || a.columns[i].hasDays != b.columns[i].hasDays ||
        (a.columns[i].hasDays && a.columns[i].days != b.columns[i].days))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bound also keeps the casts of size to int below from overflowing.
  if (size > 65536) return 0;
  SListViewState state;
  if (!DecodeSListViewState(data, int(size), &state)) return 0;
  if (state.domainName.size() > 255 || state.columns.size() > 30) __builtin_trap();
  std::vector<uint8_t> out(2048);
  const int n = EncodeSListViewState(state, out.data(), int(out.size()));
  // A zero or negative n traps here too, so the decode below gets a positive length within out.
  if (n < 45) __builtin_trap();
  SListViewState again;
  if (!DecodeSListViewState(out.data(), n, &again) || !Same(state, again)) __builtin_trap();
  return 0;
}
