/*
 * The view keeps a grid over the shared quote-list container, with a tab strip below it that picks
 * the list and two skinned scroll bars beside them. ShowList fills the container, ResizeGrid fits
 * the grid to it, and cell texts are fetched from the container at paint time, so grid row r is
 * stock r - 1 and grid column c is the profile's shown column c - 1. Receiver packets update the
 * stocks in place and then repaint changed cells or sort again, while SubscribeData asks for what
 * the current page and sort need. The indicator sort runs on a worker thread over the same
 * container, which is why reads and sorts take its lock, and that thread has to be joined before
 * the view goes.
 */
#include "slist_view.h"

#include <algorithm>
#include <cstring>

#include "byte_io.h"
#include "clock.h"
#include "domain.h"
#include "host_object.h"
#include "list_state.h"
#include "menu.h"
#include "message_box.h"
#include "names.h"
#include "profile.h"
#include "quote_list_shell.h"
#include "quotenet_api.h"
#include "sort_fields.h"
#include "stock_container.h"
#include "terminal_globals.h"
#include "text_codec.h"
#include "view_messages.h"
#include "view_title.h"
#include "win_thread.h"

IMPLEMENT_DYNCREATE(CSListView, CView)

namespace {

constexpr UINT kTitleString = 45472;
constexpr UINT kStatusString = 45684;
constexpr UINT kFavouritesString = 45712;
constexpr UINT kIdleString = 0xE001;  // AFX_IDS_IDLEMESSAGE
constexpr int kStripHeight = 19;
constexpr int kBelowGrid = 20;
constexpr DWORD kGridStyleCleared = GVS_GRIDLINES | GVS_SCROLLBARS | GVS_BORDER | GVS_AUTOROWHEIGHT;
constexpr DWORD kGridStyleSet = 0xCA0020;
constexpr COLORREF kGridLines = 0x404040;
constexpr int kRowNumberWidth = 45;
constexpr int kHeaderRows = 1;
// ResizeGrid applies this, capped by the column count. With 3, the row number and the first two
// shown columns stay in place while the rest scroll sideways.
constexpr int kScrollingFixedColumns = 3;

// The index here is the tab number that OnTabChosen, SelectTabForListType and kTabListTypes work
// with, so moving a text means changing those three as well.
const char* const kTabTexts[CSListView::kTabCount] = {"分类股▲", "A股", "沪A", "沪B", "深A",    "深B",
                                                      "债券",    "基金", "自选", "分组^", "板块股▲"};
// The list type of tabs 1 to 7.
constexpr int kTabListTypes[] = {0, 6, 9, 10, 11, 12, 7, 8};

// The static local runs its initialiser once per process, however many views are constructed. An
// id that already has a string keeps it.
void RegisterQuoteListStrings() {
  static bool done = [] {
    const std::pair<UINT, const char*> strings[] = {
        {kTitleString, "股票列表"}, {kStatusString, "点击列表头可以排序。"}, {kFavouritesString, "自选股"}};
    for (const auto& [id, text] : strings)
      if (!wp::ui::FindString(id)) wp::ui::RegisterString(nullptr, id, text);
    return true;
  }();
  (void)done;
}

const char* StringOf(UINT id) {
  const char* s = wp::ui::FindString(id);
  return s ? s : "";
}

CSListView* ViewOf(LONG_PTR data) { return reinterpret_cast<CSListView*>(data); }

CStockContainer& List() { return AfxGetSListStockContainer(); }

// Holds the quote-list container's lock for a scope.
class ListLock {
 public:
  // Ends with the scope, so code that goes on to call something that locks by itself, such as
  // ShowList before its sort, puts this in a block of its own.
  ListLock() { List().Lock(); }
  ~ListLock() { List().UnLock(); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
};

std::string CodePage(const CString& utf8) { return wp::ToCodePage(utf8.GetString()); }

// The caller owns the reference it gets and releases it after use. Null means there is no host or
// the host does not offer the service.
IStockNavigator* AcquireNavigator() {
  CHostServices* host = GetHost();
  void* p = nullptr;
  if (!host || host->GetServiceObject(CLSID_StockNavigator, IID_IStockNavigator, &p) != S_OK) return nullptr;
  return static_cast<IStockNavigator*>(p);
}

// ---- grid callbacks ----

void GridDrawCell(LONG_PTR data, CDC* dc, int row, int col, UINT state, int left, int top, int right, int bottom) {
  ViewOf(data)->DrawCell(dc, row, col, state, RECT{left, top, right, bottom});
}

void GridBeforePainting(LONG_PTR data, CDC* dc) { ViewOf(data)->BeginCellPaint(dc); }

void GridClick(LONG_PTR data, int row, int col) {
  // A click sorts only on the header row. The TRUE lets a second click on the same column turn the
  // order round.
  if (row == 0) ViewOf(data)->SortByGridColumn(col, TRUE);
}

void GridDoubleClick(LONG_PTR data, int row, int) { ViewOf(data)->OpenRowStock(row); }

BOOL GridKeyFilter(LONG_PTR data, UINT key, UINT, UINT) {
  // Return opens the current row and reports the key as used; other keys go back to the grid.
  // PreTranslateMessage calls this too.
  if (key != VK_RETURN) return FALSE;
  CSListView* view = ViewOf(data);
  view->OpenRowStock(view->Grid().GetCurRow());
  return TRUE;
}

BOOL GridRightButtonDown(LONG_PTR data, int row, int, int, int) {
  CGridView& grid = ViewOf(data)->Grid();
  if (row < grid.GetFixedRowCount() || row >= grid.GetRowCount()) return FALSE;
  const bool modifier = ::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0;
  // A right click on an unselected row drops the old selection, so the commands that follow act on
  // the clicked row. A click inside a selection, or with Shift or Ctrl held, keeps it, so that a
  // command can cover several rows.
  if (!grid.IsRowSelected(row) && !modifier) grid.ClearSelection(TRUE);
  grid.SetCurRow(row, TRUE);
  return FALSE;
}

CScrollBar* GridScrollBar(LONG_PTR data, int bar) {
  if (bar == SB_VERT) return &ViewOf(data)->VerticalBar();
  if (bar == SB_HORZ) return &ViewOf(data)->HorizontalBar();
  return nullptr;
}

void BarScrolled(LONG_PTR data, CSkinScrollBar* bar, UINT code, int pos) {
  CGridView& grid = ViewOf(data)->Grid();
  if (!::IsWindow(grid.m_hWnd)) return;
  // Without the bar's handle: a scroll message that names a control is
  // handed back to that control, which would relay it here again.
  grid.SendMessage(bar->IsVertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(pos)), 0);
}

// The frame reads the stock of a group request as a CString.
LRESULT SendStockRequest(CWnd* frame, UINT message, const std::string& marketCode, LPARAM lParam) {
  // The frame gets a pointer to this local string. That works because SendMessage returns after
  // the message is handled; a posted message would find the string gone.
  const CString code(marketCode);
  return frame->SendMessage(message, WPARAM(&code), lParam);
}

}  // namespace

UINT IndicatorSortProgressMessage() {
  // Windows gives the same id for the same string during a session, so sender and view agree on
  // the number without sharing a constant. The static saves the repeated lookup.
  static const UINT message = RegisterWindowMessage("_QUILL_WM_USER_SET_ARG_DLG");
  return message;
}

