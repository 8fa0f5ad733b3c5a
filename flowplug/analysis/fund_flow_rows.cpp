/*
 * Fills one FundFlowRow for a stock by two routes. ComputeFundFlowRow sorts the stored daily
 * records newest first and walks back from the end date, building the day's values, the sums and
 * the day counts in one pass. ComputeDutyRow sums nothing: it takes the records of one day, or the
 * latest ones once the calculation date reaches the trade date. Both reset the row before filling
 * it, so a value whose source is missing keeps its default. Stored records are worked on as
 * copies, while latest records are read in place under CStockLockGuard.
 */
#include "fund_flow_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "byte_io.h"
#include "flow_analysis.h"
#include "packet_records.h"
#include "stock_objects.h"

namespace {

using quill::LoadU32LE;
using quill::LoadU64LE;

constexpr size_t kReportRecordSize = 260;

double LoadI32(const uint8_t* p) { return double(int32_t(LoadU32LE(p))); }

// The stored records of a kind, newest first (by the date at byte 4).
std::vector<const uint8_t*> NewestFirst(const std::vector<uint8_t>& bytes, size_t size) {
  // The pointers lead into bytes, so that vector must outlive the result and stay unchanged. An
  // incomplete record at its end is left out.
  std::vector<const uint8_t*> out;
  for (size_t at = 0; at + size <= bytes.size(); at += size) out.push_back(bytes.data() + at);
  // Records of equal date keep their stored order, and each takes a place of its own in the walk.
  std::stable_sort(out.begin(), out.end(),
                   [](const uint8_t* a, const uint8_t* b) { return LoadU32LE(a + 4) > LoadU32LE(b + 4); });
  return out;
}

// Whether the walk stops before record j.
bool Stops(int j, int n, int turnRed) { return (n == 1 && j >= 1) || (j >= n && j >= turnRed); }
// The records the walk reads at most.
int Walked(int n, int turnRed) { return n == 1 ? 1 : std::max({n, turnRed, 0}); }

struct Behaviour {
  float supply, lift, follow, bottom;
  bool up;  // the weighted rise above the weighted fall
};

// Bytes 12, 16 and 20 hold the rising side and 24, 28 and 32 the falling side, paired with weights
// 0-2 and 3-5. With all weights 1, rises of 50, 20, 10 and falls of 30, 10, 20 give 8 - 6 = 2 for
// supply, and 2, 1 and -1 for lift, follow and bottom.
Behaviour BehaviourOf(const uint8_t* r, const float w[6]) {
  const double a = LoadI32(r + 12), b = LoadI32(r + 16), c = LoadI32(r + 20);
  const double d = LoadI32(r + 24), e = LoadI32(r + 28), f = LoadI32(r + 32);
  const double up = (a * w[0] + b * w[1] + c * w[2]) * 0.1;
  const double down = (d * w[3] + e * w[4] + f * w[5]) * 0.1;
  return {float(up - down), float((a * w[0] - d * w[3]) * 0.1), float((b * w[1] - e * w[4]) * 0.1),
          float((c * w[2] - f * w[5]) * 0.1), up > down};
}

int64_t Sum(const uint8_t* r, int offset) { return int64_t(LoadU64LE(r + offset)); }

void SetBehaviour(float* fields, const Behaviour& b) {
  fields[0] = b.supply;
  fields[1] = b.lift;
  fields[2] = b.follow;
  fields[3] = b.bottom;
}

void AddBehaviour(float* fields, const Behaviour& b) {
  fields[0] += b.supply;
  fields[1] += b.lift;
  fields[2] += b.follow;
  fields[3] += b.bottom;
}

}  // namespace

