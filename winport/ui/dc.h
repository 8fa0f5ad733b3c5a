// The drawing context: the original's device-context calls over QPainter on
// an image (a window's surface, a bitmap selected into a memory context, or
// a printed page). Coordinates are logical: device = logical - window
// origin + viewport origin (scaled by the extents in the scaling mapping
// modes); clip regions are in device coordinates. Pens
// and brushes draw through the raster operation of SetROP2 (XOR, NOT and
// NOT-XOR drawn twice restore the picture); text and blits do not use it.
// Lines end before their end point; Rectangle and Ellipse cover their
// rectangle without its right and bottom edges (one pixel less with the
// null pen).
#pragma once

#include "gdi.h"
#include "win_string.h"
#include "winport_ui_export.h"

class CWnd;

namespace wp::ui {
struct DcImpl;
}

class WINPORT_UI_API CDC {
 public:
  CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC();

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  // The context object behind a handle (null for a stale handle).
  static CDC* FromHandle(HDC handle);

  // A memory context with a 1 x 1 black bitmap selected, until SelectObject
  // gives it another bitmap to draw into.
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  // The window whose surface this context draws on (0 for memory contexts).
  CWnd* GetWindow() const;

  int SaveDC();
  BOOL RestoreDC(int saved);

  // ---- objects ----
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectObject(CGdiObject* object);
  // With a region: selects a copy as the clip region (SIMPLEREGION...);
  // the previous object for the other kinds.
  HGDIOBJ SelectObject(HGDIOBJ object);
  CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;
  CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
  UINT RealizePalette();

  // ---- clipping (device coordinates) ----
  int SelectClipRgn(CRgn* region);
  int SelectClipRgn(CRgn* region, int mode);
  int IntersectClipRect(int l, int t, int r, int b);
  int IntersectClipRect(const RECT* rect);
  int ExcludeClipRect(int l, int t, int r, int b);
  int ExcludeClipRect(const RECT* rect);
  int OffsetClipRgn(int dx, int dy);
  // The logical rectangle that bounds what can be drawn.
  int GetClipBox(RECT* rect) const;
  BOOL PtVisible(int x, int y) const;
  BOOL RectVisible(const RECT* rect) const;

  // ---- attributes ----
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  int SetROP2(int mode);
  int GetROP2() const;
  UINT SetTextAlign(UINT flags);
  UINT GetTextAlign() const;
  int SetPolyFillMode(int mode);
  int GetPolyFillMode() const;
  int SetStretchBltMode(int mode);
  int GetStretchBltMode() const;
  int SetMapMode(int mode);
  int GetMapMode() const;
  int SetTextCharacterExtra(int extra);
  CPoint SetBrushOrg(int x, int y);

  // ---- coordinates ----
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
  CPoint OffsetWindowOrg(int dx, int dy);
  CPoint GetWindowOrg() const;
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CPoint OffsetViewportOrg(int dx, int dy);
  CPoint GetViewportOrg() const;
  // MM_ISOTROPIC and MM_ANISOTROPIC scale logical units: device = (logical
  // - window origin) * viewport extent / window extent + viewport origin.
  CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
  CSize GetWindowExt() const;
  CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
  CSize GetViewportExt() const;
  void LPtoDP(POINT* points, int count = 1) const;
  void LPtoDP(RECT* rect) const;
  void DPtoLP(POINT* points, int count = 1) const;
  void DPtoLP(RECT* rect) const;

