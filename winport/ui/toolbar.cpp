// The tool bar: buttons with command ids laid out in a row (a column when
// docked at a side), images cut from one bitmap strip, separators, check
// buttons and drop-down buttons, hot tracking, tips and prompts, and the
// states its frame's update handlers give.
#include <QImage>
#include <algorithm>
#include <cstring>

#include "dc.h"
#include "frame.h"
#include "gdi_private.h"
#include "resources.h"

namespace {

// The shared stock GUI font, used both to measure labels in ButtonExtent and to look up the font a
// label is drawn with; the bar does not create a font of its own here.
CFont* GuiFont() { return CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))); }

// The text of a command's tip: its string resource after the last line
// break (the part before it is the status prompt).
std::string TipOf(UINT id) {
  // "Save the document\nSave" gives "Save". An unknown id or a string without a line break gives
  // an empty tip.
  const char* s = wp::ui::FindString(id);
  if (!s) return {};
  const char* nl = std::strrchr(s, '\n');
  return nl ? std::string(nl + 1) : std::string();
}

// Copies at most size - 1 bytes, never cutting a character in two.
void CopyWhole(char* out, size_t size, const std::string& text) {
  // The size must be at least 1, since size - 1 would wrap at zero. The loop below steps back
  // while the first dropped byte is a UTF-8 continuation byte: with size 4 and the bytes 61 62 C3
  // A9, n goes from 3 to 2 and only "ab" is copied.
  size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// Turns what an update handler says about a command into style bits of the button at m_nIndex.
// OnUpdateCmdUI sets bar, the index and the id before each DoUpdate.
class ToolCmdUI : public CCmdUI {
 public:
  CToolBar* bar = nullptr;
  void Apply(UINT remove, UINT add) {
    UINT style = bar->GetButtonStyle(int(m_nIndex));
    UINT next = (style & ~remove) | add;
    // Handlers usually repeat the state the button already has, so an unchanged style is not set
    // again and causes no repaint.
    if (next != style) bar->SetButtonStyle(int(m_nIndex), next);
  }
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    // TBBS_DISABLED is a state bit in the high word of the style; SetButtonStyle flips it back
    // into TBSTATE_ENABLED.
    Apply(on ? TBBS_DISABLED : 0, on ? 0 : TBBS_DISABLED);
  }
  void SetCheck(int check) override {
    CCmdUI::SetCheck(check);
    // A button that is given a check state behaves as a check button.
    UINT state = check == 0 ? 0 : check == 1 ? TBBS_CHECKED : TBBS_INDETERMINATE;
    // Both check bits are removed before one is added, so going from checked to indeterminate
    // never leaves the two set together.
    Apply(TBBS_CHECKED | TBBS_INDETERMINATE, state | TBBS_CHECKBOX);
  }
  // The text a handler sets for a command leaves the button's own label as it is.
  void SetText(const char*) override {}
};

}  // namespace

// Both pictures have the same size, so one image index cuts the same cell from either; grey serves
// disabled buttons.
struct CToolBar::Images {
  QImage strip;
  QImage grey;
};

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

CToolBar::CToolBar() { borders_ = CRect(2, 2, 2, 2); }
// Defaulted here, where Images is a complete type, so that the owning pointer to it can be
// destroyed.
CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
  return CreateEx(parent, TBSTYLE_FLAT, style, CRect(2, 2, 2, 2), id);
}

BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id) {
  ctrlStyle_ = ctrlStyle;
  borders_ = borders;
  // Four zero borders mean the default of 2 pixels a side, so a bar with no border at all cannot
  // be asked for this way.
  if (borders_.IsRectNull()) borders_ = CRect(2, 2, 2, 2);
  if (!CreateBar(parent, style, id, "")) return FALSE;
  // The tips take the bar as their parent, so its window must exist first. Without CBRS_TOOLTIPS
  // tips_ has no window, and SyncTips then does nothing.
  if (m_dwStyle & CBRS_TOOLTIPS) tips_.Create(this);
  return TRUE;
}

