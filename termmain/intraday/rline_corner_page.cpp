/*
 * Builds a name line and three alternative tab sheets as child windows and lets the current stock
 * decide which sheet is visible and active. OnCreate makes the objects in BuildPages, then their
 * windows; OnSize places them. Which sheet is on show is not stored: ShownContainer and ShownSheet
 * ask the owner's stock afresh at every call, and the forwarding methods rely on them.
 * ShowSheetForStock must therefore run after a change of stock, so that the visible window is the
 * one that gets the calls.
 */
#include "rline_corner_page.h"

#include <new>

#include "byte_io.h"
#include "container_wnd.h"
#include "corner_page_state.h"
#include "dc.h"
#include "fenbi_wnd.h"
#include "index_buy_sell_wnd.h"
#include "order_wnd.h"
#include "panel_feeds.h"
#include "quote_board_wnd.h"
#include "quote_text.h"
#include "split_layout.h"
#include "stock.h"
#include "tab_wnd.h"
#include "zjlp_factory.h"

namespace {

// A plate of one child that fills it.
CBaseWndPlate* PlateOf(CBaseWnd* child) {
  auto* plate = new (std::nothrow) CBaseWndPlate;
  if (!plate) {
    delete child;
    return nullptr;
  }
  plate->AddChild(child);
  plate->SetLayout(new (std::nothrow)
                       CSplitLayout(CSplitLayout::kLeftRight, CSplitLayout::kFraction, 1.0f, nullptr, nullptr, TRUE));
  return plate;
}

void Destroy(CWnd* wnd) {
  // After a failed build an object can exist without a window, because windows are made only once
  // BuildPages has succeeded.
  if (wnd && ::IsWindow(wnd->m_hWnd)) wnd->DestroyWindow();
}

}  // namespace

CRlineCornerPage::CRlineCornerPage(IStockHolder* owner) : owner_(owner) {}

CRlineCornerPage::~CRlineCornerPage() { DestroyChildren(); }

// Without an owner or a stock both kind tests answer FALSE, which makes the basic sheet the
// default.
BOOL CRlineCornerPage::IsLevel2Stock() {
  CStock* stock = owner_ ? owner_->GetStock() : nullptr;
  return stock && HasMarketDynInfo(&stock->GetStockInfo());
}

BOOL CRlineCornerPage::IsIndexStock() {
  CStock* stock = owner_ ? owner_->GetStock() : nullptr;
  return stock && stock->GetStockInfo().IsIndex();
}

// Creates objects only, no windows. On FALSE the members made so far stay set, and the caller has
// to run DestroyChildren.
BOOL CRlineCornerPage::BuildPages() {
  nameHeader_ = new (std::nothrow) CNameCodeWnd(owner_);
  if (!nameHeader_) return FALSE;

  level2Sheet_ = new (std::nothrow) CTabSheet(TRUE);
  if (!level2Sheet_) return FALSE;
  CBaseWndPlate* fenbi = PlateOf(new (std::nothrow) CFenbiWnd(owner_));
  if (!fenbi) return FALSE;
  fenbi->EnableMaximize();
  level2Sheet_->AddPage("分笔", fenbi);
  auto* itemized = new (std::nothrow) CBaseWndPlate;
  if (!itemized) return FALSE;
  level2Sheet_->AddPage("逐笔", itemized);
  // The quote board keeps its 120 pixels; the trades get the rest.
  itemized->AddChild(new (std::nothrow) CQuoteBoardWnd(owner_));
  itemized->AddChild(new (std::nothrow) CItemizedOrderWnd(owner_));
  itemized->SetLayout(new (std::nothrow) CSplitLayout(CSplitLayout::kTopBottom, CSplitLayout::kFirstPixels, 120.0f,
                                                      nullptr, nullptr, TRUE));
  level2Sheet_->AddPage("资金", MakeZjlpWnd(owner_));

  basicSheet_ = new (std::nothrow) CTabSheet(TRUE);
  if (!basicSheet_) return FALSE;
  // One window class serves all three pages; only the number passed tells them apart.
  basicSheet_->AddPage("笔", new (std::nothrow) CIndexBuySellWnd(owner_, 1));
  basicSheet_->AddPage("价", new (std::nothrow) CIndexBuySellWnd(owner_, 2));
  basicSheet_->AddPage("分", new (std::nothrow) CIndexBuySellWnd(owner_, 3));
  basicSheet_->AddPage("金", MakeZjlpWnd(owner_));
  basicPlate_ = PlateOf(basicSheet_);
  if (!basicPlate_) {
    delete basicSheet_;
    basicSheet_ = nullptr;
    return FALSE;
  }

  indexSheet_ = new (std::nothrow) CTabSheet(TRUE);
  if (!indexSheet_) return FALSE;
  indexSheet_->AddPage("笔", new (std::nothrow) CIndexBuySellWnd(owner_, 1));
  indexSheet_->AddPage("价", new (std::nothrow) CIndexBuySellWnd(owner_, 2));
  indexSheet_->AddPage("分", new (std::nothrow) CIndexBuySellWnd(owner_, 3));
  return TRUE;
}

