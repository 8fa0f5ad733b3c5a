/*
 * Draws one record of fund behaviour as a wheel and picks it by cursor: by date when a chart is
 * linked, else by time of day. Daily records are read into daily_ on a new stock or a daily reply,
 * while minute records are merged into the owner's stock. Draw first joins these into records_ and
 * then chooses from them, so the order of the two steps matters. The window keeps a reference to
 * the store's stock object for its daily loads. A click on the small box goes through hooks that
 * can be replaced.
 */
#include "luopan_zj_wnd.h"

#include <algorithm>
#include <cstring>

#include "fund_action_wheel.h"
#include "fund_figures.h"
#include "fund_flow_hooks.h"
#include "kline_helpers.h"
#include "kline_records.h"
#include "lt_records.h"
#include "merge_packet.h"
#include "profile.h"
#include "tech_parameters.h"
#include "stock.h"
#include "stock_holder.h"
#include "stock_objects.h"
#include "tech_param_tree_dlg.h"
#include "terminal_globals.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// A strict order, as the sorts require: two records with the same date and time compare false both
// ways.
bool ByDateAndTime(const SQuillCjData& a, const SQuillCjData& b) {
  return a.m_dwDate != b.m_dwDate ? a.m_dwDate < b.m_dwDate : a.m_dwTime < b.m_dwTime;
}

FundFlowHooks DefaultHooks() {
  // Only the dialog hook gets a default here, so a caller tests each hook before using it.
  FundFlowHooks h;
  h.techParamTree = [](int initial) { return RunTechParamTreeDlg(UINT(initial)); };
  return h;
}

}  // namespace

FundFlowHooks& GetFundFlowHooks() {
  // Made on first use and shared by all callers; the returned reference lets them replace a single
  // hook in place.
  static FundFlowHooks hooks = DefaultHooks();
  return hooks;
}

void ResetFundFlowHooks() { GetFundFlowHooks() = DefaultHooks(); }

// With 100 bars, nothing locked and the cursor on 40 the result is 40; a cursor on 120 gives 99. A
// locked index past the end also gives the last bar and does not fall back to the cursor.
int ChartSelectedBar(const DrawContext* link) {
  if (!link || !link->kdata) return -1;
  const int count = link->kdata->GetSize();
  if (count <= 0) return -1;
  int bar = -1;
  if (link->view) bar = link->view->locked >= 0 ? link->view->locked : link->view->cursor;
  return bar >= 0 && bar < count ? bar : count - 1;
}

// weights_ is a pointer and not a copy, so the weights it points to must outlive this window.
CLuoPanZJWnd::CLuoPanZJWnd(IStockHolder* owner, DrawContext* chartLink, BOOL framed)
    : CStockWnd(owner),
      framed_(framed),
      chartLink_(chartLink),
      weights_(AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights) {
  font_.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
}

CLuoPanZJWnd::~CLuoPanZJWnd() { SetStockObject(nullptr); }

// Takes over the caller's reference and releases the one held before; null just lets go. The old
// one is released first, so the caller must bring a reference of its own even for the same object.
void CLuoPanZJWnd::SetStockObject(IStockObject* object) {
  if (stockObject_) stockObject_->Release();
  stockObject_ = object;
}

void CLuoPanZJWnd::SubscribeData(ISubscriptionCollector* collector, int param) {
  CStock* stock = GetStock();
  IStkReceiver* receiver = GetStkReceiver();
  if (!collector || !stock || !receiver) return;
  if (IStockObject* object = receiver->GetStockById(stock->GetStkID())) {
    collector->AddStock(param, object, DATAKIND_FUNDACTION, 0);
    object->Release();
  }
}