void CToolBar::SetControlStyle(DWORD style) {
  ctrlStyle_ = style;
  // TBSTYLE_LIST moves labels beside the images, which changes the button sizes.
  Relayout();
}

BOOL CToolBar::LoadToolBar(UINT resourceId) {
  const ToolBarTemplate* t = wp::ui::FindToolBar(resourceId);
  if (!t) return FALSE;
  std::vector<UINT> ids = t->ids;
  if (!SetButtons(ids.data(), int(ids.size()))) return FALSE;
  // A button is 7 pixels larger than its image each way: a 16 x 15 image gives a 23 x 22 button.
  // If the bitmap then fails to load, the result is FALSE but the buttons and sizes stay set.
  SetSizes(CSize(t->buttonWidth + 7, t->buttonHeight + 7), CSize(t->buttonWidth, t->buttonHeight));
  return LoadBitmap(resourceId);
}

BOOL CToolBar::LoadBitmap(UINT resourceId) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(resourceId)) return FALSE;
  // SetBitmap keeps its own pixels, so the local bitmap may go away on return.
  return SetBitmap(static_cast<HBITMAP>(bitmap.m_hObject));
}

BOOL CToolBar::SetBitmap(HBITMAP bitmap) {
  wp::ui::GdiData* g = wp::ui::Lookup(bitmap, wp::ui::GdiKind::Bitmap);
  if (!g || !g->image || g->image->isNull()) return FALSE;
  wp::ui::EndPainterFor(g->image.get());
  auto images = std::make_unique<Images>();
  images->strip = g->image->convertToFormat(QImage::Format_ARGB32);
  // A bitmap with its own alpha channel keeps its grey and magenta pixels; the colour key is only
  // for images that cannot express transparency.
  if (!g->image->hasAlphaChannel()) {
    // The classic tool-bar backgrounds stand for transparency.
    for (int y = 0; y < images->strip.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(images->strip.scanLine(y));
      for (int x = 0; x < images->strip.width(); ++x) {
        // The alpha byte is masked off because the conversion made each pixel opaque, and the
        // comparison is on colour alone.
        QRgb c = line[x] & 0xFFFFFF;
        if (c == 0xC0C0C0 || c == 0xFF00FF) line[x] = 0;
      }
    }
  }
  images->grey = images->strip;
  for (int y = 0; y < images->grey.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(images->grey.scanLine(y));
    for (int x = 0; x < images->grey.width(); ++x) {
      // Squeezes brightness into 96 to 223 (black gives 96, white 127 + 96 = 223) and halves the
      // alpha, so the picture looks pale and flat. Pixels made transparent above stay transparent.
      int v = qGray(line[x]) / 2 + 96;
      line[x] = qRgba(v, v, v, qAlpha(line[x]) / 2);
    }
  }
  images_ = std::move(images);
  if (m_hWnd) Invalidate();
  return TRUE;
}

bool CToolBar::HasImages() const { return images_ && !images_->strip.isNull(); }

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  buttons_.clear();
  int image = 0;
  for (int i = 0; i < count; ++i) {
    Button b;
    // Without ids the call makes count separators as placeholders, which SetButtonInfo can turn
    // into real buttons later.
    if (!ids) {
      b.style = TBBS_SEPARATOR;
    } else {
      b.id = ids[i];
      if (b.id == ID_SEPARATOR) {
        b.style = TBBS_SEPARATOR;
      } else {
        b.style = TBBS_BUTTON;
        // Separators use up no image: for a button, a separator and a button the images are 0 and
        // 1, so the strip holds no gaps.
        b.image = image++;
      }
    }
    buttons_.push_back(b);
  }
  Relayout();
  return TRUE;
}

void CToolBar::SetSizes(SIZE button, SIZE image) {
  buttonSize_ = CSize(button);
  imageSize_ = CSize(image);
  Relayout();
}

void CToolBar::SetLabelMode(int mode) {
  labelMode_ = mode;
  Relayout();
}

// The pointer goes into buttons_ and is valid only until that vector changes; an index out of
// range gives null.
const CToolBar::Button* CToolBar::ButtonAt(int index) const {
  return index >= 0 && index < GetCount() ? &buttons_[size_t(index)] : nullptr;
}

