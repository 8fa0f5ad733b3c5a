// The drawing calls on context handles: each forwards to the CDC behind the
// handle and fails for a handle that names no live context.
#include <unordered_set>

#include "dc.h"

namespace {

// Resolves the handle and runs the call on the live context, or returns failed without running it,
// so a stale handle has no drawing effect and leaves output parameters untouched. R is deduced
// from failed alone and the call's result is converted to it; that is why callers below write
// BOOL(FALSE) or int(ERROR) to fix the type.
template <class R, class F>
R On(HDC h, R failed, F call) {
  CDC* dc = CDC::FromHandle(h);
  return dc ? call(*dc) : failed;
}

// Contexts made by CreateCompatibleDC on handles, deleted by DeleteDC.
std::unordered_set<CDC*>& Made() {
  // Allocated once and never destroyed, so the set stays usable even from destructors that run at
  // program exit.
  static auto* made = new std::unordered_set<CDC*>;
  return *made;
}

// The CDC members take a CBrush pointer, so FillRect and FrameRect turn their handle into one
// here; the result is passed on as it is.
CBrush* BrushOf(HBRUSH brush) { return CBrush::FromHandle(brush); }

}  // namespace

// The new CDC lives on the heap and is known to the caller only by its handle. Made() records that
// this code owns it, so each context made here needs a matching DeleteDC or it leaks.
HDC CreateCompatibleDC(HDC h) {
  auto* dc = new CDC;
  dc->CreateCompatibleDC(CDC::FromHandle(h));
  Made().insert(dc);
  return dc->m_hDC;
}

BOOL DeleteDC(HDC h) {
  CDC* dc = CDC::FromHandle(h);
  if (!dc) return FALSE;
  // erase returns 1 only for a context made above, and only those are deleted as objects. The
  // entry goes before the delete, so a later CDC at the same address is not mistaken for one made
  // here.
  if (Made().erase(dc)) {
    delete dc;
    return TRUE;
  }
  // Any other CDC belongs to whoever created it: its context is released, but the C++ object is
  // left for its owner to destroy.
  return dc->DeleteDC();
}