// Serves both a failed OnCreate and the destructor. Pointers are nulled after the delete, so a
// second run finds nothing left to do.
void CRlineCornerPage::DestroyChildren() {
  Destroy(nameHeader_);
  delete nameHeader_;
  nameHeader_ = nullptr;
  Destroy(basicPlate_);
  // The plate owns the basic sheet, so the sheet is deleted directly only when there is no plate.
  if (basicPlate_) {
    delete basicPlate_;  // and the basic sheet with it
  } else {
    delete basicSheet_;
  }
  basicPlate_ = nullptr;
  basicSheet_ = nullptr;
  Destroy(level2Sheet_);
  delete level2Sheet_;
  level2Sheet_ = nullptr;
  Destroy(indexSheet_);
  delete indexSheet_;
  indexSheet_ = nullptr;
}

int CRlineCornerPage::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!BuildPages()) {
    DestroyChildren();
    return -1;
  }
  // A placeholder size; OnSize gives the children their real rectangles.
  const RECT initial{0, 0, 1, 1};
  nameHeader_->CreateChild(initial, this, kNameHeaderId, TRUE);
  basicPlate_->CreateChild(initial, this, kBasicPlateId, TRUE);
  level2Sheet_->CreateChild(initial, this, kLevel2SheetId, TRUE);
  indexSheet_->CreateChild(initial, this, kIndexSheetId, TRUE);
  basicSheet_->SelectPageByName("金");
  level2Sheet_->SelectPageByName("资金");
  return 0;
}

void CRlineCornerPage::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A size message can arrive before the children are built, or after they are gone.
  if (!nameHeader_ || !basicPlate_ || !level2Sheet_ || !indexSheet_) return;
  RECT client{};
  GetClientRect(&client);
  const RECT header{client.left, client.top, client.right, client.top + kHeaderHeight};
  // In a client area 400 pixels high the header takes 0 to 25 and the sheets 25 to 400. Hidden
  // containers are sized too, so switching sheets needs no new layout.
  const RECT rest{client.left, client.top + kHeaderHeight, client.right, client.bottom};
  nameHeader_->MoveWindow(&header, TRUE);
  for (CWnd* container :
       {static_cast<CWnd*>(basicPlate_), static_cast<CWnd*>(level2Sheet_), static_cast<CWnd*>(indexSheet_)})
    container->MoveWindow(&rest, TRUE);
}

void CRlineCornerPage::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  dc.FillSolidRect(&client, PanelColour(15));
}

// TRUE tells Windows that the background is done, which avoids a flash before OnPaint fills it.
BOOL CRlineCornerPage::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CRlineCornerPage::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  return CWnd::OnSetCursor(wnd, hitTest, message);
}