void CLuoPanZJWnd::OnData(int kind, RcvDataPacket* packet) {
  if (!packet) return;
  // Without a chart link a daily reply falls through to the next test and is dropped there.
  if (kind == int(DATAKIND_FUNDACTION_DAY) && IsDayMode()) {
    LoadDaily();
    if (::IsWindow(m_hWnd)) Invalidate(FALSE);
    return;
  }
  if (kind != int(DATAKIND_FUNDACTION)) return;
  // The merge stands first in the condition, so the stock takes the packet even while there is no
  // window to repaint.
  if (MergePacketIntoStock(GetStock(), kind, packet) && ::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CLuoPanZJWnd::LoadDaily() {
  daily_.clear();
  if (!stockObject_ || !IsDayMode()) return;
  int count = 0;
  const auto* stored = static_cast<const SQuillCjData*>(
      stockObject_->LoadData(DATAKIND_FUNDACTION_DAY, int(sizeof(SQuillCjData)), &count));
  if (stored && count > 0) daily_.assign(stored, stored + count);
  // Records already in order are left alone; otherwise those with equal stamps keep their stored
  // order.
  if (!std::is_sorted(daily_.begin(), daily_.end(), ByDateAndTime))
    std::stable_sort(daily_.begin(), daily_.end(), ByDateAndTime);
}

void CLuoPanZJWnd::OnChartCursorChanged() {
  if (!chartLink_ || !chartLink_->kdata) return;
  const int bar = ChartSelectedBar(chartLink_);
  if (bar < 0) return;
  int date = int(chartLink_->kdata->GetDate(bar));
  const int type = chartLink_->kdata->GetKType();
  // Minute periods carry the time in the packed date.
  if (type >= 1 && type <= 5) SplitPackedDateTime(unsigned(date), &date, nullptr);
  dateCursor_ = date;
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CLuoPanZJWnd::OnMinuteCursor(int index) {
  // -1 means that no minute is pointed at. 235959 is the last second of a day, so the lookup by
  // time leaves no record out as too late.
  timeCursor_ = index == -1 ? 235959 : MinuteIndexToTime(index);
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CLuoPanZJWnd::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  const int id = stock ? int(stock->GetStkID()) : -1;
  if (!force && id == GetLastStockId()) return;
  SetLastStockId(id);
  IStkReceiver* receiver = GetStkReceiver();
  // The reference from GetStockById passes into the member, so there is no Release here as there
  // is in SubscribeData.
  SetStockObject(stock && receiver ? receiver->GetStockById(stock->GetStkID()) : nullptr);
  // Must follow SetStockObject, whose object it reads from; without one it leaves daily_ empty.
  LoadDaily();
  if (!stockObject_) return;
  IStockHolder* owner = GetOwnerHolder();
  // In history mode the owner's stock holds a past day, so the store's latest record is kept out
  // of its series.
  if (!owner || !owner->IsHistoryMode()) {
    int found = 0;
    const auto* latest = static_cast<const SQuillCjData*>(
        stockObject_->GetLatestRecord(DATAKIND_FUNDACTION, int(sizeof(SQuillCjData)), &found));
    // stock needs no test: a non-null stockObject_ was fetched through it just above.
    if (latest && found > 0) stock->GetQuillCjData().InsertSort(latest[found - 1]);
  }
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CLuoPanZJWnd::BuildRecordSet() {
  // Built anew for each paint, because the owner's stock can gain records between paints.
  records_.clear();
  if (!stockObject_) return;
  CStock* stock = GetStock();
  const CQuillCjData* day = stock ? &stock->GetQuillCjData() : nullptr;
  if (!IsDayMode()) {
    if (day && day->GetSize() > 0) records_.assign(day->GetData(), day->GetData() + day->GetSize());
  } else {
    records_ = daily_;
    // Today's minutes count as today's day while no daily record has it.
    if (day && day->GetSize() > 0) {
      const SQuillCjData& last = day->ElementAt(day->GetSize() - 1);
      // If the daily records end on the 14th and the last minute is of the 15th, that minute is
      // added; once a daily record of the 15th is there, nothing is. The comparison with back()
      // relies on LoadDaily having sorted by date.
      if (records_.empty() || last.m_dwDate > records_.back().m_dwDate) records_.push_back(last);
    }
  }
  if (!std::is_sorted(records_.begin(), records_.end(), ByDateAndTime))
    std::sort(records_.begin(), records_.end(), ByDateAndTime);
}

bool CLuoPanZJWnd::ChooseRecord(SQuillCjData* out) const {
  if (records_.empty()) return false;
  // A day must match exactly, so a bar whose date has no record gives false. The minute lookup
  // instead searches downwards from the cursor's time. Both work on records_ as BuildRecordSet
  // left it.
  if (IsDayMode()) return FindLtDataExact(records_.data(), int(records_.size()), uint32_t(dateCursor_), out);
  return FindLtDataFloor(records_.data(), int(records_.size()), uint32_t(timeCursor_), out);
}

void CLuoPanZJWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  if (client.right <= client.left || client.bottom <= client.top) return;
  BuildRecordSet();
  dc->FillSolidRect(&client, Colour(15));
  CFont* oldFont = dc->SelectObject(&font_);
  {
    // The inner block lets the pen die only after the old one is back, since a pen must not be
    // deleted while it is selected.
    CPen dotted(PS_DOT, 1, Colour(17));
    CPen* old = dc->SelectObject(&dotted);
    dc->MoveTo(client.left, client.top + 20);
    dc->LineTo(client.right, client.top + 20);
    dc->SelectObject(old);
  }
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(Colour(42));
  RECT title{client.left, client.top, client.right, client.top + 20};
  dc->DrawText("行为资金分析（T+0）", -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  {
    CPen solid(PS_SOLID, 1, Colour(17));
    CPen* old = dc->SelectObject(&solid);
    dc->MoveTo(client.left, client.top);
    dc->LineTo(client.right, client.top);
    dc->SelectObject(old);
  }
  const RECT content{client.left, client.top + 21, client.right, client.bottom};
  SQuillCjData record;
  // Without a match the wheel gets a null record, and the unfilled one is never read.
  const bool found = ChooseRecord(&record);
  DrawFundActionWheel(dc, content, framed_, found ? &record : nullptr, weights_);
  // Opaque text clears its own cell, so the character stays readable over the wheel.
  dc->SetBkMode(OPAQUE);
  dc->SetBkColor(Colour(15));
  dc->SetTextColor(Colour(25));
  dc->TextOut(content.left, content.top, "参", -1);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}

void CLuoPanZJWnd::OnLButtonUp(UINT flags, CPoint point) {
  CStockWnd::OnLButtonUp(flags, point);
  const RECT box = kClickBox;
  // The right and bottom edges lie outside the box: the point (19, 39) is a hit, (20, 20) is not.
  if (point.x < box.left || point.x >= box.right || point.y < box.top || point.y >= box.bottom) return;
  FundFlowHooks& hooks = GetFundFlowHooks();
  // The dialog's result is not looked at, so the notice of changed parameters follows even when it
  // was cancelled.
  if (hooks.techParamTree) hooks.techParamTree(66);
  if (hooks.techParametersChanged) hooks.techParametersChanged();
}