  // ---- lines ----
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* points, int count);
  BOOL PolyPolyline(const POINT* points, const DWORD* counts, int polylines);
  // The counter-clockwise arc of the ellipse in the rectangle from the
  // radial through start to the radial through end (the whole ellipse when
  // both radials coincide).
  BOOL Arc(int l, int t, int r, int b, int xStart, int yStart, int xEnd, int yEnd);
  BOOL Arc(const RECT* rect, POINT start, POINT end);

  // ---- shapes (outline with the pen, inside with the brush) ----
  BOOL Rectangle(int l, int t, int r, int b);
  BOOL Rectangle(const RECT* rect);
  BOOL RoundRect(int l, int t, int r, int b, int w, int h);
  BOOL RoundRect(const RECT* rect, POINT corner);
  BOOL Ellipse(int l, int t, int r, int b);
  BOOL Ellipse(const RECT* rect);
  BOOL Pie(int l, int t, int r, int b, int xStart, int yStart, int xEnd, int yEnd);
  BOOL Pie(const RECT* rect, POINT start, POINT end);
  BOOL Chord(int l, int t, int r, int b, int xStart, int yStart, int xEnd, int yEnd);
  BOOL Polygon(const POINT* points, int count);
  BOOL PolyPolygon(const POINT* points, const int* counts, int polygons);

  // ---- fills and frames (no pen, no raster operation) ----
  void FillRect(const RECT* rect, CBrush* brush);
  void FrameRect(const RECT* rect, CBrush* brush);
  void InvertRect(const RECT* rect);
  // Fills with the colour and makes it the background colour.
  void FillSolidRect(const RECT* rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  // With BF_ADJUST the rectangle shrinks by the edges drawn.
  BOOL DrawEdge(RECT* rect, UINT edge, UINT flags);
  // A dotted rectangle drawn by inversion: drawing it twice removes it.
  void DrawFocusRect(const RECT* rect);
  BOOL DrawFrameControl(RECT* rect, UINT type, UINT state);
  BOOL FillRgn(CRgn* region, CBrush* brush);
  BOOL FrameRgn(CRgn* region, CBrush* brush, int width, int height);
  BOOL PaintRgn(CRgn* region);
  BOOL InvertRgn(CRgn* region);
  COLORREF SetPixel(int x, int y, COLORREF color);
  COLORREF SetPixel(POINT p, COLORREF color) { return SetPixel(p.x, p.y, color); }
  BOOL SetPixelV(int x, int y, COLORREF color);
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
  // A vertical (or horizontal) colour ramp, the shading calls' common use.
  BOOL FillGradient(const RECT* rect, COLORREF from, COLORREF to, BOOL vertical);

  // ---- text (UTF-8; counts are bytes, -1 up to the terminator) ----
  BOOL TextOut(int x, int y, const char* text, int count);
  BOOL TextOut(int x, int y, const CString& text);
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, int count,
                  const int* dx = nullptr);
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const CString& text, const int* dx = nullptr);
  // The height of the text drawn; with DT_CALCRECT only measures, widening
  // or heightening the rectangle.
  int DrawText(const char* text, int count, RECT* rect, UINT format);
  int DrawText(const CString& text, RECT* rect, UINT format);
  CSize GetTextExtent(const char* text, int count) const;
  CSize GetTextExtent(const CString& text) const;
  CSize GetOutputTextExtent(const char* text, int count) const { return GetTextExtent(text, count); }
  CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
  CSize GetTabbedTextExtent(const char* text, int count, int tabPositions, const int* tabStops) const;
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
  int GetTextFace(int size, char* face) const;
  BOOL GetCharWidth(UINT first, UINT last, int* widths) const;

  // ---- blits ----
  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, DWORD rop);
  // Copies the source without its pixels of the mask colour.
  BOOL TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, UINT maskColor);
  // Source-over copy with a constant opacity (0..255).
  BOOL AlphaBlend(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, BYTE opacity);
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
  BOOL DrawIcon(int x, int y, HICON icon);
  BOOL DrawIcon(POINT p, HICON icon) { return DrawIcon(p.x, p.y, icon); }

  int GetDeviceCaps(int index) const;

  // ---- printing (contexts made by wp::ui::CreatePrintDC) ----
  int StartDoc(const char* documentName);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();
  BOOL IsPrinting() const;

  wp::ui::DcImpl* Impl() const { return impl_; }

 protected:
  wp::ui::DcImpl* impl_ = nullptr;
};