HBITMAP CreateCompatibleBitmap(HDC h, int width, int height) {
  CBitmap bitmap;
  if (!bitmap.CreateCompatibleBitmap(CDC::FromHandle(h), width, height)) return nullptr;
  // Detach hands the bitmap over to the caller; without it the local wrapper's destructor would
  // release the bitmap on return.
  return static_cast<HBITMAP>(bitmap.Detach());
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
  return On(h, HGDIOBJ(nullptr), [&](CDC& dc) { return dc.SelectObject(object); });
}
int SaveDC(HDC h) {
  return On(h, 0, [](CDC& dc) { return dc.SaveDC(); });
}
BOOL RestoreDC(HDC h, int saved) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.RestoreDC(saved); });
}
COLORREF SetTextColor(HDC h, COLORREF color) {
  // Failure is CLR_INVALID rather than 0, because 0 is a real colour, black.
  return On(h, CLR_INVALID, [&](CDC& dc) { return dc.SetTextColor(color); });
}
COLORREF SetBkColor(HDC h, COLORREF color) {
  return On(h, CLR_INVALID, [&](CDC& dc) { return dc.SetBkColor(color); });
}
int SetBkMode(HDC h, int mode) {
  return On(h, 0, [&](CDC& dc) { return dc.SetBkMode(mode); });
}
int SetROP2(HDC h, int mode) {
  return On(h, 0, [&](CDC& dc) { return dc.SetROP2(mode); });
}
UINT SetTextAlign(HDC h, UINT flags) {
  // All bits set marks failure, since 0 is a valid alignment (left and top).
  return On(h, UINT(0xFFFFFFFF), [&](CDC& dc) { return dc.SetTextAlign(flags); });
}
BOOL MoveToEx(HDC h, int x, int y, POINT* old) {
  return On(h, BOOL(FALSE), [&](CDC& dc) {
    // MoveTo returns the position before the move. With the pen at (3, 4), a move to (10, 20)
    // stores (3, 4) in old, which may be null.
    CPoint was = dc.MoveTo(x, y);
    if (old) *old = was;
    return BOOL(TRUE);
  });
}
BOOL LineTo(HDC h, int x, int y) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.LineTo(x, y); });
}
BOOL Rectangle(HDC h, int l, int t, int r, int b) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.Rectangle(l, t, r, b); });
}
BOOL Ellipse(HDC h, int l, int t, int r, int b) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.Ellipse(l, t, r, b); });
}
BOOL Polygon(HDC h, const POINT* points, int count) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.Polygon(points, count); });
}
BOOL Polyline(HDC h, const POINT* points, int count) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.Polyline(points, count); });
}
int FillRect(HDC h, const RECT* rect, HBRUSH brush) {
  return On(h, 0, [&](CDC& dc) {
    dc.FillRect(rect, BrushOf(brush));
    // The member returns nothing, so 1 says only that the handle named a live context.
    return 1;
  });
}
int FrameRect(HDC h, const RECT* rect, HBRUSH brush) {
  return On(h, 0, [&](CDC& dc) {
    dc.FrameRect(rect, BrushOf(brush));
    return 1;
  });
}
BOOL InvertRect(HDC h, const RECT* rect) {
  return On(h, BOOL(FALSE), [&](CDC& dc) {
    dc.InvertRect(rect);
    return BOOL(TRUE);
  });
}
BOOL DrawEdge(HDC h, RECT* rect, UINT edge, UINT flags) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.DrawEdge(rect, edge, flags); });
}
BOOL DrawFocusRect(HDC h, const RECT* rect) {
  return On(h, BOOL(FALSE), [&](CDC& dc) {
    dc.DrawFocusRect(rect);
    return BOOL(TRUE);
  });
}
BOOL DrawFrameControl(HDC h, RECT* rect, UINT type, UINT state) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.DrawFrameControl(rect, type, state); });
}
BOOL TextOut(HDC h, int x, int y, const char* text, int count) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.TextOut(x, y, text, count); });
}
BOOL ExtTextOut(HDC h, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx) {
  // The count is unsigned here but signed in the member: 0xFFFFFFFF becomes -1, which means up to
  // the terminator.
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.ExtTextOut(x, y, options, rect, text, int(count), dx); });
}
int DrawText(HDC h, const char* text, int count, RECT* rect, UINT format) {
  return On(h, 0, [&](CDC& dc) { return dc.DrawText(text, count, rect, format); });
}
BOOL GetTextExtentPoint32(HDC h, const char* text, int count, SIZE* size) {
  return On(h, BOOL(FALSE), [&](CDC& dc) {
    // Unlike the optional old parameters elsewhere, size is the whole result, so a null one fails
    // before measuring.
    if (!size) return BOOL(FALSE);
    *size = dc.GetTextExtent(text, count);
    return BOOL(TRUE);
  });
}
BOOL GetTextMetrics(HDC h, TEXTMETRIC* metrics) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.GetTextMetrics(metrics); });
}
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop) {
  return On(dest, BOOL(FALSE), [&](CDC& dc) {
    // Only the destination handle decides failure here. A stale source arrives as a null CDC, and
    // the member decides what to do with it; StretchBlt and TransparentBlt work the same way.
    return dc.BitBlt(x, y, width, height, CDC::FromHandle(source), xSrc, ySrc, rop);
  });
}
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
  return On(dest, BOOL(FALSE), [&](CDC& dc) {
    return dc.StretchBlt(x, y, width, height, CDC::FromHandle(source), xSrc, ySrc, srcWidth, srcHeight, rop);
  });
}
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT maskColor) {
  return On(dest, BOOL(FALSE), [&](CDC& dc) {
    return dc.TransparentBlt(x, y, width, height, CDC::FromHandle(source), xSrc, ySrc, srcWidth, srcHeight,
                             maskColor);
  });
}
BOOL PatBlt(HDC h, int x, int y, int width, int height, DWORD rop) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.PatBlt(x, y, width, height, rop); });
}
COLORREF GetPixel(HDC h, int x, int y) {
  return On(h, CLR_INVALID, [&](CDC& dc) { return dc.GetPixel(x, y); });
}
COLORREF SetPixel(HDC h, int x, int y, COLORREF color) {
  return On(h, CLR_INVALID, [&](CDC& dc) { return dc.SetPixel(x, y, color); });
}