// The handlers are lambdas that capture this, and the registered message ids are set in the
// initialiser list because the maps below use them as keys.
CSListView::CSListView()
    : dataMessage_(RegisterWindowMessage(kStkReceiverDataMessage)),
      boardChangedMessage_(RegisterWindowMessage("STKUI_BOARD_STK_CHANGED")),
      progressMessage_(IndicatorSortProgressMessage()) {
  RegisterQuoteListStrings();
  horzBar_.m_autoDelete = 0;
  vertBar_.m_autoDelete = 0;

  MapMessage(dataMessage_, [this](WPARAM w, LPARAM l) { return OnStkReceiverData(w, l); });
  MapMessage(boardChangedMessage_, [this](WPARAM, LPARAM l) -> LRESULT {
    OnBoardStockChanged(l);
    return 0;
  });
  MapMessage(progressMessage_, [this](WPARAM w, LPARAM l) -> LRESULT {
    OnProgress(w, l);
    return 0;
  });
  MapViewQuestions(*this, StringOf(kTitleString), kCommandId, [this] {
    Invalidate(TRUE);
    // This clears the sort column and with it the header arrow. Sizes come before colours, and the
    // update at the end fits the grid again and takes the focus if the view is visible.
    ResetGrid();
    CStProfile& profile = AfxGetProfile();
    grid_.SetColors(profile.GetColor(15), kGridLines, kGridLines, profile.GetColor(12));
    OnUpdate(nullptr, 4, nullptr);
  });
  MapNotify(kTabStripId, int(TCN_SELCHANGE), [this](NMHDR*, LRESULT* result) {
    OnTabChosen();
    if (result) *result = 0;
  });

  MapCommand(ID_ADD_MY_STOCK, [this] { OnAddMyStock(); });
  MapCommand(ID_REMOVE_FROM_LIST, [this] { OnRemoveFromList(); });
  MapCommandRange(ID_ADD_TO_GROUP_FIRST, ID_ADD_TO_GROUP_LAST, [this](UINT id) { OnAddToGroup(id); });
  MapUpdateCommandUIRange(ID_ADD_TO_GROUP_FIRST, ID_ADD_TO_GROUP_LAST, [](CCmdUI* ui) { ui->Enable(TRUE); });
  MapCommand(ID_DELETE_GROUP, [this] { OnDeleteGroup(); });
  MapCommand(ID_FILE_PRINT, [] {});

  // The job refers to the dialog's own flag, so one write to m_running is seen by the dialog, the
  // view and the job alike.
  sortJob_.running = &sortDlg_.m_running;
}

// Covers a view that goes away without OnDestroy. After OnDestroy it does nothing more, since the
// thread pointer is null by then.
CSListView::~CSListView() { StopIndicatorSort(); }

// Each interface is a separate base of the view with its own address, so the cast has to name the
// exact one before the pointer becomes void. An unknown id sets the result to null, and a null out
// is refused first.
HRESULT CSListView::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IDataSubscription) {
    *out = static_cast<IDataSubscription*>(this);
  } else if (iid == IID_IStockSequence) {
    *out = static_cast<IStockSequence*>(this);
  } else if (iid == IID_IPersistState) {
    *out = static_cast<IPersistState*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

// ---- creation, layout and the window's messages ----

int CSListView::OnCreate(LPCREATESTRUCT cs) {
  // Returning -1 makes the window creation fail. The strip, the grid's settings and the grid
  // window come first, as the fonts and the receiver registration below rely on the windows.
  if (CView::OnCreate(cs) == -1) return -1;
  if (!tabs_.CreateStrip(WS_CHILD | WS_VISIBLE, RECT{0, 0, 3000, kStripHeight}, this, kTabStripId)) return -1;
  // The horizontal bar is a child of the tab strip, so the strip must exist by now. The one-pixel
  // rectangles are placeholders; for the vertical bar LayoutChildren sets the real place.
  horzBar_.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, RECT{0, 0, 1, 1}, &tabs_, kHorzBarId);
  vertBar_.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT{0, 0, 1, 1}, this, kVertBarId);
  for (CSkinScrollBar* bar : {&horzBar_, &vertBar_}) {
    bar->SetSkin(this);
    // BarScrolled gets this value back and casts it to the view, so it has to be the CSListView
    // pointer itself. The grid's user data below follows the same rule.
    bar->m_userData = LONG_PTR(this);
    bar->m_onScroll = &BarScrolled;
  }

  CStProfile& profile = AfxGetProfile();
  grid_.SetUserData(LONG_PTR(this));
  grid_.SetGridStyle((grid_.GetGridStyle() & ~kGridStyleCleared) | kGridStyleSet);
  // One header row and one data row until a list is loaded. The extra column is the row number: 12
  // shown variants give 13 grid columns.
  grid_.SetSize(2, profile.GetSListColumnsShow().GetSize() + 1);
  grid_.m_callbacks.drawCell = &GridDrawCell;
  grid_.m_callbacks.beforePainting = &GridBeforePainting;
  grid_.m_callbacks.click = &GridClick;
  grid_.m_callbacks.doubleClick = &GridDoubleClick;
  grid_.m_callbacks.keyFilter = &GridKeyFilter;
  grid_.m_callbacks.rightButtonDown = &GridRightButtonDown;
  grid_.m_callbacks.scrollBarControl = &GridScrollBar;
  grid_.SetFixedColumnCount(0);
  grid_.SetFixedRowCount(kHeaderRows);
  grid_.SetLeftCol(0);
  grid_.SetTopRow(1);
  grid_.SetColors(profile.GetColor(15), kGridLines, kGridLines, profile.GetColor(12));
  grid_.SetFocusPenStyle(PS_NULL);
  {
    CClientDC dc(this);
    // SetListFont runs further down, so if listFont_ has no handle yet the width is measured in
    // the device context's own font. AutoSizeColumns measures again once the list font is there.
    CFont* old = listFont_.GetSafeHandle() ? dc.SelectObject(&listFont_) : nullptr;
    grid_.SetColWidth(-1, dc.GetTextExtent(CString("上证指数 ")).cx);
    if (old) dc.SelectObject(old);
  }
  grid_.SetColWidth(0, kRowNumberWidth);
  grid_.RecalcSizes();
  if (!grid_.CreateGrid(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP, RECT{0, 0, 0, 0},
                        this, kGridId))
    return -1;

  LOGFONT font{};
  profile.GetFontSListView(&font);
  // Needs the window, because it ends in AutoSizeColumns, which returns at once without one.
  SetListFont(&font);
  numericFont_.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "System");

  // OnDestroy unregisters with the same window and the same key list; the two must be changed
  // together.
  if (INetAsyncRequest* request = GetNetRequest()) {
    const int keys[] = {0};
    request->RegisterReceiver(m_hWnd, keys, 1);
  }
  SetTimer(kResortTimer, kResortMs);
  return 0;
}

void CSListView::OnDestroy() {
  // The worker ends before the list it reads goes; it may still send its
  // dialog the cancel, which the wait serves.
  StopIndicatorSort();
  // OpenRowStock gives the navigator a plain pointer to this view, so it is taken back while the
  // view still exists.
  if (IStockNavigator* navigator = AcquireNavigator()) {
    navigator->Remove(static_cast<IStockSequence*>(this));
    navigator->Release();
  }
  if (INetAsyncRequest* request = GetNetRequest()) {
    const int keys[] = {0};
    request->UnregisterReceiver(m_hWnd, keys, 1);
  }
  KillTimer(kResortTimer);
  if (::IsWindow(sortDlg_.m_hWnd)) sortDlg_.DestroyWindow();
  CView::OnDestroy();
}

void CSListView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // The grid is sized before the tabs are made, because CreateTabs ends with the layout of the
  // child windows.
  ResetGrid();
  CreateTabs();
}

