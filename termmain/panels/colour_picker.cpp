/*
 * Implements a button that shows a colour and drops down a grid of named colours, with a text box
 * above the grid that leads to the full colour dialog. Layout, hit testing, screen placement and
 * key moves are plain functions that need no window. The pop-up keeps the hot position and sends
 * previews and the final choice to the picker, which applies them and tells its own parent. While
 * open, the pop-up holds the mouse capture, and the picker forwards key messages to it.
 */
#include "colour_picker.h"

#include <QColorDialog>

#include <algorithm>

#include "dc.h"
#include "ui_qt.h"

// Entries fill the grid row by row, so reordering them moves colours on screen; the names become
// tool tips.
const PaletteColour kPaletteTable[kPaletteColours] = {
    {RGB(0, 0, 0), "Black"},
    {RGB(165, 42, 0), "Brown"},
    {RGB(0, 64, 64), "Dark Olive Green"},
    {RGB(0, 85, 0), "Dark Green"},
    {RGB(0, 0, 94), "Dark Teal"},
    {RGB(0, 0, 139), "Dark blue"},
    {RGB(75, 0, 130), "Indigo"},
    {RGB(40, 40, 40), "Dark grey"},
    {RGB(139, 0, 0), "Dark red"},
    {RGB(255, 104, 32), "Orange"},
    {RGB(139, 139, 0), "Dark yellow"},
    {RGB(0, 147, 0), "Green"},
    {RGB(56, 142, 142), "Teal"},
    {RGB(0, 0, 255), "Blue"},
    {RGB(123, 123, 192), "Blue-grey"},
    {RGB(102, 102, 102), "Grey - 40"},
    {RGB(255, 0, 0), "Red"},
    {RGB(255, 173, 91), "Light orange"},
    {RGB(50, 205, 50), "Lime"},
    {RGB(60, 179, 113), "Sea green"},
    {RGB(127, 255, 212), "Aqua"},
    {RGB(125, 158, 192), "Light blue"},
    {RGB(128, 0, 128), "Violet"},
    {RGB(127, 127, 127), "Grey - 50"},
    {RGB(255, 192, 203), "Pink"},
    {RGB(255, 215, 0), "Gold"},
    {RGB(255, 255, 0), "Yellow"},
    {RGB(0, 255, 0), "Bright green"},
    {RGB(64, 224, 208), "Turquoise"},
    {RGB(192, 255, 255), "Skyblue"},
    {RGB(72, 0, 72), "Plum"},
    {RGB(192, 192, 192), "Light grey"},
    {RGB(255, 228, 225), "Rose"},
    {RGB(210, 180, 140), "Tan"},
    {RGB(255, 255, 224), "Light yellow"},
    {RGB(152, 251, 152), "Pale green "},
    {RGB(175, 238, 238), "Pale turquoise"},
    {RGB(104, 131, 139), "Pale blue"},
    {RGB(230, 230, 250), "Lavender"},
    {RGB(255, 255, 255), "White"},
};

// ---- geometry and keys ----

PaletteLayout LayoutPalette(int margin, SIZE textExtent, bool showText) {
  PaletteLayout l;
  l.margin = margin;
  // A box must leave at least 5 pixels inside its margins. With margin 2, a box of 8 leaves only 4
  // and becomes 11; PaintCell then insets 3 on each side and a 5-pixel swatch remains.
  if (l.box - 2 * margin < 5) l.box = 2 * margin + 7;
  l.showText = showText;
  l.window.cx = l.box * kPaletteColumns + 2 * (margin + l.offsetX);
  l.window.cy = l.box * kPaletteRows + 2 * (margin + l.offsetY);
  if (showText) {
    // The extra height is a margin above and below the text, then a two-pixel separator with a
    // margin on either side. Text 13 high with margin 2 gives 13 + 8 + 2 = 23, and the window
    // grows by 25.
    l.textBoxHeight = textExtent.cy + 4 * margin + 2;
    l.window.cy += margin + l.textBoxHeight;
    l.window.cx = std::max<LONG>(l.window.cx, textExtent.cx + 2 * margin);
    l.textBox = RECT{margin, margin, l.window.cx - margin, margin + l.textBoxHeight};
  }
  return l;
}

RECT PaletteCellRect(const PaletteLayout& l, int row, int column) {
  const int left = column * l.box + l.offsetX + l.margin;
  int top = row * l.box + l.offsetY + l.margin;
  if (l.showText) top += l.textBoxHeight + l.margin;
  return RECT{left, top, left + l.box, top + l.box};
}