// The index test comes first, so an index gets the index sheet even in a market with level-2
// quotes. ShownSheet must test in the same order; the two differ only for the basic kind, where
// this one returns the plate around the sheet.
CBaseWnd* CRlineCornerPage::ShownContainer() {
  if (IsIndexStock()) return indexSheet_;
  if (IsLevel2Stock()) return level2Sheet_;
  return basicPlate_;
}

CTabSheet* CRlineCornerPage::ShownSheet() {
  if (IsIndexStock()) return indexSheet_;
  if (IsLevel2Stock()) return level2Sheet_;
  return basicSheet_;
}

void CRlineCornerPage::ShowSheetForStock() {
  if (!nameHeader_ || !basicPlate_ || !level2Sheet_ || !indexSheet_) return;
  nameHeader_->OnStockChanged(FALSE);
  CBaseWnd* shown = ShownContainer();
  for (CBaseWnd* container : {static_cast<CBaseWnd*>(indexSheet_), static_cast<CBaseWnd*>(level2Sheet_),
                              static_cast<CBaseWnd*>(basicPlate_)}) {
    if (!::IsWindow(container->m_hWnd)) continue;
    if (container == shown) {
      container->ShowWindow(SW_SHOW);
      // Only the container on show hears of the new stock; a hidden one is told when its turn
      // comes.
      container->OnStockChanged(FALSE);
    } else {
      container->ShowWindow(SW_HIDE);
    }
  }
}

void CRlineCornerPage::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  // HasSheets does not cover the basic plate, which ShownContainer may return, hence the separate
  // test.
  if (basicPlate_ && HasSheets()) ShownContainer()->SubscribeData(collector, cookie);
}

void CRlineCornerPage::OnData(int kind, RcvDataPacket* packet) {
  if (basicPlate_ && HasSheets()) ShownContainer()->OnData(kind, packet);
}

void CRlineCornerPage::RedrawNow(int hint) {
  if (basicPlate_ && HasSheets()) ShownContainer()->RedrawNow(hint);
}

void CRlineCornerPage::OnMinuteCursor(int minute) {
  if (basicPlate_ && HasSheets()) ShownContainer()->OnMinuteCursor(minute);
}

BOOL CRlineCornerPage::SelectPage(int index) {
  if (!HasSheets()) return FALSE;
  return ShownSheet()->SelectPage(index);
}

int CRlineCornerPage::GetCurPage() {
  if (!HasSheets()) return -1;
  return ShownSheet()->GetCurPage();
}

int CRlineCornerPage::SaveState(uint8_t* buffer, int size) {
  if (!HasSheets()) return -1;
  CString caption;
  ShownSheet()->GetCurPageName(caption);
  // The record holds a code made from the caption, not the index, because positions differ between
  // sheets: the third page is 资金 on the level-2 sheet but 分 on the basic one.
  return EncodeCornerPageState(CornerPageCode(caption.GetString()), buffer, size);
}

BOOL CRlineCornerPage::LoadState(const uint8_t* buffer, int size, BOOL apply) {
  int code = 0;
  if (!DecodeCornerPageState(buffer, size, &code)) return FALSE;
  // Without apply the call only checks that the record can be decoded.
  if (!apply) return TRUE;
  if (HasSheets()) {
    CTabSheet* sheet = ShownSheet();
    sheet->ShowPage(CornerPageCaption(code, sheet == level2Sheet_));
  }
  return TRUE;
}

uint8_t* CRlineCornerPage::SaveBlob(int* outSize) {
  auto* blob = new uint8_t[4];
  // The index is stored as four little-endian bytes; -1, for missing sheets, becomes FF FF FF FF
  // and reads back as -1.
  quill::StoreU32LE(blob, uint32_t(GetCurPage()));
  if (outSize) *outSize = 4;
  return blob;
}

void CRlineCornerPage::LoadBlob(const void* data, int size) {
  if (!data || size != 4) return;
  SelectPage(int(quill::LoadU32LE(static_cast<const uint8_t*>(data))));
}