// Returns the first button with this id, or -1. Separators are passed over even if their id
// matches.
int CToolBar::CommandToIndex(UINT id) const {
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].id == id && !(buttons_[i].style & TBBS_SEPARATOR)) return int(i);
  return -1;
}

UINT CToolBar::GetItemID(int index) const {
  const Button* b = ButtonAt(index);
  return b && !(b->style & TBBS_SEPARATOR) ? b->id : 0;
}

UINT CToolBar::GetButtonStyle(int index) const {
  const Button* b = ButtonAt(index);
  if (!b) return 0;
  // The style's high word is the state with the enabled bit inverted, so a plain enabled button
  // has a high word of 0. With TBSTATE_ENABLED as 4 and TBSTATE_CHECKED as 1, a checked but
  // disabled button has state 1 and reports 5, which is TBBS_CHECKED | TBBS_DISABLED.
  BYTE state = b->state ^ TBSTATE_ENABLED;
  return MAKELONG(WORD(b->style & 0xFF), WORD(state));
}

void CToolBar::SetButtonStyle(int index, UINT style) {
  if (index < 0 || index >= GetCount()) return;
  Button& b = buttons_[size_t(index)];
  UINT oldStyle = b.style;
  b.style = LOWORD(style) & 0xFF;
  b.state = BYTE(HIWORD(style)) ^ TBSTATE_ENABLED;
  // Becoming or ceasing to be a separator or a drop-down button can change the length and move the
  // buttons after it, so the whole bar is laid out again. Otherwise repainting the button's own
  // rectangle is enough.
  if ((oldStyle ^ b.style) & (TBBS_SEPARATOR | TBSTYLE_DROPDOWN)) {
    Relayout();
  } else if (m_hWnd) {
    CRect r;
    GetItemRect(index, &r);
    InvalidateRect(&r);
  }
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
  const Button* b = ButtonAt(index);
  // An index out of range still fills all three outputs: id 0, style 0 and image -1.
  id = b ? b->id : 0;
  style = b ? GetButtonStyle(index) : 0;
  image = b ? b->image : -1;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
  if (index < 0 || index >= GetCount()) return;
  buttons_[size_t(index)].id = id;
  buttons_[size_t(index)].image = image;
  SetButtonStyle(index, style);
  Relayout();
}

BOOL CToolBar::SetButtonText(int index, const char* text) {
  if (index < 0 || index >= GetCount()) return FALSE;
  // The label counts in the layout and is drawn only while labelMode_ is not 0; a null text clears
  // it.
  buttons_[size_t(index)].text = text ? text : "";
  Relayout();
  return TRUE;
}

CString CToolBar::GetButtonText(int index) const {
  const Button* b = ButtonAt(index);
  return b ? CString(b->text.c_str()) : CString();
}

DWORD CToolBar::SetExtendedStyle(DWORD style) {
  DWORD old = exStyle_;
  exStyle_ = style;
  // TBSTYLE_EX_DRAWDDARROWS adds an arrow part to drop-down buttons, so their widths may change.
  Relayout();
  return old;
}

bool CToolBar::Horizontal() const {
  DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  // A column needs a left or right bit and no top or bottom bit. A bar with no alignment bits, or
  // with all of them, is a row.
  return !(align & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) || (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM));
}

