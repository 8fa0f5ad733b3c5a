/*
 * Translates between list column variants and server ranking fields through one table, in both
 * directions. A request turns its variant into a base field, which may then be raised to its
 * level-2 twin. A pushed item is decoded, its twin folded back to the base field, and the value
 * written into the stock under the matching variant.
 */
#include "sort_fields.h"

#include "byte_io.h"
#include "session_services.h"
#include "stock_info.h"

namespace {

// The list variants the servers rank, with their base fields. Variant 16
// (turnover) travels in hundredths of the list's value.
struct RankedVariant {
  DWORD variant;
  uint16_t field;
};
constexpr RankedVariant kRanked[] = {
    {3, 127},  {4, 123},  {5, 126},  {6, 121},  {7, 122},  {8, 120},  {11, 128}, {12, 124}, {13, 125},
    {14, 132}, {15, 131}, {16, 134}, {18, 141}, {19, 139}, {20, 137}, {21, 147}, {22, 149}, {23, 151},
    {24, 142}, {25, 140}, {26, 138}, {27, 148}, {28, 150}, {29, 152}, {30, 130},
};

const RankedVariant* RankedByField(uint16_t field) {
  // The smallest twin is 120 + 70 = 190 and the table's base fields end at 152, so the ranges
  // cannot overlap. Field 197 becomes 127, which is variant 3.
  if (field >= kVolumeSortField + kLevel2FieldOffset) field = uint16_t(field - kLevel2FieldOffset);
  for (const RankedVariant& r : kRanked)
    if (r.field == field) return &r;
  return nullptr;
}

bool IsBaseField(uint16_t field) {
  for (const RankedVariant& r : kRanked)
    if (r.field == field) return true;
  return false;
}

}  // namespace

uint16_t ServerSortFieldOf(DWORD variant) {
  for (const RankedVariant& r : kRanked)
    if (r.variant == variant) return r.field;
  return 0;
}

uint16_t MapLevel2SortField(ISubscriptionCollector* collector, DWORD marketTag, uint16_t field) {
  // Shifting base fields alone keeps the mapping repeatable: 190 comes back as 190, not 260, and 0
  // stays 0.
  if (!collector || !IsBaseField(field)) return field;
  return collector->HasDynamicData(marketTag, kLevel2DynamicId) ? uint16_t(field + kLevel2FieldOffset) : field;
}

DWORD MarketTagOfListType(int listType) {
  switch (listType) {
    case 9: case 10: case 13: case 26: case 27: case 29: case 31: case 36:
      return kMarketTagSHHQ;
    case 11: case 12: case 14: case 15: case 28: case 30: case 32: case 37:
      return kMarketTagSZHQ;
    default:
      return 0;
  }
}

float SortPushItem::Value() const {
  static constexpr double kScale[8] = {100, 10, 1, 0.1, 0.01, 0.001, 0.0001, 0.00001};
  // The mask keeps the index inside the eight entries. Mantissa 12345 with scale 4 gives 123.45.
  return float(double(mantissa) * kScale[scale & 7]);
}

SortPushItem ReadSortPushItem(const uint8_t* item) {
  SortPushItem r;
  r.field = quill::LoadU16LE(item);
  r.stkId = quill::LoadU32LE(item + 6);
  r.scale = item[10];
  r.mantissa = int64_t(quill::LoadU64LE(item + 11));
  return r;
}

BOOL ApplySortPush(CStockInfo& info, const uint8_t* item) {
  return item ? ApplySortPush(info, ReadSortPushItem(item)) : FALSE;
}

BOOL ApplySortPush(CStockInfo& info, const SortPushItem& item) {
  const RankedVariant* r = RankedByField(item.field);
  // An unknown field leaves the stock untouched.
  if (!r) return FALSE;
  double value = item.Value();
  switch (r->variant) {
    case 16:
      value *= 100.0;
      break;
    case 5:
      // The change and the percent change move the price with them.
      if (info.m_fLast > 0) info.SetVariantValue(4, double(info.m_fLast) + value);
      break;
    case 3:
      // With m_fLast 10, a pushed 5 percent sets variant 4 to 10.5. Without a positive m_fLast
      // variant 4 keeps its value, but the percentage is still stored below.
      if (info.m_fLast > 0) info.SetVariantValue(4, double(info.m_fLast) * (1.0 + value / 100.0));
      break;
    default:
      break;
  }
  info.SetVariantValue(r->variant, value);
  return TRUE;
}
