/*
 * Turns menu items into actions: Enter reads the current item from menu_ and passes it to
 * ExecuteItem, which lists a page itself and leaves other types to Dispatch. Dispatch either
 * refills the menu with stocks or plates, whose items carry the type of the next step, or sends a
 * message to the main frame. Each page or list shown through these paths is pushed on the history
 * from the shell, and Esc pops it and replays the entry before. Functions that refill the menu
 * check for an empty result first, so a failed step leaves the shown page and the history alone.
 */
#include "ql_style_menu_view.h"

#include <cstdio>
#include <cstring>

#include "dc.h"
#include "domain.h"
#include "profile.h"
#include "ql_menu.h"
#include "quote_list_shell.h"
#include "stock_container.h"
#include "text_codec.h"
#include "view_messages.h"
#include "view_title.h"

IMPLEMENT_DYNCREATE(CQLStyleMenuView, CView)

namespace {

// The numbered text of an item: a blank before the numbers below 10, so
// that the points stand in one column.
CString Numbered(int number, const char* name) {
  // 9 gives " 9. name" and 10 gives "10. name". Text beyond 299 bytes is cut off.
  char text[300];
  std::snprintf(text, sizeof text, number >= 10 ? "%d. %s" : " %d. %s", number, name);
  return CString(text);
}

// The list type of the stocks of a plate of a family.
int PlateListType(int family) {
  switch (family) {
    case QLMenuItem::kFamilyAddr: return CStockContainer::typeAddrDomain;
    case QLMenuItem::kFamilyIndex: return CStockContainer::typeIndexDomain;
    case QLMenuItem::kFamilyNotion: return CStockContainer::typeNotionDomain;
    default: return CStockContainer::typeDomain;
  }
}

// An unknown family falls back to the trade plates, matching the default in PlateListType.
CDomainContainer& FamilyPlates(int family) {
  switch (family) {
    case QLMenuItem::kFamilyAddr: return AfxGetAddrDomainContainer();
    case QLMenuItem::kFamilyIndex: return AfxGetIndexDomainContainer();
    case QLMenuItem::kFamilyNotion: return AfxGetNotionDomainContainer();
    default: return AfxGetTradeDomainContainer();
  }
}

// The list types that the multi-stock layout shows.
bool MultiStockListType(int type) { return (type >= 3 && type <= 5) || (type >= 9 && type <= 15) || (type >= 27 && type <= 37); }

// Whether Enter passes the item's string parameter on.
bool TakesStringParam(int type) { return (type >= 32 && type <= 37) || type == 97 || type == 113; }

CWnd* MainFrame() { return AfxGetMainWnd(); }

}  // namespace

CQLStyleMenuView::CQLStyleMenuView() {
  // The frame's tab of the view.
  MapMessage(WM_VIEW_GETTITLE, [](WPARAM size, LPARAM buffer) { return AnswerViewTitle(size, buffer, "快捷菜单"); });
}

BOOL CQLStyleMenuView::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style &= ~WS_BORDER;
  return CView::PreCreateWindow(cs);
}

// Returning -1 makes the window creation fail, so the view does not exist without its menu
// control.
int CQLStyleMenuView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  return menu_.Create(this) ? 0 : -1;
}

int CQLStyleMenuView::GetMenuCaption(int page, char* buffer) {
  if (!buffer) return 0;
  // The whole buffer is cleared, so the caller must supply all kCaptionSize bytes, not just room
  // for the text.
  std::memset(buffer, 0, kCaptionSize);
  if (page == kTopPage) {
    std::snprintf(buffer, kCaptionSize, "%s", "证券投资分析系统");
    return 1;
  }
  return AfxGetQLMenuItemContainer().GetQLMenuCaption(page, buffer, kCaptionSize);
}

std::deque<QuickListPage>& CQLStyleMenuView::History() { return QuoteListShell().QuickListHistory(GetDocument()); }

