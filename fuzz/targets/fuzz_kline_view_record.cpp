// The K-line view's saved state from arbitrary bytes: its records walked as
// the view walks them, the chart state of 0xFF and the corner page's tab of
// 0xFE read as the view reads them.
#include <cstddef>
#include <cstdint>

#include "chart_state_record.h"
#include "corner_page_state.h"
#include "kline_corner_codes.h"
#include "tlv.h"

namespace {

class Reader : public ChartStateReader {
 public:
  bool ApplyStock(int32_t) override { return true; }
  void ApplyValue(uint8_t, int32_t) override {}
  void ApplyListName(const std::string&) override {}
  bool ReadIndicator(int, const uint8_t*, int, bool) override { return true; }
  bool ReadLines(const uint8_t*, int, bool) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  Reader reader;
  TlvWalk(data, int(size), [&](uint8_t tag, const uint8_t* payload, int length) {
    if (length < 0 || length > int(size)) __builtin_trap();
    if (tag == 0xFF) {
      ChartStateLists lists;
      return DecodeChartState(payload, length, true, reader, &lists);
    }
    if (tag == 0xFE) {
      int code = 0;
      if (!DecodeCornerPageState(payload, length, &code)) return false;
      const char* full = KLineCornerCaption(code, true);
      const char* other = KLineCornerCaption(code, false);
      if (!full || !other) __builtin_trap();
      if (*full && KLineCornerCode(full) != code) __builtin_trap();
    }
    return true;
  });
  return 0;
}