void ComputeFundFlowRow(IStockObject* stock, IKDataObject* k, const FundFlowInputs& in, FundFlowRow* row) {
  if (!row) return;
  *row = FundFlowRow{};
  row->stock = stock;
  if (!stock) return;
  const uint32_t d = in.endDate;
  const int n = in.days;

  float shareBase = 0;
  if (k && k->GetSize() > 0) {
    // The bar's date is not compared with d, so on a day without a bar the values are those of the
    // bar the lookup settles on.
    const int b = k->GetAboutIndexByDate(d);
    if (b >= 0 && b <= k->GetSize() - 1) {
      if (const kdata_t* bar = k->ElementAt(b)) {
        // The first bar has no earlier close, so its own open is the reference: open 10 and close
        // 10.5 give 5%.
        float reference = bar->m_fOpen;
        if (b > 0)
          if (const kdata_t* before = k->ElementAt(b - 1)) reference = before->m_fClose;
        shareBase = k->GetHCTQ(b);
        // The cap keeps the float within what uint32_t can hold, since converting a larger one is
        // undefined.
        row->shareBase = shareBase > 0 ? uint32_t(std::min(shareBase, 4.0e9f)) : 0;
        const float tq = k->GetTQ(b);
        if (tq > 0.0001f) row->turnover = bar->m_fVolume / tq * 100;
        row->price = bar->m_fClose;
        if (reference > 0.0001f) row->changePercent = (bar->m_fClose - reference) / reference * 100;
      }
    }
  }

  int count = 0;
  // Walked asks for just what the loop can use: 5 days and 8 for turnRedA read 8 records, while 1
  // day reads one whatever turnRedA is.
  const std::vector<uint8_t> behaviour =
      CopyLastStoredRecords(stock, DATAKIND_FUNDACTION_DAY, kQuillCjSize, d, Walked(n, in.turnRedA), &count);
  int j = 0;
  for (const uint8_t* r : NewestFirst(behaviour, kQuillCjSize)) {
    // A record after the end date is passed over without advancing j, so place 0 is the newest
    // record on or before that date.
    if (LoadU32LE(r + 4) > d) continue;
    // With 3 days and a turnRedA of 2 the walk ends after three records, so fund5 then equals
    // fund3.
    if (Stops(j, n, in.turnRedA)) break;
    const Behaviour b = BehaviourOf(r, in.weights);
    if (j == 0) SetBehaviour(row->fund1, b);
    if (j <= 2) AddBehaviour(row->fund3, b);
    if (j <= 4) AddBehaviour(row->fund5, b);
    if (j < in.turnRedA) {
      // Each test adds 0 or 1. These are counts of positive records within the first turnRedA, not
      // unbroken runs.
      row->turnRedDays[0] += b.up;
      row->turnRedDays[1] += b.lift > 0;
      row->turnRedDays[2] += b.follow > 0;
      row->turnRedDays[3] += b.bottom > 0;
    }
    ++j;
  }

  const std::vector<uint8_t> flow =
      CopyLastStoredRecords(stock, DATAKIND_FUNDFLOW_DAY, kWav2CjSize, d, Walked(n, in.turnRedB), &count);
  j = 0;
  for (const uint8_t* r : NewestFirst(flow, kWav2CjSize)) {
    if (LoadU32LE(r + 4) > d) continue;
    if (Stops(j, n, in.turnRedB)) break;
    const float amount = float(Sum(r, 24) - Sum(r, 44) + Sum(r, 64) - Sum(r, 84));
    // The net of the four sums is taken in integers and divided in double: 120000 - 90000 + 60000
    // - 40000 = 50000 on a base of 10000000 is 0.5%.
    const float change = shareBase > 0 ? float(double(Sum(r, 16) - Sum(r, 36) + Sum(r, 56) - Sum(r, 76)) * 100.0 /
                                               double(shareBase))
                                       : kNoShareChange;
    if (j == 0) row->mainFund1 = amount, row->mainPercent1 = change;
    // Without a share base the sums keep the marker.
    auto add = [&](float& fund, float& percent) {
      fund += amount;
      // The marker is assigned, not added, because it is the largest float and adding it to itself
      // would give infinity.
      percent = shareBase > 0 ? percent + change : kNoShareChange;
    };
    if (j <= 2) add(row->mainFund3, row->mainPercent3);
    if (j <= 4) add(row->mainFund5, row->mainPercent5);
    if (j < in.turnRedB && amount > 0) ++row->mainTurnRedDays;
    ++j;
  }

  // From the trade date on, price, change and fund1 are replaced by the latest records; turnover,
  // the sums and the counts stay as the daily data left them. The lock covers both reads because
  // the returned pointers are used directly.
  if (d >= in.tradeDate) {
    CStockLockGuard hold(stock);
    int found = 0;
    if (const auto* r = static_cast<const uint8_t*>(stock->GetLatestRecord(DATAKIND_REPORT, kReportRecordSize, &found));
        r && found) {
      std::memcpy(&row->price, r + 48, sizeof row->price);
      const float reference = stock->GetInfoNumber();
      if (reference > 0.0001f) row->changePercent = (row->price - reference) / reference * 100;
    }
    found = 0;
    if (const auto* r = static_cast<const uint8_t*>(stock->GetLatestRecord(DATAKIND_FUNDACTION, kQuillCjSize, &found));
        r && found)
      SetBehaviour(row->fund1, BehaviourOf(r, in.weights));
  }
}

