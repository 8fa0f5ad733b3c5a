// Day bars behind the K-line face, and a stock that hands them out with
// its stored record series and counts the calls.
#pragma once

#include <array>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "byte_io.h"
#include "flow_analysis.h"
#include "host_doubles.h"
#include "kdata_stub.h"
#include "stock_objects.h"

// Day bars; closes, opens, highs and lows as given.
struct Bar {
  uint32_t date;
  float open, high, low, close, volume;
  float shareBase = 0;  // GetHCTQ of the bar
};

class FlowKData final : public KDataObjectStub {
 public:
  explicit FlowKData(const std::vector<Bar>& bars) {
    for (const Bar& b : bars) {
      kdata_t k{};
      k.m_date = b.date;
      k.m_fOpen = b.open;
      k.m_fHigh = b.high;
      k.m_fLow = b.low;
      k.m_fClose = b.close;
      k.m_fVolume = b.volume;
      bars_.push_back(k);
      bases_.push_back(b.shareBase);
    }
  }
  std::atomic<int> releases{0};
  bool sideBySide = true;  // whether it hands out its bars as one array

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return ULONG(++releases); }
  int GetSize() override { return int(bars_.size()); }
  int GetAt(int index, kdata_t* out) override {
    const kdata_t* k = ElementAt(index);
    if (!k || !out) return 0;
    *out = *k;
    return 1;
  }
  const kdata_t* ElementAt(int index) override {
    return index >= 0 && index < GetSize() ? &bars_[size_t(index)] : nullptr;
  }
  const kdata_t* GetData() override { return bars_.empty() || !sideBySide ? nullptr : bars_.data(); }
  uint32_t GetDate(int index) override { return ElementAt(index) ? bars_[size_t(index)].m_date : 0; }
  uint32_t GetDateDay(int index) override { return GetDate(index); }
  // The first bar on or after the date, the last one for a later date.
  int GetAboutIndexByDate(uint32_t date) override {
    if (bars_.empty()) return -1;
    const auto it = std::lower_bound(bars_.begin(), bars_.end(), date,
                                     [](const kdata_t& k, uint32_t d) { return k.m_date < d; });
    return std::min(int(it - bars_.begin()), GetSize() - 1);
  }
  int GetAboutIndexByDate2(uint32_t date) override { return GetAboutIndexByDate(date); }
  int GetKType() override { return 6; }
  int GetCurFormat() override { return 0; }
  int GetMaindataType() override { return 0; }
  float GetHCTQ(int index) override { return ElementAt(index) ? bases_[size_t(index)] : 0.0f; }

 private:
  std::vector<kdata_t> bars_;
  std::vector<float> bases_;
};

// The reads of some days of a double's stored records and bars, as the
// host's stock objects give them: the newest records up to a day and the
// bars from a day on. Counts what it hands out; the bars it hands out live
// as long as it does.
class StoredDaysFace final : public IStockDays {
 public:
  StoredDaysFace(const std::map<int, std::string>& records, const std::vector<Bar>& bars)
      : records_(records), bars_(bars) {}
  int recordsCopied = 0;  // records handed out, all kinds
  int barsCopied = 0;     // bars handed out
  int asked = 0;          // calls of either

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int CopyLastRecords(int kind, int recordSize, uint32_t toDate, int count, void* out) override {
    ++asked;
    const auto it = records_.find(kind);
    if (it == records_.end() || recordSize <= 0 || count <= 0) return 0;
    const std::string& bytes = it->second;
    size_t end = bytes.size() / size_t(recordSize);
    while (end > 0 && quill::LoadU32LE(reinterpret_cast<const uint8_t*>(bytes.data()) + (end - 1) * size_t(recordSize) +
                                       4) > toDate)
      --end;
    const size_t first = end > size_t(count) ? end - size_t(count) : 0;
    std::memcpy(out, bytes.data() + first * size_t(recordSize), (end - first) * size_t(recordSize));
    recordsCopied += int(end - first);
    return int(end - first);
  }
  IKDataObject* CopyDayKDataFrom(uint32_t date, int before) override {
    ++asked;
    size_t at = 0;
    while (at < bars_.size() && bars_[at].date < date) ++at;
    const size_t first = at > size_t(std::max(before, 0)) ? at - size_t(std::max(before, 0)) : 0;
    handedOut_.push_back(std::make_unique<FlowKData>(std::vector<Bar>(bars_.begin() + std::ptrdiff_t(first), bars_.end())));
    barsCopied += int(bars_.size() - first);
    return handedOut_.back().get();
  }

 private:
  const std::map<int, std::string>& records_;
  const std::vector<Bar>& bars_;
  std::vector<std::unique_ptr<FlowKData>> handedOut_;
};

// A stock double with day bars (none: no K-line object) and stored
// records by kind, which answers for the days face over them when asked to.
class StoredDaysStock : public qn_test::StockDouble {
 public:
  using StockDouble::StockDouble;
  std::unique_ptr<FlowKData> kdata;
  std::map<int, std::string> records;  // kind -> the stored records' bytes
  std::vector<Bar> bars;               // as set
  bool readsDays = false;              // whether it answers for the days face
  StoredDaysFace days{records, bars};

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (readsDays && iid == IID_IStockDays) {
      *out = static_cast<IStockDays*>(&days);
      return S_OK;
    }
    return StockDouble::QueryInterface(iid, out);
  }
  void SetBars(const std::vector<Bar>& b) {
    bars = b;
    kdata = std::make_unique<FlowKData>(b);
  }
};

// Such a stock counting how often its data are prepared and asked for.
class FlowStock final : public StoredDaysStock {
 public:
  explicit FlowStock(std::string marketCode = "SHHQ600000", uint32_t id = 1)
      : StoredDaysStock(id, std::move(marketCode), "浦发银行") {}
  std::atomic<int> prepares{0};
  std::atomic<int> kdataCalls{0};
  float infoNumber = 0;  // the previous close

  float GetInfoNumber() override { return infoNumber; }
  BOOL PrepareData2() override {
    ++prepares;
    return TRUE;
  }
  IKDataObject* GetKData(int period) override {
    ++kdataCalls;
    return period == 6 ? kdata.get() : nullptr;
  }
  const void* LoadData(int kind, int recordSize, int* count) override {
    const auto it = records.find(kind);
    if (it == records.end() || recordSize <= 0) {
      if (count) *count = 0;
      return nullptr;
    }
    if (count) *count = int(it->second.size() / size_t(recordSize));
    return it->second.data();
  }
};

// A fund-flow record with each class's buy and sell amounts.
inline std::string Wav2Cj(uint32_t date, const std::vector<std::pair<int64_t, int64_t>>& classes) {
  std::string r(kWav2CjSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(r.data());
  quill::StoreU32LE(p + 4, date);
  for (size_t k = 0; k < classes.size() && k < 7; ++k) {
    quill::StoreU64LE(p + 12 + 40 * k + 12, uint64_t(classes[k].first));
    quill::StoreU64LE(p + 12 + 40 * k + 32, uint64_t(classes[k].second));
  }
  return r;
}

// A fund-behaviour record: 拉升, 跟风, 抄底, 打压, 杀跌, 抛压 in tenths.
inline std::string QuillCj(uint32_t date, std::array<int32_t, 6> values) {
  std::string r(kQuillCjSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(r.data());
  quill::StoreU32LE(p + 4, date);
  for (size_t i = 0; i < 6; ++i) quill::StoreU32LE(p + 12 + 4 * i, uint32_t(values[i]));
  return r;
}