bool PaletteHitTest(const PaletteLayout& l, POINT p, int* row, int* column) {
  if (l.showText && p.x >= l.textBox.left && p.x < l.textBox.right && p.y >= l.textBox.top &&
      p.y < l.textBox.bottom) {
    *row = *column = kTextBoxCell;
    return true;
  }
  // The same origin as the cells themselves.
  const RECT first = PaletteCellRect(l, 0, 0);
  const int dx = p.x - first.left, dy = p.y - first.top;
  // Negative offsets are refused before dividing: integer division rounds towards zero, so an
  // offset of -3 would pass as the first column or row.
  if (dx < 0 || dy < 0) return false;
  const int c = dx / l.box, r = dy / l.box;
  if (c >= kPaletteColumns || r >= kPaletteRows) return false;
  *row = r;
  *column = c;
  return true;
}

// Sideways the palette is shifted, and its left edge wins if it is wider than the screen;
// downwards it flips above the button. Take a palette 150 high at top 1000, a button 20 high and a
// screen 1080 high: the bottom of 1150 does not fit, so top becomes 1000 - 170 = 830 and bottom
// 980, the button's top.
RECT KeepPaletteOnScreen(RECT w, const RECT& screen, int buttonHeight) {
  const int width = w.right - w.left, height = w.bottom - w.top;
  if (w.right > screen.right) {
    w.left = screen.right - width;
    w.right = screen.right;
  }
  if (w.left < screen.left) {
    w.left = screen.left;
    w.right = screen.left + width;
  }
  if (w.bottom > screen.bottom) {
    w.top -= height + buttonHeight;
    w.bottom = w.top + height;
  }
  return w;
}

// Row and column are updated in place, and only when the result is kMoved. Left and Right wrap
// within the row, while Up from the first row and Down from the last go to the text box. A
// negative row or column means no current cell, so Left starts at the last cell, Right and Down at
// the first, and Up at the start of the last row.
PaletteKeyResult PaletteKey(UINT key, int* row, int* column) {
  const bool none = *row < 0 || *column < 0;
  switch (key) {
    case VK_RETURN: return PaletteKeyResult::kAccept;
    case VK_ESCAPE:
    case VK_SPACE: return PaletteKeyResult::kCancel;
    case VK_LEFT:
      if (none) *row = kPaletteRows - 1, *column = kPaletteColumns - 1;
      else *column = *column == 0 ? kPaletteColumns - 1 : *column - 1;
      return PaletteKeyResult::kMoved;
    case VK_RIGHT:
      if (none) *row = 0, *column = 0;
      else *column = *column == kPaletteColumns - 1 ? 0 : *column + 1;
      return PaletteKeyResult::kMoved;
    case VK_UP:
      if (none) *row = kPaletteRows - 1, *column = 0;
      else if (*row == 0) *row = *column = kTextBoxCell;
      else *row -= 1;
      return PaletteKeyResult::kMoved;
    case VK_DOWN:
      if (none) *row = 0, *column = 0;
      else if (*row == kPaletteRows - 1) *row = *column = kTextBoxCell;
      else *row += 1;
      return PaletteKeyResult::kMoved;
    default: return PaletteKeyResult::kNone;
  }
}

namespace {

ColourDialogRunner& Runner() {
  static ColourDialogRunner runner = [](CWnd*, COLORREF initial, COLORREF* chosen) -> BOOL {
    const QColor picked = QColorDialog::getColor(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)),
                                                 nullptr, QString(), QColorDialog::ColorDialogOptions());
    // An invalid colour is how QColorDialog reports Cancel; chosen then keeps the caller's value.
    if (!picked.isValid()) return FALSE;
    *chosen = RGB(picked.red(), picked.green(), picked.blue());
    return TRUE;
  };
  return runner;
}

int CellIndex(int row, int column) { return row * kPaletteColumns + column; }
bool IsCell(int row, int column) {
  return row >= 0 && column >= 0 && row < kPaletteRows && column < kPaletteColumns;
}

}  // namespace

// An empty runner is allowed: EndSelection tests for it and keeps the initial colour.
void SetColourDialogRunner(ColourDialogRunner runner) { Runner() = std::move(runner); }

// ---- the pop-up ----

