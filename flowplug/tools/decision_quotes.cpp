/*
 * Turns pushed records into the numbers of a live quote entry, carries such an entry into result
 * rows, and parses the fixed head of a saved view. ApplyFundAction and ApplyReport write different
 * fields of one DecisionQuote, so either may run first; RowFromQuote and OverlayQuote then copy
 * the entry into a list row. Nothing here keeps state between calls.
 */
#include "decision_quotes.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "tlv.h"

void ApplyFundAction(DecisionQuote& q, const SQuillCjData& r) {
  // 0.1 as a float, 0.8 and 0.5 as doubles: the values the server's own
  // tables were made with.
  const float tenth = 0.1f;
  const float lift = float(r.m_nValues[0]), follow = float(r.m_nValues[1]), bottom = float(r.m_nValues[2]);
  const float press = float(r.m_nValues[3]), kill = float(r.m_nValues[4]), sell = float(r.m_nValues[5]);
  q.lift = tenth * lift - tenth * press;
  // The factors 0.8 and 0.5 make these products double, rounded to float once at the end; float
  // factors could change the last digits.
  q.follow = float(tenth * 0.8 * follow - tenth * 0.8 * kill);
  q.bottom = float(tenth * 0.5 * bottom - tenth * 0.5 * sell);
  q.supplyDemand = q.bottom + q.follow + q.lift;
}

double ServerSortValue(const ServerSortRecord& r) {
  int64_t raw;
  std::memcpy(&raw, &r.m_nValue, sizeof raw);
  // Raw 12345 with scale 3 gives 12345 × 0.1 = 1234.5; scale 0 gives a factor of 100.
  return double(raw) * std::pow(0.1, int(r.m_nScale & 7) - 2);
}

int32_t SaturateToInt(double value) {
  // Casting NaN or an out-of-range double to int is undefined, so these tests come before the
  // cast.
  if (std::isnan(value)) return 0;
  if (value >= double(INT32_MAX)) return INT32_MAX;
  if (value <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(value);
}

void ApplyReport(DecisionQuote& q, const report_t& r, float reference) {
  q.price = r.m_fNew;
  q.volume = r.m_fVolume;
  if (reference > 0.0001f) q.changePercent = (r.m_fNew - reference) / reference * 100.0f;
}

DecisionResultRecord RowFromQuote(IStockObject* stock, const DecisionQuote& quote) {
  DecisionResultRecord row;
  row.stock = stock;
  static_assert(sizeof(DecisionQuote) == 11 * sizeof(uint32_t));
  std::memcpy(&row.words[DecisionResultRecord::kPrice - 1], &quote, sizeof quote);
  return row;
}

DecisionResultRecord OverlayQuote(const DecisionResultRecord& record, const DecisionQuote& quote) {
  DecisionResultRecord row = record;
  row.SetFloat(DecisionResultRecord::kPrice, quote.price);
  row.SetFloat(DecisionResultRecord::kChangePercent, quote.changePercent);
  row.SetFloat(DecisionResultRecord::kVolume, quote.volume);
  row.SetFloat(DecisionResultRecord::kMainFunds, quote.mainFunds);
  row.SetFloat(DecisionResultRecord::kSupplyDemand, quote.supplyDemand);
  return row;
}

bool ReadDecisionViewRecord(const uint8_t* data, int size, DecisionViewRecord* out) {
  if (!data || size <= 0 || !out) return false;
  DecisionViewRecord r;
  int at = 0;
  if (!TlvGet(data, 0xFF, 4, &r.calcDate, size, &at) || !TlvGet(data, 0xFE, 4, &r.horizontalRatio, size, &at) ||
      !TlvGet(data, 0xFD, 4, &r.verticalRatio, size, &at) || !TlvGet(data, 0xFA, 4, &r.panesHidden, size, &at))
    return false;
  auto valid = [](float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; };
  if (!valid(r.horizontalRatio) || !valid(r.verticalRatio)) return false;
  // The nested items are walked before *out is written, so a failed read leaves the caller's
  // record untouched.
  if (!TlvWalk(data + at, size - at, [](uint8_t, const uint8_t*, int) { return true; })) return false;
  r.nestedAt = at;
  *out = r;
  return true;
}
