// The K-line chart state record from arbitrary bytes, checked and applied
// against a reader that takes even ids and refuses odd ones. Whatever a load
// listed, a record written from those lists reads again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chart_state_record.h"

namespace {

class Reader : public ChartStateReader {
 public:
  bool ApplyStock(int32_t id) override { return id != 0; }
  void ApplyValue(uint8_t, int32_t) override {}
  void ApplyListName(const std::string& name) override {
    if (name.size() > 255) __builtin_trap();
  }
  // The volatile sum keeps the reads from being optimised away, so a sanitizer can notice a
  // pointer and length that run outside their buffer.
  bool ReadIndicator(int id, const uint8_t* data, int length, bool) override {
    if (length < 0 || (length > 0 && !data)) __builtin_trap();
    volatile uint8_t sum = 0;
    for (int i = 0; i < length; ++i) sum = uint8_t(sum + data[i]);
    return id % 2 == 0;
  }
  bool ReadLines(const uint8_t* data, int length, bool) override {
    volatile uint8_t sum = 0;
    for (int i = 0; i < length; ++i) sum = uint8_t(sum + data[i]);
    return true;
  }
};

class Writer : public ChartStateWriter {
 public:
  // Writes a tag, the length 4 in two bytes and the id, low byte first: id 258 ends in 02 01 00
  // 00. Fewer than seven bytes of room gives -1.
  int WriteIndicator(int id, uint8_t* buffer, int size) override {
    if (size < 7) return -1;
    buffer[0] = 0xFF;
    buffer[1] = 4;
    buffer[2] = 0;
    for (int i = 0; i < 4; ++i) buffer[3 + i] = uint8_t(uint32_t(id) >> (8 * i));
    return 7;
  }
  int WriteLines(uint8_t*, int) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  Reader reader;
  ChartStateLists lists;
  // Runs the check-only path on the same bytes. Its result is not used; the applying pass alone
  // decides whether to go on.
  DecodeChartState(data, int(size), false, reader, &lists);
  if (!DecodeChartState(data, int(size), true, reader, &lists)) return 0;
  ChartStateValues v;
  // Must not be zero, because Reader::ApplyStock refuses stock 0 and the reread below would then
  // trap.
  v.stkId = 1;
  v.panes = lists.panes;
  v.mainTechs = lists.mainTechs;
  std::vector<uint8_t> out(1 << 20);
  Writer writer;
  const int n = EncodeChartState(v, writer, out.data(), int(out.size()));
  // A refused encoding ends the run quietly; only a written record must read back.
  if (n < 0) return 0;
  ChartStateLists again;
  if (!DecodeChartState(out.data(), n, true, reader, &again)) __builtin_trap();
  if (again.panes != lists.panes || again.mainTechs != lists.mainTechs) __builtin_trap();
  return 0;
}