CColourPaletteWnd::CColourPaletteWnd(int x, int y, COLORREF initial, CColourPicker* picker, const char* text)
    : text_(text ? text : ""), initial_(initial), current_(initial), picker_(picker), x_(x), y_(y) {
  // The stock font is only borrowed, which is why OnNcDestroy detaches it.
  font_.Attach(::GetStockObject(DEFAULT_GUI_FONT));
  for (int i = 0; i < kPaletteColours; ++i)
    if (kPaletteTable[i].colour == initial) {
      chosenRow_ = i / kPaletteColumns;
      chosenColumn_ = i % kPaletteColumns;
      break;
    }
}

// The window starts at a provisional 100 by 100 because measuring the text needs its DC; the real
// size, the position and the tips' rectangles all follow from that measurement. On FALSE,
// OpenPopup deletes the object.
BOOL CColourPaletteWnd::Start() {
  const char* cls = AfxRegisterWndClass(CS_CLASSDC | CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW, nullptr,
                                        ::GetSysColorBrush(COLOR_BTNFACE));
  if (!CreateEx(0, cls, "", WS_POPUP, x_, y_, 100, 100, picker_ ? picker_->m_hWnd : 0, nullptr)) return FALSE;
  // Showing without activation leaves the focus with the picker, whose PreTranslateMessage passes
  // the keys on.
  ShowWindow(SW_SHOWNOACTIVATE);
  SIZE extent{};
  {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&font_);
    extent = dc.GetTextExtent(text_);
    dc.SelectObject(old);
  }
  layout_ = LayoutPalette(::GetSystemMetrics(SM_CXEDGE), extent, !text_.IsEmpty());
  RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  int buttonHeight = 0;
  if (picker_) {
    RECT b{};
    picker_->GetWindowRect(&b);
    buttonHeight = b.bottom - b.top;
  }
  windowRect_ = KeepPaletteOnScreen(RECT{x_, y_, x_ + layout_.window.cx, y_ + layout_.window.cy}, screen, buttonHeight);
  MoveWindow(&windowRect_, TRUE);
  // The colours' names as tips, one tool per cell.
  if (toolTips_.Create(this))
    for (int i = 0; i < kPaletteColours; ++i) {
      const RECT cell = PaletteCellRect(layout_, i / kPaletteColumns, i % kPaletteColumns);
      toolTips_.AddTool(this, kPaletteTable[i].name, &cell, UINT_PTR(1 + i));
    }
  // With the capture, a button release outside the window arrives here too, and OnLButtonUp can
  // close the pop-up.
  SetCapture();
  return TRUE;
}

BOOL CColourPaletteWnd::PreTranslateMessage(MSG* msg) {
  if (msg && ::IsWindow(toolTips_.m_hWnd)) toolTips_.RelayEvent(msg);
  return CWnd::PreTranslateMessage(msg);
}

RECT CColourPaletteWnd::CellOrTextBox(int row, int column) const {
  if (row == kTextBoxCell) return layout_.textBox;
  return PaletteCellRect(layout_, row, column);
}

void CColourPaletteWnd::InvalidateCell(int row, int column) {
  // A position that is neither a cell nor the text box has no rectangle; ignoring it lets
  // ChangeSelection pass the old position unchecked.
  if (!IsCell(row, column) && row != kTextBoxCell) return;
  const RECT r = CellOrTextBox(row, column);
  InvalidateRect(&r, FALSE);
}

// The new position is stored before UpdateWindow, since painting reads it to draw the old cell
// plain and the new one hot. The picker then gets a preview: the cell's colour, or the initial
// colour for the text box.
void CColourPaletteWnd::ChangeSelection(int row, int column) {
  const int oldRow = hotRow_, oldColumn = hotColumn_;
  hotRow_ = row;
  hotColumn_ = column;
  InvalidateCell(oldRow, oldColumn);
  InvalidateCell(row, column);
  UpdateWindow();
  current_ = row == kTextBoxCell ? initial_ : IsCell(row, column) ? kPaletteTable[CellIndex(row, column)].colour : initial_;
  if (picker_) picker_->SendMessage(CPN_SELCHANGE, WPARAM(current_), 0);
}

void CColourPaletteWnd::EndSelection(bool accepted) {
  // Set before anything else, this flag stops a second ending while the colour dialog runs or the
  // window is being destroyed.
  if (ended_) return;
  ended_ = true;
  // The capture must go before the dialog opens, or the pop-up would keep taking its mouse input.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (!accepted) {
    current_ = initial_;
  } else if (hotRow_ == kTextBoxCell) {
    COLORREF chosen = initial_;
    // Cancelling the dialog still ends as accepted, but with the initial colour.
    current_ = Runner() && Runner()(this, initial_, &chosen) ? chosen : initial_;
  }
  // The picker is told first, so it has dropped its popup_ pointer by the time the window is
  // destroyed.
  if (picker_) picker_->SendMessage(accepted ? CPN_SELENDOK : CPN_SELENDCANCEL, WPARAM(current_), 0);
  DestroyWindow();
}

