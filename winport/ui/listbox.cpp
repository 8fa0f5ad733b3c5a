// The list box control: items with texts and data, single, multiple and
// extended selection, the window's own vertical scroll bar, keys, owner
// drawing, and LBN_ notifications. The drop-down list of a combo box is one
// of these, linked to the combo's items.
#include "list_model.h"

#include "scroll_bar.h"
#include "text_codec.h"

namespace wp::ui {

// Implements the list box window: CListBox methods send messages, ListBoxProc handles them against
// a ListModel and the per-window ListBoxData, and user actions notify the parent. A combo box's
// drop-down runs the same procedure after LinkListToCombo points its model and current index at
// the combo's own, so code reaches both through pointers. Changes to the items or the top row are
// followed by UpdateBar, which clamps the top row and sets the scroll bar, and then by a repaint.
int ListModel::Insert(int index, const char* text, DWORD_PTR data) {
  ListItem item;
  if (hasStrings) {
    item.text = text ? text : "";
    item.data = data;
  } else {
    // Owner-drawn items without strings keep the value given as the text.
    item.data = DWORD_PTR(reinterpret_cast<uintptr_t>(text));
  }
  // Any index outside the list means append, so -1 adds at the end.
  if (index < 0 || index > int(items.size())) index = int(items.size());
  items.insert(items.begin() + index, std::move(item));
  return index;
}

// Sorted lists place the item after those that compare less or equal, ignoring case: adding "PEAR"
// to "apple", "Pear", "plum" gives index 2. This expects the existing items to be in order, which
// Insert at a given index does not enforce.
int ListModel::Add(const char* text, DWORD_PTR data) {
  if (!sorted || !hasStrings) return Insert(-1, text, data);
  std::string t = text ? text : "";
  int i = 0;
  while (i < int(items.size()) && wp::MbsICmp(items[size_t(i)].text, t, CP_UTF8) <= 0) ++i;
  return Insert(i, text, data);
}

bool ListModel::Remove(int index) {
  if (!Valid(index)) return false;
  items.erase(items.begin() + index);
  return true;
}

// Searches in a circle, beginning behind startAfter and testing that item last: with 4 items and
// startAfter 2 the order is 3, 0, 1, 2. A negative startAfter begins at item 0. Returns -1 for no
// match, an empty list or null text.
int ListModel::Find(int startAfter, const char* text, bool exact) const {
  int n = int(items.size());
  if (n == 0 || !text) return -1;
  std::string want = text;
  for (int k = 1; k <= n; ++k) {
    int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
    const std::string& s = items[size_t(i)].text;
    // Both forms ignore case. The inexact form compares the item's leading bytes, as many as the
    // wanted text has, so an empty text matches the first item tried.
    bool hit = exact ? wp::MbsICmp(s, want, CP_UTF8) == 0 : (s.size() >= want.size() && wp::MbsICmp(s.substr(0, want.size()), want, CP_UTF8) == 0);
    if (hit) return i;
  }
  return -1;
}

namespace {

// State of one list box window. The model and currentRef pointers refer to members of this same
// record until the list is linked to a combo, so the record must not be copied or moved.
struct ListBoxData : ControlData {
  ListModel own;
  ListModel* model = &own;
  int current = -1;  // caret (the selection of a single-selection list)
  int* currentRef = &current;
  int top = 0;
  // Where a Shift range starts in an extended-selection list; -1 until a click or key without
  // Shift sets it.
  int anchor = -1;
  // 0 means the height is measured from the font.
  int itemHeight = 0;
  int hot = -1;  // the item under the pointer of a combo's list
  // Nonzero marks this window as the drop-down list of that combo.
  HWND combo = 0;
  bool tracking = false;
};

// Creates the state on first use, so messages arriving before WM_CREATE find it too. The cast is
// unchecked: call it for list box windows alone.
ListBoxData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<ListBoxData>();
  return static_cast<ListBoxData&>(*w.data);
}

bool Multi(WindowImpl& w) { return w.Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
bool OwnerDraw(WindowImpl& w) { return w.Style() & (LBS_OWNERDRAWFIXED | 0x20); }

// One height serves all rows: the value set by LB_SETITEMHEIGHT, else the font's height plus 2, so
// a 16-pixel font gives 18. A memory context is enough to measure the font.
int ItemHeight(WindowImpl& w) {
  ListBoxData& d = DataOf(w);
  if (d.itemHeight > 0) return d.itemHeight;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(CFont::FromHandle(ControlFont(w)));
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  return tm.tmHeight + 2;
}

// Counts whole rows: 100 pixels at height 18 give 5. The result is at least 1, so paging still
// moves in a very low window.
int VisibleRows(WindowImpl& w) { return std::max(1, w.ClientSize().height() / std::max(1, ItemHeight(w))); }

void UpdateBar(WindowImpl& w) {
  ListBoxData& d = DataOf(w);
  int n = int(d.model->items.size());
  int rows = VisibleRows(w);
  // The last page stays full: 20 items with 5 rows allow a top of at most 15, and a list shorter
  // than the window stays at 0. This happens before the early return, so callers may store any top
  // and rely on it being corrected even without a scroll bar.
  d.top = std::clamp(d.top, 0, std::max(0, n - rows));
  if (!(w.Style() & WS_VSCROLL) && !w.bars[SB_VERT].bar) return;
  // With a page of rows and a maximum of n - 1, the bar's furthest position is n - rows, the same
  // limit as the clamp above.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, std::max(0, n - 1), UINT(rows), d.top, 0};
  ::SetScrollInfo(w.Handle(), SB_VERT, &si, TRUE);
}

// Scrolls by the least amount that shows the item: with 5 rows and top 0, item 7 makes top 3,
// showing items 3 to 7.
void EnsureVisible(WindowImpl& w, int index) {
  ListBoxData& d = DataOf(w);
  int rows = VisibleRows(w);
  if (index < d.top) d.top = index;
  else if (index >= d.top + rows) d.top = index - rows + 1;
  UpdateBar(w);
}

// Names the control an owner-drawn item belongs to and the window asked to draw it. For a
// drop-down these are the combo and the combo's parent, not the list itself; the target is 0 when
// the combo no longer exists. Results come back through the reference parameters.
UINT DrawTarget(WindowImpl& w, ListBoxData& d, UINT& ctlType, UINT& ctlId, HWND& item, HWND& to) {
  if (d.combo) {
    WindowImpl* c = WindowImpl::From(d.combo);
    ctlType = ODT_COMBOBOX;
    ctlId = c ? c->id : 0;
    item = d.combo;
    to = c ? c->parent : 0;
  } else {
    ctlType = ODT_LISTBOX;
    ctlId = w.id;
    item = w.Handle();
    to = w.parent;
  }
  return 0;
}

// The dropped list of a combo box asks the combo box for its colours (which
// asks its own parent unless a subclass answers), as the original's does.
HBRUSH ListColours(WindowImpl& w, ListBoxData& d, CDC& dc) {
  if (d.combo && ::IsWindow(d.combo))
    if (auto b = reinterpret_cast<HBRUSH>(
            ::SendMessage(d.combo, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc.m_hDC), LPARAM(w.Handle()))))
      return b;
  // Reached when there is no live combo or the combo answers with no brush.
  return AskCtlColor(w, dc, WM_CTLCOLORLISTBOX);
}

void Paint(WindowImpl& w) {
  ListBoxData& d = DataOf(w);
  ControlPaint paint(w);
  CDC& dc = paint.dc;
  CRect rc = ClientRect(w);
  HBRUSH brush = ListColours(w, d, dc);
  // Read after the colour request, because whoever answers it may have set the text colour on this
  // context.
  COLORREF text = dc.GetTextColor();
  dc.FillRect(&rc, CBrush::FromHandle(brush));
  int h = ItemHeight(w);
  int n = int(d.model->items.size());
  // A drop-down counts as focused for the state passed to owner drawing, although the focus may be
  // elsewhere.
  bool focused = IsFocused(w) || d.combo;
  // The loop runs until a row starts below the client area, so a partly visible last row is
  // painted as well.
  for (int i = d.top, y = 0; i < n && y < rc.bottom; ++i, y += h) {
    CRect item(0, y, rc.right, y + h);
    const ListItem& it = d.model->items[size_t(i)];
    // A drop-down highlights the row under the pointer, a multiple-selection list the rows flagged
    // as selected, a single-selection list its current row.
    bool selected = d.combo ? i == d.hot : (Multi(w) ? it.selected : i == *d.currentRef);
    if (OwnerDraw(w)) {
      DRAWITEMSTRUCT dis{};
      HWND to;
      DrawTarget(w, d, dis.CtlType, dis.CtlID, dis.hwndItem, to);
      dis.itemID = UINT(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (selected ? ODS_SELECTED : 0) | (focused && i == *d.currentRef ? ODS_FOCUS : 0);
      dis.hDC = dc.m_hDC;
      dis.rcItem = item;
      dis.itemData = it.data;
      if (to) ::SendMessage(to, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
      // The receiver of WM_DRAWITEM paints the whole row, including selection and focus marks.
      continue;
    }
    if (selected) dc.FillSolidRect(&item, GetSysColor(COLOR_HIGHLIGHT));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    CRect t(item);
    t.left += 2;
    dc.DrawText(it.text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (focused && !d.combo && i == *d.currentRef && IsFocused(w)) dc.DrawFocusRect(&item);
  }
}

// Without LBS_NOTIFY the parent hears nothing.
void Notify(WindowImpl& w, UINT code) {
  if (w.Style() & LBS_NOTIFY) NotifyParent(w, code);
}

int ItemAt(WindowImpl& w, CPoint p) {
  ListBoxData& d = DataOf(w);
  // Tested before dividing: -5 / 18 truncates to 0, which would name the top row for a point above
  // the list.
  if (p.y < 0) return -1;
  // With top 3 and height 18, y 40 gives 3 + 2 = item 5. The x position is not looked at.
  int i = d.top + p.y / std::max(1, ItemHeight(w));
  return d.model->Valid(i) ? i : -1;
}

// Applies a click or key to the selection by list style. Multiple selection toggles the item,
// extended selection follows Shift and Control, and a single-selection list changes nothing but
// the current index. Invalid indexes are ignored, and notifying the parent is left to the caller.
void Select(WindowImpl& w, int index, UINT keys) {
  ListBoxData& d = DataOf(w);
  if (!d.model->Valid(index)) return;
  auto& items = d.model->items;
  if (w.Style() & LBS_MULTIPLESEL) {
    items[size_t(index)].selected = !items[size_t(index)].selected;
  } else if (w.Style() & LBS_EXTENDEDSEL) {
    // Shift selects from the anchor to the item and leaves the anchor in place: with anchor 2,
    // Shift on 5 selects 2 to 5, and Shift on 0 next selects 0 to 2. Holding Control as well keeps
    // what was selected before.
    if ((keys & MK_SHIFT) && d.anchor >= 0) {
      if (!(keys & MK_CONTROL))
        for (auto& it : items) it.selected = false;
      for (int i = std::min(d.anchor, index); i <= std::max(d.anchor, index); ++i) items[size_t(i)].selected = true;
    } else if (keys & MK_CONTROL) {
      items[size_t(index)].selected = !items[size_t(index)].selected;
      d.anchor = index;
    } else {
      // A plain click replaces the selection and starts a new range.
      for (auto& it : items) it.selected = false;
      items[size_t(index)].selected = true;
      d.anchor = index;
    }
  }
  *d.currentRef = index;
  EnsureVisible(w, index);
  Repaint(w);
}

// The cases move top without regard to limits; UpdateBar brings it back into range. SB_BOTTOM, for
// example, stores the item count, which becomes the last full page. Unhandled codes leave without
// a repaint.
void Scroll(WindowImpl& w, UINT code, int pos) {
  ListBoxData& d = DataOf(w);
  int rows = VisibleRows(w);
  switch (code) {
    case SB_LINEUP: --d.top; break;
    case SB_LINEDOWN: ++d.top; break;
    case SB_PAGEUP: d.top -= rows; break;
    case SB_PAGEDOWN: d.top += rows; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: d.top = pos; break;
    case SB_TOP: d.top = 0; break;
    case SB_BOTTOM: d.top = int(d.model->items.size()); break;
    default: return;
  }
  UpdateBar(w);
  Repaint(w);
}

LRESULT ListBoxProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  ListBoxData& d = DataOf(w);
  HWND h = w.Handle();
  ListModel& m = *d.model;
  // The count before the message is handled; cases that change the list must ask the model again,
  // as LB_DELETESTRING does for its result.
  int n = int(m.items.size());
  auto strOf = [&](LPARAM p) { return reinterpret_cast<const char*>(p); };
  switch (message) {
    case WM_CREATE:
      d.own.sorted = w.Style() & LBS_SORT;
      // Owner-drawn lists hold bare values unless LBS_HASSTRINGS is set; other lists hold strings.
      // The styles are read once, at creation.
      d.own.hasStrings = !OwnerDraw(w) || (w.Style() & LBS_HASSTRINGS);
      UpdateBar(w);
      return 0;
    case WM_PAINT: Paint(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: UpdateBar(w); Repaint(w); return 0;
    case WM_VSCROLL: Scroll(w, LOWORD(wParam), HIWORD(wParam)); return 0;
    // Each wheel message moves one row, whatever the size of its delta.
    case WM_MOUSEWHEEL: Scroll(w, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN, 0); return 0;
    case WM_LBUTTONDOWN: {
      if (!IsFocused(w)) ::SetFocus(h);
      int i = ItemAt(w, CPoint(lParam));
      if (i < 0) return 0;
      int before = *d.currentRef;
      bool wasSelected = m.items[size_t(i)].selected;
      Select(w, i, UINT(wParam));
      // Clicking the current row of a single-selection list sends nothing, as nothing changed.
      // Lists with several selections notify on each click that hits an item.
      if (before != i || Multi(w) || wasSelected != m.items[size_t(i)].selected) Notify(w, LBN_SELCHANGE);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      // The first press of the pair has already selected the row, so this just reports it, and not
      // for a click below the last item.
      if (ItemAt(w, CPoint(lParam)) >= 0) Notify(w, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      int cur = *d.currentRef;
      int next = cur;
      int rows = VisibleRows(w);
      switch (wParam) {
        case VK_UP: next = cur - 1; break;
        case VK_DOWN: next = cur + 1; break;
        case VK_PRIOR: next = cur - rows; break;
        case VK_NEXT: next = cur + rows; break;
        case VK_HOME: next = 0; break;
        case VK_END: next = n - 1; break;
        // Space toggles the caret's item in a multiple-selection list and is swallowed without
        // effect in the other styles.
        case VK_SPACE:
          if (w.Style() & LBS_MULTIPLESEL && m.Valid(cur)) {
            Select(w, cur, 0);
            Notify(w, LBN_SELCHANGE);
          }
          return 0;
        default: return ::DefWindowProc(h, message, wParam, lParam);
      }
      if (n == 0) return 0;
      // Movement past either end stops at it: with 20 items, Page Down by 5 from 18 lands on 19.
      // From -1, no current item, Up and Down both land on 0.
      next = std::clamp(next, 0, n - 1);
      if (next == cur) return 0;
      // Here the arrows move just the caret, so no selection change is reported; Space does the
      // selecting.
      if (w.Style() & LBS_MULTIPLESEL) {
        *d.currentRef = next;
        EnsureVisible(w, next);
        Repaint(w);
      } else {
        // A negative key state means Shift is held, which extends the range in an
        // extended-selection list.
        Select(w, next, GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0);
        Notify(w, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Repaint(w);
      Notify(w, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: {
      int i = m.Add(strOf(lParam), 0);
      UpdateBar(w);
      Repaint(w);
      return i;
    }
    case LB_INSERTSTRING: {
      // An index equal to the count appends, and so does -1; larger ones are refused. LBS_SORT has
      // no influence here.
      if (int(wParam) > n) return LB_ERR;
      int i = m.Insert(int(intptr_t(wParam)), strOf(lParam), 0);
      // Keeps the current index on the same item: with current 3, inserting at 1 makes it 4.
      if (*d.currentRef >= i) ++*d.currentRef;
      UpdateBar(w);
      Repaint(w);
      return i;
    }
    case LB_DELETESTRING: {
      int i = int(wParam);
      if (!m.Remove(i)) return LB_ERR;
      // Deleting the current item leaves none current; deleting an earlier one shifts the index
      // down with its item.
      if (*d.currentRef == i) *d.currentRef = -1;
      else if (*d.currentRef > i) --*d.currentRef;
      UpdateBar(w);
      Repaint(w);
      return int(m.items.size());
    }
    case LB_RESETCONTENT:
      m.items.clear();
      *d.currentRef = -1;
      d.top = 0;
      UpdateBar(w);
      Repaint(w);
      return 0;
    case LB_GETCOUNT: return n;
    case LB_GETCURSEL:
      // With several selections possible, the caret's index is returned only while its item is
      // selected.
      if (Multi(w)) return m.Valid(*d.currentRef) && m.items[size_t(*d.currentRef)].selected ? *d.currentRef : LB_ERR;
      return m.Valid(*d.currentRef) ? *d.currentRef : LB_ERR;
    // Any invalid index, such as -1, clears the selection and returns LB_ERR. No notification is
    // sent for changes made by message.
    case LB_SETCURSEL: {
      int i = int(intptr_t(wParam));
      if (Multi(w)) return LB_ERR;
      *d.currentRef = m.Valid(i) ? i : -1;
      if (m.Valid(i)) EnsureVisible(w, i);
      Repaint(w);
      return m.Valid(i) ? i : LB_ERR;
    }
    case LB_GETSEL: {
      int i = int(wParam);
      if (!m.Valid(i)) return LB_ERR;
      return Multi(w) ? m.items[size_t(i)].selected : i == *d.currentRef;
    }
    case LB_SETSEL: {
      if (!Multi(w)) return LB_ERR;
      int i = int(intptr_t(lParam));
      // An index of -1 sets or clears every item.
      if (i == -1) {
        for (auto& it : m.items) it.selected = wParam != 0;
      } else {
        if (!m.Valid(i)) return LB_ERR;
        m.items[size_t(i)].selected = wParam != 0;
      }
      Repaint(w);
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!Multi(w)) return LB_ERR;
      return LRESULT(std::count_if(m.items.begin(), m.items.end(), [](const ListItem& it) { return it.selected; }));
    }
    case LB_GETSELITEMS: {
      auto* out = reinterpret_cast<int*>(lParam);
      if (!Multi(w) || !out) return LB_ERR;
      int k = 0;
      // Stops at the caller's capacity in wParam; indexes are written in ascending order and the
      // number written is returned.
      for (int i = 0; i < n && k < int(wParam); ++i)
        if (m.items[size_t(i)].selected) out[k++] = i;
      return k;
    }
    case LB_GETTEXT: {
      int i = int(wParam);
      auto* out = reinterpret_cast<char*>(lParam);
      if (!m.Valid(i) || !out) return LB_ERR;
      // Lists without strings hand back the stored value, so the buffer must hold a DWORD_PTR.
      if (!m.hasStrings) {
        *reinterpret_cast<DWORD_PTR*>(out) = m.items[size_t(i)].data;
        return sizeof(DWORD_PTR);
      }
      const std::string& s = m.items[size_t(i)].text;
      // The terminating null is copied too, so the buffer needs one byte more than LB_GETTEXTLEN
      // reports.
      std::memcpy(out, s.c_str(), s.size() + 1);
      return LRESULT(s.size());
    }
    case LB_GETTEXTLEN: return m.Valid(int(wParam)) ? LRESULT(m.items[size_t(wParam)].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return m.Valid(int(wParam)) ? LRESULT(m.items[size_t(wParam)].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!m.Valid(int(wParam))) return LB_ERR;
      m.items[size_t(wParam)].data = DWORD_PTR(lParam);
      return 0;
    case LB_FINDSTRING: return m.Find(int(intptr_t(wParam)), strOf(lParam), false);
    case LB_FINDSTRINGEXACT: return m.Find(int(intptr_t(wParam)), strOf(lParam), true);
    case LB_SELECTSTRING: {
      int i = m.Find(int(intptr_t(wParam)), strOf(lParam), false);
      if (i < 0) return LB_ERR;
      // In lists with several selections the match is returned without being selected.
      if (!Multi(w)) {
        *d.currentRef = i;
        EnsureVisible(w, i);
        Repaint(w);
      }
      return i;
    }
    case LB_GETTOPINDEX: return d.top;
    case LB_SETTOPINDEX:
      // Stored unchecked; UpdateBar clamps it.
      d.top = int(wParam);
      UpdateBar(w);
      Repaint(w);
      return 0;
    case LB_SETITEMHEIGHT:
      // The item index in wParam is ignored, as rows share one height. A height of 0 goes back to
      // the font's.
      d.itemHeight = int(LOWORD(lParam));
      UpdateBar(w);
      Repaint(w);
      return 0;
    case LB_GETITEMHEIGHT: return ItemHeight(w);
    case LB_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || !m.Valid(int(wParam))) return LB_ERR;
      int hgt = ItemHeight(w);
      // Measured from the top row: item 7 with top 3 and height 18 spans 72 to 90. Items scrolled
      // off above get negative positions.
      int y = (int(wParam) - d.top) * hgt;
      *r = RECT{0, y, w.ClientSize().width(), y + hgt};
      return 0;
    }
    case LB_ITEMFROMPOINT: {
      int i = ItemAt(w, CPoint(lParam));
      // The low word is the item and the high word is 1 for a point on no item. In that case the
      // last index is given, even for a point above the list, or 0 for an empty list.
      return i < 0 ? MAKELONG(WORD(std::max(0, n - 1)), 1) : MAKELONG(WORD(i), 0);
    }
    // Caret and selection share one index in a single-selection list, so this also changes its
    // selection.
    case LB_SETCARETINDEX:
      if (!m.Valid(int(wParam))) return LB_ERR;
      *d.currentRef = int(wParam);
      EnsureVisible(w, *d.currentRef);
      Repaint(w);
      return 0;
    case LB_GETCARETINDEX: return *d.currentRef;
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

}  // namespace

// Makes a list show the combo's items and current index instead of its own. The pointers are
// borrowed: the combo's model and index must outlive their use by the list, and link.current must
// not be null. The highlight starts on the current item, scrolled into view.
void LinkListToCombo(HWND list, const ComboLink& link) {
  WindowImpl* w = WindowImpl::From(list);
  if (!w) return;
  ListBoxData& d = DataOf(*w);
  d.combo = link.combo;
  d.model = link.model;
  d.currentRef = link.current;
  d.hot = *link.current;
  if (d.hot >= 0) EnsureVisible(*w, d.hot);
  UpdateBar(*w);
}

int ListHotItem(HWND list) {
  WindowImpl* w = WindowImpl::From(list);
  return w ? DataOf(*w).hot : -1;
}

void SetListHotItem(HWND list, int index) {
  WindowImpl* w = WindowImpl::From(list);
  if (!w) return;
  ListBoxData& d = DataOf(*w);
  // Returning when the row is unchanged avoids a repaint for each pointer move within it. The
  // combo's current index is not touched, so moving over rows selects nothing.
  if (!d.model->Valid(index) || d.hot == index) return;
  d.hot = index;
  EnsureVisible(*w, index);
  Repaint(*w, true);
}

int ListItemAt(HWND list, QPoint client) {
  WindowImpl* w = WindowImpl::From(list);
  return w ? ItemAt(*w, CPoint(client.x(), client.y())) : -1;
}

int ListItemHeight(HWND list) {
  WindowImpl* w = WindowImpl::From(list);
  return w ? ItemHeight(*w) : 0;
}

void RegisterListBoxClass() {
  // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive, which LBN_DBLCLK depends on.
  RegisterBuiltinClass("ListBox", CS_DBLCLKS, &ListBoxProc, LoadCursor(nullptr, IDC_ARROW), COLOR_WINDOW);
  RegisterBuiltinClass("ComboLBox", CS_DBLCLKS | CS_SAVEBITS, &ListBoxProc, LoadCursor(nullptr, IDC_ARROW),
                       COLOR_WINDOW);
}

}  // namespace wp::ui

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("ListBox", "", style | WS_CHILD, rect, parent, id);
}
int CListBox::AddString(const char* text) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CListBox::InsertString(int index, const char* text) {
  return int(SendMessage(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
}
int CListBox::DeleteString(UINT index) { return int(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
int CListBox::GetSel(int index) const { return int(SendMessage(LB_GETSEL, WPARAM(index))); }
// This message carries the flag in wParam and the index in lParam, the reverse of its neighbours.
int CListBox::SetSel(int index, BOOL select) { return int(SendMessage(LB_SETSEL, WPARAM(select), LPARAM(index))); }
int CListBox::GetSelCount() const { return int(SendMessage(LB_GETSELCOUNT)); }
// The array must have room for max indexes.
int CListBox::GetSelItems(int max, int* items) const {
  return int(SendMessage(LB_GETSELITEMS, WPARAM(max), reinterpret_cast<LPARAM>(items)));
}
int CListBox::GetText(int index, char* buffer) const {
  return int(SendMessage(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
}
void CListBox::GetText(int index, CString& text) const {
  wp::ui::ItemTextInto(*this, LB_GETTEXTLEN, LB_GETTEXT, index, text);
}
int CListBox::GetTextLen(int index) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(index))); }
DWORD_PTR CListBox::GetItemData(int index) const { return DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(index))); }
int CListBox::SetItemData(int index, DWORD_PTR data) {
  return int(SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(data)));
}
int CListBox::FindString(int startAfter, const char* text) const {
  return int(SendMessage(LB_FINDSTRING, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CListBox::FindStringExact(int startAfter, const char* text) const {
  return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CListBox::SelectString(int startAfter, const char* text) {
  return int(SendMessage(LB_SELECTSTRING, WPARAM(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CListBox::GetTopIndex() const { return int(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int index) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(index))); }
// The list box ignores the index and applies the height to all rows.
int CListBox::SetItemHeight(int index, UINT height) {
  return int(SendMessage(LB_SETITEMHEIGHT, WPARAM(index), MAKELPARAM(WORD(height), 0)));
}
int CListBox::GetItemHeight(int index) const { return int(SendMessage(LB_GETITEMHEIGHT, WPARAM(index))); }
int CListBox::GetItemRect(int index, RECT* rect) const {
  return int(SendMessage(LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rect)));
}
UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const {
  // Coordinates are cut to 16 bits and sign-extended on the other side, so -3 arrives as -3.
  DWORD r = DWORD(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(WORD(point.x), WORD(point.y))));
  outside = HIWORD(r);
  return LOWORD(r);
}
int CListBox::SetCaretIndex(int index, BOOL) { return int(SendMessage(LB_SETCARETINDEX, WPARAM(index))); }
int CListBox::GetCaretIndex() const { return int(SendMessage(LB_GETCARETINDEX)); }
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Hands a draw request to DrawItem, whose version here draws nothing, and returns TRUE either way.
BOOL CListBox::OnReflectedDrawItem(LPDRAWITEMSTRUCT item) {
  DrawItem(item);
  return TRUE;
}
BOOL CListBox::OnReflectedMeasureItem(LPMEASUREITEMSTRUCT item) {
  MeasureItem(item);
  return TRUE;
}
