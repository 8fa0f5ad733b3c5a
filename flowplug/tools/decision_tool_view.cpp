#include "decision_tool_view.h"

#include <algorithm>

#include "decision_quotes.h"
#include "kline_pane_wnd.h"
#include "result_lists.h"
#include "tlv.h"
#include "tool_state.h"

CDecisionToolView::CDecisionToolView(const DecisionToolSpec& spec)
    : CPaneToolWnd(spec.pane), listToolValue_(spec.listToolValue) {}

CDecisionToolView::~CDecisionToolView() { StopWorker(true); }

std::unique_ptr<CDecisionResultList> CDecisionToolView::MakeList() {
  return std::make_unique<CDecisionResultList>(this, listToolValue_);
}

// ---- the calculation ----

void CDecisionToolView::ScanInOrder(const std::function<void(IStockObject*, int place)>& analyse, LPARAM result,
                                    bool spread) {
  codeOrder_.clear();
  auto done = [&] { SendCalcDone(0, result); };
  if (!spread) {
    int position = 0;
    RunCodeListScan(
        [&](IStockObject* stock) {
          codeOrder_.emplace(stock, position);
          analyse(stock, position++);
        },
        done);
    return;
  }
  // The places in the list order the stocks as the positions of a scan in
  // turn would; a stock listed twice keeps its first.
  RunSpreadCodeListScan(
      [&](IStockObject* stock, int place) {
        {
          std::lock_guard<std::mutex> hold(scanLock_);
          auto [it, fresh] = codeOrder_.emplace(stock, place);
          if (!fresh && place < it->second) it->second = place;
        }
        analyse(stock, place);
      },
      done);
}

void CDecisionToolView::OrderByCodeList(std::vector<DecisionResultRecord>& rows) const {
  // A list with a sort column puts the rows in its own order.
  if (List() && List()->GetSortColumn() >= 1) return;
  const int outside = int(codeOrder_.size());
  std::vector<std::pair<int, size_t>> keys;
  keys.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto it = codeOrder_.find(rows[i].stock);
    keys.emplace_back(it == codeOrder_.end() ? outside : it->second, i);
  }
  // Stocks outside the list keep the order they came in.
  std::sort(keys.begin(), keys.end());
  std::vector<DecisionResultRecord> ordered;
  ordered.reserve(rows.size());
  for (const auto& k : keys) ordered.push_back(rows[k.second]);
  rows.swap(ordered);
}

LRESULT CDecisionToolView::OnCalcDone(WPARAM, LPARAM lParam) {
  std::vector<DecisionResultRecord> rows;
  if (!FlowIsTodayMode(calcDate_)) {
    rows = PastRows(lParam);
  } else {
    rows = TodayRows();
    RestartRebuildTimer();
  }
  if (List()) List()->SetRows(rows.data(), int(rows.size()));
  return 0;
}

void CDecisionToolView::RebuildTodayRows() {
  const std::vector<DecisionResultRecord> rows = TodayRows();
  if (List()) List()->SetRows(rows.data(), int(rows.size()));
}

// ---- state ----
//
//   0xFF calculation date (u32)   0xFE horizontal ratio (float)
//   0xFD vertical ratio (float)   0xFA panes-hidden flag (i32)
//   0xFC list state   0xFB upper pane's chart   0xFA lower pane's chart

int CDecisionToolView::SaveState(BYTE* buffer, int size) {
  CDecisionResultList* list = List();
  CKLinePaneWnd *upper = UpperPane(), *lower = LowerPane();
  if (!buffer || size <= 0 || !list || !upper || !lower) return -1;
  int at = 0;
  const int32_t hidden = panesHidden_;
  if (!TlvPut(buffer, 0xFF, 4, &calcDate_, size, &at) || !TlvPut(buffer, 0xFE, 4, &hRatio_, size, &at) ||
      !TlvPut(buffer, 0xFD, 4, &vRatio_, size, &at) || !TlvPut(buffer, 0xFA, 4, &hidden, size, &at))
    return -1;
  if (!PutChildState(buffer, size, &at, 0xFC, [list](BYTE* b, int n) { return list->SaveState(b, n); }) ||
      !PutChildState(buffer, size, &at, 0xFB, [upper](BYTE* b, int n) { return upper->SaveState(b, n); }) ||
      !PutChildState(buffer, size, &at, 0xFA, [lower](BYTE* b, int n) { return lower->SaveState(b, n); }))
    return -1;
  return at;
}

BOOL CDecisionToolView::LoadState(const BYTE* state, int length, BOOL apply) {
  // The record comes from the chat program: it is read whole before
  // anything is taken.
  DecisionViewRecord r;
  if (!ReadDecisionViewRecord(state, length, &r)) return 0;
  const int at = r.nestedAt;
  if (apply) {
    hRatio_ = r.horizontalRatio;
    vRatio_ = r.verticalRatio;
    if ((r.panesHidden != 0) != (panesHidden_ != 0)) {
      TogglePanes();
    } else {
      LayOut();
    }
    if (r.calcDate != PickerDate()) SetPickerDate(r.calcDate);
  }
  BOOL result = 1;
  TlvWalk(state + at, length - at, [&](uint8_t tag, const uint8_t* payload, int n) {
    BOOL answer = 1;
    if (tag == 0xFC && List()) answer = List()->LoadState(payload, n, apply);
    if (tag == 0xFB && UpperPane()) answer = UpperPane()->LoadState(payload, n, apply);
    if (tag == 0xFA && LowerPane()) answer = LowerPane()->LoadState(payload, n, apply);
    if (!answer) result = 0;
    return true;
  });
  if (apply) OnStateApplied();
  return result;
}