void CSListView::CreateTabs() {
  // Can be called again: the strip is created when its window is missing, and the texts are added
  // only while it has no tabs, so they do not appear twice.
  if (!::IsWindow(tabs_.m_hWnd) &&
      !tabs_.CreateStrip(WS_CHILD | WS_VISIBLE, RECT{0, 0, 3000, kStripHeight}, this, kTabStripId))
    return;
  if (tabs_.GetTabCount() == 0)
    for (const char* text : kTabTexts) tabs_.AddTab(text);
  tabs_.SelectTab(2);
  tabs_.SetFont(CFont::FromHandle(reinterpret_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  tabs_.SetScrollTarget(&grid_);
  tabs_.SetExternalScrollBar(&horzBar_);
  LayoutChildren();
}

void CSListView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  LayoutChildren();
}

void CSListView::LayoutChildren() {
  // A size message can arrive before OnCreate has made the grid; there is nothing to place then.
  if (!::IsWindow(grid_.m_hWnd)) return;
  // The bars hold the grid's scroll state; take it over before moving.
  for (int bar : {SB_HORZ, SB_VERT}) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    grid_.GetScrollInfo(bar, &si, SIF_ALL);
    CSkinScrollBar& target = bar == SB_VERT ? vertBar_ : horzBar_;
    if (::IsWindow(target.m_hWnd)) target.SetScrollInfo(&si, TRUE);
  }
  RECT r{};
  GetClientRect(&r);
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  // The grid ends 20 pixels above the bottom and the strip takes 19, which leaves a line of one
  // pixel between them. In a client area of 800 by 600 with a 17-pixel bar, the grid is 783 by
  // 580, the vertical bar starts at x 783 and the strip at y 581. A window lower than 20 pixels
  // gives height 0, not a negative one.
  const int h = std::max(int(r.bottom - kBelowGrid - r.top), 0);
  if (::IsWindow(tabs_.m_hWnd))
    tabs_.SetWindowPos(nullptr, r.left, r.bottom - kStripHeight, r.right - r.left, kStripHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
  if (::IsWindow(vertBar_.m_hWnd))
    vertBar_.SetWindowPos(nullptr, r.right - w, r.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  grid_.SetWindowPos(nullptr, r.left, r.top, std::max(int(r.right - w - r.left), 0), h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSListView::OnSetFocus(CWnd*) {
  // The grid handles the keys, so the focus does not stay on the view itself.
  if (::IsWindow(grid_.m_hWnd)) grid_.SetFocus();
}

BOOL CSListView::OnEraseBkgnd(CDC* dc) {
  RECT r{};
  GetClientRect(&r);
  dc->FillSolidRect(&r, AfxGetProfile().GetColor(11));
  return TRUE;
}

// CView declares this pure virtual, so it must exist. The child windows paint the contents and
// OnEraseBkgnd fills what they leave.
void CSListView::OnDraw(CDC*) {}

BOOL CSListView::PreTranslateMessage(MSG* msg) {
  // Taking Return here keeps the message from being dispatched, so the grid does not run its own
  // key filter for the same press and open the stock twice.
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == grid_.m_hWnd &&
      GridKeyFilter(LONG_PTR(this), UINT(msg->wParam), LOWORD(msg->lParam), HIWORD(msg->lParam)))
    return TRUE;
  return CView::PreTranslateMessage(msg);
}

void CSListView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  CView::OnActivateView(activate, activated, deactivated);
  if (CFrameWnd* frame = GetTopLevelFrame()) frame->SetMessageText(activate ? kStatusString : kIdleString);
  if (::IsWindow(tabs_.m_hWnd)) tabs_.Invalidate(TRUE);
}

void CSListView::OnUpdate(CView*, LPARAM hint, CObject*) {
  // Hint 4 asks for a new fit of the grid; other hints, such as the 7 that OpenRowStock sends, are
  // ignored. A hidden view must not take the focus, so it leaves before SetFocus.
  if (hint != 4 || !m_hWnd || !IsWindowVisible()) return;
  SetFocus();
  ResizeGrid();
}

void CSListView::OnTimer(UINT_PTR id) {
  if (id == kLoadTimer) {
    // A window timer repeats until it is killed, so this makes the delayed load happen once per
    // request.
    KillTimer(kLoadTimer);
    ShowList(requestedType_, domainName_, domainId_, TRUE);
    return;
  }
  if (id == kResortTimer) {
    // Field 120 is asked for again once the morning passes 10:30 after its
    // last push came before.
    if (!volumeFlag_ && volumeStamp_ < 103000 && wp::MarketHms() > 103000) volumeFlag_ = TRUE;
    ResortIfDirty();
    return;
  }
  CView::OnTimer(id);
}

// ---- the list and the grid ----

void CSListView::ShowList(int listType, CString domainName, int domainId, BOOL immediate) {
  // With immediate the list is loaded now, even if it is the one already shown, which is how the
  // other methods reload it. Without it the request is noted and the load timer started; setting
  // the same timer again restarts it, so of several quick requests just the last is loaded.
  if (immediate) {
    // Type 4 is the list tied to a trade domain, so a load of another type leaves no domain
    // current.
    if (listType != 4) QuoteListShell().SetCurrentTradeDomain(-1);
    {
      // The lock covers the refill alone. The resizing and the sort below take it for themselves.
      ListLock lock;
      List().RetrieveFromStatic(listType, CodePage(domainName).c_str(), domainId, 0);
    }
    loadedType_ = requestedType_ = listType;
    domainName_ = domainName;
    domainId_ = domainId;
    // The stamp belongs to the old list; 0 makes OnTimer treat the volume field of the new one as
    // not yet received.
    volumeStamp_ = 0;
    OnUpdate(nullptr, 4, nullptr);
    // Keeps the sort the user had chosen, without turning the order. With sortColumn_ at -1 the
    // call returns at once and the list stays in the order it was loaded.
    SortByGridColumn(sortColumn_, FALSE);
    return;
  }
  // The same list is already loaded or on its way, so the running timer is not pushed back.
  if (listType == requestedType_ && domainId == domainId_ && std::strcmp(domainName, domainName_) == 0) return;
  grid_.SetSize(2, grid_.GetColumnCount());
  requestedType_ = listType;
  domainName_ = domainName;
  domainId_ = domainId;
  SelectTabForListType(listType);
  // Without a window there is no timer; the request is then just remembered in the members set
  // above.
  if (m_hWnd) SetTimer(kLoadTimer, kLoadDelayMs);
}

void CSListView::ResizeGrid() {
  {
    ListLock lock;
    // Both counts include the grid's own part: 50 stocks and 8 shown variants give 51 rows and 9
    // columns, and an empty list leaves the header row. The lock keeps the stock count steady
    // while the grid takes it.
    const int columns = AfxGetProfile().GetSListColumnsShow().GetSize() + 1;
    grid_.SetSize(List().GetSize() + 1, columns);
    grid_.SetFixedRowCount(kHeaderRows);
    grid_.SetFixedColumnCount(std::min(kScrollingFixedColumns, columns));
    // Scrolls back to the first stock and the first column, so a caller that wants to keep the
    // position sets it again afterwards, as TakeOverState does.
    grid_.SetTopRow(1);
    grid_.SetLeftCol(0);
  }
  grid_.RecalcSizes();
  if (::IsWindow(grid_.m_hWnd)) grid_.Invalidate(FALSE);
}

void CSListView::ResetGrid() {
  ResizeGrid();
  AutoSizeColumns();
  // After a change of the shown columns the old number may stand for another variant, so the arrow
  // is dropped. sortVariant_ stays, and ResortIfDirty goes on sorting by it.
  sortColumn_ = -1;
  RepaintNow();
}

void CSListView::RepaintNow() {
  if (!::IsWindow(grid_.m_hWnd)) return;
  grid_.Invalidate(FALSE);
  // Paints now, before the caller goes on, instead of waiting for the queued paint message.
  grid_.UpdateWindow();
}

void CSListView::AutoSizeColumns() {
  if (!m_hWnd) return;
  CSPDWordArray& columns = AfxGetProfile().GetSListColumnsShow();
  CClientDC dc(this);
  CFont* old = listFont_.GetSafeHandle() ? dc.SelectObject(&listFont_) : nullptr;
  // Widths come from the header texts, not from the data. Code and name columns use a sample text,
  // as their cells hold whole names, and the others reserve room for the sort arrow. The 10 pixels
  // match the margins of 5 on both sides in DrawCell, so a header 60 pixels wide gets a column of
  // 70.
  for (int c = 0; c < grid_.GetColumnCount(); ++c) {
    CString text;
    if (c == 0) {
      text = "序号  ";
    } else if (c - 1 < columns.GetSize()) {
      const DWORD v = columns[c - 1];
      text = v == 1 || v == 2 ? CString("上证指数  ") : CString(AfxGetVariantName(v, TRUE).c_str()) + "↑";
    } else {
      continue;
    }
    grid_.SetColWidth(c, dc.GetTextExtent(text).cx + 10);
  }
  if (old) dc.SelectObject(old);
  grid_.RecalcSizes();
}

void CSListView::SetListFont(const LOGFONT* font) {
  if (!font) return;
  // The font object can hold one handle, so the old one is deleted before the new one is attached.
  // The column widths depend on the font and are measured again after it.
  listFont_.DeleteObject();
  listFont_.CreateFontIndirect(font);
  AutoSizeColumns();
}

WORD CSListView::SortByColumn(DWORD variant) {
  // Sets the sort state without sorting. The first shown column with the variant wins and its
  // server sort field is returned. If the variant is not shown the result is 0, no column is
  // marked, and the earlier sort variant and server field stay in force.
  sortColumn_ = -1;
  sortOrder_ = 0;
  CSPDWordArray& columns = AfxGetProfile().GetSListColumnsShow();
  for (int i = 0; i < columns.GetSize(); ++i) {
    if (columns[i] != variant) continue;
    sortColumn_ = i + 1;
    sortVariant_ = variant;
    serverSortField_ = ServerSortFieldOf(variant);
    return serverSortField_;
  }
  return 0;
}

void CSListView::SortByGridColumn(int col, BOOL toggle) {
  CSPDWordArray& columns = AfxGetProfile().GetSListColumnsShow();
  // Turns away the row-number column, the -1 that means no sort column, and columns past the shown
  // variants.
  if (col - 1 < 0 || col - 1 >= columns.GetSize()) return;
  const DWORD variant = columns[col - 1];
  sortVariant_ = variant;
  // Compares with the old sort column, so sortColumn_ may be changed only after this. A first
  // click on column 4 gives order 0, a second one 1, a third 0 again, and a click on another
  // column starts at 0.
  if (toggle) sortOrder_ = col == sortColumn_ && sortOrder_ == 0 ? 1 : 0;
  serverSortField_ = ServerSortFieldOf(variant);
  SortList();
  sortColumn_ = col;
  RepaintNow();
}

// The list in the view's sort variant and order, under the list's lock
// (the indicator sort's worker sorts through it too).
void CSListView::SortList() {
  // Uses the members as they stand at the moment of the call, so a column chosen while the
  // indicator sort runs decides the order of its next sort.
  ListLock lock;
  List().Sort(sortVariant_, sortOrder_);
}

void CSListView::ResortIfDirty() {
  const DWORD variant = sortVariant_;
  // MergeReports sets rowUpdated_ when a stock has changed, so a quiet market costs no sort on the
  // timer. Variant 0 means that no sort has been chosen.
  if (variant == 0 || !rowUpdated_) return;
  // Codes and names do not change with a quote, so a list sorted by them keeps its order and just
  // the flag is cleared.
  if (variant != 1 && variant != 2) {
    SortList();
    RepaintNow();
  }
  rowUpdated_ = FALSE;
}

void CSListView::SelectMarketTab(int tab) {
  if (tab < 0 || tab >= kTabCount) return;
  tabs_.SelectTab(tab);
  if (::IsWindow(tabs_.m_hWnd)) tabs_.Invalidate(TRUE);
}

void CSListView::SelectTabForListType(int listType) {
  int tab = 0;
  // The reverse of kTabListTypes, to be kept in step with it. A type without a case of its own
  // selects tab 0.
  switch (listType) {
    case 6: tab = 1; break;
    case 7: tab = 6; break;
    case 8: tab = 7; break;
    case 9: tab = 2; break;
    case 10: tab = 3; break;
    case 11: tab = 4; break;
    case 12: tab = 5; break;
    default: break;
  }
  tabs_.SelectTab(tab);
  if (::IsWindow(tabs_.m_hWnd)) tabs_.Invalidate(TRUE);
}

void CSListView::OnTabChosen() {
  // Tabs 0, 9 and 10 open a menu and load nothing here; the frame handles the choice. Tabs 1 to 7
  // look up their type in the table, whose entry 0 is a filler so that the tab number can be the
  // index.
  const int tab = tabs_.GetCurSel();
  if (tab == 0) {
    PopupTabMenu(tab, kClassMenu);
  } else if (tab >= 1 && tab <= 7) {
    ShowList(kTabListTypes[tab], "", -1, TRUE);
  } else if (tab == 8) {
    ShowList(3, StringOf(kFavouritesString), -1, TRUE);
  } else if (tab == 9) {
    PopupTabMenu(tab, kGroupMenu);
  } else if (tab == 10) {
    PopupTabMenu(tab, kPlateMenu);
  }
}

void CSListView::PopupTabMenu(int tab, UINT menuId) {
  // The menu can be a local because TrackPopupMenu returns after the popup has closed.
  CMenu menu;
  if (!menu.LoadMenu(menuId)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  const RECT r = tabs_.GetTabScreenRect(tab);
  // Opens upwards from the tab; the main frame fills and routes it.
  popup->TrackPopupMenu(TPM_BOTTOMALIGN, r.left + 3, r.top + 6, GetTopLevelFrame());
}

// ---- cells ----

BOOL CSListView::GetCellInfo(int row, int col, CellInfo* out) {
  // Returns FALSE without touching out for a cell that has no content: a negative index, a column
  // past the shown variants or a row past the last stock.
  if (!out || row < 0 || col < 0) return FALSE;
  CSPDWordArray& columns = AfxGetProfile().GetSListColumnsShow();
  if (col > columns.GetSize()) return FALSE;
  CellInfo info;
  info.align = DT_RIGHT;
  info.colour = AfxGetProfile().GetColor(25);
  const DWORD variant = col > 0 ? columns[col - 1] : 0;
  const bool textVariant = variant == 1 || variant == 2;
  if (row == 0) {
    info.text = col == 0 ? CString("序号") : CString(AfxGetVariantName(variant, TRUE).c_str());
    // Order 1 shows the up arrow, any other the down arrow. A sortColumn_ of -1 matches no column,
    // so no arrow is shown.
    if (col == sortColumn_) info.text += sortOrder_ == 1 ? "↑" : "↓";
    if (col == 0 || textVariant) info.align = DT_LEFT;
    *out = info;
    return TRUE;
  }
  ListLock lock;
  // Checked under the lock because the grid's row count can be older than the list. With 10
  // stocks, rows 1 to 10 have data and row 11 is refused.
  if (row - 1 >= List().GetSize()) return FALSE;
  if (col == 0) {
    info.text.Format("%d", row);
    info.align = DT_LEFT;
  } else {
    const CStockInfo& stock = List().ElementAt(row - 1);
    const CSPString shown = AfxGetVariantDispString(variant, stock, &List(), TRUE);
    // Codes and names are the bytes of the static data.
    info.text = textVariant ? CString(wp::FromCodePage(shown.str()).c_str()) : CString(shown.c_str());
    info.colour = AfxGetVariantColor(variant, stock);
    info.align = textVariant ? DT_LEFT : DT_RIGHT;
    info.numeric = !textVariant;
  }
  *out = info;
  return TRUE;
}

CSListView::CellLook CSListView::LookOf(int row, int col, UINT state) {
  CStProfile& profile = AfxGetProfile();
  CellLook look;
  const bool selected = (state & GVCS_SELECTED) != 0;
  if (state & GVCS_FIXED) {
    look.fill = profile.GetColor(selected ? 12 : 15);
  } else {
    // A data row is marked when it is the current one or belongs to a selection of more than one
    // row. A single selected row that is not current looks like the rest.
    const bool marked = (state & GVCS_CURRENT) || (selected && grid_.GetSelCount() > 1);
    look.fill = profile.GetColor(marked ? 12 : 15);
  }
  look.hasText = GetCellInfo(row, col, &look.info) != FALSE;
  if (look.hasText) {
    // Numbers use the numeric font if it could be created, otherwise the list font. A null font in
    // the result tells DrawCell to keep what the device context has.
    CFont& font = look.info.numeric && numericFont_.GetSafeHandle() ? numericFont_ : listFont_;
    look.font = font.GetSafeHandle() ? &font : nullptr;
  }
  return look;
}

uint64_t CSListView::DigestOf(const CellLook& look, UINT state, const RECT& cell) {
  // Must cover what DrawCell's output depends on: fill, state, place, text, colour, alignment and
  // font. If DrawCell starts to use something else, it has to be added here, or a change in it
  // would count as already shown and not be painted. The cell's rectangle is included so that a
  // scrolled or resized cell does not match its old record.
  CShownCells::Digest d;
  d.Add(uint64_t(look.fill)).Add(uint64_t(state)).Add(&cell, sizeof cell).Add(uint64_t(look.hasText));
  if (look.hasText)
    d.Add(std::string_view(look.info.text.GetString(), size_t(look.info.text.GetLength())))
        .Add(uint64_t(look.info.colour))
        .Add(uint64_t(look.info.align))
        .Add(uint64_t(uintptr_t(look.font ? look.font->m_hObject : nullptr)));
  return d.Value();
}

void CSListView::BeginCellPaint(CDC* dc) {
  RECT client{}, box{};
  grid_.GetClientRect(&client);
  dc->GetClipBox(&box);
  // Runs before the cells of a paint are drawn and gives DrawCell the area that really reaches the
  // screen. If clip and client area do not meet, the box is empty.
  if (!IntersectRect(&paintBox_, &client, &box)) paintBox_ = RECT{};
}

void CSListView::DrawCell(CDC* dc, int row, int col, UINT state, const RECT& cell) {
  const CellLook look = LookOf(row, col, state);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  RECT r = cell;
  dc->FillSolidRect(&r, look.fill);
  // The fill is already done, so this widens just the rectangle the text is placed in.
  if (state & GVCS_FIXED) {
    ++r.right;
    ++r.bottom;
  }
  if (look.hasText) {
    // The cell's font stays selected for the next cell: the grid puts its
    // own back after the page, and a font that changes from cell to cell
    // costs the painter more than the text.
    CFont* current = dc->GetCurrentFont();
    if (look.font && (!current || current->m_hObject != look.font->m_hObject)) dc->SelectObject(look.font);
    dc->SetTextColor(look.info.colour);
    if (state & GVCS_PRESSED) OffsetRect(&r, 1, 1);
    r.left += 5;
    r.right -= 5;
    // A text wider than its column keeps its start and ends in "…": a
    // number cut at the left would read as another number.
    const UINT format = look.info.align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | (row == 0 ? 0 : DT_NOPREFIX);
    dc->DrawText(look.info.text, &r, format);
  }
  dc->SetBkMode(oldMode);
  // Header cells are not recorded, as InvalidateChangedCells is called for data rows.
  if (row < kHeaderRows) return;
  // A data cell painted whole is what the screen shows of it; one the paint
  // cut shows something else, which the next report paints again.
  RECT client{}, shown{};
  grid_.GetClientRect(&client);
  IntersectRect(&shown, &cell, &client);
  // Compares the part of the cell inside the client area, so a cell cut by the window's edge can
  // still count as whole. With a client width of 520 and a paint box ending at 500, a cell from
  // 480 to 540 shows up to 520, goes past the box and is forgotten.
  const bool whole = shown.left >= paintBox_.left && shown.top >= paintBox_.top && shown.right <= paintBox_.right &&
                     shown.bottom <= paintBox_.bottom;
  if (whole) shown_.Record(row, col, DigestOf(look, state, cell));
  else shown_.Forget(row, col);
}

// ---- data ----

LRESULT CSListView::OnStkReceiverData(WPARAM kind, LPARAM lParam) {
  const auto* packet = reinterpret_cast<const RcvDataPacket*>(lParam);
  // A reset means the static data changed, so the list is loaded afresh and the volume field asked
  // for again. The packet is not looked at, which is why this stands before the checks on it.
  if (kind == DATAKIND_RESET) {
    ShowList(requestedType_, domainName_, domainId_, TRUE);
    volumeFlag_ = TRUE;
    RepaintNow();
    return 0;
  }
  // The two methods below rely on this: the packet is of the announced kind and has at least one
  // record.
  if (!packet || packet->m_nKind != kind || packet->m_nCount == 0 || !packet->m_pRecords) return 0;
  if (kind == DATAKIND_REPORT) MergeReports(packet);
  else if (kind == DATAKIND_SERVERSORT) ApplySortPacket(packet);
  return 0;
}

void CSListView::InvalidateChangedCells(int row) {
  const int columns = grid_.GetColumnCount();
  const int fixed = std::min(grid_.GetFixedColumnCount(), columns);
  const int left = grid_.GetLeftCol(), pageColumns = grid_.GetPageCols();
  const auto check = [&](int col) {
    // Rectangle and state come from the grid, as they do when it paints, so an unchanged cell
    // yields the digest DrawCell recorded. Cells without area are off the screen and are skipped.
    const RECT cell = grid_.GetCellClientRect(row, col);
    if (cell.right <= cell.left || cell.bottom <= cell.top) return;
    const UINT state = grid_.GetCellState(row, col);
    if (!shown_.Shows(row, col, DigestOf(LookOf(row, col, state), state, cell))) grid_.InvalidateCell(row, col);
  };
  for (int c = 0; c < fixed; ++c) check(c);
  // Starts behind the fixed columns so that none is checked twice. With 3 fixed columns, left
  // column 5, a page of 6 and 14 columns, the two loops check 0 to 2 and 5 to 10.
  for (int c = std::max(left, fixed); c < columns && c < left + pageColumns; ++c) check(c);
}

void CSListView::MergeReports(const RcvDataPacket* packet) {
  const auto* reports = static_cast<const report_t*>(packet->m_pRecords);
  const int page = grid_.GetPageRows();
  // Reaches one row past the page count, so a row that is partly visible at the bottom is
  // included: top row 1 and a page of 20 give rows 1 to 21.
  const int first = grid_.GetTopRow(), last = first + std::max(page, 0);  // grid rows [first, last]
  std::vector<int> changed;
  {
    ListLock lock;
    for (uint32_t i = 0; i < packet->m_nCount; ++i) {
      const report_t& report = reports[i];
      const std::string_view code = wp::FieldText(report.m_szCode, sizeof report.m_szCode);
      const int at = List().IndexOfMarketStkCode(code);
      // Reports for stocks outside this list, and those the update does not accept as a change,
      // leave no trace.
      if (at < 0 || !UpdateStockInfoByREPORT(List().ElementAt(at), &report)) continue;
      // Set for rows off the page as well, since a changed value there can move the stock into
      // view at the next sort.
      rowUpdated_ = TRUE;
      const int row = at + kHeaderRows;
      if (row >= first && row <= last) changed.push_back(row);
    }
  }
  // Only the cells of the page that now look otherwise are painted again.
  if (changed.empty() || !::IsWindow(grid_.m_hWnd)) return;
  // One packet can report the same stock more than once. Sorting first brings equal rows together,
  // which unique needs. The lock is already released here, because reading the cells takes it
  // again.
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  for (int row : changed) InvalidateChangedCells(row);
}

void CSListView::ApplySortPacket(const RcvDataPacket* packet) {
  // Kept so that the user stays at the same place after the sort; both are put back at the end.
  const int top = grid_.GetTopRow(), left = grid_.GetLeftCol();
  const auto* items = static_cast<const uint8_t*>(packet->m_pRecords);
  const uint32_t n = packet->m_nCount;
  // The general container and the quote list hold their own copies of a stock, at different
  // positions, so each is locked, searched and updated by itself.
  for (CStockContainer* c : {&AfxGetStockContainer(), &List()}) {
    c->Lock();
    for (uint32_t i = 0; i < n; ++i) {
      const SortPushItem item = ReadSortPushItem(items + size_t(i) * kSortPushItemSize);
      int at = -1;
      if (c->GetStockInfoByStkID(item.stkId, nullptr, &at) && at >= 0) ApplySortPush(c->ElementAt(at), item);
    }
    c->UnLock();
  }
  // The servers' reply to a MktData request can carry several tables one
  // after another; each of them counts.
  bool volume = false, sortField = false;
  for (uint32_t i = 0; i < n; ++i) {
    // The records are packed bytes, so the field number is read as the two low-first bytes at the
    // start of each record, not through a struct pointer.
    const uint16_t field = quill::LoadU16LE(items + size_t(i) * kSortPushItemSize);
    volume |= field == kVolumeSortField || field == kVolumeSortFieldL2;
    sortField |= serverSortField_ != 0 && field == serverSortField_;
  }
  if (volume) {
    // The volume field has arrived, so SubscribeData stops asking for it. The stamp lets OnTimer
    // decide whether to ask again after 10:30.
    volumeFlag_ = FALSE;
    volumeStamp_ = wp::MarketHms();
  }
  // Values of other fields are merged above but do not change the order, so the sort and the full
  // repaint are saved.
  if (!sortField) return;
  SortList();
  RepaintNow();
  grid_.SetTopRow(top);
  grid_.SetLeftCol(left);
}

void CSListView::OnBoardStockChanged(LPARAM name) {
  const char* text = reinterpret_cast<const char*>(name);
  // Reloads when the changed board is the one this view was asked to show; a null name is ignored.
  if (text && std::strcmp(text, domainName_) == 0) ShowList(requestedType_, domainName_, domainId_, TRUE);
}

// ---- subscriptions ----

BOOL CSListView::SubscribeData(ISubscriptionCollector* collector, int param) {
  // Just the document's active view subscribes, so hidden lists cause no traffic.
  if (!collector || QuoteListShell().GetActiveView(GetDocument()) != this) return FALSE;
  if (serverSortField_ != 0) AddServerSortSubscription(collector, param);
  std::vector<IStockObject*> stocks = CollectVisibleStocks();
  if (!stocks.empty()) collector->AddStocks(param, int(stocks.size()), stocks.data(), DATAKIND_REPORT, 0);
  // CollectVisibleStocks hands over references, and they are given back here once the collector
  // has been called.
  for (IStockObject* s : stocks) s->Release();
  return TRUE;
}

void CSListView::AddServerSortSubscription(ISubscriptionCollector* collector, int param) {
  // The volume field has a second number for markets with level-2 data, so the choice is made for
  // each market and not once for the list.
  auto volumeField = [&](DWORD tag) {
    return collector->HasDynamicData(tag, kLevel2DynamicId) ? kVolumeSortFieldL2 : kVolumeSortField;
  };
  const DWORD tag = MarketTagOfListType(loadedType_);
  WORD f = serverSortField_;
  const bool wantVolume = volumeFlag_ != FALSE;
  if (tag != 0) {
    f = MapLevel2SortField(collector, tag, f);
    // The mapped number is stored back because ApplySortPacket compares the fields of incoming
    // records with serverSortField_; with the old number the answer would not start a sort.
    serverSortField_ = f;
    if (wantVolume && f != kVolumeSortField && f != kVolumeSortFieldL2)
      collector->AddFlagged(param, tag, volumeField(tag), 0);
    collector->AddFlagged(param, tag, f, 0);
    return;
  }
  // No tag means the list is not bound to one market, so both are asked. With the volume field
  // wanted this makes four requests, otherwise two. It is left out when the sort field is itself a
  // volume field.
  if (wantVolume && f != kVolumeSortField && f != kVolumeSortFieldL2) {
    collector->AddFlagged(param, kMarketTagSHHQ, volumeField(kMarketTagSHHQ), 0);
    collector->AddFlagged(param, kMarketTagSZHQ, volumeField(kMarketTagSZHQ), 0);
  }
  collector->AddFlagged(param, kMarketTagSHHQ, f, 0);
  collector->AddFlagged(param, kMarketTagSZHQ, f, 0);
}

std::vector<IStockObject*> CSListView::CollectVisibleStocks() {
  std::vector<IStockObject*> out;
  IStkReceiver* receiver = GetStkReceiver();
  if (!receiver) return out;
  ListLock lock;
  // Turns grid rows into stock indexes: top row 21 with one header row gives index 20. The range
  // includes one stock past the page, and for an empty list last is -1, so the loop does not run.
  const int first = std::max(grid_.GetTopRow() - grid_.GetFixedRowCount(), 0);
  const int last = std::min(first + grid_.GetPageRows(), List().GetSize() - 1);
  for (int i = first; i <= last; ++i)
    if (IStockObject* o = receiver->GetStockById(List().ElementAt(i).GetStkID())) out.push_back(o);
  return out;
}

// ---- navigation ----

IStockObject* CSListView::Neighbour(IStockObject* current, int step) {
  if (!current) return nullptr;
  IStkReceiver* receiver = GetStkReceiver();
  // The code is copied under the lock, so the lookup in the receiver can run without it.
  std::string code;
  {
    ListLock lock;
    const DWORD market = current->GetMarket();
    const char* stock = current->GetStockCode();
    int at = -1;
    for (int i = 0; i < List().GetSize() && at < 0; ++i)
      if (List().ElementAt(i).IsEqualTo(market, stock)) at = i;
    const int next = at + step;
    // The test on at is needed: for a stock that is not in the list at is -1, and a step of 1
    // would otherwise lead to index 0. The ends do not wrap round.
    if (at >= 0 && next >= 0 && next < List().GetSize()) code = List().ElementAt(next).GetStockMarketCode();
  }
  IStockObject* found = !code.empty() && receiver ? receiver->GetStockByMarketCode(code.c_str()) : nullptr;
  if (found) return found;
  // At either end, or when the neighbour cannot be found, the current stock is returned with a
  // reference added, so the caller has one to release in this case too.
  current->AddRef();
  return current;
}

IStockObject* CSListView::GetPrevStock(IStockObject* current) { return Neighbour(current, -1); }
IStockObject* CSListView::GetNextStock(IStockObject* current) { return Neighbour(current, 1); }

void CSListView::OpenRowStock(int row) {
  if (row < grid_.GetFixedRowCount()) return;
  CSPString name;
  int id = 0;
  std::string rowName;
  bool hasRow = false;
  int type = 0;
  {
    ListLock lock;
    // What is needed from the list is copied under the lock, since the views opened below work on
    // the same container.
    type = List().GetCurrentType(&name, &id);
    if (row - kHeaderRows < List().GetSize()) {
      hasRow = true;
      rowName = List().ElementAt(row - kHeaderRows).GetStockName();
    }
  }
  if (!hasRow) return;
  IQuoteListShell& shell = QuoteListShell();
  if ((type == 4 || type == 3) && name.IsEmpty()) {
    // A row of the domain or group summary opens that domain's stocks.
    CSListView* list = static_cast<CSListView*>(shell.FindView(GetDocument(), RUNTIME_CLASS(CSListView)));
    if (!list) {
      shell.ShowView(GetDocument(), RUNTIME_CLASS(CSListView), FALSE);
      // Searched again because ShowView has just created or shown the list. If it still is not
      // found, nothing is opened.
      list = static_cast<CSListView*>(shell.FindView(GetDocument(), RUNTIME_CLASS(CSListView)));
    }
    if (list) {
      // Goes through the load timer, so the list is replaced after this call has returned and not
      // in the middle of the grid's double click.
      list->ShowList(type, wp::FromCodePage(rowName).c_str(), id, FALSE);
      list->SetFocus();
    }
  } else {
    shell.AppendViewHistory(GetDocument(), RUNTIME_CLASS(CSListView));
    AfxGetProfile().SetCurrentStock(row - kHeaderRows, TRUE);
    if (CDocument* doc = GetDocument()) doc->UpdateAllViews(nullptr, 7, nullptr);
    shell.ShowKLineView(GetDocument());
  }
  if (IStockNavigator* navigator = AcquireNavigator()) {
    // From here the previous and next stock commands step through this list, by way of
    // GetPrevStock and GetNextStock. OnDestroy withdraws the view again.
    navigator->SetActive(static_cast<IStockSequence*>(this));
    navigator->Release();
  }
}

// ---- commands ----

std::vector<std::string> CSListView::CollectSelectedCodes() {
  // Returns copies of the codes, so requests that change the list afterwards do not shift what was
  // chosen. With fewer than two rows selected the current row counts, for instance row 5 for stock
  // 4. If that is no stock row the first stock is taken, and an empty list gives no codes.
  std::vector<std::string> codes;
  ListLock lock;
  const int fixed = grid_.GetFixedRowCount();
  const int size = List().GetSize();
  if (grid_.GetSelCount() < 2) {
    const int cur = grid_.GetCurRow();
    if (cur >= fixed && cur - fixed < size) codes.emplace_back(List().ElementAt(cur - fixed).GetStockMarketCode());
    else if (size > 0) codes.emplace_back(List().ElementAt(0).GetStockMarketCode());
    return codes;
  }
  for (int row = fixed; row < grid_.GetRowCount() && row - fixed < size; ++row)
    if (grid_.IsRowSelected(row)) codes.emplace_back(List().ElementAt(row - fixed).GetStockMarketCode());
  return codes;
}

void CSListView::OnAddMyStock() {
  CWnd* frame = GetTopLevelFrame();
  if (!frame) return;
  for (const std::string& code : CollectSelectedCodes()) SendStockRequest(frame, WM_ADD_MY_STOCK, code, 0);
}

void CSListView::OnRemoveFromList() {
  CWnd* frame = GetTopLevelFrame();
  // Stocks can be taken out of the favourites, type 3, and of a user's group, type 38. Other lists
  // are left alone.
  if (!frame || (loadedType_ != 3 && loadedType_ != 38)) return;
  // Gathered before the loop, because the reload after each removal changes the rows and the
  // selection.
  const std::vector<std::string> codes = CollectSelectedCodes();
  for (const std::string& code : codes) {
    if (loadedType_ == 3) {
      SendStockRequest(frame, WM_REMOVE_MY_STOCK, code, 0);
      ShowList(3, StringOf(kFavouritesString), -1, TRUE);
    } else {
      SendStockRequest(frame, WM_REMOVE_PLATE_STOCK, code, 0);
      ShowList(38, QuoteListShell().GetCurrentGroupName(), -1, TRUE);
    }
  }
}

void CSListView::OnAddToGroup(UINT id) {
  // The command id carries the group: the first id of the range is sent as index 0, the next as 1.
  CWnd* frame = GetTopLevelFrame();
  if (!frame) return;
  for (const std::string& code : CollectSelectedCodes())
    SendStockRequest(frame, WM_ADD_PLATE_STOCK, code, LPARAM(id - ID_ADD_TO_GROUP_FIRST));
}

void CSListView::OnDeleteGroup() {
  IQuoteListShell& shell = QuoteListShell();
  if (shell.RunDeleteGroupDialog(this) != IDOK) return;
  // Asked after the dialog has closed. If the shown group still exists nothing happens; if it was
  // deleted, the first remaining group is shown, or the favourites when no group is left.
  const CString current = shell.GetCurrentGroupName();
  if (loadedType_ != 38 || current.IsEmpty()) return;
  CSPStringArray groups;
  AfxGetPlateStockContainer().GetDomains(groups);
  if (groups.GetSize() == 0) {
    ShowList(3, StringOf(kFavouritesString), -1, TRUE);
    return;
  }
  const std::string wanted = CodePage(current);
  for (int i = 0; i < groups.GetSize(); ++i)
    if (wp::MbsICmp(groups.ElementAt(i).str(), wanted) == 0) return;
  ShowList(38, wp::FromCodePage(groups.ElementAt(0).str()).c_str(), -1, TRUE);
}

// ---- saved state ----

int CSListView::SaveState(BYTE* buffer, int size) {
  // Favourites and user groups exist only for this user, so their state is refused with -1. The
  // message appears once per view, however often the state is asked for.
  if (requestedType_ == 3 || requestedType_ == 38) {
    if (!syncWarned_) {
      syncWarned_ = TRUE;
      AfxMessageBox("自选股或者自定义板块不能同步！");
    }
    return -1;
  }
  CStProfile& profile = AfxGetProfile();
  SListViewState s;
  s.listType = requestedType_;
  s.domainId = domainId_;
  s.topRow = grid_.GetTopRow();
  s.leftColumn = grid_.GetLeftCol();
  // Stored in the code page form; TakeOverState converts it back.
  s.domainName = CodePage(domainName_);
  s.sortColumn = sortColumn_;
  s.sortOrder = uint8_t(sortOrder_ ? 1 : 0);
  CSPDWordArray& columns = profile.GetSListColumnsShow();
  for (int i = 0; i < columns.GetSize(); ++i) {
    SListColumnState c;
    c.variant = columns[i];
    c.hasDays = IsDaysVariant(c.variant);
    // The day count travels with its column, so that a view restored elsewhere computes the same
    // spans.
    switch (c.variant) {
      case 5: c.days = profile.GetDiffDays(); break;
      case 3: c.days = profile.GetDiffPercentDays(); break;
      case 11: c.days = profile.GetScopeDays(); break;
      case 30: c.days = profile.GetRatioVolumeDays(); break;
      default: break;
    }
    s.columns.push_back(c);
  }
  return EncodeSListViewState(s, buffer, size);
}

BOOL CSListView::LoadState(const BYTE* buffer, int length, BOOL apply) {
  SListViewState s;
  // The whole record is read before anything is taken over, so a state
  // that breaks off leaves the view and the profile as they were.
  if (!DecodeSListViewState(buffer, length, &s)) return FALSE;
  // With apply off the call just tells whether the record can be read.
  if (apply) TakeOverState(s);
  return TRUE;
}

void CSListView::TakeOverState(const SListViewState& s) {
  CStProfile& profile = AfxGetProfile();
  // Parts the record does not have keep their present value, here and for the scroll position
  // below.
  if (s.hasListType) requestedType_ = s.listType;
  if (s.hasDomainId) domainId_ = s.domainId;
  if (s.hasDomainName) domainName_ = wp::FromCodePage(s.domainName).c_str();
  if (s.hasSortColumn) sortColumn_ = s.sortColumn;
  if (s.hasSortOrder) sortOrder_ = s.sortOrder;
  if (s.hasColumns) {
    CSPDWordArray& columns = profile.GetSListColumnsShow();
    // The shown columns are replaced before ShowList runs, since it sizes the grid from them and
    // sorts by a column number that refers to them.
    columns.RemoveAll();
    for (const SListColumnState& c : s.columns) {
      columns.Add(c.variant);
      if (!c.hasDays) continue;
      switch (c.variant) {
        case 5: profile.SetDiffDays(c.days); break;
        case 3: profile.SetDiffPercentDays(c.days); break;
        case 11: profile.SetScopeDays(c.days); break;
        case 30: profile.SetRatioVolumeDays(c.days); break;
        default: break;
      }
    }
    profile.StoreProfile();
  }
  const int sortColumn = sortColumn_;
  ShowList(requestedType_, domainName_, domainId_, TRUE);
  SelectTabForListType(requestedType_);
  sortColumn_ = sortColumn;
  // No toggle, so the stored order is used as it is.
  SortByGridColumn(sortColumn, FALSE);
  // Has to follow ShowList, whose resizing scrolls back to the first row and column.
  if (s.hasTopRow) grid_.SetTopRow(s.topRow);
  if (s.hasLeftColumn) grid_.SetLeftCol(s.leftColumn);
  RepaintNow();
  // ShowList leaves the current trade domain alone for type 4, so it is found here by name.
  // Without a match it stays as it was.
  if (requestedType_ == 4) {
    const std::string name = CodePage(domainName_);
    CDomainContainer& domains = AfxGetTradeDomainContainer();
    for (int i = 0; i < domains.GetSize(); ++i)
      if (std::strcmp(domains.ElementAt(i).GetName().c_str(), name.c_str()) == 0) {
        QuoteListShell().SetCurrentTradeDomain(i);
        break;
      }
  }
}

// ---- the skinned bars' colours ----

COLORREF CSListView::GetPartColor(int part) {
  // Part 2 and the parts not listed follow the profile's colours; the others are fixed reds and a
  // yellow.
  switch (part) {
    case 2: return AfxGetProfile().GetColor(16);
    case 3: case 4: case 7: return RGB(86, 0, 0);
    case 5: return RGB(194, 0, 0);
    case 6: return RGB(255, 255, 0);
    default: return AfxGetProfile().GetColor(15);
  }
}

BOOL CSListView::GetPartFlag(int part) { return part == 8; }

// ---- the indicator sort ----

BOOL CSListView::IsIndicatorSortRunning() const {
  // The flag alone is not enough: after a cancel it is 0 while the thread may still be at work.
  // The wait of 0 just asks whether the thread has ended.
  return sortDlg_.m_running.load() != 0 ||
         (sortThread_ && ::WaitForSingleObject(sortThread_->m_hThread, 0) != WAIT_OBJECT_0);
}

void CSListView::ReapIndicatorSort() {
  if (!sortThread_) return;
  ::WaitForSingleObject(sortThread_->m_hThread, INFINITE);
  delete sortThread_;
  sortThread_ = nullptr;
}

void CSListView::StopIndicatorSort() {
  // Cleared before the join, so the worker is told to end first; the other way round the wait
  // would last for the rest of the sort.
  sortDlg_.m_running = 0;
  ReapIndicatorSort();
}

void CSListView::StartIndicatorSort() {
  // One worker at a time: a cancelled one may still be finishing its stock.
  if (IsIndicatorSortRunning()) return;
  // The last run's thread has ended but its object is still held, and it must be freed before the
  // pointer is used again below.
  ReapIndicatorSort();
  if (!sortDlg_.CreateOnce(this)) return;
  sortDlg_.CenterWindow();
  sortDlg_.ShowWindow(SW_SHOW);
  int size = 0;
  {
    ListLock lock;
    size = List().GetSize();
  }
  sortDlg_.Progress().SendMessage(PBM_SETRANGE32, 0, size);
  sortDlg_.Progress().SendMessage(PBM_SETPOS, 0, 0);

  CStProfile& profile = AfxGetProfile();
  CSPDWordArray& columns = profile.GetSListColumnsShow();
  // Columns and day counts are copied, so changes to the profile during the run do not reach the
  // worker.
  sortJob_.columns.assign(columns.begin(), columns.end());
  sortJob_.days = NDayCounts{profile.GetDiffDays(), profile.GetDiffPercentDays(), profile.GetScopeDays()};
  sortJob_.list = &List();
  sortJob_.tradeDateSource = &AfxGetStockContainer();
  sortJob_.receiver = sortSource_ ? sortSource_ : GetStkReceiver();
  const HWND view = m_hWnd, dialog = sortDlg_.m_hWnd;
  const UINT progress = progressMessage_;
  // The worker releases the stock once it is computed: the dialog gets its
  // code and name through the note, the notice says only that one is there.
  CSortProgressNote* note = &sortNote_;
  // Runs on the worker, so it captures plain handles and posts, which does not make the worker
  // wait for the window. The note is filled before the notice goes out, or OnProgress could find
  // nothing in it.
  sortJob_.progress = [view, progress, note](int index, IStockObject* stock) {
    note->Put(stock);
    ::PostMessage(view, progress, WPARAM(index), LPARAM(1));
  };
  sortJob_.finished = [dialog] { ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); };
  sortJob_.sort = [this] { SortList(); };
  // Set before the thread starts; a worker that found 0 would take it for a cancel.
  sortDlg_.m_running = 1;
  // The view keeps the thread object and joins the thread, so the worker
  // never outlives the job and the list it reads.
  sortThread_ = new CWinThread(&IndicatorSortThread, &sortJob_);
  // The view still needs the thread handle for its waits, so the object must outlive the thread.
  // ReapIndicatorSort deletes it.
  sortThread_->m_bAutoDelete = FALSE;
  if (!sortThread_->CreateThread()) {
    // No thread runs, so the object is freed here and flag and dialog go back to idle, which
    // leaves the next start free to try again.
    delete sortThread_;
    sortThread_ = nullptr;
    sortDlg_.m_running = 0;
    sortDlg_.ShowWindow(SW_HIDE);
  }
}

void CSListView::OnProgress(WPARAM index, LPARAM noted) {
  if (!noted) return;
  // Posted notices can arrive after the dialog's window has gone, so the bar is checked first.
  if (::IsWindow(sortDlg_.Progress().m_hWnd)) sortDlg_.Progress().SendMessage(PBM_SETPOS, index, 0);
  std::string code, name;
  // If the note has nothing to give, the stock shown last stays.
  if (sortNote_.Get(code, name)) sortDlg_.ShowStock(code, name);
}