// The size of one button with its label and arrow part; Layout picks the width or height it needs.
// The index must be valid, as it is not checked.
CSize CToolBar::ButtonExtent(int index) const {
  const Button& b = buttons_[size_t(index)];
  CSize size = buttonSize_;
  bool arrow = (b.style & TBSTYLE_DROPDOWN) && (exStyle_ & TBSTYLE_EX_DRAWDDARROWS);
  if (labelMode_ != 0 && !b.text.empty()) {
    CWnd* self = const_cast<CToolBar*>(this);
    CDC* dc = m_hWnd ? self->GetDC() : nullptr;
    // Before the window exists there is no DC to measure with, so the label is estimated at 7
    // pixels a byte and 13 high.
    CSize text(int(b.text.size()) * 7, 13);
    if (dc) {
      CFont* old = dc->SelectObject(GuiFont());
      text = dc->GetTextExtent(b.text.c_str(), int(b.text.size()));
      dc->SelectObject(old);
      self->ReleaseDC(dc);
    }
    // The label goes beside the image in mode 2 or with TBSTYLE_LIST, otherwise below it. For a 23
    // x 22 button and a 30 x 13 text, beside gives 57 x 22 and below gives 38 x 37.
    bool right = labelMode_ == 2 || (ctrlStyle_ & TBSTYLE_LIST);
    if (right) size = CSize(size.cx + text.cx + 4, std::max<int>(size.cy, text.cy + 6));
    else size = CSize(std::max<int>(size.cx, text.cx + 8), size.cy + text.cy + 2);
  }
  if (arrow) size.cx += ArrowWidth();
  return size;
}

// Works out the rectangles afresh on each call, one per button in the same order, so painting, hit
// tests and tips agree without a cache to keep up to date.
std::vector<CRect> CToolBar::Layout() const {
  std::vector<CRect> rects(buttons_.size());
  bool horz = Horizontal();
  // With the gripper and borders of 2, a 23 wide button, a separator and another button lie at 10
  // to 33, 33 to 41 and 41 to 64.
  int grip = (m_dwStyle & CBRS_GRIPPER) ? 8 : 0;
  int pos = (horz ? borders_.left : borders_.top) + grip;
  int tallest = 0;
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (!(buttons_[i].style & TBBS_SEPARATOR)) tallest = std::max<int>(tallest, horz ? ButtonExtent(int(i)).cy : ButtonExtent(int(i)).cx);
  // A bar with nothing but separators, or with no buttons, still gets the thickness of one button.
  if (tallest == 0) tallest = horz ? buttonSize_.cy : buttonSize_.cx;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const Button& b = buttons_[i];
    // A hidden button keeps its slot in the result as an empty rectangle and does not advance pos,
    // so the next button closes the gap.
    if (b.state & TBSTATE_HIDDEN) {
      rects[i] = horz ? CRect(pos, borders_.top, pos, borders_.top + tallest)
                      : CRect(borders_.left, pos, borders_.left + tallest, pos);
      continue;
    }
    int length = (b.style & TBBS_SEPARATOR) ? 8 : (horz ? ButtonExtent(int(i)).cx : ButtonExtent(int(i)).cy);
    rects[i] = horz ? CRect(pos, borders_.top, pos + length, borders_.top + tallest)
                    : CRect(borders_.left, pos, borders_.left + tallest, pos + length);
    pos += length;
  }
  return rects;
}

void CToolBar::GetItemRect(int index, LPRECT rect) const {
  if (rect) *rect = RectAt(Layout(), index);
}

// Separators and hidden buttons are never hit; they give -1, like empty space.
int CToolBar::HitTest(CPoint point) const {
  std::vector<CRect> r = Layout();
  for (size_t i = 0; i < r.size(); ++i)
    if (!(buttons_[i].style & TBBS_SEPARATOR) && !(buttons_[i].state & TBSTATE_HIDDEN) && r[i].PtInRect(point))
      return int(i);
  return -1;
}

CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  std::vector<CRect> r = Layout();
  int length = 0, across = horz ? buttonSize_.cy : buttonSize_.cx;
  for (const CRect& c : r) {
    length = std::max<int>(length, Horizontal() ? c.right : c.bottom);
    across = std::max<int>(across, Horizontal() ? c.Height() : c.Width());
  }
  // The rectangles already start after the near border and the gripper, so the length adds only
  // the far border, while the thickness adds both. A last button ending at 64 gives a length of
  // 66. A stretched bar asks for 32767 instead.
  if (horz) return CSize(stretch ? 32767 : length + borders_.right, across + borders_.top + borders_.bottom);
  return CSize(across + borders_.left + borders_.right, stretch ? 32767 : length + borders_.bottom);
}

