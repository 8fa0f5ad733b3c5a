// Drawing objects: pens, brushes, fonts, bitmaps, regions and palettes, each
// a handle to a library object with a class around it. An object made by
// one of the classes is deleted with it; a handle from FromHandle is only
// borrowed. A stale or stock handle given to DeleteObject does nothing.
#pragma once

#include "geometry.h"
#include "winport_ui_export.h"

class CDC;

class WINPORT_UI_API CGdiObject {
 public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  virtual ~CGdiObject();

  HGDIOBJ m_hObject = nullptr;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  BOOL Attach(HGDIOBJ handle);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  BOOL CreateStockObject(int index);
  // LOGPEN, LOGBRUSH, LOGFONT or BITMAP by the object's kind; the bytes copied.
  int GetObject(int size, void* out) const;

  // The permanent wrapper of a handle (borrowed: it never deletes it).
  static CGdiObject* FromHandle(HGDIOBJ handle);

 protected:
  BOOL Own(HGDIOBJ handle);

 private:
  friend struct GdiAccess;
  bool borrowed_ = false;
};

class WINPORT_UI_API CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
  BOOL CreatePenIndirect(const LOGPEN* pen);
  int GetLogPen(LOGPEN* pen) const;
  operator HPEN() const { return m_hObject; }
  static CPen* FromHandle(HPEN handle);
};

class CBitmap;

class WINPORT_UI_API CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  BOOL CreatePatternBrush(CBitmap* bitmap);
  BOOL CreateBrushIndirect(const LOGBRUSH* brush);
  BOOL CreateSysColorBrush(int index);
  int GetLogBrush(LOGBRUSH* brush) const;
  operator HBRUSH() const { return m_hObject; }
  static CBrush* FromHandle(HBRUSH handle);
};

class WINPORT_UI_API CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* font);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                  BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                  BYTE quality, BYTE pitchAndFamily, const char* faceName);
  // Size in tenths of a point at the screen's 96 dots per inch.
  BOOL CreatePointFont(int pointTenths, const char* faceName, CDC* dc = nullptr);
  BOOL CreatePointFontIndirect(const LOGFONT* font, CDC* dc = nullptr);
  int GetLogFont(LOGFONT* font) const;
  operator HFONT() const { return m_hObject; }
  static CFont* FromHandle(HFONT handle);
};

class WINPORT_UI_API CBitmap : public CGdiObject {
 public:
  // Black at first, as the original's compatible bitmaps are.
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  // bits: rows of 32-bit 0x00RRGGBB pixels (bitsPerPixel 32) or 24-bit BGR triples.
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  BOOL LoadBitmap(UINT id);
  BOOL LoadBitmap(const char* name);
  // A picture file or Qt resource (":/...") of any format Qt reads.
  BOOL LoadImageFile(const char* path);
  int GetBitmap(BITMAP* info) const;
  CSize GetBitmapDimension() const;
  operator HBITMAP() const { return m_hObject; }
  static CBitmap* FromHandle(HBITMAP handle);
};

class WINPORT_UI_API CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int l, int t, int r, int b);
  BOOL CreateRectRgnIndirect(const RECT* rect);
  BOOL CreateEllipticRgn(int l, int t, int r, int b);
  BOOL CreateEllipticRgnIndirect(const RECT* rect);
  BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h);
  BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
  void SetRectRgn(int l, int t, int r, int b);
  void SetRectRgn(const RECT* rect);
  // This region becomes a op b; the result kind (NULLREGION, SIMPLEREGION,
  // COMPLEXREGION, or ERROR).
  int CombineRgn(CRgn* a, CRgn* b, int mode);
  int CopyRgn(CRgn* source);
  BOOL EqualRgn(CRgn* other) const;
  int OffsetRgn(int dx, int dy);
  int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  BOOL RectInRegion(const RECT* rect) const;
  int GetRgnBox(RECT* rect) const;
  operator HRGN() const { return m_hObject; }
  static CRgn* FromHandle(HRGN handle);
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

// Palettes are kept for the code that builds them; every device here has
// true colour, so realising one changes nothing.
class WINPORT_UI_API CPalette : public CGdiObject {
 public:
  BOOL CreatePalette(const LOGPALETTE* palette);
  int GetEntryCount() const;
  operator HPALETTE() const { return m_hObject; }
};

WINPORT_UI_API HPEN CreatePen(int style, int width, COLORREF color);
WINPORT_UI_API HBRUSH CreateSolidBrush(COLORREF color);
WINPORT_UI_API HBRUSH CreateHatchBrush(int hatch, COLORREF color);
WINPORT_UI_API HFONT CreateFontIndirect(const LOGFONT* font);
WINPORT_UI_API HRGN CreateRectRgn(int l, int t, int r, int b);
WINPORT_UI_API HRGN CreateRectRgnIndirect(const RECT* rect);
WINPORT_UI_API HGDIOBJ GetStockObject(int index);
WINPORT_UI_API BOOL DeleteObject(HGDIOBJ handle);
WINPORT_UI_API int GetObject(HGDIOBJ handle, int size, void* out);
WINPORT_UI_API int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);

WINPORT_UI_API COLORREF GetSysColor(int index);
WINPORT_UI_API HBRUSH GetSysColorBrush(int index);
WINPORT_UI_API int GetSystemMetrics(int index);

namespace wp::ui {

// The installed face a requested face name is drawn with: "宋体" and its
// kin with a Song/Ming face, "黑体" and its kin with a Hei face, "Fixedsys"
// and the fixed faces with a monospace face, "System" with a narrow sans
// face, the Latin UI faces with a sans face. Unknown names pass through
// (fontconfig chooses).
WINPORT_UI_API const char* MappedFaceName(const char* requestedFace);
// Whether text of the installed face at the pixel size is drawn from the
// face's own bitmap glyphs rather than from smoothed outlines (the Song
// face's small sizes, as the original's Song face draws them).
WINPORT_UI_API bool FaceDrawsBitmapGlyphs(const char* family, int pixelSize);

// Number of live drawing objects (made and not yet deleted, stock objects
// aside): the leak check of the tests.
WINPORT_UI_API int LiveGdiObjectCount();

}  // namespace wp::ui
