#include "qb_pool_view.h"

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

CQBPoolView::~CQBPoolView() { StopWorker(true); }

bool CQBPoolView::Analyse(IStockObject* stock, DecisionResultRecord& rec) {
  CFundFlowPlugin* plugin = Flow().plugin;
  if (!stock || !plugin) return false;
  auto it = series_.find(stock);
  if (it == series_.end()) {
    std::vector<TechSignalRecord> built;
    analyzer_.BuildIndexRelativeSeries(stock, built, Flow().receiver, plugin->GetDayKData(stock));
    it = series_.emplace(stock, built.empty() ? nullptr : std::make_unique<std::vector<TechSignalRecord>>(built))
             .first;
  }
  const std::vector<TechSignalRecord>* series = it->second.get();
  if (!series) return false;
  IKDataObject* k = plugin->GetDayKData(stock);
  if (!k || k->GetSize() != int(series->size())) return false;
  const uint32_t date = calcDate_;
  const int index = k->GetAboutIndexByDate(date);
  // The found index is checked before its date is read.
  if (index < 0 || index >= k->GetSize()) return false;
  if (k->GetDate(index) != date || int32_t((*series)[size_t(index)].bits) <= 0) return false;
  if (const kdata_t* bar = k->ElementAt(index)) {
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
  ScanInOrder(
      [this](IStockObject* stock) {
        DecisionResultRecord rec;
        rec.stock = stock;
        if (Analyse(stock, rec)) result_.push_back(rec);
      },
      LPARAM(&result_));
}

std::vector<DecisionResultRecord> CQBPoolView::PastRows(LPARAM result) {
  const auto* rows = reinterpret_cast<const std::vector<DecisionResultRecord>*>(result);
  return rows ? *rows : std::vector<DecisionResultRecord>();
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
  quote.decision = SaturateToInt(ServerSortValue(record));
  return true;
}
