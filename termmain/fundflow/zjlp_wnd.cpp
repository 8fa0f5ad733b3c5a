/*
 * Hosts two child panels, one above the other, and passes the chart's events on to them: redraws,
 * data, cursor moves and stock changes. A stock change ends in RequestFundData, which sends four
 * requests and keeps their ids in outstanding_; OnData lets a reply through only while its id is
 * there. requested_ remembers the stocks already asked for, so coming back to one sends nothing.
 * CreateChildren has to run first, because subscriptions, data and layout are skipped until both
 * panels exist.
 */
#include "zjlp_wnd.h"

#include <new>

#include "back_buffer_dc.h"
#include "database.h"
#include "dc.h"
#include "l1_zj_cor_page.h"
#include "luopan_zj_wnd.h"
#include "profile.h"
#include "stock.h"
#include "terminal_globals.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// Takes the pointer by reference to leave it null, so a second call does nothing. The window is
// destroyed before the delete, while its object can still handle the messages this sends.
void DestroyPanel(CBaseWnd*& panel) {
  if (!panel) return;
  if (::IsWindow(panel->m_hWnd)) panel->DestroyWindow();
  delete panel;
  panel = nullptr;
}

}  // namespace

CZJLPWnd::CZJLPWnd(IStockHolder* owner, DrawContext* chartLink) : CStockWnd(owner), chartLink_(chartLink) {
  requested_.reserve(17);
  outstanding_.reserve(17);
}

CZJLPWnd::~CZJLPWnd() {
  CancelRequests();
  // The members are cleared before the teardown starts, so a call that comes back into this window
  // meanwhile finds no panels. The locals also give DestroyPanel the CBaseWnd* variables its
  // reference needs.
  CBaseWnd* page = page_;
  CBaseWnd* behaviour = behaviour_;
  page_ = nullptr;
  behaviour_ = nullptr;
  DestroyPanel(page);
  DestroyPanel(behaviour);
}

bool CZJLPWnd::BothChildren() const { return page_ && behaviour_; }

void CZJLPWnd::CreateChildren(const CRectArray&) {
  const RECT none{0, 0, 0, 0};
  // A failed allocation leaves the pointer null, and a later call tries again for the missing
  // panel only.
  if (!page_) {
    page_ = new (std::nothrow) CL1ZJCorPage(GetOwnerHolder(), chartLink_, chartLink_ == nullptr);
    if (page_) page_->CreateChild(none, this, NextPanelId(), FALSE);
  }
  if (!behaviour_) {
    behaviour_ = new (std::nothrow) CLuoPanZJWnd(GetOwnerHolder(), chartLink_, FALSE);
    if (behaviour_) behaviour_->CreateChild(none, this, NextPanelId(), FALSE);
  }
  // The panels were created with an empty rectangle and get their size here.
  RecalcLayout();
}

void CZJLPWnd::RedrawNow(int hint) {
  CStockWnd::RedrawNow(hint);
  if (page_) page_->RedrawNow(hint);
  if (behaviour_) behaviour_->RedrawNow(hint);
}

void CZJLPWnd::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (!BothChildren()) return;
  page_->SubscribeData(collector, param);
  behaviour_->SubscribeData(collector, param);
}

void CZJLPWnd::OnData(int kind, RcvDataPacket* packet) {
  if (!BothChildren() || !packet) return;
  // Id 0 marks a packet that answers no request, so it skips the check.
  if (packet->m_nRequestId != 0) {
    // One reply per request: a reply in parts comes as one packet, and a
    // second packet of the id is stale.
    auto it = outstanding_.find(packet->m_nRequestId);
    if (it == outstanding_.end()) return;
    outstanding_.erase(it);
  }
  page_->OnData(kind, packet);
  behaviour_->OnData(kind, packet);
}

void CZJLPWnd::OnChartCursorChanged() {
  if (page_) page_->OnChartCursorChanged();
  if (behaviour_) behaviour_->OnChartCursorChanged();
}