void ComputeDutyRow(IStockObject* stock, IKDataObject* k, uint32_t d, uint32_t calcDate, uint32_t tradeDate,
                    const float weights[6], FundFlowRow* row) {
  if (!stock || !row) return;
  *row = FundFlowRow{};
  row->stock = stock;
  // The calculation date alone picks the route. The day d is used only on this first one.
  if (calcDate < tradeDate) {
    if (k && k->GetSize() > 0) {
      const int b = k->GetAboutIndexByDate(d);
      if (b >= 0 && b <= k->GetSize() - 1) {
        if (const kdata_t* bar = k->ElementAt(b)) {
          const kdata_t* before = b > 0 ? k->ElementAt(b - 1) : nullptr;
          const float reference = before ? before->m_fClose : 0.0f;
          row->price = bar->m_fClose;
          const float tq = k->GetTQ(b);
          if (tq > 0.0001f) row->turnover = bar->m_fVolume / tq * 100;
          if (reference > 0.0001f) row->changePercent = (bar->m_fClose - reference) / reference * 100;
        }
      }
    }
    int count = 0;
    const std::vector<uint8_t> behaviour = CopyStoredRecords(stock, DATAKIND_FUNDACTION_DAY, kQuillCjSize, &count);
    // The scan runs to the end rather than stopping at a match, so that a later record of the same
    // day overwrites an earlier one.
    for (size_t at = 0; at + kQuillCjSize <= behaviour.size(); at += kQuillCjSize)
      if (LoadU32LE(behaviour.data() + at + 4) == d) SetBehaviour(row->fund1, BehaviourOf(behaviour.data() + at, weights));
    const std::vector<uint8_t> flow = CopyStoredRecords(stock, DATAKIND_FUNDFLOW_DAY, kWav2CjSize, &count);
    for (size_t at = 0; at + kWav2CjSize <= flow.size(); at += kWav2CjSize)
      if (LoadU32LE(flow.data() + at + 4) == d) row->mainFund1 = float(CalcFundFlowAmount(flow.data() + at, 4));
    return;
  }
  CStockLockGuard hold(stock);
  const float reference = stock->GetInfoNumber();
  float floatShares = 0;
  if (IStockRecordList* list = stock->GetExRightsList()) {
    if (list->GetSize() > 0)
      if (const drdata_t* last = list->ElementAt(list->GetSize() - 1)) floatShares = last->m_fRatio1 * 10000;
    list->Release();
  }
  int found = 0;
  if (const auto* r = static_cast<const uint8_t*>(stock->GetLatestRecord(DATAKIND_REPORT, kReportRecordSize, &found));
      r && found) {
    float volume;
    std::memcpy(&row->price, r + 48, sizeof row->price);
    std::memcpy(&volume, r + 52, sizeof volume);
    if (reference > 0.0001f) row->changePercent = (row->price - reference) / reference * 100;
    if (!stock->IsIndex() && floatShares > 0.0001f) row->turnover = volume / floatShares * 100;
  }
  found = 0;
  if (const auto* r = static_cast<const uint8_t*>(stock->GetLatestRecord(DATAKIND_FUNDACTION, kQuillCjSize, &found));
      r && found)
    SetBehaviour(row->fund1, BehaviourOf(r, weights));
  found = 0;
  // Type 4 is none of the special cases of CalcFundFlowAmount, so it yields the net of classes 0
  // and 1, as on the daily route.
  if (const auto* r = static_cast<const uint8_t*>(stock->GetLatestRecord(DATAKIND_FUNDFLOW_MIN, kWav2CjSize, &found));
      r && found)
    row->mainFund1 = float(CalcFundFlowAmount(r, 4));
}
