// Internal: the library objects behind drawing handles and contexts.
#pragma once

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

#include "dc.h"

class QPaintDevice;
class QPdfWriter;

namespace wp::ui {

enum class GdiKind { Pen, Brush, Font, Bitmap, Region, Palette };

struct GdiData {
  GdiKind kind = GdiKind::Pen;
  uintptr_t handle = 0;
  bool stock = false;
  CGdiObject* wrapper = nullptr;  // the borrowed wrapper made by FromHandle
  LOGPEN pen{};
  LOGBRUSH brush{};
  std::shared_ptr<QImage> pattern;  // pattern brushes
  LOGFONT font{};
  QFont qfont;
  std::shared_ptr<QImage> image;  // bitmaps: shared with the contexts drawing on it
  QRegion region;
  std::vector<PALETTEENTRY> palette;
};

// Null for a handle that names no live object.
GdiData* Lookup(HGDIOBJ handle);
GdiData* Lookup(HGDIOBJ handle, GdiKind kind);
HGDIOBJ NewObject(GdiKind kind);
HGDIOBJ HandleOf(GdiData* data);

QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);
QRect ToQRect(const RECT& r);
RECT FromQRect(const QRect& r);
QFont FontFromLogFont(const LOGFONT& lf);
LOGFONT DefaultGuiLogFont();
// SPI_GETNONCLIENTMETRICS: FALSE when the record's size is not its own.
BOOL FillNonClientMetrics(NONCLIENTMETRICS* metrics);
// A region with holes and its bounding box, for the clip of a context.
QRegion EllipseRegion(const QRect& r);

// Where a window context draws: a surface image, the device origin of the
// context inside it and the area it may touch (both in image pixels).
struct SurfaceRef {
  std::shared_ptr<QImage> image;
  QPoint origin;
  QRect bounds;
};

// Provided by the window half: the surface of a window's client area (or of
// the whole window), and the notice that a rectangle of it was drawn.
bool WindowSurface(HWND hwnd, bool wholeWindow, SurfaceRef& out);
void SurfaceDrawn(HWND hwnd, const QRect& imageRect);
QImage ScreenGrab();

struct SavedDcState;

struct DcImpl {
  CDC* owner = nullptr;
  uintptr_t handle = 0;
  bool memory = false;
  HWND hwnd = 0;           // window contexts
  bool wholeWindow = false;
  bool screen = false;     // the screen context draws on the screen overlay
  std::shared_ptr<QImage> image;
  QPaintDevice* device = nullptr;  // printing
  std::unique_ptr<QPdfWriter> pdf;
  bool printing = false;
  bool pageOpen = false;
  int pagesStarted = 0;
  QPoint origin;   // device (0,0) in image pixels
  QRect bounds;    // drawable area in image pixels
  QPainter painter;

  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
  HGDIOBJ defaultBitmap = nullptr;  // the 1 x 1 bitmap of a memory context
  LOGPEN penSpec{};
  LOGBRUSH brushSpec{};
  std::shared_ptr<QImage> brushPattern;
  QFont qfont;
  std::optional<QFontMetrics> metrics;
  struct TextWidths* widths = nullptr;  // of qfont, found when first asked
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  UINT textAlign = 0;
  int polyFill = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  int charExtra = 0;
  QPoint cp;
  QPoint windowOrg, viewportOrg;
  int mapMode = MM_TEXT;
  QSize windowExt{1, 1}, viewportExt{1, 1};  // scaling modes only
  std::optional<QRegion> clip;  // device coordinates
  std::vector<SavedDcState> saved;
  QRect drawn;  // image pixels touched since the last notice

  // Painter state as last applied, so repeated calls do not reset it.
  bool transformDirty = true;
  bool clipDirty = true;
  // The painter holds qfont: setting a font anew costs a font-engine lookup
  // on every text run.
  bool fontApplied = false;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  // Where drawing may write the image's pixels itself, set with the
  // painter's clip: the clip in image pixels when it is one rectangle, the
  // target a 32-bit image and logical units whole image pixels, else empty;
  // and the logical-to-image shift.
  QRect pixelClip;
  QPoint pixelShift;
  // The painter pen and brush made for the last pen and brush applied: a
  // run of lines in one pen makes its QPen once.
  struct MadeShape {
    bool valid = false;
    LOGPEN penSpec{};
    LOGBRUSH brushSpec{};
    const QImage* pattern = nullptr;
    bool hasForced = false;
    QRgb forced = 0;
    bool scaled = false;
  };
  MadeShape madePenKey, madeBrushKey;
  QPen madePen;
  QBrush madeBrush;
};

struct SavedDcState {
  HGDIOBJ pen, brush, font, bitmap;
  LOGPEN penSpec;
  LOGBRUSH brushSpec;
  std::shared_ptr<QImage> brushPattern;
  QFont qfont;
  COLORREF textColor, bkColor;
  int bkMode, rop2;
  UINT textAlign;
  int polyFill, stretchMode, charExtra;
  QPoint cp, windowOrg, viewportOrg;
  int mapMode;
  QSize windowExt, viewportExt;
  std::optional<QRegion> clip;
};

// Binds a context to a surface (window, bitmap or printer device).
void BindImage(DcImpl& dc, std::shared_ptr<QImage> image, QPoint origin, QRect bounds);
void BindDevice(DcImpl& dc, QPaintDevice* device);
// Ends painting and reports the drawn area of a window context.
void FlushDrawn(DcImpl& dc);
DcImpl* LookupDc(HDC dc);
// Logical to device coordinates (the device origin of a window context
// inside its surface not included).
QTransform LogicalTransform(const DcImpl& dc);
// Ends the painter of whichever context draws on the image.
void EndPainterFor(const QImage* image);

// The picture of an icon or cursor handle (null image for a bad handle).
QImage IconImage(HICON icon);
// Draws a picture with its transparency at a logical point of a context.
bool DrawImageAt(DcImpl& dc, int x, int y, const QImage& image);

}  // namespace wp::ui