void CZJLPWnd::OnMinuteCursor(int minute) {
  if (!BothChildren()) return;
  page_->OnMinuteCursor(minute);
  behaviour_->OnMinuteCursor(minute);
}

void CZJLPWnd::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  // -1 stands for no stock, so losing the stock counts as a change too.
  const int id = stock ? int(stock->GetStkID()) : -1;
  if (!force && id == GetLastStockId()) return;
  SetLastStockId(id);
  for (CBaseWnd* child : {static_cast<CBaseWnd*>(page_), static_cast<CBaseWnd*>(behaviour_)}) {
    if (!child) continue;
    if (::IsWindow(child->m_hWnd) && !child->IsWindowVisible()) child->ShowWindow(SW_SHOWNOACTIVATE);
    child->OnStockChanged(force);
  }
  RequestFundData();
}

void CZJLPWnd::RequestFundData() {
  CStock* stock = GetStock();
  if (!stock) return;
  const uint32_t stkId = stock->GetStkID();
  if (requested_.count(stkId)) return;
  CancelRequests();
  INetAsyncRequest* net = GetNetRequest();
  if (net) {
    const char* code = stock->GetStockMarketCode();
    CStDatabase* db = AfxGetDB();
    IStkReceiver* receiver = GetStkReceiver();
    const int to = receiver ? int(receiver->GetTradeDate()) : 0;
    // A result of -1 is no request id. Stored, it would turn into 4294967295 and later be handed
    // to CancelRequest.
    const auto keep = [&](int id) {
      if (id != -1) outstanding_.insert(uint32_t(id));
    };
    keep(net->RequestHistory(DATAKIND_FUNDFORECAST, code, 0, 0, 1, -1));
    keep(net->RequestHistory(DATAKIND_FUNDACTION, code, 0, 0, 1, -1));
    // The two day series are asked for from the last date the database has for them, or 0 without
    // a database.
    keep(net->RequestItem(code, DATAKIND_FUNDACTION_DAY, db ? int(db->GetLastDate(DATAKIND_FUNDACTION_DAY, code)) : 0,
                          to, 1, 0x7FFFFFFF));
    keep(net->RequestItem(code, DATAKIND_FUNDFLOW_DAY, db ? int(db->GetLastDate(DATAKIND_FUNDFLOW_DAY, code)) : 0, to,
                          1, 0x7FFFFFFF));
  }
  requested_.insert(stkId);
}

void CZJLPWnd::CancelRequests() {
  if (INetAsyncRequest* net = GetNetRequest())
    for (uint32_t id : outstanding_) net->CancelRequest(id);
  // With the ids gone, OnData drops replies that still arrive for them.
  outstanding_.clear();
}

void CZJLPWnd::RecalcLayout() {
  if (!BothChildren() || !::IsWindow(m_hWnd)) return;
  RECT client{};
  GetClientRect(&client);
  const int h = client.bottom - client.top;
  const int w = client.right - client.left;
  // At a height of 401, a is 200: the page takes rows 0 to 199, row 200 stays free between the
  // panels, and the lower one gets the 200 rows from 201 on.
  const int a = int(float(h) * split_);
  if (::IsWindow(page_->m_hWnd)) page_->MoveWindow(client.left, client.top, w, a, TRUE);
  if (::IsWindow(behaviour_->m_hWnd)) behaviour_->MoveWindow(client.left, client.top + a + 1, w, h - a - 1, TRUE);
}

void CZJLPWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  dc->FillSolidRect(&client, Colour(15));
  dc->Draw3dRect(&client, Colour(16), Colour(16));
  const int t = client.top + 30;
  const int y = t + int(float(client.bottom - t) * 0.5f);
  DrawLine(dc, client.left, y, client.right, y, Colour(16), 1, PS_SOLID);
}