void CColourPaletteWnd::OnNcDestroy() {
  if (::IsWindow(toolTips_.m_hWnd)) toolTips_.DestroyWindow();
  // Detaching keeps font_ from deleting the stock font. It comes before the base call, which in
  // MFC ends in PostNcDestroy, where a window object may delete itself.
  font_.Detach();
  CWnd::OnNcDestroy();
}

void CColourPaletteWnd::OnMouseMove(UINT flags, CPoint point) {
  int row = 0, column = 0;
  // Acting only on a new position avoids a repaint and a preview message for every pixel of
  // movement.
  if (PaletteHitTest(layout_, point, &row, &column) && (row != hotRow_ || column != hotColumn_))
    ChangeSelection(row, column);
  CWnd::OnMouseMove(flags, point);
}

void CColourPaletteWnd::OnLButtonDown(UINT flags, CPoint point) {
  int row = 0, column = 0;
  if (PaletteHitTest(layout_, point, &row, &column)) {
    if (row != hotRow_ || column != hotColumn_) ChangeSelection(row, column);
    // PaintCell draws the hot cell sunken while the button is down, so a press needs a repaint
    // even when the position has not changed.
    InvalidateCell(row, column);
  }
  CWnd::OnLButtonDown(flags, point);
}

void CColourPaletteWnd::OnLButtonUp(UINT flags, CPoint point) {
  POINT screen = point;
  ClientToScreen(&screen);
  const bool inside = screen.x >= windowRect_.left && screen.x < windowRect_.right && screen.y >= windowRect_.top &&
                      screen.y < windowRect_.bottom;
  // A release anywhere inside the window accepts the hot position, even over a margin, where the
  // last cell passed stays hot.
  if (inside)
    EndSelection(true);
  else if (::GetKeyState(VK_LBUTTON) >= 0)
    EndSelection(false);
}

void CColourPaletteWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // PaletteKey works on copies, so ChangeSelection still finds the old position to repaint.
  int row = hotRow_, column = hotColumn_;
  switch (PaletteKey(key, &row, &column)) {
    case PaletteKeyResult::kMoved: ChangeSelection(row, column); return;
    case PaletteKeyResult::kAccept: EndSelection(true); return;
    case PaletteKeyResult::kCancel: EndSelection(false); return;
    case PaletteKeyResult::kNone: CWnd::OnKeyDown(key, repeat, flags); return;
  }
}

BOOL CColourPaletteWnd::OnQueryNewPalette() {
  Invalidate(TRUE);
  return CWnd::OnQueryNewPalette();
}

void CColourPaletteWnd::OnPaletteChanged(CWnd* focusWnd) {
  CWnd::OnPaletteChanged(focusWnd);
  if (focusWnd != this) Invalidate(TRUE);
}

