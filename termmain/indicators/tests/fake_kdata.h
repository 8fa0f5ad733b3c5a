// A K-line object over plain arrays for the indicators' tests: bars, share
// bases, factors and chips as the test sets them; 18-bar means computed as
// a sum of the closes in double.
#pragma once

#include <cstring>
#include <vector>

#include "kdata_stub.h"
#include "stock_objects.h"

class FakeKData : public KDataObjectStub {
 public:
  std::vector<kdata_t> bars;
  std::vector<uint32_t> days;  // the calendar day of each bar; the date when empty
  std::vector<float> hctq;     // share base per bar (0 when not set)
  std::vector<float> dr;       // factor per bar (0 when not set)
  std::vector<CostDistribution> chips;
  std::vector<bool> hasChips;
  int ktype = 6;
  int refs = 1;

  void Add(uint32_t date, float open, float high, float low, float close, float volume, float base = 0) {
    kdata_t k{};
    std::memcpy(k.m_szCode, "SHHQ600000", 10);
    k.m_date = date;
    k.m_fOpen = open;
    k.m_fHigh = high;
    k.m_fLow = low;
    k.m_fClose = close;
    k.m_fVolume = volume;
    bars.push_back(k);
    hctq.push_back(base);
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ULONG(++refs); }
  ULONG Release() override { return ULONG(--refs); }
  int GetSize() override { return int(bars.size()); }
  int GetAt(int i, kdata_t* out) override { return Valid(i) && out ? (*out = bars[size_t(i)], 1) : 0; }
  const kdata_t* ElementAt(int i) override { return Valid(i) ? &bars[size_t(i)] : nullptr; }
  const kdata_t* GetData() override { return bars.empty() ? nullptr : bars.data(); }
  uint32_t GetDate(int i) override { return Valid(i) ? bars[size_t(i)].m_date : 0; }
  uint32_t GetDateDay(int i) override {
    if (!Valid(i)) return 0;
    return size_t(i) < days.size() ? days[size_t(i)] : bars[size_t(i)].m_date;
  }
  // The bar of the date, else the last before it; -1 before the first.
  int GetAboutIndexByDate(uint32_t date) override {
    int at = -1;
    for (int i = 0; i < GetSize(); ++i)
      if (GetDateDay(i) <= date) at = i;
    return at;
  }
  int GetAboutIndexByDate2(uint32_t date) override { return GetAboutIndexByDate(date); }
  int GetKType() override { return ktype; }
  int GetCurFormat() override { return 1; }
  int GetMaindataType() override { return 1; }
  int GetMA(double* out, int i, int n) override {
    if (!Valid(i) || n <= 0 || i + 1 < n) return 0;
    double total = 0;
    for (int j = i - n + 1; j <= i; ++j) total += bars[size_t(j)].m_fClose;
    *out = total / n;
    return 1;
  }
  const CostDistribution* GetCostDistribution(int i) override {
    return Valid(i) && size_t(i) < hasChips.size() && hasChips[size_t(i)] ? &chips[size_t(i)] : nullptr;
  }
  float GetDR(int i) override { return Valid(i) && size_t(i) < dr.size() ? dr[size_t(i)] : 0; }
  float GetHCTQ(int i) override { return Valid(i) && size_t(i) < hctq.size() ? hctq[size_t(i)] : 0; }

 private:
  bool Valid(int i) const { return i >= 0 && size_t(i) < bars.size(); }
};
