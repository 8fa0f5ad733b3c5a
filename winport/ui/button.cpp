// The button control: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons. Painting offers the custom-draw stages to the
// parent (the erase, then the face or the check mark, then the text), so a
// parent can paint the background or the text itself.
#include "control_util.h"

namespace wp::ui {
namespace {

// Per-window state, kept in the window's data slot and reached through DataOf. check holds a BST_
// value from 0 to 2; pushed is the momentary held-down look and is separate from it.
struct ButtonData : ControlData {
  int check = BST_UNCHECKED;
  bool pushed = false;   // held down (mouse inside or space)
  bool tracking = false;  // the mouse is captured for a click
  // Borrowed: the button draws this handle but does not delete it, and BM_SETIMAGE hands the
  // previous one back to the caller.
  HGDIOBJ image = nullptr;
  int imageType = IMAGE_BITMAP;
};

// Creates the state on first use, so whichever message comes first finds it ready. The cast is
// unchecked and relies on nothing else storing another kind of ControlData in a button's slot.
ButtonData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<ButtonData>();
  return static_cast<ButtonData&>(*w.data);
}

// The type is one number in the low style bits, not a set of flags, so it has to be compared with
// == after masking.
UINT TypeOf(WindowImpl& w) { return w.Style() & BS_TYPEMASK; }

bool IsPush(UINT type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW; }
bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

UINT ItemState(WindowImpl& w, ButtonData& d) {
  UINT s = 0;
  if (d.pushed) s |= ODS_SELECTED;
  if (IsFocused(w)) s |= ODS_FOCUS;
  if (!IsWindowEnabled(w.Handle())) s |= ODS_DISABLED;
  if (d.check == BST_CHECKED) s |= ODS_CHECKED;
  return s;
}

// BS_CENTER is BS_LEFT and BS_RIGHT together, so both bits are masked out and compared as a whole;
// testing one bit would take centred text for left or right. With neither bit set, push-like
// buttons centre their text and the others align it left.
UINT TextFormat(DWORD style, bool pushLike) {
  UINT f = DT_SINGLELINE | DT_VCENTER;
  if (style & BS_MULTILINE) f = DT_WORDBREAK;
  DWORD h = style & BS_CENTER;
  if (h == BS_CENTER || (h == 0 && pushLike)) f |= DT_CENTER;
  else if (h == BS_RIGHT) f |= DT_RIGHT;
  return f;
}

// Puts the text colour back at the end, because the parent may still get this same device context
// in the post-paint stage.
void DrawLabel(WindowImpl& w, CDC& dc, CRect r, UINT format, bool enabled) {
  CString text = TextOf(w);
  if (text.IsEmpty()) return;
  dc.SetBkMode(TRANSPARENT);
  COLORREF old = dc.GetTextColor();
  if (!enabled) dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
  if (format & DT_WORDBREAK) {
    // Several lines: centred as a block.
    CRect calc(r);
    // DT_VCENTER works for single lines only, so a wrapped block is measured first, on a copy
    // because DT_CALCRECT changes the rectangle. In a 40 pixel high area, text 26 high starts 7
    // lower; text taller than the area starts at its top.
    int h = dc.DrawText(text, &calc, format | DT_CALCRECT);
    r.top += std::max(0, (r.Height() - h) / 2);
  }
  dc.DrawText(text, &r, format);
  dc.SetTextColor(old);
}

void DrawImage(CDC& dc, ButtonData& d, const CRect& r) {
  if (!d.image) return;
  if (d.imageType == IMAGE_ICON) {
    // Icons are centred as 32 by 32 whatever their real size.
    dc.DrawIcon(r.left + (r.Width() - 32) / 2, r.top + (r.Height() - 32) / 2, reinterpret_cast<HICON>(d.image));
    return;
  }
  CBitmap* b = CBitmap::FromHandle(d.image);
  if (!b) return;
  CSize s = b->GetBitmapDimension();
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap* old = mem.SelectObject(b);
  dc.BitBlt(r.left + (r.Width() - s.cx) / 2, r.top + (r.Height() - s.cy) / 2, s.cx, s.cy, &mem, 0, 0, SRCCOPY);
  // A bitmap can be selected into one device context at a time, so it is released from mem before
  // mem goes away.
  mem.SelectObject(old);
}

// Draws in a fixed order: background, face or check mark, label, focus rectangle. Owner-drawn
// buttons and group boxes leave early, so the later custom-draw stages are not sent for them.
void Paint(WindowImpl& w) {
  ButtonData& d = DataOf(w);
  ControlPaint paint(w);
  CDC& dc = paint.dc;
  CRect rc = ClientRect(w);
  DWORD style = w.Style();
  UINT type = TypeOf(w);
  bool enabled = IsWindowEnabled(w.Handle());
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{ODT_BUTTON, w.id, 0, ODA_DRAWENTIRE, ItemState(w, d), w.Handle(), dc.m_hDC, rc, 0};
    // The parent draws the whole button: neither background nor focus rectangle is added here.
    if (w.parent) ::SendMessage(w.parent, WM_DRAWITEM, WPARAM(w.id), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  bool pushLike = IsPush(type) || (style & BS_PUSHLIKE);
  // Asked before any drawing, since the parent may set colours in the device context while it
  // answers. Check boxes with BS_PUSHLIKE ask as buttons, plain ones as static text.
  HBRUSH brush = AskCtlColor(w, dc, pushLike ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  // A group box surrounds other controls, so filling its whole area could paint over them; it
  // fills just the strip behind its caption.
  if (type != BS_GROUPBOX) FillBackground(w, dc, brush, rc);
  NMCUSTOMDRAW cd{};
  cd.hdr.code = NM_CUSTOMDRAW;
  cd.hdc = dc.m_hDC;
  cd.rc = rc;
  cd.uItemState = (d.pushed ? CDIS_SELECTED : 0) | (IsFocused(w) ? CDIS_FOCUS : 0) | (enabled ? 0 : CDIS_DISABLED) |
                  (d.check == BST_CHECKED ? CDIS_CHECKED : 0);
  cd.dwDrawStage = CDDS_PREERASE;
  LRESULT r = NotifyParent(w, cd.hdr);
  if (!::IsWindow(w.Handle())) return;
  bool focus = IsFocused(w);
  CRect textRect = rc;
  if (type == BS_GROUPBOX) {
    CSize ext = dc.GetTextExtent(TextOf(w));
    // The top line of the frame runs through the middle of the caption: with text 16 high it lies
    // 8 below the top edge.
    CRect frame(rc.left, rc.top + ext.cy / 2, rc.right, rc.bottom);
    dc.DrawEdge(&frame, EDGE_ETCHED, BF_RECT);
    if (!TextOf(w).IsEmpty()) {
      // The strip interrupts the frame with 2 pixels to spare on each side of the text. For a
      // caption 50 wide it covers 8 to 62 and the text 10 to 60.
      CRect label(rc.left + 8, rc.top, rc.left + 8 + ext.cx + 4, rc.top + ext.cy);
      FillBackground(w, dc, brush, label);
      label.left += 2;
      dc.SetBkMode(TRANSPARENT);
      if (!enabled) dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
      dc.DrawText(TextOf(w), &label, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }
    return;
  }
  if (pushLike) {
    CRect face(rc);
    // A push-like check box or radio button stays down for as long as it is checked, not just
    // while it is held.
    bool down = d.pushed || ((style & BS_PUSHLIKE) && d.check == BST_CHECKED);
    dc.FillSolidRect(&face, GetSysColor(COLOR_BTNFACE));
    // The extra frame takes one pixel on each side, and the label area, derived from face, shrinks
    // with it. A focused push-like check box gets no such frame, just the focus rectangle.
    if (type == BS_DEFPUSHBUTTON || (focus && IsPush(type))) {
      dc.Draw3dRect(&face, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
      face.DeflateRect(1, 1);
    }
    // A flat button has the same border up or down; the label's shift by one pixel is what shows
    // the press.
    if (style & BS_FLAT) dc.Draw3dRect(&face, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    else if (down) dc.Draw3dRect(&face, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    else dc.DrawEdge(&face, EDGE_RAISED, BF_RECT);
    textRect = face;
    textRect.DeflateRect(4, 2);
    if (down) textRect.OffsetRect(1, 1);
  } else {
    // The mark is a 13 pixel square, centred vertically: in a button 20 high it starts 3 below the
    // top. The text keeps 3 pixels away from it, which gives the 16 used below when the mark is on
    // the left.
    int box = 13;
    bool right = style & BS_LEFTTEXT;
    int top = rc.top + (rc.Height() - box) / 2;
    CRect mark(right ? rc.right - box : rc.left, top, right ? rc.right : rc.left + box, top + box);
    UINT state = (IsRadio(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) |
                 (d.check == BST_CHECKED ? DFCS_CHECKED : 0) | (d.pushed ? DFCS_PUSHED : 0) |
                 (enabled ? 0 : DFCS_INACTIVE);
    dc.DrawFrameControl(&mark, DFC_BUTTON, state);
    // The third state is drawn as an unchecked box with a grey square in it, 3 pixels in from each
    // side, so 7 by 7.
    if (d.check == BST_INDETERMINATE) {
      CRect in(mark);
      in.DeflateRect(3, 3);
      dc.FillSolidRect(&in, GetSysColor(COLOR_BTNSHADOW));
    }
    textRect = right ? CRect(rc.left, rc.top, rc.right - box - 3, rc.bottom) : CRect(rc.left + 16, rc.top, rc.right, rc.bottom);
  }
  cd.dwDrawStage = CDDS_PREPAINT;
  r = NotifyParent(w, cd.hdr);
  if (!::IsWindow(w.Handle())) return;
  // By now the face or mark is drawn, so a parent that skips here replaces the label, the focus
  // rectangle and the post-paint stage.
  if (r & CDRF_SKIPDEFAULT) return;
  // An image needs both the handle and its style bit; if either is absent, the text is drawn.
  if (d.image && (style & (BS_BITMAP | 0x40))) DrawImage(dc, d, textRect);
  else DrawLabel(w, dc, textRect, TextFormat(style, pushLike), enabled);
  if (focus) {
    CRect f = pushLike ? CRect(rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3) : textRect;
    // Without a push-like face the focus rectangle hugs the text, measured as a single line. In an
    // area 20 high, text 14 high gives a rectangle from 2 to 18. If there is no text, none is
    // drawn.
    if (!pushLike) {
      CRect calc(textRect);
      dc.DrawText(TextOf(w), &calc, DT_CALCRECT | DT_SINGLELINE);
      int h = calc.Height();
      f = CRect(textRect.left - 1, textRect.top + (textRect.Height() - h) / 2 - 1, textRect.left + calc.Width() + 1,
                textRect.top + (textRect.Height() - h) / 2 + h + 1);
    }
    if (!TextOf(w).IsEmpty() || pushLike) dc.DrawFocusRect(&f);
  }
  if (r & CDRF_NOTIFYPOSTPAINT) {
    cd.dwDrawStage = CDDS_POSTPAINT;
    NotifyParent(w, cd.hdr);
  }
}

// The radio buttons of a group: from the WS_GROUP button before this one to
// the control before the next WS_GROUP.
std::vector<HWND> RadioGroup(WindowImpl& w) {
  std::vector<HWND> group;
  WindowImpl* p = WindowImpl::From(w.parent);
  if (!p) return group;
  const auto& kids = p->children;
  auto at = std::find(kids.begin(), kids.end(), w.Handle());
  if (at == kids.end()) return group;
  // Walks back to the nearest WS_GROUP control, or to the first child if there is none, then
  // forward to the next. With A and D starting groups in A B C D, button C yields A, B and C. The
  // result holds the button itself and controls of other kinds, which Click filters out.
  auto first = at;
  while (first != kids.begin() && !(wp::GetWindowStyle(*first) & WS_GROUP)) --first;
  for (auto it = first; it != kids.end(); ++it) {
    // The first control normally carries WS_GROUP itself and must not end the group at once.
    if (it != first && (wp::GetWindowStyle(*it) & WS_GROUP)) break;
    group.push_back(*it);
  }
  return group;
}

// Shared by mouse, space bar and BM_CLICK. Just the auto types change their check here; for the
// others the parent sets it. The notice comes last, so the parent reads the new check and nothing
// here touches the window after a handler that may destroy it.
void Click(WindowImpl& w) {
  HWND h = w.Handle();
  ButtonData& d = DataOf(w);
  UINT type = TypeOf(w);
  if (type == BS_AUTOCHECKBOX) d.check = d.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  else if (type == BS_AUTO3STATE) d.check = (d.check + 1) % 3;
  else if (type == BS_AUTORADIOBUTTON) {
    for (HWND other : RadioGroup(w)) {
      if (other == h) continue;
      char cls[16];
      // The class is tested before the style because the low style bits mean something else in
      // other controls.
      if (::GetClassName(other, cls, sizeof cls) && CString(cls).CompareNoCase("Button") == 0 &&
          (wp::GetWindowStyle(other) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        ::SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    d.check = BST_CHECKED;
  }
  Repaint(w);
  NotifyParent(w, BN_CLICKED);
  (void)h;
}

bool Inside(WindowImpl& w, LPARAM lParam) { return ClientRect(w).PtInRect(CPoint(lParam)); }

// h is copied from w up front so that the window can still be tested after calls that run other
// code, such as a change of focus.
LRESULT ButtonProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  ButtonData& d = DataOf(w);
  HWND h = w.Handle();
  switch (message) {
    case WM_PAINT: Paint(w); return 0;
    // Claims the erase as done, since Paint fills the background itself; erasing here as well
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
      // Lets the mouse through to the sibling controls inside the frame.
      if (TypeOf(w) == BS_GROUPBOX) return HTTRANSPARENT;
      return ::DefWindowProc(h, message, wParam, lParam);
    // The second press of a fast pair arrives as this message, so it falls through to an ordinary
    // press; otherwise every other quick click would be lost.
    case WM_LBUTTONDBLCLK:
      if (IsRadio(TypeOf(w)) || TypeOf(w) == BS_OWNERDRAW || (w.Style() & BS_NOTIFY))
        NotifyParent(w, BN_DOUBLECLICKED);
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (TypeOf(w) == BS_GROUPBOX) return 0;
      if (!IsFocused(w)) ::SetFocus(h);
      if (!::IsWindow(h)) return 0;
      ::SetCapture(h);
      d.tracking = true;
      d.pushed = true;
      Repaint(w, true);
      return 0;
    case WM_MOUSEMOVE:
      if (d.tracking && ::GetCapture() == h) {
        bool in = Inside(w, lParam);
        // Repaints just when the pointer crosses the edge: the button pops up outside and goes
        // down again on return.
        if (in != d.pushed) {
          d.pushed = in;
          Repaint(w, true);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (d.tracking) {
        bool in = Inside(w, lParam);
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that handler would
        // otherwise treat the release as a cancelled press.
        d.tracking = false;
        d.pushed = false;
        if (::GetCapture() == h) ::ReleaseCapture();
        if (!::IsWindow(h)) return 0;
        Repaint(w, true);
        if (in) Click(w);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse, so the press ends without a click.
      if (d.tracking && HWND(lParam) != h) {
        d.tracking = false;
        d.pushed = false;
        Repaint(w);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        d.pushed = true;
        Repaint(w, true);
        return 0;
      }
      return ::DefWindowProc(h, message, wParam, lParam);
    case WM_KEYUP:
      // The click comes on release, and only if the press was seen here: a space bar pressed in
      // another control and let go in this one does nothing.
      if (wParam == VK_SPACE && d.pushed) {
        d.pushed = false;
        Repaint(w, true);
        Click(w);
        return 0;
      }
      return ::DefWindowProc(h, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Repaint(w);
      if (w.Style() & BS_NOTIFY) NotifyParent(w, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
      if (message == WM_KILLFOCUS && d.pushed && !d.tracking) d.pushed = false;
      return 0;
    // Tells the dialog manager how to treat the button, for instance which one may take over as
    // the default for Enter.
    case WM_GETDLGCODE: {
      UINT type = TypeOf(w);
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    }
    case BM_GETCHECK: return d.check;
    case BM_SETCHECK:
      // Sets the state without a notice to the parent and without clearing the other radio buttons
      // of the group; that happens in Click.
      if (d.check != int(wParam & 3)) {
        d.check = int(wParam & 3);
        Repaint(w);
      }
      return 0;
    // The check sits in the low two bits with the flags above it: checked (1) with focus (8) gives
    // 9.
    case BM_GETSTATE: return d.check | (d.pushed ? BST_PUSHED : 0) | (IsFocused(w) ? BST_FOCUS : 0);
    case BM_SETSTATE:
      d.pushed = wParam != 0;
      Repaint(w);
      return 0;
    case BM_SETSTYLE: {
      // Replaces the low 16 bits, which belong to the button, and keeps the window styles above:
      // 0x50010000 with new style 1 becomes 0x50010001.
      DWORD style = (w.Style() & ~0xFFFFu) | (DWORD(wParam) & 0xFFFF);
      w.SetStyle(style);
      if (LOWORD(lParam)) Repaint(w);
      return 0;
    }
    case BM_CLICK:
      Click(w);
      return 0;
    case BM_SETIMAGE: {
      HGDIOBJ old = d.image;
      d.image = reinterpret_cast<HGDIOBJ>(lParam);
      d.imageType = int(wParam);
      Repaint(w);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(d.image);
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_SIZE: return RepaintingDefault(w, message, wParam, lParam);
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterButtonClass() {
  // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive at all.
  RegisterBuiltinClass("Button", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, &ButtonProc, LoadCursor(nullptr, IDC_ARROW), -1);
}

}  // namespace wp::ui

BOOL CButton::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("Button", caption, style | WS_CHILD, rect, parent, id);
}
int CButton::GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check)); }
UINT CButton::GetState() const { return UINT(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, WPARAM(highlight)); }
// Returns the low byte only, while SetButtonStyle replaces 16 bits. Passing this value back would
// therefore drop alignment bits such as BS_CENTER.
UINT CButton::GetButtonStyle() const { return UINT(GetStyle() & 0xFF); }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
HICON CButton::SetIcon(HICON icon) {
  return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
// Reports the item as handled even if DrawItem drew nothing.
BOOL CButton::OnReflectedDrawItem(LPDRAWITEMSTRUCT item) {
  DrawItem(item);
  return TRUE;
}