// The context of a WM_PAINT handler: the invalid area is the clip, erased
// first when asked; leaving validates the window.
class WINPORT_UI_API CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd = 0;
};

// The client area of a window, at any time.
class WINPORT_UI_API CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd = 0;
};

// The whole window, frame included; null gives the screen.
class WINPORT_UI_API CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd = 0;
};

// ---- the same calls on handles ----
WINPORT_UI_API HDC GetDC(HWND hwnd);
WINPORT_UI_API HDC GetWindowDC(HWND hwnd);
WINPORT_UI_API int ReleaseDC(HWND hwnd, HDC dc);
WINPORT_UI_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
WINPORT_UI_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
WINPORT_UI_API HWND WindowFromDC(HDC dc);
WINPORT_UI_API HDC CreateCompatibleDC(HDC dc);
WINPORT_UI_API BOOL DeleteDC(HDC dc);
WINPORT_UI_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
WINPORT_UI_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
WINPORT_UI_API int SaveDC(HDC dc);
WINPORT_UI_API BOOL RestoreDC(HDC dc, int saved);
WINPORT_UI_API COLORREF SetTextColor(HDC dc, COLORREF color);
WINPORT_UI_API COLORREF SetBkColor(HDC dc, COLORREF color);
WINPORT_UI_API int SetBkMode(HDC dc, int mode);
WINPORT_UI_API int SetROP2(HDC dc, int mode);
WINPORT_UI_API UINT SetTextAlign(HDC dc, UINT flags);
WINPORT_UI_API BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
WINPORT_UI_API BOOL LineTo(HDC dc, int x, int y);
WINPORT_UI_API BOOL Rectangle(HDC dc, int l, int t, int r, int b);
WINPORT_UI_API BOOL Ellipse(HDC dc, int l, int t, int r, int b);
WINPORT_UI_API BOOL Polygon(HDC dc, const POINT* points, int count);
WINPORT_UI_API BOOL Polyline(HDC dc, const POINT* points, int count);
WINPORT_UI_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
WINPORT_UI_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
WINPORT_UI_API BOOL InvertRect(HDC dc, const RECT* rect);
WINPORT_UI_API BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
WINPORT_UI_API BOOL DrawFocusRect(HDC dc, const RECT* rect);
WINPORT_UI_API BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
WINPORT_UI_API BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
WINPORT_UI_API BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                               UINT count, const int* dx);
WINPORT_UI_API int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format);
WINPORT_UI_API BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size);
WINPORT_UI_API BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
WINPORT_UI_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
                           DWORD rop);
WINPORT_UI_API BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc,
                               int ySrc, int srcWidth, int srcHeight, DWORD rop);
WINPORT_UI_API BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc,
                                   int ySrc, int srcWidth, int srcHeight, UINT maskColor);
WINPORT_UI_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
WINPORT_UI_API COLORREF GetPixel(HDC dc, int x, int y);
WINPORT_UI_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
WINPORT_UI_API BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
WINPORT_UI_API BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old);
WINPORT_UI_API BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
WINPORT_UI_API BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
WINPORT_UI_API int SetMapMode(HDC dc, int mode);
WINPORT_UI_API BOOL SetWindowExtEx(HDC dc, int cx, int cy, SIZE* old);
WINPORT_UI_API BOOL SetViewportExtEx(HDC dc, int cx, int cy, SIZE* old);
WINPORT_UI_API int IntersectClipRect(HDC dc, int l, int t, int r, int b);
WINPORT_UI_API int SelectClipRgn(HDC dc, HRGN region);
WINPORT_UI_API int GetClipBox(HDC dc, RECT* rect);
WINPORT_UI_API int GetDeviceCaps(HDC dc, int index);
WINPORT_UI_API BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