// Adds the items of one page in container order. The caller sets the item count beforehand;
// withParams also stores the plain name, without its number, as the string parameter.
void CQLStyleMenuView::ListPage(int page, BOOL withParams) {
  const CQLMenuItemContainer& items = AfxGetQLMenuItemContainer();
  for (int i = 0; i < items.GetSize(); ++i) {
    const QLMenuItem& item = items.ElementAt(i);
    if (item.m_nPage != page) continue;
    menu_.AddMenuItem(Numbered(item.m_nNumber, item.m_szName).GetString(), item.m_nData, item.m_nType, item.m_dwResource,
                      withParams ? item.m_szName : "");
  }
}

void CQLStyleMenuView::ShowMenuPage(int page) { ExecuteItem(page, QLMenuItem::typePage, 0, "", TRUE); }

void CQLStyleMenuView::ExecuteItem(int data, int type, int resource, const char* sparam, BOOL record) {
  if (type != QLMenuItem::typePage) {
    // A FALSE result keeps the cursor where it was, since the menu was not refilled.
    if (Dispatch(data, type, resource, sparam ? sparam : "")) {
      menu_.SetCurCell(0, 0);
      RepaintAll();
    }
    return;
  }
  const int count = AfxGetQLMenuItemContainer().GetQLMenuCount(data);
  // A page without items is refused before the caption, the history or the menu is touched.
  if (count < 1) return;
  char caption[kCaptionSize];
  GetMenuCaption(data, caption);
  menu_.SetCaptionText(caption);
  if (record) History().push_back({data, QLMenuItem::typePage});
  page_ = data;
  type_ = QLMenuItem::typePage;
  menu_.SetItemCount(count);
  ListPage(data, TRUE);
  menu_.SetCurCell(0, 0);
  RepaintAll();
}

// The last entry is the page on show, so it is dropped and the one below is replayed. With pages 3
// and 7 in the history, 7 is removed and 3 is shown; record is FALSE, or 3 would be stored twice.
// An empty history leads to the top page.
void CQLStyleMenuView::GoBack() {
  std::deque<QuickListPage>& history = History();
  if (!history.empty()) history.pop_back();
  const QuickListPage to = history.empty() ? QuickListPage{kTopPage, QLMenuItem::typePage} : history.back();
  ExecuteItem(to.data, to.type, 0, "", FALSE);
}

void CQLStyleMenuView::Show(int data, int type) {
  History().push_back({data, type});
  page_ = data;
  type_ = type;
}

BOOL CQLStyleMenuView::ShowStockList(int data, int type, int listType, const char* name, int stockType) {
  CStockContainer& list = AfxGetQLMenuListStockContainer();
  list.RetrieveFromStatic(listType, wp::ToCodePage(name).c_str(), -1, 0);
  // The list stays locked from the count to the last element read, so that n still fits the loop.
  // Both ways out have to unlock it.
  list.Lock();
  const int n = list.GetSize();
  if (n == 0) {
    list.UnLock();
    return FALSE;
  }
  // Recorded only now that there is something to show; an empty list has already returned.
  Show(data, type);
  menu_.SetItemCount(n);
  for (int i = 0; i < n; ++i) {
    const CStockInfo& s = list.ElementAt(i);
    // Each stock item carries its market code as the string parameter, which Dispatch later hands
    // to the frame to show that stock.
    menu_.AddMenuItem(wp::FromCodePage(s.GetStockName()).c_str(), listType, stockType, 0, s.GetStockMarketCode());
  }
  list.UnLock();
  return TRUE;
}

