/*
 * Remembers announcements in hash maps keyed by market and number, and answers from them which
 * service to ask for a stock's data. A data kind is first turned into a dynamic id, by the
 * announced kind table or by the built-in rules of SelectDynamicId, and nodes_ then leads from the
 * id to a service. Apart from a few fixed answers, those rules accept an id only if nodes_ has it
 * for the market, so announcements must be added before lookups. The stock lookups also need a
 * receiver and return false until one is set.
 */
#include "security_index.h"

#include <cstring>
#include <strings.h>

#include "packet_records.h"
#include "quote_packets.h"

namespace quill::qn {
namespace {

const uint32_t kSHHQ = proto::MarketCodeValue("SHHQ");
const uint32_t kSZHQ = proto::MarketCodeValue("SZHQ");
const uint32_t kBARD = proto::MarketCodeValue("BARD");
const uint32_t kZ_SA = proto::MarketCodeValue("Z_SA");
const uint32_t kZ_SK = proto::MarketCodeValue("Z_SK");
const uint32_t k2HKH = proto::MarketCodeValue("2HKH");

// Data kinds whose data set is the same in every market that has it.
struct FixedKind {
  int kind;
  uint8_t dynId;
};
// Searched only for kinds without a case of their own in SelectDynamicId. A match must still pass
// pick: kind 34 gives id 90 only where nodes_ has 90 for the market.
constexpr FixedKind kAvailableKinds[] = {
    {32, 103}, {33, 104}, {34, 90},  {35, 109}, {36, 110}, {48, 128}, {49, 129}, {50, 130},
    {55, 131}, {56, 132}, {57, 125}, {64, 133}, {68, 99},  {69, 100}, {70, 134}, {71, 74},
};

}  // namespace

bool IsIndexCode(uint32_t market, const char* code) {
  if (market == kBARD) return true;
  // Bounded by the 13 bytes that follow the market code in a record.
  const size_t len = strnlen(code, kMarketCodeRecordSize - 4);
  if (len != 6) return false;
  // Codes below 001000 count as indexes, bar the two named here: 000300 does, 600000 does not.
  if (market == kSHHQ)
    return strcasecmp(code, "000696") != 0 && strcasecmp(code, "000896") != 0 && strcasecmp(code, "001000") < 0;
  if (market == kSZHQ) return code[0] == '3' && code[1] == '9' && (code[2] == '9' || code[2] == '5');
  return false;
}

void CSecurityIndex::AddNode(uint32_t market, uint8_t dynId, int serviceId) { nodes_[Key(market, dynId)] = serviceId; }

// Kinds and dynamic ids share the Key layout but sit in separate maps, so equal numbers do not
// collide.
void CSecurityIndex::AddKind(uint32_t market, uint16_t kind, uint8_t dynId) { kinds_[Key(market, kind)] = dynId; }

void CSecurityIndex::SetMktDataDigest(uint32_t market, uint16_t kind, const uint8_t digest[16]) {
  std::memcpy(digests_[Key(market, kind)].data(), digest, 16);
}

bool CSecurityIndex::HasDynamicData(uint32_t market, unsigned dynId) const {
  return nodes_.count(Key(market, dynId)) != 0;
}

bool CSecurityIndex::HasRequestKind(uint32_t market, unsigned kind) const {
  auto it = kinds_.find(Key(market, kind));
  return it != kinds_.end() && HasDynamicData(market, it->second);
}

bool CSecurityIndex::FindServiceForDynamicId(uint32_t market, uint8_t dynId, int* serviceId) const {
  auto it = nodes_.find(Key(market, dynId));
  if (it == nodes_.end()) return false;
  *serviceId = it->second;
  return true;
}

bool CSecurityIndex::FindServiceForKind(uint32_t market, uint16_t kind, int* serviceId) const {
  auto it = kinds_.find(Key(market, kind));
  return it != kinds_.end() && FindServiceForDynamicId(market, it->second, serviceId);
}

// Hands out a pointer into the map, not a copy; a later SetMktDataDigest for the same key changes
// the bytes behind it.
bool CSecurityIndex::GetMktDataDigest(uint32_t market, uint16_t kind, const uint8_t** digest) const {
  auto it = digests_.find(Key(market, kind));
  if (it == digests_.end()) return false;
  *digest = it->second.data();
  return true;
}

// The record may be null only for the four kinds of the first switch, which get a fixed id
// whatever was announced. On false, dynId is left unwritten.
bool CSecurityIndex::SelectDynamicId(const char* record, int kind, int subKey, uint8_t* dynId) const {
  switch (kind) {
    case DATAKIND_KDATA: *dynId = 12; return true;
    case DATAKIND_EXRIGHTS: *dynId = 23; return true;
    case DATAKIND_KDATA_MIN_SHORT: *dynId = 11; return true;
    case DATAKIND_KDATA_MIN_LONG: *dynId = 94; return true;
    default: break;
  }
  if (!record) return false;
  const uint32_t market = proto::MarketCodeValue(record);
  const char* code = record + 4;
  auto available = [&](uint8_t id) { return HasDynamicData(market, id); };
  // Writes the id only when it is available, so the first argument of firstOf is preferred and the
  // second is a fallback.
  auto pick = [&](uint8_t id) {
    if (!available(id)) return false;
    *dynId = id;
    return true;
  };
  auto firstOf = [&](uint8_t a, uint8_t b) { return pick(a) || pick(b); };

  if (market == kZ_SA) {
    if (kind != DATAKIND_SIMUKLINE) return false;
    *dynId = 34;
    return true;
  }
  if (market == k2HKH) return kind == DATAKIND_REPORT && pick(58);
  if (market == kZ_SK) {
    switch (kind) {
      case DATAKIND_REPORT: return pick(61);
      case DATAKIND_MINUTE: return firstOf(27, 13);
      case DATAKIND_TRADE: return firstOf(25, 24);
      default: return false;
    }
  }
  if (market != kBARD && market != kSHHQ && market != kSZHQ) return false;

  switch (kind) {
    case DATAKIND_REPORT: {
      // The index ids are not tested: a service with the stock set has them.
      const bool index = IsIndexCode(market, code);
      // With 82 announced, SHHQ code 000300 gets 19 and 600000 gets 82; 18 and 83 are used only
      // without 82.
      if (available(82)) *dynId = index ? 19 : 82;
      else if (available(83)) *dynId = index ? 18 : 83;
      else return false;
      return true;
    }
    case DATAKIND_MINUTE: return firstOf(27, 13);
    case DATAKIND_SORTBOARD: return firstOf(36, 35);
    case DATAKIND_TRADE: return firstOf(25, 24);
    case DATAKIND_TICKS:
      if (subKey == 0 || subKey == 3) return pick(20);
      if (subKey == 4) return pick(28);
      if (subKey == 5) return pick(29);
      return false;
    case DATAKIND_ORDERQUEUE:
      if (market == kSHHQ && (subKey == 1 || subKey == 2)) return pick(subKey == 1 ? 38 : 37);
      if (market == kSZHQ && (subKey == 1 || subKey == 2)) return pick(subKey == 1 ? 22 : 21);
      return false;
    default:
      for (const FixedKind& f : kAvailableKinds)
        if (f.kind == kind) return pick(f.dynId);
      return false;
  }
}

bool CSecurityIndex::SelectDynamicIdForStock(uint32_t stkId, int kind, int subKey, uint8_t* dynId,
                                             uint32_t* market) const {
  if (!receiver_) return false;
  StockRef stock(receiver_->GetStockById(stkId));
  if (!stock) return false;
  char record[kMarketCodeRecordSize] = {};
  // At most 16 characters go into the zeroed buffer, so its last byte stays NUL.
  if (const char* text = stock->GetStockMarketCode()) std::strncpy(record, text, kMarketCodeRecordSize - 1);
  if (!SelectDynamicId(record, kind, subKey, dynId)) return false;
  if (market) *market = stock->GetMarket();
  return true;
}

bool CSecurityIndex::GetStkIdByMarketCode(const char* text, uint32_t* stkId) const {
  if (!receiver_ || !text) return false;
  StockRef stock(receiver_->GetStockByMarketCode(text));
  if (!stock) return false;
  uint32_t id = stock->GetStkID();
  // An id of 0 is treated as not found.
  if (id == 0) return false;
  *stkId = id;
  return true;
}

// A known stock without a text still returns true, with out all zeros; on false, out is not
// touched.
bool CSecurityIndex::GetMarketCodeText(uint32_t stkId, char out[kMarketCodeRecordSize]) const {
  if (!receiver_) return false;
  StockRef stock(receiver_->GetStockById(stkId));
  if (!stock) return false;
  std::memset(out, 0, kMarketCodeRecordSize);
  if (const char* text = stock->GetStockMarketCode()) std::strncpy(out, text, kMarketCodeRecordSize - 1);
  return true;
}

}  // namespace quill::qn
