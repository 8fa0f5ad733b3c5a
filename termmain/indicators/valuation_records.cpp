/*
 * Turns raw valuation blocks into sorted records and a record plus a price into the four values
 * drawn. FindValuationRecord relies on the date order ReadValuationRecords leaves behind. Nothing
 * here keeps state.
 */
#include "valuation_records.h"

#include <algorithm>
#include <cstring>

#include "byte_io.h"

void ReadValuationRecords(const void* block, int count, std::vector<ValuationRecord>& out) {
  out.clear();
  if (!block || count <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(block);
  out.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const uint8_t* r = bytes + size_t(i) * kValuationRecordSize;
    ValuationRecord v;
    v.date = quill::LoadU32LE(r + 4);
    const uint32_t risk = quill::LoadU32LE(r + 16), safety = quill::LoadU32LE(r + 20);
    // The loaded integers hold the floats' bit patterns, so they are copied as bytes, not
    // converted.
    std::memcpy(&v.risk, &risk, 4);
    std::memcpy(&v.safety, &safety, 4);
    out.push_back(v);
  }
  // Records of equal date keep their block order, so the search below finds the last of them.
  std::stable_sort(out.begin(), out.end(), [](const ValuationRecord& a, const ValuationRecord& b) {
    return a.date < b.date;
  });
}

int FindValuationRecord(const std::vector<ValuationRecord>& records, uint32_t date) {
  // The same record the linear scan finds, without a scan per bar.
  auto after = std::upper_bound(records.begin(), records.end(), date,
                                [](uint32_t d, const ValuationRecord& r) { return d < r.date; });
  return after == records.begin() ? -1 : int(after - records.begin()) - 1;
}

ValuationPoint MakeValuationPoint(const ValuationRecord* record, bool index, float price, bool scaled,
                                  float factor, bool format3) {
  if (!record) return ValuationPoint{0, 0, 0, 0};
  ValuationPoint p{price, record->risk, 0, record->safety};
  p.centre = index ? p.risk * 0.64f : p.safety + (p.risk - p.safety) * 0.465f;
  if (scaled) {
    // A factor below 1, zero included, counts as 1, so the divisions never enlarge a level.
    const float f = factor < 1 ? 1.0f : factor;
    if (format3) {
      p.risk /= f;
      p.centre /= f;
      p.safety /= f;
    } else {
      p.price *= f;
    }
  }
  return p;
}

double ValuationPercent(float level, float price) {
  const double smaller = std::min(price, level);
  // This also covers negative values, before the division.
  if (smaller < 0.0001) return 0;
  return (double(level) - price) * 100 / smaller;
}