namespace {

// Shared by the four origin calls: set changes the origin and returns the earlier one, which is
// stored only if old is given. Offsetting an origin of (10, 5) by (3, -2) stores (10, 5) and
// leaves (13, 3).
template <class Set>
BOOL SetPair(HDC h, POINT* old, Set set) {
  return On(h, BOOL(FALSE), [&](CDC& dc) {
    CPoint was = set(dc);
    if (old) *old = was;
    return BOOL(TRUE);
  });
}

// The counterpart of SetPair for extents, which come back as a CSize instead of a CPoint.
template <class Set>
BOOL SetExtent(HDC h, SIZE* old, Set set) {
  return On(h, BOOL(FALSE), [&](CDC& dc) {
    CSize was = set(dc);
    if (old) *old = was;
    return BOOL(TRUE);
  });
}

}  // namespace

BOOL SetWindowOrgEx(HDC h, int x, int y, POINT* old) {
  return SetPair(h, old, [&](CDC& dc) { return dc.SetWindowOrg(x, y); });
}
BOOL OffsetWindowOrgEx(HDC h, int dx, int dy, POINT* old) {
  return SetPair(h, old, [&](CDC& dc) { return dc.OffsetWindowOrg(dx, dy); });
}
BOOL SetViewportOrgEx(HDC h, int x, int y, POINT* old) {
  return SetPair(h, old, [&](CDC& dc) { return dc.SetViewportOrg(x, y); });
}
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, POINT* old) {
  return SetPair(h, old, [&](CDC& dc) { return dc.OffsetViewportOrg(dx, dy); });
}
int SetMapMode(HDC h, int mode) {
  // Mapping modes start at 1 (MM_TEXT), so 0 cannot be confused with a previous mode.
  return On(h, 0, [&](CDC& dc) { return dc.SetMapMode(mode); });
}
BOOL SetWindowExtEx(HDC h, int cx, int cy, SIZE* old) {
  return SetExtent(h, old, [&](CDC& dc) { return dc.SetWindowExt(cx, cy); });
}
BOOL SetViewportExtEx(HDC h, int cx, int cy, SIZE* old) {
  return SetExtent(h, old, [&](CDC& dc) { return dc.SetViewportExt(cx, cy); });
}
int IntersectClipRect(HDC h, int l, int t, int r, int b) {
  // ERROR differs from NULLREGION, so a caller can tell a dead handle from a clip that has become
  // empty.
  return On(h, int(ERROR), [&](CDC& dc) { return dc.IntersectClipRect(l, t, r, b); });
}
int SelectClipRgn(HDC h, HRGN region) {
  return On(h, int(ERROR), [&](CDC& dc) { return dc.SelectClipRgn(CRgn::FromHandle(region)); });
}
int GetClipBox(HDC h, RECT* rect) {
  return On(h, int(ERROR), [&](CDC& dc) { return dc.GetClipBox(rect); });
}
int GetDeviceCaps(HDC h, int index) {
  return On(h, 0, [&](CDC& dc) { return dc.GetDeviceCaps(index); });
}
BOOL DrawIcon(HDC h, int x, int y, HICON icon) {
  return On(h, BOOL(FALSE), [&](CDC& dc) { return dc.DrawIcon(x, y, icon); });
}