BOOL CQLStyleMenuView::ShowPlates(int data, int type, int family) {
  CDomainContainer& plates = FamilyPlates(family);
  // The names are collected first because the menu needs the item count before the items, and a
  // family without plates must leave the current page as it is.
  std::vector<std::string> names;
  for (int i = 0; i < plates.GetSize(); ++i)
    if (plates.ElementAt(i).GetType() == family) names.push_back(wp::FromCodePage(plates.ElementAt(i).GetName().str()));
  if (names.empty()) return FALSE;
  Show(data, type);
  // The type of the family item decides what choosing a plate does next, for example
  // typeFamilyKLine leads to typePlateKLine, whose stocks then open as typeStockKLine.
  const int itemType = type == QLMenuItem::typeFamilyIntraday ? QLMenuItem::typePlateIntraday
                       : type == QLMenuItem::typeFamilyKLine  ? QLMenuItem::typePlateKLine
                       : type == QLMenuItem::typeFamilyMulti  ? QLMenuItem::typePlateMulti
                                                              : QLMenuItem::typePlateToFrame;
  const bool numbered = family == int(QLMenuItem::kFamilyAddr) || family == int(QLMenuItem::kFamilyIndex);
  menu_.SetItemCount(int(names.size()));
  for (size_t k = 1; k <= names.size(); ++k) {
    const std::string& name = names[k - 1];
    const CString text = numbered ? Numbered(int(k), name.c_str()) : CString(name.c_str());
    // Numbers start at 1, so with data 200 the first plates get 201 and 202. The family travels as
    // the resource, from which Dispatch derives the list type for the intraday and K-line plates.
    // The name is passed unnumbered because it is the key for retrieving the stocks.
    menu_.AddMenuItem(text.GetString(), data + int(k), itemType,
                      UINT(family), name.c_str());
  }
  return TRUE;
}

// List types outside the accepted ranges are ignored. The stock list is filled and the current
// stock set to the first position before the view is shown.
void CQLStyleMenuView::ShowMultiStockList(int listType, const char* name) {
  if (!MultiStockListType(listType)) return;
  AfxGetSListStockContainer().RetrieveFromStatic(listType, wp::ToCodePage(name).c_str(), -1, 0);
  CStProfile& profile = AfxGetProfile();
  profile.SetCurrentStock(0, TRUE);
  QuoteListShell().ShowMultiStockView(profile.GetRealTimeChartCount(), TRUE);
}

// TRUE makes ExecuteItem move the cursor to the first cell and repaint, also after a mere command.
// Without a main frame the message cases send nothing but still return TRUE.
BOOL CQLStyleMenuView::Dispatch(int data, int type, int resource, const char* sparam) {
  CWnd* frame = MainFrame();
  switch (type) {
    case QLMenuItem::typeListIntraday:
    case QLMenuItem::typeListKLine:
      return ShowStockList(data, type, resource, sparam,
                           type == QLMenuItem::typeListIntraday ? QLMenuItem::typeStockIntraday : QLMenuItem::typeStockKLine);
    case QLMenuItem::typePlateIntraday:
    case QLMenuItem::typePlateKLine:
      return ShowStockList(data, type, PlateListType(resource), sparam,
                           type == QLMenuItem::typePlateIntraday ? QLMenuItem::typeStockIntraday : QLMenuItem::typeStockKLine);
    case QLMenuItem::typeStockIntraday:
    case QLMenuItem::typeStockKLine:
      // SendMessage returns only after the frame has handled the message, so the sparam pointer
      // stays valid throughout. A posted message could arrive after the string is gone.
      if (frame) frame->SendMessage(WM_SHOW_STOCK, WPARAM(sparam), type == QLMenuItem::typeStockKLine ? 1 : 0);
      return TRUE;
    case QLMenuItem::typeCommand:
      if (resource == 0) return FALSE;
      if (frame) frame->SendMessage(WM_COMMAND, WPARAM(resource), 0);
      return TRUE;
    case QLMenuItem::typeFrameCommand:
      if (frame) frame->SendMessage(WM_COMMAND, WPARAM(resource), 0);
      return TRUE;
    case QLMenuItem::typePlateFamily:
    case QLMenuItem::typeFamilyIntraday:
    case QLMenuItem::typeFamilyKLine:
    case QLMenuItem::typeFamilyMulti:
      return ShowPlates(data, type, resource);
    case QLMenuItem::typePlateToFrame:
      if (frame) frame->SendMessage(WM_QUICKLIST_KEY, WPARAM(sparam), LPARAM(resource));
      return TRUE;
    case QLMenuItem::typePlateMulti:
      ShowMultiStockList(resource, sparam);
      return TRUE;
    default:
      return TRUE;
  }
}