void CToolBar::Relayout() {
  // Nothing is lost by returning early: the setters have stored their values, and Layout reads
  // them when it is next called.
  if (!m_hWnd) return;
  SyncTips();
  Invalidate();
  // The bar's own size may have changed, so the dock site has to place its bars again.
  if (m_pDockSite) m_pDockSite->RecalcLayout();
}

void CToolBar::SyncTips() {
  if (!tips_.m_hWnd) return;
  // Tools are taken out and added again because their rectangles are fixed when added. Their text
  // is asked for when a tip is shown, and OnNotify answers it.
  for (const Button& b : buttons_) tips_.DelTool(this, b.id);
  std::vector<CRect> r = Layout();
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (!(buttons_[i].style & TBBS_SEPARATOR) && buttons_[i].id)
      tips_.AddTool(this, LPSTR_TEXTCALLBACK, &r[i], buttons_[i].id);
}

void CToolBar::DrawImage(CDC* dc, int image, int x, int y, bool disabled, CSize size) const {
  if (!HasImages() || image < 0) return;
  const QImage& src = disabled ? images_->grey : images_->strip;
  int w = imageSize_.cx, h = imageSize_.cy;
  // An index past the strip draws nothing: with 16 wide images in a 48 wide strip, index 3 would
  // need 64 pixels.
  if (w <= 0 || (image + 1) * w > src.width()) return;
  QImage part = src.copy(image * w, 0, w, std::min(h, src.height()));
  // A size of zero, or one equal to the image size, draws the cell unscaled.
  if (size.cx > 0 && size.cy > 0 && (size.cx != w || size.cy != h))
    part = part.scaled(size.cx, size.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (wp::ui::DcImpl* impl = dc->Impl()) wp::ui::DrawImageAt(*impl, x, y, part);
}

COLORREF CToolBar::ButtonTextColor(bool enabled) const { return GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT); }

void CToolBar::DrawButton(CDC* dc, int index, const CRect& rect, bool hot, bool pressed) {
  const Button& b = buttons_[size_t(index)];
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  if (b.style & TBBS_SEPARATOR) {
    if (Horizontal()) {
      // The groove is two lines in the middle, dark then light: in a separator from 33 to 41 they
      // stand at 36 and 37.
      int x = rect.left + rect.Width() / 2 - 1;
      dc->FillSolidRect(x, rect.top + 2, 1, rect.Height() - 4, shadow);
      dc->FillSolidRect(x + 1, rect.top + 2, 1, rect.Height() - 4, light);
    } else {
      int y = rect.top + rect.Height() / 2 - 1;
      dc->FillSolidRect(rect.left + 2, y, rect.Width() - 4, 1, shadow);
      dc->FillSolidRect(rect.left + 2, y + 1, rect.Width() - 4, 1, light);
    }
    return;
  }
  bool enabled = b.state & TBSTATE_ENABLED;
  bool checked = b.state & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE);
  // A disabled button never looks pressed, whatever its state bits say.
  bool down = (pressed || (b.state & TBSTATE_PRESSED)) && enabled;
  bool arrow = (b.style & TBSTYLE_DROPDOWN) && (exStyle_ & TBSTYLE_EX_DRAWDDARROWS);
  CRect face = rect;
  if (arrow) face.right -= ArrowWidth();
  if (checked) dc->FillSolidRect(&rect, GetSysColor(COLOR_3DLIGHT));
  // Dark at the top left looks sunken, light at the top left raised. A flat bar raises only the
  // enabled button under the pointer; other bars raise each button that is not down or checked.
  if (down || checked) dc->Draw3dRect(&rect, shadow, light);
  else if ((hot && enabled) || !(ctrlStyle_ & TBSTYLE_FLAT)) dc->Draw3dRect(&rect, light, shadow);
  if (arrow && (hot || down)) dc->FillSolidRect(face.right, rect.top + 2, 1, rect.Height() - 4, shadow);
  // The image and label move one pixel right and down with the sunken edge.
  int shift = down || checked ? 1 : 0;
  bool hasText = labelMode_ != 0 && !b.text.empty();
  bool right = labelMode_ == 2 || (ctrlStyle_ & TBSTYLE_LIST);
  CSize shown = imageDrawSize_.cx > 0 ? imageDrawSize_ : imageSize_;
  // Centres the image in the face without the arrow part: a 16 wide image in a 23 wide face starts
  // 3 pixels in. With a label, one of the two is then pinned 3 pixels from the edge to leave room
  // for the text.
  int ix = face.left + (face.Width() - shown.cx) / 2, iy = face.top + (face.Height() - shown.cy) / 2;
  if (hasText && right) ix = face.left + 3;
  if (hasText && !right) iy = face.top + 3;
  DrawImage(dc, b.image, ix + shift, iy + shift, !enabled, shown);
  if (hasText) {
    CRect t = face;
    if (right) t.left = ix + shown.cx + 2;
    else t.top = iy + shown.cy + 1;
    t.OffsetRect(shift, shift);
    dc->SetTextColor(ButtonTextColor(enabled));
    dc->DrawText(b.text.c_str(), -1, &t, DT_SINGLELINE | DT_CENTER | (right ? DT_VCENTER : DT_TOP) | DT_NOPREFIX);
  }
  if (b.style & TBSTYLE_DROPDOWN) {
    // A separate arrow part has the triangle centred in it; without one the triangle is drawn over
    // the right end of the face. Its three rows are 5, 3 and 1 pixels wide.
    int ax = arrow ? face.right + (ArrowWidth() - 5) / 2 : rect.right - 7;
    int ay = rect.top + rect.Height() / 2 - 1;
    COLORREF c = ButtonTextColor(enabled);
    for (int i = 0; i < 3; ++i) dc->FillSolidRect(ax + i, ay + i, 5 - 2 * i, 1, c);
  }
}

