// The static control: text, pictures, rectangles, frames and etched lines.
// Without SS_NOTIFY it lets the mouse through to the window beneath.
#include "control_util.h"

namespace wp::ui {
namespace {

// Paints the "Static" window class and answers its messages; the CStatic members mostly wrap
// message sends. StaticProc hands WM_PAINT to Paint, which branches on the style's type: owner
// draw, filled or framed shape, picture, or text. The picture handle is kept in this per-window
// record, written by the STM_ messages and read when painting, while the text is fetched afresh at
// each paint. RegisterStaticClass ties the class name to StaticProc, and CStatic::Create asks for
// that same name.
struct StaticData : ControlData {
  HGDIOBJ image = nullptr;
  int imageType = IMAGE_BITMAP;
};

// Makes the record on first use, so a message may come before the first paint. The cast is
// unchecked and relies on w.data holding no other kind of ControlData.
StaticData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<StaticData>();
  return static_cast<StaticData&>(*w.data);
}

void Paint(WindowImpl& w) {
  StaticData& d = DataOf(w);
  ControlPaint paint(w);
  CDC& dc = paint.dc;
  CRect rc = ClientRect(w);
  DWORD style = w.Style();
  // The type is a number in the low bits, so it is compared whole; modifiers such as
  // SS_CENTERIMAGE lie outside the mask and are tested on style.
  UINT type = style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{ODT_STATIC, w.id, 0, ODA_DRAWENTIRE, IsWindowEnabled(w.Handle()) ? 0u : ODS_DISABLED,
                       w.Handle(), dc.m_hDC, rc, 0};
    // The structure is on the stack and the dc belongs to this paint, so the parent must draw
    // before the call returns and keep neither.
    if (w.parent) ::SendMessage(w.parent, WM_DRAWITEM, WPARAM(w.id), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  switch (type) {
    case SS_BLACKRECT: dc.FillSolidRect(&rc, GetSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: dc.FillSolidRect(&rc, GetSysColor(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: dc.Draw3dRect(&rc, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: dc.Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: dc.Draw3dRect(&rc, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW)); return;
    case SS_ETCHEDHORZ: {
      CRect line(rc.left, rc.top, rc.right, rc.top + 2);
      dc.DrawEdge(&line, EDGE_ETCHED, BF_TOP);
      return;
    }
    case SS_ETCHEDVERT: {
      CRect line(rc.left, rc.top, rc.left + 2, rc.bottom);
      dc.DrawEdge(&line, EDGE_ETCHED, BF_LEFT);
      return;
    }
    case SS_ETCHEDFRAME: dc.DrawEdge(&rc, EDGE_ETCHED, BF_RECT); return;
    default: break;
  }
  // Asked before any text is drawn, since the parent's handler may set colours on the dc as well
  // as return a brush.
  HBRUSH brush = AskCtlColor(w, dc, WM_CTLCOLORSTATIC);
  FillBackground(w, dc, brush, rc);
  if (type == SS_BITMAP || type == SS_ICON) {
    if (!d.image) return;
    CSize size(32, 32);
    CBitmap* b = type == SS_BITMAP ? CBitmap::FromHandle(d.image) : nullptr;
    if (b) size = b->GetBitmapDimension();
    int x = rc.left, y = rc.top;
    // An icon in a 100 by 50 control lands at offset (34, 9). A picture larger than the control
    // gets a negative offset and loses both sides evenly.
    if (style & SS_CENTERIMAGE) {
      x = rc.left + (rc.Width() - size.cx) / 2;
      y = rc.top + (rc.Height() - size.cy) / 2;
    }
    if (b) {
      CDC mem;
      mem.CreateCompatibleDC(&dc);
      CBitmap* old = mem.SelectObject(b);
      dc.BitBlt(x, y, size.cx, size.cy, &mem, 0, 0, SRCCOPY);
      mem.SelectObject(old);
    } else {
      dc.DrawIcon(x, y, reinterpret_cast<HICON>(d.image));
    }
    return;
  }
  CString text = TextOf(w);
  if (text.IsEmpty()) return;
  UINT format = 0;
  switch (type) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format = DT_LEFT | DT_SINGLELINE; break;
    default: format = DT_LEFT | DT_WORDBREAK; break;
  }
  // DT_VCENTER takes effect only with DT_SINGLELINE, so word wrap has to go.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  if (text.Find('\t') >= 0) format |= DT_EXPANDTABS;
  dc.SetBkMode(TRANSPARENT);
  // Comes after AskCtlColor, so the disabled grey wins over a text colour the parent chose.
  if (!IsWindowEnabled(w.Handle())) dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
  dc.DrawText(text, &rc, format);
}

LRESULT StaticProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  StaticData& d = DataOf(w);
  HWND h = w.Handle();
  switch (message) {
    case WM_PAINT: Paint(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
      if (!(w.Style() & SS_NOTIFY)) return HTTRANSPARENT;
      return ::DefWindowProc(h, message, wParam, lParam);
    case WM_LBUTTONDOWN:
      if (w.Style() & SS_NOTIFY) NotifyParent(w, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (w.Style() & SS_NOTIFY) NotifyParent(w, STN_DBLCLK);
      return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
      HGDIOBJ old = d.image;
      // STM_SETICON carries the handle in wParam; STM_SETIMAGE carries it in lParam, with the
      // image type in wParam. The previous handle is returned, not destroyed.
      d.image = reinterpret_cast<HGDIOBJ>(message == STM_SETICON ? wParam : WPARAM(lParam));
      d.imageType = message == STM_SETICON ? IMAGE_ICON : int(wParam);
      Repaint(w);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(d.image);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_SIZE: return RepaintingDefault(w, message, wParam, lParam);
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

}  // namespace

void RegisterStaticClass() {
  RegisterBuiltinClass("Static", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, &StaticProc, LoadCursor(nullptr, IDC_ARROW), -1);
}

}  // namespace wp::ui

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("Static", text, style | WS_CHILD, rect, parent, id);
}
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
HICON CStatic::SetIcon(HICON icon) {
  return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETIMAGE, IMAGE_ICON)); }
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CStatic::OnReflectedDrawItem(LPDRAWITEMSTRUCT item) {
  DrawItem(item);
  return TRUE;
}
