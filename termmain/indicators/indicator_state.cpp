/*
 * Packs an indicator's integers or float series into tagged records and reads them back. Saving
 * and loading walk the buffer with one running offset, so both must take the records in the same
 * order, and the stored count has to match before any value is read.
 */
#include "indicator_state.h"

#include "grow_array.h"
#include "tlv.h"

namespace {

constexpr uint8_t kCountTag = 0xFE, kValueTag = 0xFD;
constexpr size_t kMaxPayload = 0xFFFF;

}  // namespace

int SaveIndicatorValues(uint8_t* buffer, int size, const int* values, int count) {
  int at = 0;
  const int32_t n = count;
  if (!buffer || !TlvPut(buffer, kCountTag, 4, &n, size, &at)) return -1;
  for (int i = 0; i < count; ++i) {
    const int32_t v = values[i];
    if (!TlvPut(buffer, kValueTag, 4, &v, size, &at)) return -1;
  }
  return at;
}

bool LoadIndicatorValues(const uint8_t* data, int size, int* values, int count) {
  int at = 0;
  int32_t n = -1;
  if (!data || !TlvGet(data, kCountTag, 4, &n, size, &at) || n != count) return false;
  for (int i = 0; i < count; ++i) {
    int32_t v = 0;
    if (!TlvGet(data, kValueTag, 4, &v, size, &at)) return false;
    // Stored as they are read, so after a false return the first values may already be
    // overwritten.
    if (values) values[i] = v;
  }
  return true;
}

int SaveIndicatorSeries(uint8_t* buffer, int size, const std::vector<const std::vector<float>*>& series) {
  int at = 0;
  const int32_t n = int32_t(series.size());
  if (!buffer || !TlvPut(buffer, kCountTag, 4, &n, size, &at)) return -1;
  for (size_t i = 0; i < series.size(); ++i) {
    // Room kept for the empty records of the series still to come.
    const int after = int(3 * (series.size() - i - 1));
    const std::vector<float>& s = *series[i];
    const size_t length = 4 * s.size();
    // With 30 bytes and two series of 4 floats, the first ends at 7 + 3 + 16 = 26, leaving room
    // for the next 3-byte head; the second no longer fits and goes in empty.
    const bool fits = length <= kMaxPayload && at + 3 + int64_t(length) + after <= size;
    if (!TlvPut(buffer, kValueTag, fits ? length : 0, s.data(), size, &at)) return -1;
  }
  return at;
}

bool LoadIndicatorSeries(const uint8_t* data, int size, const std::vector<std::vector<float>*>& series) {
  int at = 0;
  int32_t n = -1;
  if (!data || !TlvGet(data, kCountTag, 4, &n, size, &at) || n != int32_t(series.size())) return false;
  // Read into temporaries first, so a broken block leaves the caller's series as they were. A null
  // entry still uses up its record.
  std::vector<quill::CGrowArray<float>> read(series.size());
  for (auto& r : read)
    if (!TlvGetArray(data, kValueTag, r, size, &at)) return false;
  for (size_t i = 0; i < series.size(); ++i)
    if (series[i]) series[i]->assign(read[i].GetData(), read[i].GetData() + read[i].GetSize());
  return true;
}
