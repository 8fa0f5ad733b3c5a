// The combo box: a selection field (a hosted text field for CBS_DROPDOWN),
// a drop-down button and a pop-up list box of its items. The field keeps
// the original's fixed height whatever height the layout asks for; the
// rest is the height of the dropped list. While the list is open the combo
// box holds the mouse and reads its own messages, as the original's list
// does.
#include <QLineEdit>

#include "host_private.h"
#include "list_model.h"

namespace wp::ui {
namespace {

// Per-window state. The combo box owns the items and the selection; the pop-up list gets pointers
// to model and current through ComboLink, so this struct has to outlive the list's use of them.
struct ComboData : ControlData {
  ListModel model;
  // Index of the chosen item, -1 for none. Adding and deleting items must shift it so that it
  // stays on the same item.
  int current = -1;
  int listHeight = 100;
  // Zero here and in fieldHeight means that the height is worked out from the font.
  int itemHeight = 0;
  int fieldHeight = 0;
  // Made at the first drop, then hidden and reused until WM_DESTROY.
  HWND list = 0;
  bool dropped = false;
  bool buttonDown = false;
  QLineEdit* edit = nullptr;
  bool settingText = false;
};

ComboData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<ComboData>();
  return static_cast<ComboData&>(*w.data);
}

// The kinds are the numbers 1 to 3, not flags: CBS_DROPDOWNLIST contains the bit of CBS_DROPDOWN,
// so compare with ==.
UINT Kind(WindowImpl& w) { return w.Style() & 0x3; }
bool HasEdit(WindowImpl& w) { return Kind(w) == CBS_DROPDOWN || Kind(w) == CBS_SIMPLE; }
bool OwnerDraw(WindowImpl& w) { return w.Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }

// A height that was set wins; otherwise it is the font's height plus 2. The font is measured in a
// memory device context, so this works outside painting too.
int ItemHeight(WindowImpl& w) {
  ComboData& d = DataOf(w);
  if (d.itemHeight > 0) return d.itemHeight;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(CFont::FromHandle(ControlFont(w)));
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  return tm.tmHeight + 2;
}

int FieldHeight(WindowImpl& w) {
  ComboData& d = DataOf(w);
  // The 6 are the 3 pixel insets at top and bottom that Paint and LayoutEdit use. A font 16 high
  // gives items of 18 and a field of 24.
  return d.fieldHeight > 0 ? d.fieldHeight : ItemHeight(w) + 6;
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

CRect ButtonRect(WindowImpl& w) {
  CRect rc = ClientRect(w);
  return CRect(rc.right - 2 - ButtonWidth(), rc.top + 2, rc.right - 2, rc.bottom - 2);
}

// Copies the chosen item's text into the text field, or empties it when nothing is chosen. setText
// does not emit textEdited, so the parent gets no CBN_EDITCHANGE for it.
void SyncEdit(WindowImpl& w) {
  ComboData& d = DataOf(w);
  if (!d.edit) return;
  d.settingText = true;
  d.edit->setText(d.model.Valid(d.current) ? QString::fromStdString(d.model.items[size_t(d.current)].text)
                                           : QString());
  d.edit->selectAll();
  d.settingText = false;
}

void LayoutEdit(WindowImpl& w) {
  ComboData& d = DataOf(w);
  if (!d.edit) return;
  QRect c = w.ClientInWidget();
  // Ends one pixel short of the drop-down button: in a field 100 wide with a 17 wide button, the
  // text covers 3 to 80 and the button begins at 81.
  d.edit->setGeometry(c.adjusted(3, 3, -(ButtonWidth() + 3), -3));
}

void Paint(WindowImpl& w) {
  ComboData& d = DataOf(w);
  ControlPaint paint(w);
  CDC& dc = paint.dc;
  CRect rc = ClientRect(w);
  bool enabled = IsWindowEnabled(w.Handle());
  HBRUSH brush = AskCtlColor(w, dc, HasEdit(w) ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX);
  // Read right after the parent was asked, so a text colour it chose is the one used for the item
  // below.
  COLORREF text = dc.GetTextColor();
  dc.FillRect(&rc, CBrush::FromHandle(enabled ? brush : GetSysColorBrush(COLOR_BTNFACE)));
  CRect edge(rc);
  dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
  CRect button = ButtonRect(w);
  dc.DrawFrameControl(&button, DFC_SCROLL,
                      DFCS_SCROLLCOMBOBOX | (d.buttonDown ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  // The hosted text field shows its own text, so just the frame and the button are drawn here.
  if (HasEdit(w)) return;
  CRect field(rc.left + 3, rc.top + 3, button.left - 1, rc.bottom - 3);
  // While the list is open, the highlight belongs to the list and not to the field.
  bool focused = IsFocused(w) && !d.dropped;
  if (OwnerDraw(w)) {
    // Sent even when nothing is chosen. The item number is then -1 as an unsigned value and the
    // data 0, so the parent's handler has to expect that.
    DRAWITEMSTRUCT dis{ODT_COMBOBOX, w.id, UINT(d.current), ODA_DRAWENTIRE,
                       ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                       w.Handle(), dc.m_hDC, field,
                       d.model.Valid(d.current) ? d.model.items[size_t(d.current)].data : 0};
    if (w.parent) ::SendMessage(w.parent, WM_DRAWITEM, WPARAM(w.id), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (focused) dc.FillSolidRect(&field, GetSysColor(COLOR_HIGHLIGHT));
  if (d.model.Valid(d.current)) {
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(!enabled ? GetSysColor(COLOR_GRAYTEXT) : focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    CRect t(field);
    t.left += 2;
    dc.DrawText(d.model.items[size_t(d.current)].text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (focused) dc.DrawFocusRect(&field);
}

// Changes the selection by keyboard while the list is closed. An invalid index or the present one
// does nothing, so holding an arrow key at the end of the list sends no repeated CBN_SELCHANGE.
void Choose(WindowImpl& w, int index, bool notify) {
  ComboData& d = DataOf(w);
  if (!d.model.Valid(index) || index == d.current) return;
  d.current = index;
  SyncEdit(w);
  Repaint(w);
  if (notify) NotifyParent(w, CBN_SELCHANGE);
}

HWND MakeList(WindowImpl& w) {
  ComboData& d = DataOf(w);
  if (d.list && ::IsWindow(d.list)) return d.list;
  // No sort style: the order is that of the combo box's model, which the list shares.
  DWORD style = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
  if (OwnerDraw(w)) style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  // The size is provisional; DropDown places and sizes the list before showing it.
  d.list = CreateWindowFor(nullptr, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", style, 0, 0, 10, 10,
                           w.Handle(), nullptr, nullptr, nullptr);
  ::SendMessage(d.list, WM_SETFONT, reinterpret_cast<WPARAM>(w.font), 0);
  ::SendMessage(d.list, LB_SETITEMHEIGHT, 0, MAKELPARAM(WORD(ItemHeight(w)), 0));
  return d.list;
}

// Ends a drop. The parent hears CBN_SELCHANGE if the choice differs, then CBN_SELENDOK or
// CBN_SELENDCANCEL, and CBN_CLOSEUP last. Each handler may destroy the window, hence the tests of
// h in between.
void CloseUp(WindowImpl& w, bool accept, int chosen) {
  ComboData& d = DataOf(w);
  if (!d.dropped) return;
  // Cleared before anything else: it ends the loop in DropDown and turns a nested call, such as
  // one from WM_KILLFOCUS, into a no-op.
  d.dropped = false;
  HWND h = w.Handle();
  if (d.list) ::ShowWindow(d.list, SW_HIDE);
  if (::GetCapture() == h) ::ReleaseCapture();
  // Accepting without a highlighted item (-1) counts as cancelling.
  if (accept && chosen >= 0) {
    int before = d.current;
    d.current = chosen;
    SyncEdit(w);
    if (before != chosen) NotifyParent(w, CBN_SELCHANGE);
    if (!::IsWindow(h)) return;
    NotifyParent(w, CBN_SELENDOK);
  } else {
    NotifyParent(w, CBN_SELENDCANCEL);
  }
  if (!::IsWindow(h)) return;
  NotifyParent(w, CBN_CLOSEUP);
  if (WindowImpl* again = WindowImpl::From(h)) Repaint(*again);
}

// The dropped list: shown under the field and tracked until a choice, a
// click elsewhere or a key ends it.
void DropDown(WindowImpl& w) {
  ComboData& d = DataOf(w);
  HWND h = w.Handle();
  if (d.dropped) return;
  // Sent before the list is measured, so a parent can fill in the items at this moment and the
  // height below still fits them.
  NotifyParent(w, CBN_DROPDOWN);
  if (!::IsWindow(h)) return;
  HWND list = MakeList(w);
  LinkListToCombo(list, ComboLink{h, &d.model, &d.current});
  CRect win;
  ::GetWindowRect(h, &win);
  // With items 18 high and listHeight 100, 5 items give 92 and 20 items are cut from 362 to 100.
  // An empty list still gets one row, 20 high, as does a listHeight of 0.
  int rows = std::max(1, int(d.model.items.size()));
  int height = std::min(d.listHeight, rows * ItemHeight(w) + 2);
  height = std::max(height, ItemHeight(w) + 2);
  ::SetWindowPos(list, HWND_TOPMOST, win.left, win.bottom, win.Width(), height, SWP_NOACTIVATE);
  LinkListToCombo(list, ComboLink{h, &d.model, &d.current});
  ::ShowWindow(list, SW_SHOWNA);
  d.dropped = true;
  Repaint(w);
  ::SetCapture(h);
  // A message loop of its own: DropDown does not return until the list is closed or the loop ends.
  CaptureLoop loop(h);
  MSG msg;
  while (d.dropped && loop.Next(msg)) {
    if (!WindowImpl::From(h)) return;
    // The wheel lies within the mouse message range but carries screen coordinates, so it is kept
    // out of the conversion below and passed to the list later.
    bool mouse = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL;
    // Because of the capture, mouse messages come to the combo box in its own coordinates even
    // over the list. They are converted to the screen and then to the list.
    if (mouse && msg.hwnd == h) {
      POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      ::ClientToScreen(h, &screen);
      POINT inList = screen;
      ::ScreenToClient(list, &inList);
      CRect listRect;
      ::GetWindowRect(list, &listRect);
      bool overList = listRect.PtInRect(screen);
      int item = overList ? ListItemAt(list, QPoint(inList.x, inList.y)) : -1;
      if (msg.message == WM_MOUSEMOVE) {
        // Moving just highlights; current stays unchanged until CloseUp, so Escape has nothing to
        // undo.
        if (item >= 0) SetListHotItem(list, item);
      } else if (msg.message == WM_LBUTTONUP) {
        // A release outside the list is ignored, since the click that opened the list ends with
        // one over the field.
        if (overList && item >= 0) CloseUp(w, true, item);
      } else if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) {
        CRect mine;
        ::GetWindowRect(h, &mine);
        // A press anywhere outside closes the list, on the combo box's own button too. The message
        // is used up here, so it does not open the list again.
        if (!overList) CloseUp(w, false, -1);
        else if (item >= 0) SetListHotItem(list, item);
      }
      continue;
    }
    if (msg.message == WM_MOUSEWHEEL) {
      ::SendMessage(list, WM_MOUSEWHEEL, msg.wParam, msg.lParam);
      continue;
    }
    if (msg.message == WM_KEYDOWN) {
      int hot = ListHotItem(list);
      int n = int(d.model.items.size());
      switch (msg.wParam) {
        // With nothing highlighted (-1), both arrows go to item 0. The continue statements in this
        // switch go on with the message loop, not with the code below.
        case VK_UP: SetListHotItem(list, std::max(0, hot - 1)); continue;
        case VK_DOWN: SetListHotItem(list, std::min(n - 1, hot + 1)); continue;
        case VK_RETURN:
        case VK_F4: CloseUp(w, true, hot); continue;
        case VK_ESCAPE: CloseUp(w, false, -1); continue;
        default: break;
      }
    }
    // Typed characters and key releases are dropped while the list is open.
    if (msg.message == WM_CHAR || msg.message == WM_KEYUP) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  // The loop can also end with the list still open; that counts as cancelling. The window is
  // looked up again because it may be gone.
  if (WindowImpl* again = WindowImpl::From(h); again && DataOf(*again).dropped) CloseUp(*again, false, -1);
}

// Splits the height a layout asks for: with a field of 24, a request for 124 sets listHeight to
// 100 and the window to 24. A request of 24 or less keeps the earlier listHeight, so later moves
// at field height do not lose it.
void ClampHeight(WindowImpl& w, WINDOWPOS* pos) {
  if (!pos || (pos->flags & SWP_NOSIZE) || Kind(w) == CBS_SIMPLE) return;
  ComboData& d = DataOf(w);
  int field = FieldHeight(w);
  if (pos->cy > field) d.listHeight = pos->cy - field;
  pos->cy = field;
}

LRESULT ComboProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboData& d = DataOf(w);
  HWND h = w.Handle();
  auto strOf = [&](LPARAM p) { return reinterpret_cast<const char*>(p); };
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // Scroll styles of a combo box are meant for its list, which scrolls
      // anyway; the field itself has no scroll bar.
      if (w.Style() & (WS_VSCROLL | WS_HSCROLL)) ::ShowScrollBar(h, SB_BOTH, FALSE);
      // Both model settings are made before the first item can be added.
      d.model.sorted = w.Style() & CBS_SORT;
      d.model.hasStrings = !OwnerDraw(w) || (w.Style() & CBS_HASSTRINGS);
      if (cs && Kind(w) != CBS_SIMPLE) {
        // The creation height covers field and list, as in ClampHeight. It is read here first,
        // because the SetWindowPos below asks for just the field's height, which leaves listHeight
        // alone.
        d.listHeight = std::max(0, cs->cy - FieldHeight(w));
        ::SetWindowPos(h, 0, 0, 0, cs->cx, FieldHeight(w), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      if (HasEdit(w)) {
        d.edit = new QLineEdit;
        d.edit->setFrame(false);
        d.edit->setFont(QtFontOf(ControlFont(w)));
        HostWidget(h, d.edit);
        LayoutEdit(w);
        // Fires for the user's edits only. It captures the handle rather than w and looks the
        // window up at each call.
        QObject::connect(d.edit, &QLineEdit::textEdited, [h](const QString&) {
          if (WindowImpl* c = WindowImpl::From(h)) {
            NotifyParent(*c, CBN_EDITUPDATE);
            NotifyParent(*c, CBN_EDITCHANGE);
          }
        });
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGING: ClampHeight(w, reinterpret_cast<WINDOWPOS*>(lParam)); return 0;
    case WM_SIZE: LayoutEdit(w); Repaint(w); return 0;
    case WM_PAINT: Paint(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      w.font = reinterpret_cast<HFONT>(wParam);
      if (d.edit) d.edit->setFont(QtFontOf(ControlFont(w)));
      Repaint(w);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsFocused(w)) ::SetFocus(h);
      if (!::IsWindow(h)) return 0;
      CPoint p(lParam);
      // In a combo box with a text field just the button opens the list; without one, a click
      // anywhere does.
      if (HasEdit(w) && !ButtonRect(w).PtInRect(p)) return 0;
      // Set for this one repaint and cleared before DropDown, which returns only after the list
      // has closed, when the window may no longer exist.
      d.buttonDown = true;
      Repaint(w, true);
      d.buttonDown = false;
      DropDown(w);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_F4 || (wParam == VK_DOWN && GetKeyState(VK_MENU) < 0)) {
        DropDown(w);
        return 0;
      }
      if (Kind(w) == CBS_DROPDOWNLIST) {
        int n = int(d.model.items.size());
        int next = d.current;
        switch (wParam) {
          case VK_UP: next = d.current - 1; break;
          case VK_DOWN: next = d.current + 1; break;
          case VK_HOME: next = 0; break;
          case VK_END: next = n - 1; break;
          default: return 0;
        }
        // From no selection (-1), Down gives 0 and Up, clamped from -2, gives 0 as well. The test
        // of n matters: with no items the upper bound would be -1, below the lower one, which
        // std::clamp does not allow.
        if (n) Choose(w, std::clamp(next, 0, n - 1), true);
        return 0;
      }
      // The combo box has the window focus, so keys meant for the hosted text field are passed on
      // to it.
      ReplayKey(h, message, wParam);
      return 0;
    case WM_KEYUP:
    case WM_CHAR:
      if (HasEdit(w)) ReplayKey(h, message, wParam);
      return 0;
    case WM_SETFOCUS:
      if (d.edit) {
        d.edit->setFocus(Qt::OtherFocusReason);
        d.edit->selectAll();
      }
      Repaint(w);
      NotifyParent(w, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (d.dropped) CloseUp(w, false, -1);
      Repaint(w);
      NotifyParent(w, CBN_KILLFOCUS);
      return 0;
    // Asks for the arrow keys, which a dialog would otherwise use to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | (HasEdit(w) ? DLGC_WANTCHARS | DLGC_HASSETSEL : 0u);
    case WM_SETTEXT:
      ::DefWindowProc(h, message, wParam, lParam);
      if (d.edit) {
        d.edit->setText(QString::fromUtf8(lParam ? strOf(lParam) : ""));
        return TRUE;
      }
      return d.model.Find(-1, strOf(lParam), true) >= 0 ? TRUE : CB_ERR;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      std::string text = d.edit ? d.edit->text().toStdString()
                                : (d.model.Valid(d.current) ? d.model.items[size_t(d.current)].text : std::string());
      // wParam counts the closing zero: a buffer of 5 gets "Hell" from "Hello", and 4 is returned.
      size_t n = std::min(text.size(), size_t(wParam) - 1);
      std::memcpy(out, text.data(), n);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      // Counted in UTF-8 bytes, not in characters, to match what WM_GETTEXT copies.
      return d.edit ? LRESULT(d.edit->text().toUtf8().size())
                    : (d.model.Valid(d.current) ? LRESULT(d.model.items[size_t(d.current)].text.size()) : 0);
    case CB_ADDSTRING: {
      int i = d.model.Add(strOf(lParam), 0);
      // A sorted add can land before the chosen item: with current 2, a new item at 1 moves
      // current to 3. An unsorted add goes to the end and shifts nothing.
      if (d.current >= i && i >= 0 && d.model.sorted) ++d.current;
      return i;
    }
    case CB_INSERTSTRING: {
      int at = int(intptr_t(wParam));
      if (at > int(d.model.items.size())) return CB_ERR;
      int i = d.model.Insert(at, strOf(lParam), 0);
      if (d.current >= i) ++d.current;
      return i;
    }
    case CB_DELETESTRING: {
      int i = int(wParam);
      if (!d.model.Remove(i)) return CB_ERR;
      // Deleting the chosen item leaves none chosen; deleting an earlier one moves the index down,
      // so current 3 becomes 2 after removing item 1.
      if (d.current == i) d.current = -1;
      else if (d.current > i) --d.current;
      Repaint(w);
      return int(d.model.items.size());
    }
    case CB_RESETCONTENT:
      d.model.items.clear();
      d.current = -1;
      SyncEdit(w);
      Repaint(w);
      return 0;
    case CB_GETCOUNT: return int(d.model.items.size());
    case CB_GETCURSEL: return d.model.Valid(d.current) ? d.current : CB_ERR;
    case CB_SETCURSEL: {
      int i = int(intptr_t(wParam));
      // An invalid index, such as -1, clears the selection and returns CB_ERR. Selecting by
      // message sends the parent no CBN_SELCHANGE.
      d.current = d.model.Valid(i) ? i : -1;
      SyncEdit(w);
      Repaint(w);
      return d.model.Valid(i) ? i : CB_ERR;
    }
    case CB_GETLBTEXT: {
      int i = int(wParam);
      auto* out = reinterpret_cast<char*>(lParam);
      if (!d.model.Valid(i) || !out) return CB_ERR;
      const std::string& s = d.model.items[size_t(i)].text;
      // The message carries no buffer size: the caller must provide the CB_GETLBTEXTLEN result
      // plus one byte.
      std::memcpy(out, s.c_str(), s.size() + 1);
      return LRESULT(s.size());
    }
    case CB_GETLBTEXTLEN: return d.model.Valid(int(wParam)) ? LRESULT(d.model.items[size_t(wParam)].text.size()) : CB_ERR;
    case CB_GETITEMDATA: return d.model.Valid(int(wParam)) ? LRESULT(d.model.items[size_t(wParam)].data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!d.model.Valid(int(wParam))) return CB_ERR;
      d.model.items[size_t(wParam)].data = DWORD_PTR(lParam);
      return 0;
    case CB_FINDSTRING: return d.model.Find(int(intptr_t(wParam)), strOf(lParam), false);
    case CB_FINDSTRINGEXACT: return d.model.Find(int(intptr_t(wParam)), strOf(lParam), true);
    case CB_SELECTSTRING: {
      int i = d.model.Find(int(intptr_t(wParam)), strOf(lParam), false);
      // If nothing matches, the selection stays as it was.
      if (i < 0) return CB_ERR;
      d.current = i;
      SyncEdit(w);
      Repaint(w);
      return i;
    }
    case CB_SHOWDROPDOWN:
      // Because of the loop in DropDown, the sender gets its answer only after the list has closed
      // again.
      if (wParam) DropDown(w);
      else CloseUp(w, false, -1);
      return TRUE;
    case CB_GETDROPPEDSTATE: return d.dropped ? TRUE : FALSE;
    case CB_GETEDITSEL: {
      int a = 0, b = 0;
      if (d.edit) {
        // Without selected text both ends are the cursor position.
        a = d.edit->hasSelectedText() ? d.edit->selectionStart() : d.edit->cursorPosition();
        b = a + int(d.edit->selectedText().size());
      }
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(a);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(b);
      return MAKELONG(WORD(a), WORD(b));
    }
    case CB_SETEDITSEL:
      if (!d.edit) return CB_ERR;
      // The message gives start and end, while Qt wants start and length: 2 and 5 become 2 and 3.
      d.edit->setSelection(short(LOWORD(lParam)), short(HIWORD(lParam)) - short(LOWORD(lParam)));
      return TRUE;
    case CB_LIMITTEXT:
      if (d.edit) d.edit->setMaxLength(wParam ? int(wParam) : 32767);
      return TRUE;
    case CB_SETITEMHEIGHT:
      // Index -1 means the field; any other index sets one height shared by all items. The 6 added
      // here are taken off again by CB_GETITEMHEIGHT, so a field set to 20 is stored as 26 and
      // reads back as 20.
      if (int(intptr_t(wParam)) == -1) d.fieldHeight = int(lParam) + 6;
      else d.itemHeight = int(lParam);
      return 0;
    case CB_GETITEMHEIGHT: return int(intptr_t(wParam)) == -1 ? FieldHeight(w) - 6 : ItemHeight(w);
    case WM_ENABLE: Repaint(w); return 0;
    case WM_CTLCOLORLISTBOX:
      // The colours of its dropped list are its parent's to give.
      if (w.parent)
        if (LRESULT b = ::SendMessage(w.parent, message, wParam, lParam)) return b;
      return ::DefWindowProc(h, message, wParam, lParam);
    case WM_DESTROY:
      // The list is a window of its own that points into this state, so it has to go first.
      if (d.list) ::DestroyWindow(d.list);
      d.list = 0;
      return 0;
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterComboBoxClass() {
  RegisterBuiltinClass("ComboBox", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, &ComboProc, LoadCursor(nullptr, IDC_ARROW),
                       COLOR_WINDOW);
}

}  // namespace wp::ui

// The height of rect includes the dropped list; the window itself shrinks to the field on
// creation.
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("ComboBox", "", style | WS_CHILD, rect, parent, id);
}
int CComboBox::AddString(const char* text) { return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CComboBox::InsertString(int index, const char* text) {
  return int(SendMessage(CB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(UINT index) { return int(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
// buffer must hold GetLBTextLen(index) + 1 bytes; the CString overload needs no such care.
int CComboBox::GetLBText(int index, char* buffer) const {
  return int(SendMessage(CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
}
void CComboBox::GetLBText(int index, CString& text) const {
  wp::ui::ItemTextInto(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index, text);
}
int CComboBox::GetLBTextLen(int index) const { return int(SendMessage(CB_GETLBTEXTLEN, WPARAM(index))); }
DWORD_PTR CComboBox::GetItemData(int index) const { return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(index))); }
int CComboBox::SetItemData(int index, DWORD_PTR data) {
  return int(SendMessage(CB_SETITEMDATA, WPARAM(index), LPARAM(data)));
}
int CComboBox::FindString(int startAfter, const char* text) const {
  return int(SendMessage(CB_FINDSTRING, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::FindStringExact(int startAfter, const char* text) const {
  return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::SelectString(int startAfter, const char* text) {
  return int(SendMessage(CB_SELECTSTRING, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
}
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, WPARAM(show)); }
BOOL CComboBox::GetDroppedState() const { return BOOL(SendMessage(CB_GETDROPPEDSTATE)); }
// The start is in the low word and the end in the high word, so positions above 65535 do not fit.
DWORD CComboBox::GetEditSel() const { return DWORD(SendMessage(CB_GETEDITSEL)); }
BOOL CComboBox::SetEditSel(int start, int end) {
  return BOOL(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(WORD(start), WORD(end))));
}
BOOL CComboBox::LimitText(int max) { return BOOL(SendMessage(CB_LIMITTEXT, WPARAM(max))); }
int CComboBox::SetItemHeight(int index, UINT height) {
  return int(SendMessage(CB_SETITEMHEIGHT, WPARAM(index), LPARAM(height)));
}
int CComboBox::GetItemHeight(int index) const { return int(SendMessage(CB_GETITEMHEIGHT, WPARAM(index))); }
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Returns TRUE whatever DrawItem did, so the reflected message counts as handled.
BOOL CComboBox::OnReflectedDrawItem(LPDRAWITEMSTRUCT item) {
  DrawItem(item);
  return TRUE;
}
BOOL CComboBox::OnReflectedMeasureItem(LPMEASUREITEMSTRUCT item) {
  MeasureItem(item);
  return TRUE;
}