void CColourPaletteWnd::PaintTextBox(CDC* dc) {
  const int m = layout_.margin;
  RECT box = layout_.textBox;
  dc->FillSolidRect(&box, ::GetSysColor(COLOR_BTNFACE));
  // The strip left under the frame holds the separator: with margin 2 it is 6 pixels, made of a
  // gap of 2, a shadow line, a highlight line and a gap of 2.
  const RECT frame{box.left, box.top, box.right, box.bottom - (2 * m + 2)};
  const bool hot = hotRow_ == kTextBoxCell;
  if (hot || chosenRow_ == kTextBoxCell)
    dc->Draw3dRect(&frame, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
  CFont* old = dc->SelectObject(&font_);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->SetTextColor(hot ? 0xC00000 : ::GetSysColor(COLOR_BTNTEXT));
  RECT text = frame;
  dc->DrawText(text_, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
  dc->SelectObject(old);
  const int y = frame.bottom + m;
  const int left = box.left + 2 * m, right = box.right - 2 * m;
  CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  CPen* oldPen = dc->SelectObject(&shadow);
  dc->MoveTo(left, y);
  dc->LineTo(right, y);
  dc->SelectObject(&light);
  dc->MoveTo(left, y + 1);
  dc->LineTo(right, y + 1);
  dc->SelectObject(oldPen);
}

void CColourPaletteWnd::PaintCell(CDC* dc, int row, int column) {
  const RECT r = PaletteCellRect(layout_, row, column);
  const bool chosen = row == chosenRow_ && column == chosenColumn_;
  const bool hot = row == hotRow_ && column == hotColumn_;
  dc->FillSolidRect(&r, ::GetSysColor(chosen && !hot ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  // The chosen cell looks sunken, with the shadow colour at top left, and this takes priority over
  // the hot look. A hot cell is raised until the mouse button goes down, when the two colours
  // swap.
  if (chosen)
    dc->Draw3dRect(&r, shadow, light);
  else if (hot)
    dc->Draw3dRect(&r, ::GetKeyState(VK_LBUTTON) < 0 ? shadow : light, ::GetKeyState(VK_LBUTTON) < 0 ? light : shadow);
  const int in = layout_.margin + 1;
  CBrush brush(kPaletteTable[CellIndex(row, column)].colour);
  CPen pen(PS_SOLID, 1, shadow);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->Rectangle(r.left + in, r.top + in, r.right - in, r.bottom - in);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

void CColourPaletteWnd::OnPaint() {
  CPaintDC dc(this);
  for (int row = 0; row < kPaletteRows; ++row)
    for (int column = 0; column < kPaletteColumns; ++column) PaintCell(&dc, row, column);
  if (layout_.showText) PaintTextBox(&dc);
  RECT client{};
  GetClientRect(&client);
  dc.DrawEdge(&client, EDGE_SUNKEN, BF_RECT);
}

// ---- the picker ----

CColourPicker::CColourPicker()
    : background_(::GetSysColor(COLOR_BTNFACE)), textColour_(::GetSysColor(COLOR_BTNTEXT)) {
  MapMessage(CPN_SELENDOK, [this](WPARAM w, LPARAM) { return OnSelEnd(w, true); });
  MapMessage(CPN_SELENDCANCEL, [this](WPARAM w, LPARAM) { return OnSelEnd(w, false); });
  MapMessage(CPN_SELCHANGE, [this](WPARAM w, LPARAM) { return OnPreview(w); });
}

void CColourPicker::SetColour(COLORREF colour) {
  background_ = colour;
  if (::IsWindow(m_hWnd)) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CColourPicker::SetTextColour(COLORREF colour) {
  textColour_ = colour;
  if (::IsWindow(m_hWnd)) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CColourPicker::SetPickedColour(COLORREF colour) {
  if (selectionMode_ == 1)
    SetTextColour(colour);
  else
    SetColour(colour);
}

// The height is imposed whatever was asked for, and the width only has a minimum. With edges of 2
// and scroll thumbs of 17, d is max(10, 17) = 17, so the height is 21 and the width at least 38;
// at width 80 the arrow spans 61 to 78 across and 2 to 19 down.
void CColourPicker::ApplySizeRule() {
  const int cxEdge = ::GetSystemMetrics(SM_CXEDGE), cyEdge = ::GetSystemMetrics(SM_CYEDGE);
  const int d = std::max(std::max(5 * cxEdge, ::GetSystemMetrics(SM_CXHTHUMB)),
                         std::max(5 * cyEdge, ::GetSystemMetrics(SM_CYVTHUMB)));
  RECT r{};
  GetWindowRect(&r);
  // MoveWindow takes a child's position in parent coordinates, while GetWindowRect gives screen
  // ones.
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
  const int width = std::max<int>(r.right - r.left, 2 * (cxEdge + d));
  const int height = d + 2 * cyEdge;
  MoveWindow(r.left, r.top, width, height, TRUE);
  arrow_ = RECT{width - d - cxEdge, cyEdge, width - cxEdge, height - cyEdge};
}

void CColourPicker::PreSubclassWindow() {
  // Subclassing an existing button brings no WM_CREATE, so the owner-draw style and the size are
  // set here.
  ModifyStyle(0, BS_OWNERDRAW);
  CButton::PreSubclassWindow();
  ApplySizeRule();
}

int CColourPicker::OnCreate(LPCREATESTRUCT cs) {
  if (CButton::OnCreate(cs) == -1) return -1;
  // Created rather than subclassed: it becomes owner-drawn here.
  ModifyStyle(0, BS_OWNERDRAW);
  ApplySizeRule();
  return 0;
}

void CColourPicker::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!item) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  if (!dc) return;
  const bool disabled = item->itemState & ODS_DISABLED;
  RECT arrow = arrow_;
  dc->DrawFrameControl(&arrow, DFC_SCROLL,
                       DFCS_SCROLLDOWN | ((item->itemState & ODS_SELECTED) || popup_ ? DFCS_PUSHED : DFCS_FLAT) |
                           (disabled ? DFCS_INACTIVE : 0));
  RECT r = item->rcItem;
  dc->DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // BF_ADJUST has already taken the edge off r, so the colour stops where the arrow starts: at
  // width 80 with 2-pixel edges, 78 - 17 = 61.
  const RECT colourArea{r.left, r.top, r.right - (arrow_.right - arrow_.left), r.bottom};
  {
    CBrush brush(disabled ? ::GetSysColor(COLOR_BTNFACE) : background_);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = static_cast<CPen*>(dc->SelectStockObject(NULL_PEN));
    // With a null pen, Rectangle fills one pixel less at the right and bottom, hence the + 1.
    dc->Rectangle(colourArea.left, colourArea.top, colourArea.right + 1, colourArea.bottom + 1);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
  }
  CString text;
  GetWindowText(text);
  if (!text.IsEmpty()) {
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    RECT t = colourArea;
    if (disabled) {
      // Disabled text is embossed: a highlight copy one pixel down and right, then the shadow copy
      // over it.
      RECT shifted{t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
      dc->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
      dc->DrawText(text, &shifted, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
    } else {
      dc->SetTextColor(textColour_);
    }
    dc->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(oldMode);
  }
  if (item->itemState & ODS_FOCUS) {
    const RECT focus{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dc->DrawFocusRect(&focus);
  }
}

void CColourPicker::NotifyParent(UINT message, COLORREF colour) {
  if (CWnd* parent = GetParent()) parent->SendMessage(message, WPARAM(colour), LPARAM(GetDlgCtrlID()));
}

void CColourPicker::OpenPopup() {
  // Asking again while the pop-up is open closes it as a cancel; EndSelection reports back to
  // OnSelEnd, which clears popup_.
  if (popup_) {
    popup_->EndSelection(false);
    return;
  }
  RECT r{};
  GetWindowRect(&r);
  popup_ = new CColourPaletteWnd(r.left, r.bottom, GetColour(), this, "More...");
  if (!popup_->Start()) {
    delete popup_;
    popup_ = nullptr;
    return;
  }
  NotifyParent(CPN_DROPDOWN, GetColour());
}

BOOL CColourPicker::OnReflectedCommand(UINT notifyCode) {
  if (notifyCode != BN_CLICKED) return CButton::OnReflectedCommand(notifyCode);
  OpenPopup();
  return TRUE;
}

BOOL CColourPicker::PreTranslateMessage(MSG* msg) {
  // The whole key range is swallowed, releases and characters included, so the button does not
  // react to a key meant for the open palette.
  if (popup_ && msg && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
    popup_->SendMessage(msg->message, msg->wParam, msg->lParam);
    return TRUE;
  }
  return CButton::PreTranslateMessage(msg);
}

// Without DLGC_WANTARROWS a dialog would use the arrow keys to move the focus, and Down would not
// reach OnKeyDown to open the palette.
UINT CColourPicker::OnGetDlgCode() { return UINT(Default()) | DLGC_WANTARROWS; }

void CColourPicker::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_DOWN) {
    OpenPopup();
    return;
  }
  CButton::OnKeyDown(key, repeat, flags);
}

LRESULT CColourPicker::OnSelEnd(WPARAM colour, bool accepted) {
  // Cleared before the parent is notified, so a handler that opens the palette again gets a new
  // one instead of cancelling the one that is closing.
  popup_ = nullptr;
  // Read before the new colour is set, to decide on the last CPN_SELCHANGE. Going from red to blue
  // with trackSelection_ on, the preview has already stored blue and announced it, so nothing more
  // is sent; with it off, red differs from blue and the parent is told. A cancel carries the
  // initial colour, which undoes any preview.
  const COLORREF before = GetColour();
  SetPickedColour(COLORREF(colour));
  NotifyParent(CPN_CLOSEUP, COLORREF(colour));
  NotifyParent(accepted ? CPN_SELENDOK : CPN_SELENDCANCEL, COLORREF(colour));
  if (accepted && COLORREF(colour) != before) NotifyParent(CPN_SELCHANGE, COLORREF(colour));
  return 0;
}

LRESULT CColourPicker::OnPreview(WPARAM colour) {
  // The parent hears of each preview even when the picker's own colour stays unchanged.
  if (trackSelection_) SetPickedColour(COLORREF(colour));
  NotifyParent(CPN_SELCHANGE, COLORREF(colour));
  return 0;
}
