/*
 * Picks stocks by their fund behaviour in two stages. ScanMarket runs the analyzer over the stocks
 * for the calculation date and keeps each passing record in results_. PastRows returns those
 * records as they are, while TodayRows passes them through LiveRule together with the quote values
 * that ApplyServerField stores from server records. The thresholds ld_ and gs_ are used only by
 * LiveRule, so they have no effect on a past day.
 */
#include "zj_pool_view.h"

#include <cstring>

#include "decision_quotes.h"
#include "fund_flow_plugin.h"
#include "packet_records.h"
#include "stock_objects.h"

namespace {

const int kOwnFields[] = {185, 166, 167, 170};

const DecisionToolSpec kSpec{{
    {"ZJPoolView", "资金决策", 0xF6, 1001, kSlotZJPool, kWorkerZJPool,
     "【资金决策】\r\n\r\n供求资金的拉升&打压资金和跟风&杀跌资金，不同强势作用的结果。包括强势拉升；拉升、跟风共同进入、"
     "热捧跟风三种类型。同时，技术形态形成上升趋势。"},
    "ZJPool_RLINE",
    "ZJPool_KLINE",
    {62, 66, 85},
    "资金决策：供求资金的拉升&打压资金和跟风&杀跌资金，不同强势作用的结果。包括强势拉升；拉升、跟风共同进入、热捧跟风"
    "三种类型。同时，技术形态形成上升趋势。\r\n股市有风险，投资需谨慎！",
    kOwnFields,
    4},
    0,
};

}  // namespace

FlowToolMaker ZJPoolViewMakers() { return FlowToolMakersOf<CZJPoolView>(); }

CZJPoolView::CZJPoolView() : CDecisionToolView(kSpec) {}

// The stop belongs in this destructor: results_ and analyzer_ are destroyed before the base
// destructor runs, and a scan still going would use them.
CZJPoolView::~CZJPoolView() { StopWorker(true); }

void CZJPoolView::PrepareCalculation() {
  ld_ = ReadPoolsNumber("FundPool", "LD", "30");
  gs_ = ReadPoolsNumber("FundPool", "GS", "30");
}

void CZJPoolView::ScanMarket() {
  results_.clear();
  CFundFlowPlugin* plugin = Flow().plugin;
  const uint32_t date = calcDate_;
  const uint32_t tradeDate = FlowTradeDate();
  ScanInOrder(
      [&](IStockObject* stock, int) {
        DecisionResultRecord rec;
        // The bars of the day read alone; the whole series only for a stock
        // whose money passes, read for the test and let go after it.
        IKDataObject* all = nullptr;
        // Copies the full series at most once per stock and falls back to the plugin's day data
        // when the copy fails. Only near and all are released below; the plugin's object is not.
        auto whole = [&] {
          if (!all) all = CopyDayBarsFrom(stock, 0, 0);
          return all ? all : plugin ? plugin->GetDayKData(stock) : nullptr;
        };
        IKDataObject* near = CopyDayBarsFrom(stock, date, 2);
        const bool passes = analyzer_.AnalyzeStock(date, stock, rec, tradeDate, near ? near : whole(), whole);
        for (IKDataObject* k : {near, all})
          if (k) k->Release();
        if (!passes) return;
        // Only the map write is under the lock, so the analysis of other stocks need not wait for
        // it.
        std::lock_guard<std::mutex> hold(scanLock_);
        results_[stock] = rec;
      },
      LPARAM(&results_), true);
}

std::vector<DecisionResultRecord> CZJPoolView::PastRows(LPARAM) {
  std::vector<DecisionResultRecord> rows;
  rows.reserve(results_.size());
  for (const auto& [stock, rec] : results_) rows.push_back(rec);
  // The order of a map keyed by stock says nothing to the user, so the rows are sorted afterwards.
  OrderByCodeList(rows);
  return rows;
}

bool CZJPoolView::LiveRule(const DecisionResultRecord& rec, const DecisionQuote& q, DecisionResultRecord* row) const {
  const float c1 = rec.Float(DecisionResultRecord::kToolValue1);
  const float lift = rec.Float(DecisionResultRecord::kToolValue2);
  const float follow = rec.Float(DecisionResultRecord::kToolValue3);
  const bool flagA = (rec.Flags() & 0xFF) != 0;
  const bool flagB = (rec.Flags() & 0xFF00) != 0;
  if (!(c1 >= 0 && c1 <= q.smoothedChange)) return false;
  // With both thresholds at 30, lift 35, flagA set and a live lift of 2 pass; a lift of exactly 30
  // does not. With flagB set, either threshold will do, but the live follow value must be
  // positive.
  const bool live = (lift > ld_ && flagA && q.lift > 0) || (lift > ld_ && flagB && q.follow > 0) ||
                    (follow > gs_ && flagB && q.follow > 0);
  if (!live) return false;
  if (row) *row = OverlayQuote(rec, q);
  return true;
}

std::vector<DecisionResultRecord> CZJPoolView::TodayRows() {
  std::vector<DecisionResultRecord> rows;
  const StockMap<DecisionQuote>& quotes = Quotes();
  for (const auto& [stock, rec] : results_) {
    const auto q = quotes.find(stock);
    DecisionResultRecord row;
    if (q != quotes.end() && LiveRule(rec, q->second, &row)) rows.push_back(row);
  }
  OrderByCodeList(rows);
  return rows;
}

bool CZJPoolView::UsesServerField(int field) const {
  return field == 166 || field == 167 || field == 170 || CDecisionToolView::UsesServerField(field);
}

bool CZJPoolView::ApplyServerField(DecisionQuote& quote, const ServerSortRecord& record) {
  switch (record.m_wKind) {
    case 166:
      quote.lift = float(ServerSortValue(record));
      return true;
    case 167:
      quote.follow = float(ServerSortValue(record));
      return true;
    case 170: {
      // The server sends today's smoothed change in thousandths, whatever
      // the scale byte says.
      int64_t raw;
      std::memcpy(&raw, &record.m_nValue, sizeof raw);
      quote.smoothedChange = float(double(raw) * 0.001);
      return true;
    }
    default:
      return CDecisionToolView::ApplyServerField(quote, record);
  }
}

void CZJPoolView::OnStateApplied() {
  // A restored view computes its stored date again.
  if (!m_hWnd) return;
  StopWorker(false);
  StartCalculation();
}
