/*
 * Holds the state of one security and turns feed data into it: text and market codes are
 * normalised, the code is classified into a stock type, and reports overwrite the live quote.
 * Derived figures such as change, range, turnover and limit prices are computed on request from
 * the quote, the previous close, the share counts and the day bars. Getters report failure when an
 * input they need is missing, so a view can tell no value from zero. GetVariantValue puts these
 * getters behind numeric column ids and prefers a pushed figure while its mask bit is set. The
 * type tests depend on m_type, so ResolveTypeAndMarket has to run after the code is set.
 * MarketOpenClear carries the close over as the new previous close.
 */
#include "stock_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "market_time.h"

using namespace quill;

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The loop stops at the shorter text, so the final comparison is true only when both ended
// together; a mere prefix is not equal.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (Upper(*a) != Upper(*b)) return false;
  return *a == *b;
}

bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// Six-character codes compared as text without regard to case.
int CompareCode(const char* a, const char* b) {
  // Reads six characters from both texts, so a caller must know the length first;
  // AfxClassifySecurity checks len != 6 before it gets here.
  for (int i = 0; i < 6; ++i) {
    char x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Packs the first character into the lowest byte, the same layout as AfxMarketFromText, so the
// constants compare directly with m_dwMarket. "SHHQ" (53 48 48 51 in hex) becomes 0x51484853.
constexpr DWORD Market(const char (&t)[5]) {
  return DWORD(uint8_t(t[0])) | (DWORD(uint8_t(t[1])) << 8) | (DWORD(uint8_t(t[2])) << 16) |
         (DWORD(uint8_t(t[3])) << 24);
}
constexpr DWORD kSHHQ = Market("SHHQ");
constexpr DWORD kSZHQ = Market("SZHQ");
constexpr DWORD kBARD = Market("BARD");

// Bit of a variant whose pushed value stands in for a derived figure.
uint32_t Bit(DWORD v) { return v < 32 ? (1u << v) : 0; }

}  // namespace

DWORD AfxMarketFromText(const char* text) {
  if (!text) return 0;
  DWORD m = 0;
  // Text shorter than four characters leaves the upper bytes zero, and nothing is read past its
  // terminator. Characters after the fourth are ignored, so a full market code may be passed.
  for (int i = 0; i < 4 && text[i]; ++i) m |= DWORD(uint8_t(text[i])) << (8 * i);
  return m;
}

// The inverse of AfxMarketFromText. A market with zero upper bytes gives a shorter string, and out
// needs room for five characters.
void AfxMarketToText(DWORD market, char out[5]) {
  for (int i = 0; i < 4; ++i) out[i] = char((market >> (8 * i)) & 0xFF);
  out[4] = 0;
}

// Maps market and code to a class number, which AfxStockTypeOfClass then turns into a stock type;
// 0 means no class. Within a market the tests run from special codes to wider ranges and the first
// match wins, so their order is part of the result.
int AfxClassifySecurity(const char* market, const char* code) {
  if (!market || !code) return 0;
  const size_t len = std::strlen(code);
  if (std::strncmp(market, "BARD", 4) == 0) return 600;
  if (std::strncmp(market, "KELT", 4) == 0) {
    if (std::strcmp(code, "000001") == 0) return 50;
    if (std::strcmp(code, "399001") == 0) return 51;
    return 0;
  }
  if (std::strncmp(market, "SHHQ", 4) == 0) {
    if (len != 6) return 0;
    // Both codes lie below 001000 and would be taken for indexes by the next test, so they are
    // picked out first.
    if (CompareCode(code, "000696") == 0 || CompareCode(code, "000896") == 0) return 304;
    if (CompareCode(code, "001000") < 0) {
      if (CompareCode(code, "000002") == 0) return 201;
      if (CompareCode(code, "000003") == 0) return 202;
      if (CompareCode(code, "000011") == 0) return 203;
      return 200;
    }
    // Codes below 001000 have already returned, so this range is 001000 to 299999; 204001, for
    // example, gets 304.
    if (CompareCode(code, "299999") <= 0) return 304;
    // The 58 and 519 prefixes must be tested before the general test for a leading 5, which would
    // otherwise give them 303.
    if (StartsWith(code, "58")) return 305;
    if (StartsWith(code, "519")) return 306;
    if (code[0] == '5') return 303;
    if (StartsWith(code, "600") || StartsWith(code, "601")) return 301;
    if (StartsWith(code, "900")) return 302;
    return 0;
  }
  if (std::strncmp(market, "SZHQ", 4) == 0) {
    if (len != 6) return 0;
    if (StartsWith(code, "000") || StartsWith(code, "001")) return 501;
    if (StartsWith(code, "002")) return 550;
    if (StartsWith(code, "00")) return 0;
    if (StartsWith(code, "03")) return 506;
    if (StartsWith(code, "20")) return 502;
    if (code[0] == '1') {
      if (code[1] >= '0' && code[1] <= '3') return 504;
      if (code[1] == '5' || code[1] == '6') return 505;
      if (code[1] == '8') return 503;
      return 0;
    }
    if (StartsWith(code, "30")) return 560;
    if (!std::strcmp(code, "399002") || !std::strcmp(code, "399107")) return 401;
    if (!std::strcmp(code, "399003") || !std::strcmp(code, "399108")) return 402;
    if (!std::strcmp(code, "399305")) return 403;
    if (StartsWith(code, "399") || StartsWith(code, "395")) return 400;
    return 0;
  }
  if (std::strncmp(market, "OST_", 4) == 0) {
    if (!std::strcmp(code, "0")) return 100;
    if (!std::strcmp(code, "0A01")) return 101;
    return 0;
  }
  return 0;
}

// Several classes share one type: 303 and 306 are both Shanghai funds, 503 and 505 both Shenzhen
// funds. Classes without a case, among them 0 and 600, become typeOther.
LONG AfxStockTypeOfClass(int c) {
  switch (c) {
    case 200: return CStockInfo::typeshIndex;
    case 201: return CStockInfo::typeshIndexA;
    case 202: return CStockInfo::typeshIndexB;
    case 203: return CStockInfo::typeshIndexFund;
    case 301: return CStockInfo::typeshA;
    case 302: return CStockInfo::typeshB;
    case 303:
    case 306: return CStockInfo::typeshFund;
    case 304: return CStockInfo::typeshBond;
    case 305: return CStockInfo::typeshRight;
    case 400: return CStockInfo::typeszIndex;
    case 401: return CStockInfo::typeszIndexA;
    case 402: return CStockInfo::typeszIndexB;
    case 403: return CStockInfo::typeszIndexFund;
    case 501: return CStockInfo::typeszA;
    case 502: return CStockInfo::typeszB;
    case 503:
    case 505: return CStockInfo::typeszFund;
    case 504: return CStockInfo::typeszBond;
    case 506: return CStockInfo::typeszRight;
    case 550: return CStockInfo::typeszSME;
    case 560: return CStockInfo::typeszChiNext;
    default: return CStockInfo::typeOther;
  }
}

// All bits set is a NaN as a float, a pattern that cannot be mistaken for a price. It has to be
// tested with IsSetReference, because a NaN compares unequal even to itself.
float CStockInfo::UnsetReference() {
  uint32_t bits = 0xFFFFFFFFu;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Zero, negative, infinite and NaN values all count as unset, so a reference that passes can be
// used as a divisor.
bool CStockInfo::IsSetReference(float v) { return std::isfinite(v) && v > 0; }

// The references start unset, which makes the change, range and volume ratio getters use the
// previous close or the average volume until N-day references are stored.
CStockInfo::CStockInfo()
    : m_fRefDiffClose(UnsetReference()),
      m_fRefDiffPercentClose(UnsetReference()),
      m_fRefScopeHigh(UnsetReference()),
      m_fRefScopeLow(UnsetReference()),
      m_fRefScopeClose(UnsetReference()),
      m_fRefRatioVolume(UnsetReference()) {}

void CStockInfo::Clear() { *this = CStockInfo(); }

// The whole field is zeroed before the text is read, so no tail of a longer old text remains. For
// the same reason text must not point into the field being set. Null leaves the field empty.
void CStockInfo::SetText(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  if (!text) return;
  // Cut on the code page bytes without splitting a double-byte character.
  size_t n = 0, limit = size - 1;
  while (text[n] && n < limit) {
    bool lead = uint8_t(text[n]) >= 0x81;
    // A lead byte is copied only if its second byte exists and fits. With an 8-byte field the
    // limit is 7: after three double-byte characters n is 6, a fourth would need bytes 6 and 7, so
    // the copy ends at 6.
    if (lead && (n + 1 >= limit || !text[n + 1])) break;
    n += lead ? 2 : 1;
  }
  std::memcpy(field, text, n);
}

BOOL CStockInfo::IsEqualTo(DWORD market, const char* code) const {
  return market == m_dwMarket && code && EqualNoCase(code, m_szCode);
}

// The combined market code is built from the stored m_szCode, not from the argument, so both agree
// even when the code was cut. m_type is left as it was; ResolveTypeAndMarket brings it up to date.
void CStockInfo::SetStockCode(DWORD market, const char* code) {
  m_dwMarket = market;
  SetText(m_szCode, sizeof m_szCode, code);
  char m[5];
  AfxMarketToText(market, m);
  std::memset(m_szMarketCode, 0, sizeof m_szMarketCode);
  std::snprintf(m_szMarketCode, sizeof m_szMarketCode, "%s%s", m, m_szCode);
}

BOOL CStockInfo::SetMarketStkCode(const char* marketCode) {
  // A market alone, such as "SHHQ", is refused and the security stays unchanged; at least one code
  // character must follow the four of the market.
  if (!marketCode || std::strlen(marketCode) <= 4) return FALSE;
  SetStockCode(AfxMarketFromText(marketCode), marketCode + 4);
  return TRUE;
}

// The market inside m_szMarketCode wins over m_dwMarket when a code follows it; otherwise
// m_dwMarket is used as it stands. The type is then derived from the market and m_szCode.
void CStockInfo::ResolveTypeAndMarket() {
  if (m_szMarketCode[0] && std::strlen(m_szMarketCode) > 4) m_dwMarket = AfxMarketFromText(m_szMarketCode);
  char m[5];
  AfxMarketToText(m_dwMarket, m);
  m_type = AfxStockTypeOfClass(AfxClassifySecurity(m, m_szCode));
}

void CStockInfo::SetStockName(const char* s) { SetText(m_szName, sizeof m_szName, s); }
void CStockInfo::SetStockNameEnu(const char* s) { SetText(m_szNameEnu, sizeof m_szNameEnu, s); }
void CStockInfo::SetStockShortName(const char* s) { SetText(m_szShortName, sizeof m_szShortName, s); }
void CStockInfo::SetStockDomain(const char* s) { SetText(m_szDomain, sizeof m_szDomain, s); }
void CStockInfo::SetStockProvince(const char* s) { SetText(m_szProvince, sizeof m_szProvince, s); }

BOOL CStockInfo::IsShangHai() const { return m_dwMarket == kSHHQ; }
BOOL CStockInfo::IsShenZhen() const { return m_dwMarket == kSZHQ; }

// Board rows are recognised by their market, because their class 600 has no index type and m_type
// says typeOther for them.
BOOL CStockInfo::IsIndex() const {
  switch (m_type) {
    case typeshIndex: case typeshIndexA: case typeshIndexB: case typeshIndexFund:
    case typeszIndex: case typeszIndexA: case typeszIndexB: case typeszIndexFund:
      return TRUE;
    default:
      return m_dwMarket == kBARD;
  }
}

// IsIndex is also true for BARD rows, so the market test is what keeps those out.
BOOL CStockInfo::IsShzs() const { return IsIndex() && (IsShangHai() || IsShenZhen()); }
BOOL CStockInfo::IsBond() const { return m_type == typeshBond || m_type == typeszBond; }
BOOL CStockInfo::IsBondIndex() const {
  return IsShangHai() && (!std::strcmp(m_szCode, "000012") || !std::strcmp(m_szCode, "000013"));
}
BOOL CStockInfo::IsFund() const { return m_type == typeshFund || m_type == typeszFund; }
BOOL CStockInfo::IsRight() const { return m_type == typeshRight || m_type == typeszRight; }
BOOL CStockInfo::IsBShare() const { return m_type == typeshB || m_type == typeszB; }

// Number of decimals of a price; GetLimitPrice rounds to it.
int CStockInfo::DigitBit() const {
  if (IsFund() || IsRight() || IsBShare()) return 3;
  return 2;
}

// The limit is in tenths of a percent, so 100 means 10%. Zero means that no limit applies, and
// GetLimitPrice then gives no price.
int CStockInfo::GetZdfLimit() const {
  if (IsIndex() || IsBond() || !IsValidStock()) return 0;
  if (std::strstr(m_szName, "ST")) return 50;
  if ((IsShenZhen() && StartsWith(m_szCode, "30")) || (IsShangHai() && StartsWith(m_szCode, "68"))) return 200;
  if (!IsShangHai() && !IsShenZhen()) return 0;
  return 100;
}

// Computes both limits from the previous close, rounded half up to the price's decimals; up only
// selects which one is returned. With m_fLast 10.12, limit 100 and two decimals, 11.132 becomes
// 11.13 and 9.108 becomes 9.11. Without a limit or previous close it returns 0 and leaves pUp and
// pDown untouched.
float CStockInfo::GetLimitPrice(int up, float* pUp, float* pDown) const {
  int limit = GetZdfLimit();
  if (limit <= 0 || !(m_fLast > 0)) return 0;
  double scale = std::pow(10.0, DigitBit());
  float hi = float(std::floor(m_fLast * (1 + limit * 0.001) * scale + 0.5) / scale);
  float lo = float(std::floor(m_fLast * (1 - limit * 0.001) * scale + 0.5) / scale);
  if (pUp) *pUp = hi;
  if (pDown) *pDown = lo;
  return up ? hi : lo;
}

// The raw values are kept as received, while a zero leaves the decoded field at its earlier value.
// Prices come in thousandths, shares in units of 10000 and the average volume in hundreds: v[0] of
// 12340 is 12.34.
void CStockInfo::SetStaticValues5(const DWORD v[4]) {
  std::memcpy(m_adwStatic5, v, sizeof m_adwStatic5);
  if (v[0]) m_fLast = float(v[0] * 0.001);
  if (v[1]) m_fShareTotal = float(double(v[1]) * 10000.0);
  if (v[2]) m_fShareTradable = float(double(v[2]) * 10000.0);
  if (v[3]) m_fVolumeAverage = float(double(v[3]) * 100.0);
  // Passed on after the update above, so the day bars work with the same tradable shares as the
  // quote.
  m_kdata.SetShareFallback(m_fShareTradable);
}

void CStockInfo::SetStaticValues11(const DWORD v[3]) {
  std::memcpy(m_adwStatic11, v, sizeof m_adwStatic11);
  m_fIssuePrice = float(v[2] * 0.001);
}

// Conditions here are written as !(x > 0) so that a NaN is refused along with zero and negatives.
int CStockInfo::GetAverage(double* out) const {
  if (!out || !(m_fVolume > 0) || !(m_fAmount > 0)) return 0;
  *out = double(m_fAmount) / m_fVolume;
  return 1;
}

namespace {
// The reference close of an N-day column: the kept reference when it was
// computed for more than one day, else the previous close.
double ReferenceClose(float ref, float last, int days) {
  if (days > 1 && CStockInfo::IsSetReference(ref)) return ref;
  return last;
}
}  // namespace

// The date argument is unused; only days matters, and only whether it exceeds 1. Before the first
// trade m_fClose is 0 and there is no result, rather than a fall by the whole price.
int CStockInfo::GetDiff(double* out, DWORD, int days) const {
  double ref = ReferenceClose(m_fRefDiffClose, m_fLast, days);
  if (!out || !(m_fClose > 0) || !(ref > 0)) return 0;
  *out = m_fClose - ref;
  return 1;
}

int CStockInfo::GetDiffPercent(double* out, DWORD, int days) const {
  double ref = ReferenceClose(m_fRefDiffPercentClose, m_fLast, days);
  if (!out || !(m_fClose > 0) || !(ref > 0)) return 0;
  *out = (m_fClose - ref) * 100.0 / ref;
  return 1;
}

int CStockInfo::GetScope(double* out, DWORD, int days) const {
  if (!out || !(m_fHigh > 0) || !(m_fLow > 0)) return 0;
  double hi = m_fHigh, lo = m_fLow, ref = m_fLast;
  // The kept high and low count only together with the kept close, so that range and base cover
  // the same period.
  if (days > 1 && IsSetReference(m_fRefScopeClose)) {
    ref = m_fRefScopeClose;
    if (IsSetReference(m_fRefScopeHigh)) hi = std::max(hi, double(m_fRefScopeHigh));
    // Today's range is widened by the kept one. With today 10.5 to 9.8, kept 11 to 9.5 and a
    // reference of 10, the result is 15 percent.
    if (IsSetReference(m_fRefScopeLow)) lo = std::min(lo, double(m_fRefScopeLow));
  }
  if (!(ref > 0)) return 0;
  *out = (hi - lo) * 100.0 / ref;
  return 1;
}

int CStockInfo::GetStockShareCurrency(double* out) const {
  if (!out || !(m_fShareTradable > 0)) return 0;
  *out = m_fShareTradable;
  return 1;
}

int CStockInfo::GetRatioChangeHand(double* out, DWORD date, BOOL fromKData) const {
  if (!out) return 0;
  double volume = m_fVolume, shares = m_fShareTradable;
  // Date 0 or the quote's own date uses the live volume. Another date needs fromKData and a bar
  // found for it, otherwise there is no result.
  if (date && date != m_dwDate) {
    int i = fromKData ? m_kdata.GetIndexByDate(date) : -1;
    if (i < 0) return 0;
    volume = m_kdata.ElementAt(i).m_fVolume;
    double tq = m_kdata.GetTQ(i);
    // The share count belonging to that bar is preferred, as it may differ from today's; the
    // current count serves when the bar gives none.
    if (tq > 0) shares = tq;
  }
  if (!(shares > 0)) return 0;
  *out = volume * 100.0 / shares;
  return 1;
}

int CStockInfo::GetRatioChangeHand(double* out, double volume) const {
  if (!out || !(m_fShareTradable > 0)) return 0;
  *out = volume / m_fShareTradable;
  return 1;
}

int CStockInfo::GetRatioVolume(double* out, DWORD, int days) const {
  if (!out) return 0;
  double base = days > 1 && IsSetReference(m_fRefRatioVolume) ? m_fRefRatioVolume : m_fVolumeAverage;
  if (!(base > 0)) return 0;
  *out = m_fVolume / base;
  return 1;
}

int CStockInfo::GetRS(double* out, DWORD date, int days) const { return m_kdata.GetRS(out, date, days); }

// Sums all levels of the order book. Buys of 300 against sells of 100 give a ratio of 50 and a
// difference of 200; the ratio runs from -100 (sells only) to 100 (buys only). An empty book
// returns 0 and writes nothing.
int CStockInfo::GetSellBuyRatio(double* ratio, double* difference) const {
  double buy = 0, sell = 0;
  for (int i = 0; i < kLevels; ++i) {
    buy += m_fBuyVolume[i];
    sell += m_fSellVolume[i];
  }
  if (!(buy + sell > 0)) return 0;
  if (ratio) *ratio = (buy - sell) * 100.0 / (buy + sell);
  if (difference) *difference = buy - sell;
  return 1;
}

int CStockInfo::StatVolumeInfo(double* total, double* outer, double* inner) const {
  if (!(m_fVolume > 0)) return 0;
  // Volume before the first classified trade (the opening call) is split.
  double rest = std::max(0.0, double(m_fVolume) - m_fOuterVolume - m_fInnerVolume);
  if (total) *total = m_fVolume;
  // Each side gets half of the unclassified rest, so outer and inner add up to the total: volume
  // 1000 with 500 outer and 300 inner gives 600 and 400.
  if (outer) *outer = m_fOuterVolume + rest / 2;
  if (inner) *inner = m_fInnerVolume + rest / 2;
  return 1;
}

int CStockInfo::StatTechIndex(DWORD date) {
  if (!date) date = m_dwDate;
  int n = m_kdata.GetSize();
  // Bars before the date only: today's bar is still forming.
  int end = n;
  if (date) {
    end = m_kdata.GetAboutIndexByDate(date);
    if (end < 0) end = 0;
    // The index found may be that of a bar before the date. Such a bar belongs in the average, so
    // the exclusive end moves past it; a bar of the date itself stays out.
    if (end < n && m_kdata.GetDate(end) < date) ++end;
  }
  if (end <= 0) return 0;
  // Fills the previous close only when it is missing; one already set by the feed is kept.
  if (!(m_fLast > 0)) m_fLast = m_kdata.ElementAt(end - 1).m_fClose;
  double sum = 0;
  int count = 0;
  // Averages up to five bars. With fewer the divisor is the real count, so a new listing is not
  // averaged over days it did not trade.
  for (int i = std::max(0, end - 5); i < end; ++i, ++count) sum += m_kdata.ElementAt(i).m_fVolume;
  if (count > 0 && sum > 0) m_fVolumeAverage = float(sum / count);
  return 1;
}

// Reads a column by its id. On FALSE the content of out must not be used, since some cases write
// it before reporting that the value is missing.
BOOL CStockInfo::GetVariantValue(DWORD v, double* out) const {
  if (!out) return FALSE;
  // Bit gives 0 for ids of 32 and above, and SetVariantValue sets bits only for ids within the
  // slots, so a set bit also guarantees a valid index.
  if (m_pushedMask & Bit(v)) {
    *out = m_afPushed[v];
    return TRUE;
  }
  switch (v) {
    // The 2 is no real day count: any value above 1 lets the getter use the kept reference, and 1
    // makes it use the previous close.
    case 3: return GetDiffPercent(out, 0, IsSetReference(m_fRefDiffPercentClose) ? 2 : 1);
    case 4: *out = m_fClose; return m_fClose > 0;
    case 5: return GetDiff(out, 0, IsSetReference(m_fRefDiffClose) ? 2 : 1);
    case 6: *out = m_fBuyPrice[0]; return TRUE;
    case 7: *out = m_fSellPrice[0]; return TRUE;
    case 8: *out = m_fVolume; return TRUE;
    case 9: *out = m_fLastVolume; return TRUE;
    case 10: *out = m_fLast; return TRUE;
    case 11: return GetScope(out, 0, IsSetReference(m_fRefScopeClose) ? 2 : 1);
    case 12: *out = m_fOpen; return TRUE;
    case 13: *out = m_fHigh; return TRUE;
    case 14: *out = m_fLow; return TRUE;
    case 15: return GetAverage(out);
    case 16: return GetRatioChangeHand(out, 0, FALSE);
    case 18: *out = m_fAmount; return TRUE;
    case 19: return GetSellBuyRatio(out, nullptr);
    case 20: return GetSellBuyRatio(nullptr, out);
    case 21: {
      double in = 0;
      if (!StatVolumeInfo(nullptr, nullptr, &in)) return FALSE;
      *out = in;
      return TRUE;
    }
    case 22: {
      double o = 0;
      if (!StatVolumeInfo(nullptr, &o, nullptr)) return FALSE;
      *out = o;
      return TRUE;
    }
    // Market value uses the newest price, or the previous close while there has been no trade
    // today.
    case 24: *out = double(m_fClose > 0 ? m_fClose : m_fLast) * m_fShareTradable; return m_fShareTradable > 0;
    case 25: *out = double(m_fClose > 0 ? m_fClose : m_fLast) * m_fShareTotal; return m_fShareTotal > 0;
    case 26: *out = m_fBuyVolume[0]; return TRUE;
    case 27: *out = m_fSellVolume[0]; return TRUE;
    case 28: *out = m_fShareTradable; return m_fShareTradable > 0;
    case 29: *out = m_fShareTotal; return m_fShareTotal > 0;
    case 30: return GetRatioVolume(out, 0, IsSetReference(m_fRefRatioVolume) ? 2 : 1);
    default: return FALSE;
  }
}

// Plain quote fields are stored directly, so figures derived from them follow. Other ids are kept
// as pushed values that GetVariantValue returns instead of its own calculation.
BOOL CStockInfo::SetVariantValue(DWORD v, double value) {
  float f = float(value);
  switch (v) {
    case 4: m_fClose = f; return TRUE;
    case 6: m_fBuyPrice[0] = f; return TRUE;
    case 7: m_fSellPrice[0] = f; return TRUE;
    case 8: m_fVolume = f; return TRUE;
    case 10: m_fLast = f; return TRUE;
    case 12: m_fOpen = f; return TRUE;
    case 13: m_fHigh = f; return TRUE;
    case 14: m_fLow = f; return TRUE;
    case 18: m_fAmount = f; return TRUE;
    case 26: m_fBuyVolume[0] = f; return TRUE;
    case 27: m_fSellVolume[0] = f; return TRUE;
    case 28: m_fShareTradable = f; return TRUE;
    case 29: m_fShareTotal = f; return TRUE;
    default:
      // Slots exist for ids 3 to 30 only; the check against kPushedSlots keeps the write inside
      // the array.
      if (v < 3 || v >= DWORD(kPushedSlots) || v > 30) return FALSE;
      m_afPushed[v] = f;
      m_pushedMask |= Bit(v);
      return TRUE;
  }
}

// Clears only what belongs to the trading day. Identity, previous close, share counts, average
// volume, references and day bars stay.
void CStockInfo::ClearQuote() {
  m_dwDate = 0;
  m_time = 0;
  m_fOpen = m_fHigh = m_fLow = m_fClose = 0;
  m_fVolume = m_fAmount = 0;
  std::memset(m_fBuyPrice, 0, sizeof m_fBuyPrice);
  std::memset(m_fBuyVolume, 0, sizeof m_fBuyVolume);
  std::memset(m_fSellPrice, 0, sizeof m_fSellPrice);
  std::memset(m_fSellVolume, 0, sizeof m_fSellVolume);
  m_fLastVolume = m_fOuterVolume = m_fInnerVolume = 0;
  m_fQuantityB = m_fStatQuantity1 = m_fStatQuantity2 = m_fStatCount1 = m_fStatCount2 = 0;
  m_dwQuantityA = 0;
  std::memset(m_adwIndexCounts, 0, sizeof m_adwIndexCounts);
  // Clearing the mask is enough to drop the pushed values, as a slot is read only while its bit is
  // set.
  m_pushedMask = 0;
}

void CStockInfo::MarketOpenClear() {
  // Must come before ClearQuote, which zeroes m_fClose. A security that did not trade keeps its
  // older previous close.
  if (m_fClose > 0) m_fLast = m_fClose;
  ClearQuote();
  // The references are relative to the day just ended, so they go back to unset until they are
  // computed again.
  m_fRefDiffClose = m_fRefDiffPercentClose = UnsetReference();
  m_fRefScopeHigh = m_fRefScopeLow = m_fRefScopeClose = UnsetReference();
  m_fRefRatioVolume = UnsetReference();
}

// Takes a report as the new state of the quote. Everything that compares old with new, the volume
// split above all, runs before the fields are overwritten. A null report or a negative time
// returns FALSE with nothing changed.
BOOL UpdateStockInfoByREPORT(CStockInfo& info, const report_t* r) {
  if (!r) return FALSE;
  // A report without time (the all-zero report) clears the day's quote.
  if (r->m_time == 0) {
    info.ClearQuote();
    return TRUE;
  }
  if (r->m_time < 0) return FALSE;
  if (r->m_szName[0]) {
    // The name may fill its field without a terminator; the extra zero byte ends it.
    char name[sizeof r->m_szName + 1] = {};
    std::memcpy(name, r->m_szName, sizeof r->m_szName);
    info.SetStockName(name);
  }
  // Report volumes are running totals of the day, so the difference is what traded since the last
  // report. The first report has nothing to compare with and stays unclassified; StatVolumeInfo
  // halves it.
  const double addedVolume = double(r->m_fVolume) - info.m_fVolume;
  if (addedVolume > 0 && info.m_fVolume > 0) {
    // The tick rule: at or above the previous ask the buyers took it, at or
    // below the previous bid the sellers gave it.
    const float price = r->m_fNew, ask = info.m_fSellPrice[0], bid = info.m_fBuyPrice[0];
    // Uses the bid and ask from before this report. With an ask of 10.02, a trade at 10.02 that
    // lifts the volume from 5000 to 5300 adds 300 to the outer volume. Between bid and ask the
    // last price decides, and an unchanged price is left unclassified.
    if (ask > 0 && price >= ask)
      info.m_fOuterVolume += float(addedVolume);
    else if (bid > 0 && price <= bid)
      info.m_fInnerVolume += float(addedVolume);
    else if (price > info.m_fClose)
      info.m_fOuterVolume += float(addedVolume);
    else if (price < info.m_fClose)
      info.m_fInnerVolume += float(addedVolume);
    info.m_fLastVolume = float(addedVolume);
  } else if (addedVolume < 0 && info.m_fVolume > 0) {
    // An earlier report (a replay moving back): keep the split in proportion.
    const double keep = std::max(0.0, double(r->m_fVolume)) / info.m_fVolume;
    // If the volume goes back from 1000 to 800, keep is 0.8 and an outer volume of 600 becomes
    // 480.
    info.m_fOuterVolume = float(info.m_fOuterVolume * keep);
    info.m_fInnerVolume = float(info.m_fInnerVolume * keep);
  }
  info.m_time = r->m_time;
  info.m_dwDate = DWORD(mkt::CstDate(r->m_time));
  info.m_fOpen = r->m_fOpen;
  info.m_fHigh = r->m_fHigh;
  info.m_fLow = r->m_fLow;
  info.m_fClose = r->m_fNew;
  info.m_fVolume = r->m_fVolume;
  info.m_fAmount = r->m_fAmount;
  // The sizes are those of the destination, so the report's arrays must have at least as many
  // levels of the same type.
  std::memcpy(info.m_fBuyPrice, r->m_fBuyPrice, sizeof info.m_fBuyPrice);
  std::memcpy(info.m_fBuyVolume, r->m_fBuyVolume, sizeof info.m_fBuyVolume);
  std::memcpy(info.m_fSellPrice, r->m_fSellPrice, sizeof info.m_fSellPrice);
  std::memcpy(info.m_fSellVolume, r->m_fSellVolume, sizeof info.m_fSellVolume);
  info.m_fQuantityB = r->m_fQuantityB;
  info.m_fStatQuantity1 = r->m_fStatQuantity1;
  info.m_fStatQuantity2 = r->m_fStatQuantity2;
  info.m_fStatCount1 = r->m_fStatCount1;
  info.m_fStatCount2 = r->m_fStatCount2;
  info.m_dwQuantityA = r->m_nQuantityA;
  std::memcpy(info.m_adwIndexCounts, r->m_nIndexCounts, sizeof info.m_adwIndexCounts);
  // Pushed figures described the previous quote; from here on the getters compute from the new one
  // until values are pushed again.
  info.m_pushedMask = 0;
  return TRUE;
}

// The record is a snapshot of one report: high, low and new are the same price, and volume and
// amount are the report's running totals, not those of the minute. A refused report leaves m
// untouched.
BOOL convert_REPORT_to_MINUTE(const report_t* r, minute_t* m) {
  if (!r || !m || r->m_time <= 0 || !(r->m_fNew > 0) || !(r->m_fVolume > 0)) return FALSE;
  std::memset(m, 0, sizeof *m);
  m->m_dwType = 1;
  std::memcpy(m->m_szCode, r->m_szCode, sizeof m->m_szCode);
  m->m_time = r->m_time;
  m->m_fHigh = m->m_fLow = m->m_fNew = r->m_fNew;
  m->m_fVolume = r->m_fVolume;
  m->m_fAmount = r->m_fAmount;
  return TRUE;
}

// Replaces the bar completely, since a report already carries the whole day's figures. Without an
// opening price there is no bar yet and the old content stays.
BOOL UpdateKDATAByREPORT(kdata_t& bar, const report_t* r) {
  if (!r || r->m_time <= 0 || !(r->m_fOpen > 0)) return FALSE;
  std::memset(&bar, 0, sizeof bar);
  std::memcpy(bar.m_szCode, r->m_szCode, sizeof bar.m_szCode);
  bar.m_date = DWORD(mkt::CstDate(r->m_time));
  bar.m_time = r->m_time;
  bar.m_fOpen = r->m_fOpen;
  bar.m_fHigh = r->m_fHigh;
  bar.m_fLow = r->m_fLow;
  // An opening price without a last price closes the bar at the open, so the close is not zero.
  bar.m_fClose = r->m_fNew > 0 ? r->m_fNew : r->m_fOpen;
  bar.m_fVolume = r->m_fVolume;
  bar.m_fAmount = r->m_fAmount;
  return TRUE;
}
