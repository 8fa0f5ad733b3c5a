#include "graph_corner_page.h"

#include <cstring>
#include <new>

#include "container_wnd.h"
#include "corner_page_state.h"
#include "kline_corner_codes.h"
#include "dc.h"
#include "fenbi_wnd.h"
#include "index_buy_sell_wnd.h"
#include "order_wnd.h"
#include "panel_feeds.h"
#include "profile.h"
#include "quote_board_wnd.h"
#include "split_layout.h"
#include "stock.h"
#include "stock_holder.h"
#include "tab_wnd.h"
#include "zjlp_factory.h"

namespace {

KLineCornerPanels DefaultPanels() {
  KLineCornerPanels p;
  p.fundFlow = [](IStockHolder* holder, DrawContext*) { return MakeZjlpWnd(holder); };
  return p;
}

CBaseWndPlate* PlateOf(std::initializer_list<CBaseWnd*> children, CLayout* layout) {
  auto* plate = new (std::nothrow) CBaseWndPlate;
  if (!plate) {
    for (CBaseWnd* c : children) delete c;
    delete layout;
    return nullptr;
  }
  plate->EnableMaximize();
  for (CBaseWnd* c : children) plate->AddChild(c);
  plate->SetLayout(layout);
  return plate;
}

void Destroy(CWnd*& wnd) {
  if (!wnd) return;
  if (::IsWindow(wnd->m_hWnd)) wnd->DestroyWindow();
  delete wnd;
  wnd = nullptr;
}

}  // namespace

KLineCornerPanels& CornerPanels() {
  static KLineCornerPanels panels = DefaultPanels();
  return panels;
}

void ResetCornerPanels() { CornerPanels() = DefaultPanels(); }

CGraphCornerPage::CGraphCornerPage(IStockHolder* holder, DrawContext* context) : holder_(holder), context_(context) {}

CGraphCornerPage::~CGraphCornerPage() { DestroyChildren(); }

BOOL CGraphCornerPage::CreateChild(const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id);
}

bool CGraphCornerPage::IsLevel2Stock() {
  CStock* stock = holder_ ? holder_->GetStock() : nullptr;
  return stock && HasMarketDynInfo(&stock->GetStockInfo());
}

CTabSheet* CGraphCornerPage::ShownSheet() {
  if (!Complete()) return nullptr;
  CStock* stock = holder_ ? holder_->GetStock() : nullptr;
  if (!stock) return basicSheet_;
  if (stock->GetStockInfo().IsIndex()) return indexSheet_;
  if (HasMarketDynInfo(&stock->GetStockInfo())) return fullSheet_;
  return basicSheet_;
}

BOOL CGraphCornerPage::BuildPanels() {
  KLineCornerPanels& make = CornerPanels();
  auto panel = [&](CBaseWnd* (*maker)(IStockHolder*, DrawContext*)) -> CBaseWnd* {
    return maker ? maker(holder_, context_) : nullptr;
  };
  auto level1 = [&](int mode) -> CBaseWnd* { return make.level1 ? make.level1(holder_, context_, mode) : nullptr; };

  nameHeader_ = new (std::nothrow) CNameCodeWnd(holder_);
  if (!nameHeader_) return FALSE;
  fullSheet_ = new (std::nothrow) CTabSheet(TRUE);
  if (!fullSheet_) return FALSE;
  fullSheet_->AddPage("分笔", PlateOf({new (std::nothrow) CFenbiWnd(holder_)},
                                     new (std::nothrow) CSplitLayout(CSplitLayout::kLeftRight, CSplitLayout::kFraction,
                                                                     1.0f, nullptr, nullptr, TRUE)));
  // The quote board keeps its 120 pixels; the orders get the rest.
  fullSheet_->AddPage("逐笔", PlateOf({new (std::nothrow) CQuoteBoardWnd(holder_),
                                      new (std::nothrow) CItemizedOrderWnd(holder_)},
                                     new (std::nothrow) CSplitLayout(CSplitLayout::kTopBottom,
                                                                     CSplitLayout::kFirstPixels, 120.0f, nullptr,
                                                                     nullptr, TRUE)));
  fullSheet_->AddPage("财务", panel(make.financial));
  fullSheet_->AddPage("筹码", panel(make.chips));
  fullSheet_->AddPage("资金", panel(make.fundFlow));

  basicSheet_ = new (std::nothrow) CTabSheet(TRUE);
  if (!basicSheet_) return FALSE;
  basicSheet_->AddPage("笔", level1(1));
  basicSheet_->AddPage("价", level1(2));
  basicSheet_->AddPage("分", level1(3));
  basicSheet_->AddPage("筹", panel(make.chips));
  basicSheet_->AddPage("金", panel(make.fundFlow));

  indexSheet_ = new (std::nothrow) CTabSheet(TRUE);
  if (!indexSheet_) return FALSE;
  indexSheet_->AddPage("笔", new (std::nothrow) CIndexBuySellWnd(holder_, 1));
  indexSheet_->AddPage("价", new (std::nothrow) CIndexBuySellWnd(holder_, 2));
  indexSheet_->AddPage("分", new (std::nothrow) CIndexBuySellWnd(holder_, 3));
  indexSheet_->AddPage("筹", panel(make.chips));
  return TRUE;
}

