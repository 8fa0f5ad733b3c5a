/*
 * Picks the stocks whose index-relative signal is positive on the chosen day. ScanMarket has
 * Analyse test each stock that ScanInOrder hands over and collects the hits with their places,
 * from which PastRows restores the scan's order. TodayRows works from the live quotes instead,
 * taking those whose decision value, filled in by ApplyServerField, is positive. Scan threads
 * share series_, result_ and resultPlaces_, and touch them under scanLock_.
 */
#include "qb_pool_view.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "decision_quotes.h"
#include "fund_flow_plugin.h"
#include "packet_records.h"
#include "stock_objects.h"

namespace {

const int kOwnFields[] = {185, 230};
constexpr int kDecisionField = 230;

const DecisionToolSpec kSpec{{
    {"QBPoolView", "技术决策", 0xF4, 1002, kSlotQBPool, kWorkerQBPool,
     "【技术决策】\r\n\r\n超跌情况下，寻找买入的机会，进行技术决策出击。"},
    "JSPool_RLINE",
    "JSPool_KLINE",
    {62, 66, 84},
    "技术决策：超跌情况下，寻找买入的机会，进行技术决策出击。\r\n股市有风险，投资需谨慎！",
    kOwnFields,
    2},
    1,
};

}  // namespace

FlowToolMaker QBPoolViewMakers() { return FlowToolMakersOf<CQBPoolView>(); }

CQBPoolView::CQBPoolView() : CDecisionToolView(kSpec) {}

// Stops the worker while this class's members still exist; they would be gone by the time a base
// destructor ran.
CQBPoolView::~CQBPoolView() { StopWorker(true); }

bool CQBPoolView::Analyse(IStockObject* stock, DecisionResultRecord& rec) {
  CFundFlowPlugin* plugin = Flow().plugin;
  if (!stock || !plugin) return false;
  // The whole series, read for this stock and let go after it, where the
  // stock can; else the plug-in's copy.
  struct Bars {
    // Only the series read for this stock is released, on every way out; the plug-in's copy is
    // not.
    IKDataObject* own;
    ~Bars() {
      if (own) own->Release();
    }
  } read{CopyDayBarsFrom(stock, 0, 0)};
  IKDataObject* k = read.own ? read.own : plugin->GetDayKData(stock);
  // The series of a stock is built once; a spread scan builds it outside
  // the lock, and a stock listed twice may have it built by two threads.
  const std::vector<TechSignalRecord>* series = nullptr;
  // Tells a stock not yet tried from one stored with a null series, so an empty build is not
  // repeated.
  bool known = false;
  {
    std::lock_guard<std::mutex> hold(scanLock_);
    if (auto it = series_.find(stock); it != series_.end()) {
      known = true;
      series = it->second.get();
    }
  }
  if (!known) {
    std::vector<TechSignalRecord> built;
    analyzer_.BuildIndexRelativeSeries(stock, built, Flow().receiver, k);
    std::lock_guard<std::mutex> hold(scanLock_);
    // If another thread stored its series first, emplace keeps that one. The pointer taken from it
    // stays good after the lock is released, as the vector lives on the heap and not inside the
    // map's node.
    auto it = series_.emplace(stock, built.empty() ? nullptr
                                                   : std::make_unique<std::vector<TechSignalRecord>>(std::move(built)))
                  .first;
    series = it->second.get();
  }
  if (!series) return false;
  // Signals and bars are matched by position, so a stored series of another length than the bars
  // is refused.
  if (!k || k->GetSize() != int(series->size())) return false;
  const uint32_t date = calcDate_;
  const int index = k->GetAboutIndexByDate(date);
  // The found index is checked before its date is read.
  if (index < 0 || index >= k->GetSize()) return false;
  // The index may be that of a nearby day, so a stock without a bar on the exact date is dropped
  // here.
  if (k->GetDate(index) != date || int32_t((*series)[size_t(index)].bits) <= 0) return false;
  if (const kdata_t* bar = k->ElementAt(index)) {
    // The first bar has no previous close and is measured from its own open. A previous close of
    // 10 and a close of 10.5 give 5 percent.
    float base = bar->m_fOpen;
    if (index > 0)
      if (const kdata_t* previous = k->ElementAt(index - 1)) base = previous->m_fClose;
    rec.SetFloat(DecisionResultRecord::kPrice, bar->m_fClose);
    rec.SetFloat(DecisionResultRecord::kVolume, bar->m_fVolume);
    rec.SetFloat(DecisionResultRecord::kChangePercent, base > 0.0001f ? (bar->m_fClose - base) / base * 100.0f : 0.0f);
  }
  rec.SetFloat(DecisionResultRecord::kSupplyDemand, CalcFundActionScoreAt(date, stock));
  rec.SetFloat(DecisionResultRecord::kMainFunds, CalcDayFundFlowAt(date, stock));
  return true;
}

void CQBPoolView::ScanMarket() {
  result_.clear();
  resultPlaces_.clear();
  ScanInOrder(
      [this](IStockObject* stock, int place) {
        DecisionResultRecord rec;
        rec.stock = stock;
        if (!Analyse(stock, rec)) return;
        // One lock covers both appends, so equal positions in the two vectors belong to the same
        // hit.
        std::lock_guard<std::mutex> hold(scanLock_);
        result_.push_back(rec);
        resultPlaces_.push_back(place);
      },
      LPARAM(&result_), true);
}

std::vector<DecisionResultRecord> CQBPoolView::PastRows(LPARAM result) {
  const auto* rows = reinterpret_cast<const std::vector<DecisionResultRecord>*>(result);
  if (!rows) return {};
  // The threads of the scan found them in any order: the rows go in the
  // order of their places in the scan.
  std::vector<size_t> order(rows->size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Places are known for result_ alone; other rows keep their order. Places 7, 2, 5 give the order
  // 1, 2, 0.
  if (rows == &result_ && resultPlaces_.size() == rows->size())
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return resultPlaces_[a] < resultPlaces_[b]; });
  std::vector<DecisionResultRecord> ordered;
  ordered.reserve(rows->size());
  for (size_t i : order) ordered.push_back((*rows)[i]);
  return ordered;
}

std::vector<DecisionResultRecord> CQBPoolView::TodayRows() {
  std::vector<DecisionResultRecord> rows;
  rows.reserve(Quotes().size());
  for (const auto& [stock, quote] : Quotes())
    if (quote.decision > 0) rows.push_back(RowFromQuote(stock, quote));
  OrderByCodeList(rows);
  return rows;
}

bool CQBPoolView::UsesServerField(int field) const {
  return field == kDecisionField || CDecisionToolView::UsesServerField(field);
}

bool CQBPoolView::ApplyServerField(DecisionQuote& quote, const ServerSortRecord& record) {
  if (record.m_wKind != kDecisionField) return CDecisionToolView::ApplyServerField(quote, record);
  // Field 230 ends up here as an int, with values beyond its range held at the limit.
  quote.decision = SaturateToInt(ServerSortValue(record));
  return true;
}