void CToolBar::OnPaint() {
  CPaintDC dc(this);
  CFont* old = PrepareItemsPaint(&dc);
  if (m_dwStyle & CBRS_GRIPPER) {
    CRect client;
    GetClientRect(&client);
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    if (Horizontal()) dc.Draw3dRect(client.left + 2, client.top + 3, 3, client.Height() - 6, light, shadow);
    else dc.Draw3dRect(client.left + 3, client.top + 2, client.Width() - 6, 3, light, shadow);
  }
  // During a mouse press the held button looks pressed only while the pointer is over it. During a
  // drop-down tracking_ is false, so the button stays pressed wherever the pointer goes.
  std::vector<CRect> r = Layout();
  for (size_t i = 0; i < r.size(); ++i)
    if (!(buttons_[i].state & TBSTATE_HIDDEN))
      DrawButton(&dc, int(i), r[i], int(i) == hot_, int(i) == pressed_ && (tracking_ ? HitTest(lastPoint_) == pressed_ : true));
  dc.SelectObject(old);
}

void CToolBar::OnMouseMove(UINT, CPoint point) {
  lastPoint_ = point;
  int hit = HitTest(point);
  // A leave request is used up once it has fired, so it is made again whenever the hot button
  // changes.
  if (hit != hot_) {
    hot_ = hit;
    Invalidate();
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&t);
  }
  ShowPrompt(hit >= 0 ? GetItemID(hit) : 0);
  // The pressed look depends on lastPoint_, so each move during a press needs a repaint.
  if (tracking_) Invalidate();
}

void CToolBar::OnMouseLeave() {
  // While the button is held the bar has the capture, and leaving its area does not end the press;
  // OnLButtonUp or OnCaptureChanged does.
  if (tracking_) return;
  hot_ = -1;
  Invalidate();
  ShowPrompt(0);
}