// A new view takes up the document's history: the last entry is dropped and the one before it
// becomes the page, or the top page if none is left. The page is set up directly and not through
// ExecuteItem, so nothing is pushed again.
void CQLStyleMenuView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  std::deque<QuickListPage>& history = History();
  if (!history.empty()) history.pop_back();
  const int page = history.empty() ? kTopPage : history.back().data;
  char caption[kCaptionSize];
  GetMenuCaption(page, caption);
  menu_.SetCaptionText(caption);
  page_ = page;
  type_ = QLMenuItem::typePage;
  const CQLMenuItemContainer& items = AfxGetQLMenuItemContainer();
  menu_.SetItemCount(items.GetQLMenuCount(page));
  // The restored page's own items, where the top page's would leave its
  // caption over another page's items.
  ListPage(items.GetQLMenuCount(page) > 0 ? page : kTopPage, FALSE);
  menu_.SetCurCell(0, 0);
  menu_.SetMenuICON(kMenuIcon);
}

void CQLStyleMenuView::OnEnter() {
  const int type = menu_.GetMenuItemType();
  // A negative cell means that no item is selected, so Enter does nothing.
  if (menu_.GetCurDataCell() < 0) return;
  // Held in a local string for the whole call, during which the menu's items may be replaced.
  const CString sparam = TakesStringParam(type) ? menu_.GetSParam() : CString();
  ExecuteItem(menu_.GetMenuItemData(), type, int(menu_.GetMenuItemResourceID()), sparam.GetString(), TRUE);
}

// Keys are acted on here before normal dispatch, and the message still goes on to the base class.
// Esc on the top page does nothing.
BOOL CQLStyleMenuView::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN: OnEnter(); break;
      case VK_ESCAPE:
        if (page_ != kTopPage) GoBack();
        break;
      case VK_PRIOR:
        menu_.PageUp();
        RepaintAll();
        break;
      case VK_NEXT:
        menu_.PageDown();
        RepaintAll();
        break;
      case VK_LEFT: menu_.MoveLeft(); break;
      case VK_UP: menu_.MoveUp(); break;
      case VK_RIGHT: menu_.MoveRight(); break;
      case VK_DOWN: menu_.MoveDown(); break;
      default: break;
    }
  }
  return CView::PreTranslateMessage(msg);
}

void CQLStyleMenuView::OnDraw(CDC* dc) {
  RECT r{};
  GetClientRect(&r);
  // Leaves a margin of about a forty-fifth of the height at the top, rounded down: a height of 600
  // gives 13 pixels.
  r.top += int((r.bottom - r.top) * 0.022222);
  menu_.Draw(dc, r);
}

void CQLStyleMenuView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  // The top margin follows the height, so a new size needs the whole window drawn again.
  RepaintAll();
}

BOOL CQLStyleMenuView::OnEraseBkgnd(CDC* dc) {
  RECT r{};
  GetClientRect(&r);
  // Covers the full client area, including the margin that lies outside the rectangle given to the
  // menu.
  dc->FillSolidRect(&r, RGB(0, 0, 0));
  return TRUE;
}

void CQLStyleMenuView::OnMouseMove(UINT flags, CPoint point) { menu_.OnMouseMove(flags, point); }
void CQLStyleMenuView::OnLButtonDown(UINT flags, CPoint point) { menu_.OnLButtonDown(flags, point); }

void CQLStyleMenuView::RepaintAll() {
  // ExecuteItem is public and may run before the window exists, when there is nothing to
  // invalidate.
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}
