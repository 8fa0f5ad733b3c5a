/*
 * Paints a static control with its own colours, font, gradient, 3D or rotated text, and lets it
 * act as a link. Setters store state, rebuild the font or brush where needed, and mostly repaint
 * at once through RedrawNow; OnPaint builds the picture from that state. The font setters edit
 * fontRecord_ and then remake font_ from it, so the record is the one source for the font. A
 * single timer flips flashPhase_ for blinking, and a mouse press either notifies the parent or
 * opens the target.
 */
#include "link_label.h"

#include <algorithm>
#include <cstring>

#include "dc.h"

namespace {
constexpr UINT_PTR kFlashTimer = 1;
constexpr UINT kFlashMs = 500;
constexpr int kGradientSteps = 100;
}  // namespace

std::vector<GradientBand> GradientBands(const RECT& rect, COLORREF from, COLORREF to, int steps) {
  std::vector<GradientBand> bands;
  const int width = rect.right - rect.left;
  // Capping the steps at the width keeps each band at least one pixel wide.
  steps = std::min(steps, width);
  // No width (or no steps) leaves nothing to split: no band, and no division.
  if (steps <= 0) return bands;
  const int bandWidth = width / steps;
  int channel[3], step[3];
  for (int c = 0; c < 3; ++c) {
    const int a = int((from >> (8 * c)) & 0xFF), b = int((to >> (8 * c)) & 0xFF);
    // Channels are kept in 256ths so that small steps are not lost. From 0 to 255 in 100 steps,
    // step is 65280 / 100 = 652, and the last band gets 99 * 652 >> 8 = 252, just short of the end
    // colour. Division rounds toward zero, so a falling channel does not drop below its end value
    // either.
    channel[c] = a << 8;
    step[c] = ((b - a) << 8) / steps;
  }
  bands.reserve(size_t(steps));
  for (int i = 0; i < steps; ++i) {
    GradientBand band;
    // The last band takes the rest of the division: 205 pixels in 100 steps gives 99 bands of 2
    // and a last one of 7.
    band.rect = RECT{rect.left + i * bandWidth, rect.top, i == steps - 1 ? rect.right : rect.left + (i + 1) * bandWidth,
                     rect.bottom};
    band.colour = RGB(channel[0] >> 8, channel[1] >> 8, channel[2] >> 8);
    bands.push_back(band);
    for (int c = 0; c < 3; ++c) channel[c] += step[c];
  }
  return bands;
}

CLinkLabel::CLinkLabel()
    : textColour_(::GetSysColor(COLOR_WINDOWTEXT)), defaultBrush_(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE))) {}

CLinkLabel::~CLinkLabel() {
  if (::IsWindow(m_hWnd) && timerRunning_) KillTimer(kFlashTimer);
  if (defaultBrush_) ::DeleteObject(defaultBrush_);
  if (customBrush_) ::DeleteObject(customBrush_);
}

// ---- font ----

void CLinkLabel::TakeWindowFont() {
  // Both PreSubclassWindow and OnCreate come here, and the first call wins. SetLogFont sets the
  // flag too, so a font chosen before the window exists is not overwritten.
  if (fontTaken_) return;
  fontTaken_ = true;
  HGDIOBJ h = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT, 0, 0));
  // A control answers null while it uses the system font.
  if (!h) h = ::GetStockObject(SYSTEM_FONT);
  ::GetObject(h, sizeof fontRecord_, &fontRecord_);
  RemakeFont();
}

void CLinkLabel::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  TakeWindowFont();
}

int CLinkLabel::OnCreate(LPCREATESTRUCT cs) {
  if (CStatic::OnCreate(cs) == -1) return -1;
  // A label made by Create rather than by subclassing a dialog's static.
  TakeWindowFont();
  return 0;
}

void CLinkLabel::RemakeFont() {
  // The wrapper holds one handle at a time, so the old font goes before the new one is made.
  font_.DeleteObject();
  font_.CreateFontIndirect(&fontRecord_);
}

// ---- setters ----