void CToolBar::OnLButtonDown(UINT, CPoint point) {
  int hit = HitTest(point);
  const Button* b = ButtonAt(hit);
  if (!b || !(b->state & TBSTATE_ENABLED)) return;
  if (b->style & TBSTYLE_DROPDOWN) {
    CRect r;
    GetItemRect(hit, &r);
    bool split = exStyle_ & TBSTYLE_EX_DRAWDDARROWS;
    // With separate arrows only a click in the arrow part drops down, and the rest acts as a
    // normal button. Without them the whole button drops down.
    if (!split || point.x >= r.right - ArrowWidth()) {
      pressed_ = hit;
      pressedArrow_ = true;
      Invalidate();
      // Paints the pressed look at once, because the owner's handler may run a menu before
      // OnDropDown returns.
      UpdateWindow();
      HWND self = m_hWnd;
      OnDropDown(hit);
      // The handler may have destroyed the bar, so the window is checked through a local copy of
      // the handle before any member is touched.
      if (!::IsWindow(self)) return;
      pressed_ = -1;
      pressedArrow_ = false;
      Invalidate();
      return;
    }
  }
  pressed_ = hit;
  lastPoint_ = point;
  tracking_ = true;
  // The capture brings the button release here even if it happens outside the bar.
  SetCapture();
  Invalidate();
}

void CToolBar::OnLButtonUp(UINT, CPoint point) {
  if (!tracking_) return;
  int index = pressed_;
  // Cleared before the capture is released, so that OnCaptureChanged does not take the release for
  // a cancelled press.
  tracking_ = false;
  pressed_ = -1;
  if (GetCapture() == this) ReleaseCapture();
  Invalidate();
  const Button* b = ButtonAt(index);
  // Letting go anywhere but on the pressed button cancels the click, as does the button having
  // been disabled meanwhile.
  if (!b || HitTest(point) != index || !(b->state & TBSTATE_ENABLED)) return;
  UINT id = b->id;
  if (b->style & TBBS_CHECKBOX) {
    Button& m = buttons_[size_t(index)];
    if ((b->style & TBBS_GROUP) && (m.state & TBSTATE_CHECKED)) {
      // A checked group button stays checked.
    } else {
      // The check flips before the command is sent, so the handler already sees the new state.
      m.state ^= TBSTATE_CHECKED;
    }
  }
  CWnd* owner = m_pDockSite ? static_cast<CWnd*>(m_pDockSite) : GetOwner();
  // The command is the last step and uses the copied id, since its handler may change the buttons.
  // A button with id 0 sends nothing.
  if (owner && id) owner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(m_hWnd));
}

void CToolBar::OnCaptureChanged(CWnd* wnd) {
  // Another window took the capture: the press ends without a command.
  if (tracking_ && wnd != this) {
    tracking_ = false;
    pressed_ = -1;
    Invalidate();
  }
  CControlBar::OnCaptureChanged(wnd);
}

void CToolBar::OnSize(UINT type, int cx, int cy) {
  CControlBar::OnSize(type, cx, cy);
  Invalidate();
}

void CToolBar::OnDropDown(int index) {
  const Button* b = ButtonAt(index);
  CWnd* owner = m_pDockSite ? static_cast<CWnd*>(m_pDockSite) : GetOwner();
  if (!b || !owner) return;
  NMTOOLBAR nm{};
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  nm.hdr.code = TBN_DROPDOWN;
  // The item is named by its command id, not its index, and rcButton is in the bar's client
  // coordinates. The message is sent, not posted, so nm can live on the stack.
  nm.iItem = int(b->id);
  GetItemRect(index, &nm.rcButton);
  owner->SendMessage(WM_NOTIFY, WPARAM(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm));
}