void CGraphCornerPage::DestroyChildren() {
  for (CWnd** w : {reinterpret_cast<CWnd**>(&nameHeader_), reinterpret_cast<CWnd**>(&basicSheet_),
                   reinterpret_cast<CWnd**>(&fullSheet_), reinterpret_cast<CWnd**>(&indexSheet_)})
    Destroy(*w);
}

int CGraphCornerPage::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!BuildPanels()) {
    DestroyChildren();
    return 0;
  }
  const RECT initial{0, 0, 1, 1};
  nameHeader_->CreateChild(initial, this, kNameHeaderId, TRUE);
  basicSheet_->CreateChild(initial, this, kBasicSheetId, TRUE);
  fullSheet_->CreateChild(initial, this, kFullSheetId, TRUE);
  indexSheet_->CreateChild(initial, this, kIndexSheetId, TRUE);
  SetCaptions();
  return 0;
}

void CGraphCornerPage::SetCaptions() {
  if (!Complete()) return;
  basicSheet_->SelectPageByName("金");
  fullSheet_->SelectPageByName("资金");
  indexSheet_->SelectPageByName("金");
}

void CGraphCornerPage::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (!Complete()) return;
  RECT client{};
  GetClientRect(&client);
  const RECT header{client.left, client.top, client.right, client.top + kHeaderHeight};
  const RECT rest{client.left, client.top + kHeaderHeight, client.right, client.bottom};
  nameHeader_->MoveWindow(&header, TRUE);
  for (CTabSheet* sheet : {basicSheet_, fullSheet_, indexSheet_}) sheet->MoveWindow(&rest, TRUE);
}

void CGraphCornerPage::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  if (client.right > client.left && client.bottom > client.top) dc.FillSolidRect(&client, AfxGetProfile().GetColor(15));
}

BOOL CGraphCornerPage::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CGraphCornerPage::OnStockChanged() {
  if (!Complete()) return;
  nameHeader_->OnStockChanged(FALSE);
  CTabSheet* shown = ShownSheet();
  for (CTabSheet* sheet : {indexSheet_, fullSheet_, basicSheet_}) {
    if (!::IsWindow(sheet->m_hWnd)) continue;
    if (sheet == shown) {
      sheet->ShowWindow(SW_SHOW);
      sheet->OnStockChanged(FALSE);
    } else {
      sheet->ShowWindow(SW_HIDE);
    }
  }
  if (::IsWindow(nameHeader_->m_hWnd)) nameHeader_->Invalidate(TRUE);
}

void CGraphCornerPage::OnCursorMoved() {
  if (CTabSheet* sheet = ShownSheet()) sheet->OnChartCursorChanged();
}

void CGraphCornerPage::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (CTabSheet* sheet = ShownSheet()) sheet->SubscribeData(collector, param);
}

int CGraphCornerPage::OnData(int kind, RcvDataPacket* packet) {
  CTabSheet* sheet = ShownSheet();
  if (!sheet) return 0;
  sheet->OnData(kind, packet);
  return 1;
}

int CGraphCornerPage::SaveState(uint8_t* buffer, int size) {
  CTabSheet* sheet = ShownSheet();
  if (!sheet) return -1;
  CString caption;
  sheet->GetCurPageName(caption);
  return EncodeCornerPageState(KLineCornerCode(caption.GetString()), buffer, size);
}

// A check (apply 0) changes nothing: the tab is selected only when the
// record is applied.
int CGraphCornerPage::LoadState(const uint8_t* data, int size, BOOL apply) {
  int code = 0;
  if (!DecodeCornerPageState(data, size, &code)) return 0;
  CTabSheet* sheet = ShownSheet();
  if (!sheet) return 0;
  if (!apply) return 1;
  const char* caption = KLineCornerCaption(code, IsLevel2Stock());
  if (*caption) sheet->ShowPage(caption);
  return 1;
}