CLinkLabel& CLinkLabel::SetBkColour(COLORREF colour, COLORREF endColour, BOOL gradient) {
  background_ = colour;
  gradientEnd_ = endColour;
  gradient_ = gradient;
  if (customBrush_) ::DeleteObject(customBrush_);
  // A gradient needs no brush here, because OnPaint makes one for each band. The null also keeps
  // the deleted handle from being used again.
  customBrush_ = gradient ? nullptr : ::CreateSolidBrush(colour);
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetTextColour(COLORREF colour) {
  textColour_ = colour;
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetText(const CString& text) {
  // The text is kept by the window and not in a field, so a call before creation stores nothing.
  if (::IsWindow(m_hWnd)) {
    SetWindowText(text);
    RedrawNow();
  }
  return *this;
}

CLinkLabel& CLinkLabel::SetFontBold(BOOL bold) {
  fontRecord_.lfWeight = bold ? 700 : 400;
  RemakeFont();
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetFontName(const CString& face, BYTE charSet) {
  std::memset(fontRecord_.lfFaceName, 0, sizeof fontRecord_.lfFaceName);
  // At most 31 characters are copied into the zeroed array, so a longer name is cut and still ends
  // in a null.
  std::strncpy(fontRecord_.lfFaceName, face.GetString(), LF_FACESIZE - 1);
  fontRecord_.lfCharSet = charSet;
  RemakeFont();
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetFontUnderline(BOOL underline) {
  fontRecord_.lfUnderline = underline ? 1 : 0;
  RemakeFont();
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetFontItalic(BOOL italic) {
  fontRecord_.lfItalic = italic ? 1 : 0;
  RemakeFont();
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetFontSize(int points) {
  CFont sized;
  // CreatePointFont counts in tenths of a point, so 9 points is passed as 90. The temporary font
  // only converts points to device units; height and width are copied from it, while weight, slant
  // and the rest of the record stay.
  sized.CreatePointFont(points * 10, fontRecord_.lfFaceName);
  LOGFONT got{};
  sized.GetLogFont(&got);
  fontRecord_.lfHeight = got.lfHeight;
  fontRecord_.lfWidth = got.lfWidth;
  RemakeFont();
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetSunken(BOOL sunken) {
  if (sunken)
    ModifyStyleEx(0, WS_EX_STATICEDGE, SWP_FRAMECHANGED);
  else
    ModifyStyleEx(WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
  return *this;
}

CLinkLabel& CLinkLabel::SetBorder(BOOL border) {
  if (border)
    ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED);
  else
    ModifyStyle(WS_BORDER, 0, SWP_FRAMECHANGED);
  return *this;
}

CLinkLabel& CLinkLabel::SetTransparent(BOOL transparent) {
  transparent_ = transparent;
  if (::IsWindow(m_hWnd)) ModifyStyleEx(0, WS_EX_TRANSPARENT);
  RedrawNow();
  return *this;
}

void CLinkLabel::StopFlashTimer() {
  if (timerRunning_ && ::IsWindow(m_hWnd)) KillTimer(kFlashTimer);
  timerRunning_ = FALSE;
}

CLinkLabel& CLinkLabel::FlashText(BOOL on) {
  // Both kinds of flashing share one timer, so the running one is stopped first and starting one
  // kind replaces the other.
  StopFlashTimer();
  if (on) {
    flashPhase_ = FALSE;
    timerRunning_ = ::IsWindow(m_hWnd) && SetTimer(kFlashTimer, kFlashMs) != 0;
    flashKind_ = 1;
  } else {
    flashKind_ = 0;
  }
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::FlashBackground(BOOL on) {
  StopFlashTimer();
  if (on) {
    flashPhase_ = FALSE;
    timerRunning_ = ::IsWindow(m_hWnd) && SetTimer(kFlashTimer, kFlashMs) != 0;
    flashKind_ = 2;
  }
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetLink(BOOL link, BOOL notify) {
  linkKind_ = link ? kOpenLink : kNoLink;
  notify_ = notify;
  // A static control without SS_NOTIFY lets mouse messages pass through to the window below, and
  // OnLButtonDown would not be reached.
  if (::IsWindow(m_hWnd)) ModifyStyle(link ? 0 : SS_NOTIFY, link ? SS_NOTIFY : 0);
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetLinkCursor(HCURSOR cursor) {
  linkCursor_ = cursor;
  return *this;
}

CLinkLabel& CLinkLabel::Set3DText(BOOL on, BOOL raised) {
  text3D_ = on;
  raised3D_ = raised;
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetFontRotation(int degrees, BOOL rotated) {
  // The font record counts in tenths of a degree, so 45 becomes 450. The separate rotated flag is
  // what makes OnPaint take its TextOut branch.
  fontRecord_.lfEscapement = fontRecord_.lfOrientation = degrees * 10;
  rotated_ = rotated;
  RemakeFont();
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::Set3DColour(COLORREF colour) {
  colour3D_ = colour;
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetLogFont(const LOGFONT& font) {
  fontRecord_ = font;
  fontTaken_ = true;
  RemakeFont();
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetMailLink(BOOL mail, BOOL notify) {
  linkKind_ = mail ? kMailLink : kNoLink;
  notify_ = notify;
  if (::IsWindow(m_hWnd)) ModifyStyle(mail ? 0 : SS_NOTIFY, mail ? SS_NOTIFY : 0);
  RedrawNow();
  return *this;
}

CLinkLabel& CLinkLabel::SetLinkUrl(const CString& url) {
  linkUrl_ = url;
  return *this;
}

void CLinkLabel::SetAutoSize(BOOL autoSize) {
  autoSize_ = autoSize;
  if (::IsWindow(m_hWnd)) ApplyAutoSize();
}

void CLinkLabel::SetNotifyLink(int itemIndex, COLORREF textColour) {
  itemIndex_ = itemIndex;
  SetTransparent(TRUE);
  SetAutoSize(TRUE);
  // The second TRUE asks for notification, so a click is reported to the parent and the label
  // opens nothing itself.
  SetLink(TRUE, TRUE);
  SetLinkCursor(::LoadCursor(nullptr, IDC_HAND));
  SetTextColour(textColour);
}

void CLinkLabel::RedrawNow() {
  if (!::IsWindow(m_hWnd)) return;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  if (CWnd* parent = GetParent()) {
    RECT r{};
    GetWindowRect(&r);
    parent->ScreenToClient(&r);
    // A transparent label does not paint its background, so the parent has to repaint the area
    // beneath it to clear the old text.
    parent->InvalidateRect(&r, TRUE);
    parent->UpdateWindow();
  }
}

void CLinkLabel::ApplyAutoSize() {
  if (!autoSize_ || !::IsWindow(m_hWnd)) return;
  CString text;
  GetWindowText(text);
  CClientDC dc(this);
  CFont* old = font_.GetSafeHandle() ? dc.SelectObject(&font_) : nullptr;
  const CSize extent = dc.GetTextExtent(text);
  if (old) dc.SelectObject(old);
  RECT window{}, client{};
  GetWindowRect(&window);
  GetClientRect(&client);
  CWnd* parent = GetParent();
  // SetWindowPos takes a child's position in parent coordinates, so the screen rectangle is
  // converted first.
  if (parent) parent->ScreenToClient(&window);
  // The difference between window and client size is the border. With a window of 104, a client
  // area of 100 and text of 60, the new width is 64.
  const int width = extent.cx + (window.right - window.left) - (client.right - client.left);
  const int height = extent.cy + (window.bottom - window.top) - (client.bottom - client.top);
  const DWORD style = GetStyle();
  RECT r = window;
  if (style & SS_CENTERIMAGE) {
    // Vertically centred labels keep their middle: from 10 to 40 with a new height of 20, the
    // middle is 25 and the label becomes 15 to 35.
    const int mid = (window.top + window.bottom) / 2;
    r.top = mid - height / 2;
  }
  r.bottom = r.top + height;
  const DWORD type = style & SS_TYPEMASK;
  if (type == SS_CENTER) {
    const int mid = (window.left + window.right) / 2;
    // The alignment decides which point stays put: the middle for centred text, the right edge for
    // right-aligned text, otherwise the left edge.
    r.left = mid - width / 2;
  } else if (type == SS_RIGHT) {
    r.left = window.right - width;
  }
  r.right = r.left + width;
  SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- messages ----

void CLinkLabel::OnTimer(UINT_PTR id) {
  // The phase flips before the repaint, so this tick already shows it. At 500 ms a phase, a full
  // blink takes one second.
  flashPhase_ = !flashPhase_;
  RedrawNow();
  CStatic::OnTimer(id);
}

void CLinkLabel::OnLButtonDown(UINT flags, CPoint point) {
  // Notification comes before both link kinds: the parent decides what a click does, and nothing
  // is opened here.
  if (notify_) {
    if (CWnd* parent = GetParent()) {
      NMHDR header{};
      header.hwndFrom = m_hWnd;
      header.idFrom = UINT_PTR(GetDlgCtrlID());
      header.code = kNotifyCode;
      parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&header));
    }
  } else if (linkKind_ == kOpenLink) {
    CString target = linkUrl_;
    // The label's own text serves as the target when no separate one was set.
    if (target.IsEmpty()) GetWindowText(target);
    ::ShellExecute(0, "open", target.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
  } else if (linkKind_ == kMailLink) {
    CString text;
    GetWindowText(text);
    const CString mail = CString("mailto:") + text;
    ::ShellExecute(0, nullptr, mail.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
  }
  CStatic::OnLButtonDown(flags, point);
}

BOOL CLinkLabel::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (linkCursor_) {
    ::SetCursor(linkCursor_);
    // TRUE ends the cursor handling; passing the message on could replace the cursor just set.
    return TRUE;
  }
  return CStatic::OnSetCursor(wnd, hitTest, message);
}

void CLinkLabel::OnSysColorChange() {
  if (defaultBrush_) ::DeleteObject(defaultBrush_);
  // The brush keeps the colour it was made with, so a new system colour needs a new brush.
  defaultBrush_ = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  RedrawNow();
}

COLORREF CLinkLabel::BrushColour(HBRUSH brush) const {
  LOGBRUSH lb{};
  // A null brush, or a handle that cannot be read, gives 0, which is black.
  if (brush && ::GetObject(brush, sizeof lb, &lb)) return lb.lbColor;
  return 0;
}

void CLinkLabel::OnPaint() {
  CPaintDC paint(this);
  RECT client{};
  GetClientRect(&client);
  CString text;
  GetWindowText(text);
  const int width = client.right - client.left, height = client.bottom - client.top;
  CDC memDC;
  CBitmap bitmap;
  CGdiObject* oldBitmap = nullptr;
  CDC* dc = &paint;
  // An opaque label is composed in a bitmap and copied in one go, which avoids flicker. A
  // transparent one draws straight to the window, because a copied bitmap would cover what lies
  // beneath. If the bitmap cannot be made, drawing also goes straight to the window.
  if (!transparent_ && width > 0 && height > 0 && memDC.CreateCompatibleDC(&paint) &&
      bitmap.CreateCompatibleBitmap(&paint, width, height)) {
    oldBitmap = memDC.SelectObject(&bitmap);
    dc = &memDC;
  }
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  COLORREF colour = textColour_;
  CFont* oldFont = font_.GetSafeHandle() ? dc->SelectObject(&font_) : nullptr;
  if (!transparent_) {
    if (gradient_) {
      CPen* oldPen = static_cast<CPen*>(dc->SelectStockObject(NULL_PEN));
      for (const GradientBand& band : GradientBands(client, background_, gradientEnd_, kGradientSteps)) {
        CBrush brush(band.colour);
        CBrush* old = dc->SelectObject(&brush);
        // Without a pen, Rectangle stops one pixel short at the right and bottom, so one is added
        // to each to leave no gaps between bands.
        dc->Rectangle(band.rect.left, band.rect.top, band.rect.right + 1, band.rect.bottom + 1);
        // The brush is deselected before it is destroyed at the end of this pass; GDI does not
        // delete a selected brush.
        dc->SelectObject(old);
      }
      dc->SelectObject(oldPen);
    } else {
      dc->FillRect(&client, CBrush::FromHandle(customBrush_ ? customBrush_ : defaultBrush_));
    }
  }
  // Blinking text takes the background brush's colour in the first phase.
  if (flashKind_ == 1 && !flashPhase_) colour = BrushColour(customBrush_);
  const COLORREF oldColour = dc->SetTextColor(colour);

  const DWORD style = GetStyle();
  const DWORD type = style & SS_TYPEMASK;
  UINT format;
  if (type == SS_CENTER)
    format = DT_CENTER | DT_WORDBREAK;
  else if (type == SS_RIGHT)
    format = DT_RIGHT | DT_WORDBREAK;
  else if (type == SS_LEFTNOWORDWRAP)
    format = DT_LEFT;
  else
    format = DT_LEFT | DT_WORDBREAK;
  if (style & SS_CENTERIMAGE) {
    // This replaces the alignment chosen above. DrawText centres vertically only on a single line,
    // so text with line breaks is centred horizontally alone.
    format = text.Find("\r\n") < 0 ? DT_CENTER | DT_VCENTER | DT_SINGLELINE : DT_CENTER;
  } else if (text.Find('\t') >= 0) {
    format |= DT_EXPANDTABS;
  }
  if (rotated_) {
    // DrawText does not handle turned fonts, so TextOut is used. The origin moves to the middle of
    // the client area, for example (50, 20) in 100 by 40, and the baseline starts there.
    const UINT oldAlign = dc->SetTextAlign(TA_BASELINE);
    const CPoint oldOrigin = dc->SetViewportOrg((client.left + client.right) / 2, (client.top + client.bottom) / 2);
    dc->TextOut(0, 0, text);
    dc->SetViewportOrg(oldOrigin);
    dc->SetTextAlign(oldAlign);
  } else {
    RECT r = client;
    dc->DrawText(text, &r, format);
    if (text3D_) {
      dc->SetTextColor(colour3D_);
      // The second pass lies over the first, one pixel right and down when raised, one pixel left
      // and up otherwise.
      const int d = raised3D_ ? 1 : -1;
      RECT shifted{client.left + d, client.top + d, client.right + d, client.bottom + d};
      dc->DrawText(text, &shifted, format);
    }
  }
  dc->SetTextColor(oldColour);
  // Deselecting font_ here lets a later RemakeFont delete it.
  if (oldFont) dc->SelectObject(oldFont);
  dc->SetBkMode(oldMode);
  if (dc == &memDC) {
    paint.BitBlt(0, 0, width, height, &memDC, 0, 0, SRCCOPY);
    // The bitmap is declared after memDC and so is destroyed first; it must be out of the DC by
    // then.
    memDC.SelectObject(oldBitmap);
  }
}