BOOL CToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  // Answers only the bar's own tip window; other notices go to the base class.
  if (nm && nm->code == TTN_NEEDTEXTA && tips_.m_hWnd && nm->hwndFrom == tips_.m_hWnd) {
    auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
    // The text is copied into the notice's own buffer, because the string from TipOf is gone once
    // this statement ends.
    CopyWhole(info->szText, sizeof info->szText, TipOf(UINT(nm->idFrom)));
    info->lpszText = info->szText;
    *result = 0;
    return TRUE;
  }
  return CControlBar::OnNotify(wParam, lParam, result);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  ToolCmdUI state;
  state.bar = this;
  state.m_pOther = this;
  state.m_nIndexMax = UINT(buttons_.size());
  // The size is checked again on each turn because an update handler may remove buttons while the
  // loop runs; b is not used after DoUpdate for the same reason.
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax && state.m_nIndex < buttons_.size(); ++state.m_nIndex) {
    const Button& b = buttons_[state.m_nIndex];
    if (b.style & TBBS_SEPARATOR) continue;
    state.m_nID = b.id;
    state.DoUpdate(target, disableIfNoHandler);
  }
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto byId = [&](WPARAM id) { return CommandToIndex(UINT(id)); };
  // Removes, then adds, state bits. An unknown id arrives as -1 and gives FALSE; an unchanged
  // state gives TRUE without a repaint.
  auto setState = [&](int index, BYTE remove, BYTE add) -> LRESULT {
    if (index < 0) return FALSE;
    Button& b = buttons_[size_t(index)];
    BYTE next = BYTE((b.state & ~remove) | add);
    if (next != b.state) {
      bool hidden = (b.state ^ next) & TBSTATE_HIDDEN;
      b.state = next;
      // Hiding or showing a button moves those after it, so the bar is laid out again; other
      // states repaint only the button.
      if (hidden) Relayout();
      else if (m_hWnd) {
        CRect r;
        GetItemRect(index, &r);
        InvalidateRect(&r);
      }
    }
    return TRUE;
  };
  switch (message) {
    case TB_GETRECT:
    case TB_GETITEMRECT: {
      // TB_GETRECT names the button by command id, TB_GETITEMRECT by index.
      int index = message == TB_GETRECT ? byId(wParam) : int(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (index < 0 || index >= GetCount() || !r) return FALSE;
      GetItemRect(index, r);
      return TRUE;
    }
    case TB_BUTTONCOUNT: return GetCount();
    case TB_COMMANDTOINDEX: return byId(wParam);
    case TB_ENABLEBUTTON:
      return setState(byId(wParam), LOWORD(lParam) ? 0 : TBSTATE_ENABLED, LOWORD(lParam) ? TBSTATE_ENABLED : 0);
    case TB_CHECKBUTTON:
      return setState(byId(wParam), LOWORD(lParam) ? 0 : TBSTATE_CHECKED, LOWORD(lParam) ? TBSTATE_CHECKED : 0);
    case TB_PRESSBUTTON:
      return setState(byId(wParam), LOWORD(lParam) ? 0 : TBSTATE_PRESSED, LOWORD(lParam) ? TBSTATE_PRESSED : 0);
    case TB_HIDEBUTTON:
      return setState(byId(wParam), LOWORD(lParam) ? 0 : TBSTATE_HIDDEN, LOWORD(lParam) ? TBSTATE_HIDDEN : 0);
    case TB_ISBUTTONENABLED: {
      int i = byId(wParam);
      return i >= 0 && (buttons_[size_t(i)].state & TBSTATE_ENABLED);
    }
    case TB_ISBUTTONCHECKED: {
      int i = byId(wParam);
      return i >= 0 && (buttons_[size_t(i)].state & TBSTATE_CHECKED);
    }
    case TB_GETSTATE: {
      int i = byId(wParam);
      return i >= 0 ? LRESULT(buttons_[size_t(i)].state) : -1;
    }
    // Removing 0xFF first makes this replace the whole state, unlike the messages above that
    // change one bit.
    case TB_SETSTATE: return setState(byId(wParam), 0xFF, BYTE(LOWORD(lParam)));
    case TB_GETBUTTON: {
      // This message takes an index, not a command id. Fields not filled below stay zero.
      int i = int(wParam);
      auto* out = reinterpret_cast<TBBUTTON*>(lParam);
      if (i < 0 || i >= GetCount() || !out) return FALSE;
      *out = TBBUTTON{};
      const Button& b = buttons_[size_t(i)];
      out->iBitmap = b.image;
      out->idCommand = int(b.id);
      out->fsState = b.state;
      out->fsStyle = BYTE(b.style);
      return TRUE;
    }
    case TB_SETEXTENDEDSTYLE: return LRESULT(SetExtendedStyle(DWORD(lParam)));
    case TB_GETEXTENDEDSTYLE: return LRESULT(exStyle_);
    default: return CControlBar::WindowProc(message, wParam, lParam);
  }
}
