/*
 * Carries out GDI-style device-context calls with a QPainter on an image or a paint device.
 * Setters mostly record state in DcImpl; a drawing call goes through Begin, which starts the
 * painter if needed and lays down a dirty clip and transform, then sets the composition mode,
 * draws, and marks the bounds for FlushDrawn to report. Contexts share a table of live handles and
 * a map of whose painter is on which image, so one context's drawing may end another's painter.
 * Narrow fills, single segments and repeated text take shorter paths that must give the painter's
 * own pixels.
 */
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "gdi_private.h"
#include "handle_table.h"
#include "ui_log.h"
#include "wnd.h"

namespace wp::ui {
namespace {

// The table is allocated once and not freed, so a CDC destroyed late, during process exit, can
// still take its handle out of it.
HandleTable<DcImpl>& LiveDcs() {
  static auto* live = new HandleTable<DcImpl>(0x20000000);
  return *live;
}

// One painter per image at a time: a context that wants an image another
// context paints on ends the other's painter (it begins again when it next
// draws).
std::unordered_map<const QImage*, DcImpl*>& ImageOwners() {
  static auto* owners = new std::unordered_map<const QImage*, DcImpl*>;
  return *owners;
}

// Ends the painter and gives up the claim on the image. The entry is erased when it names this
// context, so a claim another context holds on the same image stays. It must run while d.image is
// still the image being painted on, because that pointer is the key.
void EndPainter(DcImpl& d) {
  if (!d.painter.isActive()) return;
  d.painter.end();
  if (d.image) {
    auto& owners = ImageOwners();
    auto it = owners.find(d.image.get());
    if (it != owners.end() && it->second == &d) owners.erase(it);
  }
}

// Equal extents count as unscaled even in the scaling modes, so such a context keeps a plain
// translation and with it the direct pixel paths and the simple branch of SourceRect.
bool Scaled(const DcImpl& d) { return d.mapMode != MM_TEXT && d.windowExt != d.viewportExt; }

// Logical to image pixels.
QTransform ImageTransform(const DcImpl& d) {
  return LogicalTransform(d) * QTransform::fromTranslate(d.origin.x(), d.origin.y());
}

// Makes the painter ready and returns false when there is nothing to paint on: no image or device,
// a print job without an open page, or a painter that will not start. The drawing methods call it
// before touching d.painter, since the painter may have been ended since the last call by a flush,
// a new binding or another context.
bool Begin(DcImpl& d) {
  if (!d.painter.isActive()) {
    QPaintDevice* target = d.image ? static_cast<QPaintDevice*>(d.image.get()) : d.device;
    if (!target) return false;
    if (d.printing && !d.pageOpen) return false;
    if (d.image) {
      auto& owners = ImageOwners();
      auto it = owners.find(d.image.get());
      // Two active painters on one image are not allowed by Qt, so the other context's painter
      // ends before this one begins. That context keeps its own settings in its DcImpl and lays
      // them down again at its next Begin.
      if (it != owners.end() && it->second != &d) EndPainter(*it->second);
    }
    if (!d.painter.begin(target)) return false;
    if (d.image) ImageOwners()[d.image.get()] = &d;
    d.painter.setRenderHint(QPainter::Antialiasing, false);
    d.painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A painter that has just begun has Qt's defaults, so what this context remembers about it is
    // reset: clip and transform are set below, the font by PrepareText, and the mode is noted as
    // SourceOver. Pen and brush need no flag, as ApplyShape compares with the painter's actual
    // ones.
    d.transformDirty = d.clipDirty = true;
    d.fontApplied = false;
    d.mode = QPainter::CompositionMode_SourceOver;
  }
  if (d.clipDirty || d.transformDirty) {
    // The clip is set with the device transform and stays on the device when
    // the origins move later; set both together.
    d.painter.resetTransform();
    // The bounds are in image pixels, while the clip is relative to the origin and has to be moved
    // there first. With origin (30,20), a clip starting at (0,0) starts at image pixel (30,20).
    // The transform was reset above so that the region is taken in these pixels.
    QRegion region(d.bounds);
    if (d.clip) region &= d.clip->translated(d.origin);
    d.painter.setClipRegion(region);
    const QTransform t = ImageTransform(d);
    d.painter.setTransform(t);
    d.clipDirty = d.transformDirty = false;
    // An empty pixelClip turns the direct pixel writes off. It is filled in when the clip is a
    // single rectangle, the mapping is a whole-pixel shift and the image has 32-bit pixels;
    // DirectSegments and FillDeviceRect depend on all of these.
    d.pixelClip = QRect();
    const QImage::Format f = d.image ? d.image->format() : QImage::Format_Invalid;
    // The format test also covers a context without an image: it gives Format_Invalid, so d.image
    // is not dereferenced in the branch.
    if (!d.printing && region.rectCount() == 1 && t.type() <= QTransform::TxTranslate &&
        t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) &&
        (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied)) {
      d.pixelClip = region.boundingRect() & d.image->rect();
      d.pixelShift = QPoint(int(t.dx()), int(t.dy()));
    }
  }
  return true;
}

// Changes the composition only when it differs from the one remembered in d.mode; setting it on
// the painter directly would leave that memory wrong. While printing, the bitwise raster
// operations, which start at RasterOp_SourceOrDestination in Qt's enumeration, become plain
// drawing.
void SetMode(DcImpl& d, QPainter::CompositionMode mode) {
  if (d.printing && mode >= QPainter::RasterOp_SourceOrDestination) mode = QPainter::CompositionMode_SourceOver;
  if (d.mode != mode) {
    d.painter.setCompositionMode(mode);
    d.mode = mode;
  }
}

// Marks the whole bounds, not the touched box, and only for window and screen contexts. FlushDrawn
// hands the rectangle on and clears it; memory contexts have nobody to tell.
void MarkDrawn(DcImpl& d) {
  if (d.hwnd || d.screen) d.drawn = d.bounds;
}

// The composition of pen and brush drawing for a raster operation; false
// for R2_NOP. The screen context keeps its overlay as a mask of inverted
// bits, so every operation becomes an XOR there.
bool Rop2Mode(const DcImpl& d, QPainter::CompositionMode& mode, std::optional<QColor>& forced) {
  using M = QPainter::CompositionMode;
  forced.reset();
  if (d.screen) {
    mode = M::RasterOp_SourceXorDestination;
    switch (d.rop2) {
      // NOT(pen XOR screen) equals (NOT pen) XOR screen, so the inverted pen colour under XOR
      // gives the same bits. A white pen becomes black here and leaves the mask unchanged.
      case R2_NOTXORPEN: forced = ToQColor(~d.penSpec.lopnColor & 0xFFFFFF); break;
      // R2_NOT ignores the pen colour; XOR with white flips all the colour bits.
      case R2_NOT: forced = QColor(255, 255, 255); break;
      case R2_NOP: return false;
      default: break;
    }
    return true;
  }
  switch (d.rop2) {
    case R2_BLACK: mode = M::RasterOp_ClearDestination; break;
    case R2_NOTMERGEPEN: mode = M::RasterOp_NotSourceAndNotDestination; break;
    case R2_MASKNOTPEN: mode = M::RasterOp_NotSourceAndDestination; break;
    case R2_NOTCOPYPEN: mode = M::RasterOp_NotSource; break;
    case R2_MASKPENNOT: mode = M::RasterOp_SourceAndNotDestination; break;
    case R2_NOT: mode = M::RasterOp_NotDestination; break;
    case R2_XORPEN: mode = M::RasterOp_SourceXorDestination; break;
    case R2_NOTMASKPEN: mode = M::RasterOp_NotSourceOrNotDestination; break;
    case R2_MASKPEN: mode = M::RasterOp_SourceAndDestination; break;
    case R2_NOTXORPEN: mode = M::RasterOp_NotSourceXorDestination; break;
    case R2_NOP: return false;
    case R2_MERGENOTPEN: mode = M::RasterOp_NotSourceOrDestination; break;
    case R2_MERGEPENNOT: mode = M::RasterOp_SourceOrNotDestination; break;
    case R2_MERGEPEN: mode = M::RasterOp_SourceOrDestination; break;
    case R2_WHITE: mode = M::RasterOp_SetDestination; break;
    // R2_COPYPEN has no case of its own and arrives here, as does any other value not listed.
    default: mode = M::CompositionMode_SourceOver; break;
  }
  return true;
}

// Lengths alternate between dash and gap, in pen widths, which are pixels for the one-pixel pens
// that use them. PS_DASHDOT is 6 on, 2 off, 1 on, 2 off and repeats after 11 pixels. The count has
// to stay even, or dashes and gaps would swap at each repeat.
QVector<qreal> DashPattern(int style) {
  switch (style) {
    case PS_DASH: return {6, 2};
    case PS_DOT: return {1, 1};
    case PS_DASHDOT: return {6, 2, 1, 2};
    case PS_DASHDOTDOT: return {6, 2, 1, 2, 1, 2};
    default: return {};
  }
}

int PenStyle(const LOGPEN& lp) { return int(lp.lopnStyle & PS_STYLE_MASK); }
bool PenIsNull(const LOGPEN& lp) { return PenStyle(lp) == PS_NULL; }
int PenWidth(const LOGPEN& lp) { return std::max<int>(1, lp.lopnWidth.x); }
// Styles apply to one-pixel pens only; wider pens draw solid.
bool PenIsStyled(const LOGPEN& lp) {
  // The comparison relies on PS_DASH to PS_DASHDOTDOT being consecutive values, with PS_SOLID
  // below and PS_NULL above them.
  int s = PenStyle(lp);
  return lp.lopnWidth.x <= 1 && s >= PS_DASH && s <= PS_DASHDOTDOT;
}

// Under a scaling mapping mode pen widths are logical and scale with the
// drawing; a zero width stays one pixel.
QPen MakeQPen(const LOGPEN& lp, const std::optional<QColor>& forced, bool styled, bool scaled) {
  if (PenIsNull(lp)) return QPen(Qt::NoPen);
  QPen p(forced ? *forced : ToQColor(lp.lopnColor));
  int w = PenWidth(lp);
  // Cosmetic pens ignore the transform and stay one pixel wide. A pen of width 1 under a scaling
  // mapping goes to the other branch: it is one logical unit wide there and loses its dashes. Flat
  // caps matter for the cosmetic pen, since other caps would lengthen each dash into its gap, and
  // DirectSegments accepts flat caps only.
  if (w <= 1 && !(scaled && lp.lopnWidth.x > 0)) {
    p.setWidth(1);
    p.setCosmetic(true);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    if (styled && PenIsStyled(lp)) p.setDashPattern(DashPattern(PenStyle(lp)));
  } else {
    p.setWidth(w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
  }
  return p;
}

// Builds the Qt brush for a logical brush; a forced colour replaces the brush's own. Horizontal
// lines serve for any hatch not listed in the inner switch.
QBrush MakeQBrush(const LOGBRUSH& lb, const std::shared_ptr<QImage>& pattern, const std::optional<QColor>& forced) {
  switch (lb.lbStyle) {
    case BS_NULL: return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
      Qt::BrushStyle s = Qt::HorPattern;
      switch (lb.lbHatch) {
        case HS_VERTICAL: s = Qt::VerPattern; break;
        case HS_FDIAGONAL: s = Qt::FDiagPattern; break;
        case HS_BDIAGONAL: s = Qt::BDiagPattern; break;
        case HS_CROSS: s = Qt::CrossPattern; break;
        case HS_DIAGCROSS: s = Qt::DiagCrossPattern; break;
        default: break;
      }
      return QBrush(forced ? *forced : ToQColor(lb.lbColor), s);
    }
    case BS_PATTERN:
      // A forced colour cannot tint a picture, so a pattern brush then becomes a solid one;
      // without a forced colour a missing pattern is drawn black.
      if (pattern && !forced) return QBrush(*pattern);
      return QBrush(forced ? *forced : QColor(Qt::black));
    default: return QBrush(forced ? *forced : ToQColor(lb.lbColor));
  }
}

// The painter writes into the image's buffer as it is, shared or not; so do
// the direct writes, without the copy that bits() would make of a shared one.
uchar* ImageBits(QImage& image) { return const_cast<uchar*>(image.constBits()); }

// Segments drawn by writing their pixels into the image: a one-pixel opaque
// pen, copied or exclusive-ored, over a whole-pixel translation on a 32-bit
// image, each segment wholly inside a rectangular clip. The pixels are the
// painter's own for such a line without smoothing: stepped along the major
// axis from the lower end, the last one left out, the minor axis in 16.16
// fixed point from half a step in when it grows; a styled pen's dashes run
// from the line's start, on horizontal and vertical lines. Charts draw
// their curves as thousands of segments, which the painter takes a fraction
// of a microsecond each to set up, and their dotted cross-hairs and grids
// as long lines, which the painter fills in parallel pieces, a hand-over
// that costs more than the line.
class DirectSegments {
 public:
  // Checks once whether the current pen, mode and image qualify, and copies what Draw needs.
  // Construct it after ApplyShape has returned true, because it reads the mode, madePen and
  // pixelClip set there. If a test fails ok_ stays false and Draw leaves each segment to the
  // painter.
  explicit DirectSegments(DcImpl& d) {
    const bool xorMode = d.mode == QPainter::RasterOp_SourceXorDestination;
    const bool dashed = d.madePen.style() == Qt::CustomDashLine;
    if (d.pixelClip.isEmpty() || (d.mode != QPainter::CompositionMode_SourceOver && !xorMode) ||
        !d.madePen.isCosmetic() || d.madePen.widthF() > 1 || (d.madePen.style() != Qt::SolidLine && !dashed) ||
        d.madePen.capStyle() != Qt::FlatCap || d.madePen.color().alpha() != 255 ||
        d.madePen.brush().style() != Qt::SolidPattern)
      return;
    // The painter's exclusive or works on premultiplied pixels.
    if (xorMode && d.image->format() == QImage::Format_ARGB32) return;
    if (dashed) {
      // The gaps of an opaque background are the painter's second pass.
      if (d.bkMode == OPAQUE && d.rop2 == R2_COPYPEN && !d.screen) return;
      // Draw counts dashes in whole pixels, so a pattern with a fraction or a length below 1 is
      // left to the painter.
      for (qreal v : d.madePen.dashPattern()) {
        if (v < 1 || v != std::floor(v)) return;
        dashes_.push_back(int(v));
        period_ += int(v);
      }
      if (dashes_.size() % 2) return;
    }
    xor_ = xorMode;
    clip_ = d.pixelClip;
    dx_ = d.pixelShift.x();
    dy_ = d.pixelShift.y();
    colour_ = d.madePen.color().rgba();
    bits_ = ImageBits(*d.image);
    stride_ = d.image->bytesPerLine();
    ok_ = true;
  }
  // False when the segment is left to the painter.
  bool Draw(int x1, int y1, int x2, int y2) {
    // Takes logical coordinates. True means the segment is dealt with, which includes segments of
    // no length or wholly outside the clip, where no pixel is written; the caller must not draw it
    // again, as under exclusive-or a second drawing would remove the first.
    if (!ok_) return false;
    // The shift turns logical coordinates into image pixels, the space of clip_ and of the buffer.
    // Begin has made sure it is a whole number of pixels.
    x1 += dx_, x2 += dx_, y1 += dy_, y2 += dy_;
    // A line across the clip's edge is cut here when it runs along an
    // axis, as a chart's frame and grid under a clipped strip do; others
    // are the painter's.
    const bool inside = clip_.contains(x1, y1) && clip_.contains(x2, y2);
    if (!inside && x1 != x2 && y1 != y2) return false;
    // The loop steps along the longer axis, so each step writes one pixel and leaves no holes. An
    // exact diagonal steps along x.
    const bool vertical = std::abs(x2 - x1) < std::abs(y2 - y1);
    // Dashes are laid from the line's start, along horizontal and vertical
    // lines only.
    if (period_ && x1 != x2 && y1 != y2) return false;
    int a1 = vertical ? y1 : x1, a2 = vertical ? y2 : x2, b1 = vertical ? x1 : y1, b2 = vertical ? x2 : y2;
    // The ends are swapped so that the loop runs upwards. The end with the higher coordinate is
    // therefore the one left out, whichever way the line was drawn: from 0 to 5 and from 5 to 0
    // both cover 0 to 4.
    const bool reversed = a1 > a2;
    if (reversed) {
      std::swap(a1, a2);
      std::swap(b1, b2);
    }
    // Both ends are the same pixel. Leaving here also keeps the division for inc below from
    // dividing by zero.
    if (a1 == a2) return true;
    int from = a1, to = a2;
    if (!inside) {
      // Along one axis: the other coordinate is b1 throughout.
      const int bLow = vertical ? clip_.left() : clip_.top(), bHigh = vertical ? clip_.right() : clip_.bottom();
      if (b1 < bLow || b1 > bHigh) return true;
      // Cuts the run to the clip, with the upper limit exclusive. With a clip of columns 0 to 99,
      // a horizontal line from -20 to 150 runs from 0 up to, but not including, 100. a1 itself
      // stays unchanged, because the dashes are still counted from the true end of the line.
      from = std::max(a1, vertical ? clip_.top() : clip_.left());
      to = std::min(a2, (vertical ? clip_.bottom() : clip_.right()) + 1);
      if (from >= to) return true;
    }
    // The minor-axis step in 16.16 fixed point. From (0,0) to (4,2) inc is 32768, half a pixel,
    // and b starts at 16384 after the half-step below, so columns 0 to 3 get rows 0, 0, 1, 1. The
    // 64-bit type keeps the shift by 16 from overflowing for large coordinates.
    const int64_t inc = (int64_t(b2 - b1) << 16) / (a2 - a1);
    int64_t b = int64_t(b1) << 16;
    if (inc > 0) b += (32 * inc) >> 6;
    for (int a = from; a < to; ++a, b += inc) {
      // The distance is counted from the end where the line was begun. For a line drawn from 5 to
      // 0, pixel 4 has distance 0, so its dashes start at the right.
      if (period_ && !On(reversed ? a2 - 1 - a : a - a1)) continue;
      const int m = int(b >> 16);
      const int x = vertical ? m : a, y = vertical ? a : m;
      QRgb& pixel = reinterpret_cast<QRgb*>(bits_ + qsizetype(y) * stride_)[x];
      // Exclusive-or leaves the top byte alone, so the pixel keeps its alpha; a copy writes the
      // colour with its full alpha.
      pixel = xor_ ? pixel ^ (colour_ & 0x00FFFFFF) : colour_;
    }
    return true;
  }

 private:
  // Whether the pixel at a distance from the line's start lies on a dash.
  bool On(int distance) const {
    // Reduces the distance to one period and walks the lengths; even entries are dashes. With {6,
    // 2}, distance 13 gives 5, inside the dash, and distance 7 gives 7, which is 1 into the gap.
    // Draw calls it only when period_ is not zero, as the remainder needs.
    int k = distance % period_;
    for (size_t i = 0; i < dashes_.size(); ++i) {
      if (k < dashes_[i]) return i % 2 == 0;
      k -= dashes_[i];
    }
    return false;
  }

  bool ok_ = false;
  bool xor_ = false;
  std::vector<int> dashes_;
  // Sum of the dash lengths; zero means a solid line.
  int period_ = 0;
  QRect clip_;
  int dx_ = 0, dy_ = 0;
  QRgb colour_ = 0;
  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
};

// Whether the cached pen or brush, a, was made from the same inputs as b. A cache that was not yet
// filled has valid false and never matches. Anything new that MakeQPen or MakeQBrush depends on
// must be added to the key, or a stale pen or brush stays in use.
bool SameShapeKey(const DcImpl::MadeShape& a, const DcImpl::MadeShape& b, bool pen) {
  if (!a.valid || a.hasForced != b.hasForced || a.forced != b.forced) return false;
  if (pen) return a.scaled == b.scaled && std::memcmp(&a.penSpec, &b.penSpec, sizeof a.penSpec) == 0;
  return a.pattern == b.pattern && std::memcmp(&a.brushSpec, &b.brushSpec, sizeof a.brushSpec) == 0;
}

// Sets painter pen, brush and composition for a pen-and-brush operation;
// false when nothing is to be drawn (R2_NOP).
bool ApplyShape(DcImpl& d, bool usePen, bool useBrush) {
  if (!Begin(d)) return false;
  QPainter::CompositionMode mode;
  std::optional<QColor> forced;
  if (!Rop2Mode(d, mode, forced)) return false;
  SetMode(d, mode);
  if (usePen) {
    DcImpl::MadeShape key;
    key.valid = true;
    key.penSpec = d.penSpec;
    key.hasForced = forced.has_value();
    key.forced = forced ? forced->rgba() : 0;
    key.scaled = Scaled(d);
    // Making a QPen or QBrush for each line would be wasteful, so the last one is kept with the
    // key it was made from.
    if (!SameShapeKey(d.madePenKey, key, true)) {
      d.madePen = MakeQPen(d.penSpec, forced, true, key.scaled);
      d.madePenKey = key;
    }
    // Compares with the pen the painter really has, not with a remembered one: text, focus
    // rectangles and a newly begun painter change it behind this function.
    if (d.painter.pen() != d.madePen) d.painter.setPen(d.madePen);
  } else if (d.painter.pen().style() != Qt::NoPen) {
    // An operation without a pen must clear the one left by an earlier call, or the shape would
    // get an outline. The brush is treated the same way below.
    d.painter.setPen(QPen(Qt::NoPen));
  }
  if (useBrush) {
    std::optional<QColor> forcedBrush = forced;
    // The forced colour from Rop2Mode is the inverted pen colour; a brush under the same operation
    // needs its own colour inverted.
    if (d.screen && d.rop2 == R2_NOTXORPEN) forcedBrush = ToQColor(~d.brushSpec.lbColor & 0xFFFFFF);
    DcImpl::MadeShape key;
    key.valid = true;
    key.brushSpec = d.brushSpec;
    key.pattern = d.brushPattern.get();
    key.hasForced = forcedBrush.has_value();
    key.forced = forcedBrush ? forcedBrush->rgba() : 0;
    if (!SameShapeKey(d.madeBrushKey, key, false)) {
      d.madeBrush = MakeQBrush(d.brushSpec, d.brushPattern, forcedBrush);
      d.madeBrushKey = key;
    }
    if (d.painter.brush() != d.madeBrush) d.painter.setBrush(d.madeBrush);
  } else if (d.painter.brush().style() != Qt::NoBrush) {
    d.painter.setBrush(QBrush(Qt::NoBrush));
  }
  // The area is marked here, before the caller draws, so callers need not do it themselves,
  // including those that write pixels through DirectSegments.
  MarkDrawn(d);
  return true;
}

// The gaps of a styled pen take the background colour in OPAQUE mode.
template <class Draw>
void WithPenGaps(DcImpl& d, Draw draw) {
  // Draws the shape twice: first its outline as a solid line in the background colour, then
  // normally with the styled pen on top. The brush is off in the first pass so that the inside is
  // filled once. The callback must therefore do nothing but draw, and the pen and brush set by
  // ApplyShape must already be on the painter.
  if (d.bkMode == OPAQUE && PenIsStyled(d.penSpec) && d.rop2 == R2_COPYPEN && !d.screen) {
    QPen gap(ToQColor(d.bkColor));
    gap.setWidth(1);
    gap.setCosmetic(true);
    gap.setCapStyle(Qt::FlatCap);
    QPen saved = d.painter.pen();
    d.painter.setPen(gap);
    QBrush savedBrush = d.painter.brush();
    d.painter.setBrush(Qt::NoBrush);
    draw();
    d.painter.setPen(saved);
    d.painter.setBrush(savedBrush);
  }
  draw();
}

// Decodes UTF-8. The count is in bytes, not characters; a negative count reads up to the
// terminating zero, and otherwise a zero byte before the count ends the text early. Null text
// gives an empty string.
QString Text(const char* text, int count) {
  if (!text) return QString();
  if (count < 0) return QString::fromUtf8(text);
  return QString::fromUtf8(text, int(strnlen(text, size_t(count))));
}

// Made on first use and kept until the font changes. The reference points into the context, so it
// must not be held across SelectFontData or RestoreDC, which reset it.
const QFontMetrics& Metrics(DcImpl& d) {
  if (!d.metrics) d.metrics.emplace(d.qfont);
  return *d.metrics;
}

}  // namespace

// Widths and glyphs of text runs by font. Lists and grids draw the same
// numbers and names again and again, and each measure or draw shapes the
// text anew: a font's table keeps what a run measured and the glyphs it was
// shaped into. A font's table lives as long as the thread and keeps its
// font, so a context may keep a pointer to it; a table is emptied, never
// freed, when it grows past its cap.
struct TextWidths {
  static constexpr int kMaxRuns = 4096;

  static TextWidths* For(const QFont& font) {
    // The hash may move its entries when it grows, so it holds pointers: the table itself stays at
    // one address, which contexts keep in d.widths. One hash per thread means no locking.
    thread_local QHash<QFont, std::shared_ptr<TextWidths>> tables;
    std::shared_ptr<TextWidths>& table = tables[font];
    if (!table) table = std::make_shared<TextWidths>();
    return table.get();
  }

  int Of(const QString& s, const QFontMetrics& fm) {
    auto it = widths.constFind(s);
    if (it != widths.constEnd()) return it.value();
    // At the cap the table is emptied as a whole and fills again with what is drawn next; no order
    // of use is kept.
    if (widths.size() >= kMaxRuns) widths.clear();
    const int w = fm.horizontalAdvance(s);
    widths.insert(s, w);
    return w;
  }

  // The run's glyphs as the painter's font shapes it on one line, placed
  // from the start of its base line: the glyphs and positions the painter's
  // drawText would draw there.
  const QList<QGlyphRun>& Shaped(const QString& s, const QPainter& painter) {
    // The reference returned points into the hash and is good only until the next call that adds
    // or clears runs, so use it at once, as DrawTextRun does. The painter must carry the font this
    // table belongs to, or glyphs of another font would be stored under it.
    auto it = shaped.constFind(s);
    if (it != shaped.constEnd()) return it.value();
    if (shaped.size() >= kMaxRuns) shaped.clear();
    QTextLayout layout(s, painter.font(), painter.device());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    const qreal ascent = line.isValid() ? line.ascent() : 0;
    for (QGlyphRun& run : runs) {
      // The layout places glyphs from the top of the line, drawing places them from the base line.
      // With an ascent of 12, a glyph at y 12 moves to y 0.
      QList<QPointF> at = run.positions();
      for (QPointF& p : at) p.ry() -= ascent;
      run.setPositions(at);
    }
    return shaped.insert(s, std::move(runs)).value();
  }

  QHash<QString, int> widths;
  QHash<QString, QList<QGlyphRun>> shaped;
};

namespace {

// The width of a run in the context's font.
int Advance(DcImpl& d, const QString& s) {
  // The pointer is looked up once per font and cleared when the font changes, which saves hashing
  // the font for each run.
  if (!d.widths) d.widths = TextWidths::For(d.qfont);
  return d.widths->Of(s, Metrics(d));
}

// Makes a font current; a handle that is not a font changes nothing. Everything derived from the
// old font is dropped together: metrics, the width table and the mark that the painter has it.
// Missing one of them would measure with one font and draw with another.
void SelectFontData(DcImpl& d, HGDIOBJ h) {
  GdiData* g = Lookup(h, GdiKind::Font);
  if (!g) return;
  d.font = h;
  d.qfont = g->qfont;
  // The extra spacing becomes part of the QFont, so measuring, drawing and the choice of width
  // table take it into account without further code.
  if (d.charExtra) d.qfont.setLetterSpacing(QFont::AbsoluteSpacing, d.charExtra);
  d.metrics.reset();
  d.widths = nullptr;
  d.fontApplied = false;
}

int FontEscapement(const DcImpl& d) {
  GdiData* g = Lookup(d.font, GdiKind::Font);
  return g ? int(g->font.lfEscapement) : 0;
}

// Cell of a text at a reference point by the alignment (device-independent
// logical coordinates): returns the top-left of the cell.
QPointF CellTopLeft(const DcImpl& d, QPointF ref, qreal width, const QFontMetrics& fm) {
  // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the masked value
  // is compared as a whole; testing single bits would take centred text for right-aligned. With
  // neither set, the point is the cell's left or top edge.
  qreal x = ref.x(), y = ref.y();
  UINT h = d.textAlign & (TA_CENTER | TA_RIGHT);
  if (h == TA_CENTER) x -= width / 2;
  else if (h == TA_RIGHT) x -= width;
  UINT v = d.textAlign & TA_BASELINE;
  if (v == TA_BASELINE) y -= fm.ascent();
  else if (v == TA_BOTTOM) y -= fm.height();
  return QPointF(x, y);
}

// Fills a logical rectangle with one colour. Besides being narrow, a box must be opaque and
// pixelClip must be set for the direct path, since that path overwrites pixels without blending.
void FillDeviceRect(DcImpl& d, const QRect& logical, const QColor& c) {
  if (logical.isEmpty() || !Begin(d)) return;
  SetMode(d, QPainter::CompositionMode_SourceOver);
  // A narrow opaque fill is the colour written over the clipped box: charts
  // fill thousands of small bars, each a few pixels wide, for which the
  // painter's setting up costs more than the pixels. Wide boxes go to the
  // painter, whose row fill is faster.
  if (!d.pixelClip.isEmpty() && c.alpha() == 255 && logical.width() <= 16) {
    // Cut to the clip, which lies inside the image, so the loops stay within the buffer. An empty
    // intersection has its right or bottom before its left or top, and nothing is written.
    const QRect box = logical.translated(d.pixelShift) & d.pixelClip;
    const QRgb colour = c.rgba();
    uchar* bits = ImageBits(*d.image);
    const qsizetype stride = d.image->bytesPerLine();
    for (int y = box.top(); y <= box.bottom(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(bits + qsizetype(y) * stride);
      for (int x = box.left(); x <= box.right(); ++x) row[x] = colour;
    }
  } else {
    d.painter.fillRect(logical, c);
  }
  MarkDrawn(d);
}

QRect LogicalRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Accepts corners in any order. QRect's two-point form includes its second corner, while a RECT
// leaves out right and bottom, hence the minus one: left 14 and right 10 give columns 10 to 13.
// Equal edges give an empty rectangle, which callers test for.
QRect NormalizedLogical(const RECT& r) {
  return QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
               QPoint(std::max(r.left, r.right) - 1, std::max(r.top, r.bottom) - 1));
}

double RadialAngle(QPointF centre, QPointF p) {
  // Degrees counter-clockwise from the positive x axis, y pointing down.
  return std::atan2(-(p.y() - centre.y()), p.x() - centre.x()) * 180.0 / M_PI;
}

// The arc's start and counter-clockwise span, in Qt's sixteenths of degrees.
void ArcAngles(const QRectF& box, QPoint start, QPoint end, int& a16, int& span16) {
  // Angles run counter-clockwise from start to end, and the loop brings the span above zero. Start
  // at 0 and end at 90 degrees give a span of 90, or 1440 sixteenths; start at 90 and end at 0
  // give 270, or 4320. Points on the same ray give the whole ellipse.
  QPointF c = box.center();
  double a = RadialAngle(c, start);
  double b = RadialAngle(c, end);
  double span = b - a;
  while (span <= 0) span += 360;
  if (std::abs(span - 360) < 1e-9 && start == end) span = 360;
  a16 = int(std::lround(a * 16));
  span16 = int(std::lround(span * 16));
}

QRectF ShapeBox(int l, int t, int r, int b) {
  // The outline of a shape runs on its bounding box less the right and
  // bottom edges, as Rectangle's does.
  return QRectF(std::min(l, r), std::min(t, b), std::abs(r - l) - 1, std::abs(b - t) - 1);
}

// Maps a ternary raster operation to a composition mode and tells how Blit has to feed it:
// needsSource false means a plain fill, and pattern means that fill uses the selected brush. An
// unknown code clears supported but still returns a usable copy mode.
QPainter::CompositionMode Rop3Mode(DWORD rop, bool& needsSource, bool& pattern, bool& supported) {
  using M = QPainter::CompositionMode;
  needsSource = true;
  pattern = false;
  supported = true;
  switch (rop) {
    case SRCCOPY: return M::CompositionMode_Source;
    case SRCPAINT: return M::RasterOp_SourceOrDestination;
    case SRCAND: return M::RasterOp_SourceAndDestination;
    case SRCINVERT: return M::RasterOp_SourceXorDestination;
    case SRCERASE: return M::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY: return M::RasterOp_NotSource;
    case NOTSRCERASE: return M::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT: return M::RasterOp_NotSourceOrDestination;
    case DSTINVERT: needsSource = false; return M::RasterOp_NotDestination;
    case BLACKNESS: needsSource = false; return M::RasterOp_ClearDestination;
    case WHITENESS: needsSource = false; return M::RasterOp_SetDestination;
    case PATCOPY: needsSource = false; pattern = true; return M::CompositionMode_SourceOver;
    case PATINVERT: needsSource = false; pattern = true; return M::RasterOp_SourceXorDestination;
    default: supported = false; return M::CompositionMode_Source;
  }
}

// The source pixels of a blit, in the source's image, for a logical
// rectangle of the source context.
bool SourceRect(const DcImpl& s, int x, int y, int w, int h, QRect& out) {
  // A context bound to a device, or to nothing, has no pixels to read.
  if (!s.image) return false;
  if (!Scaled(s)) {
    // Without scaling the mapping is a shift, so the offset of the point (0,0) is the offset of
    // all points, and width and height pass unchanged, with their signs.
    QPoint off = ImageTransform(s).map(QPoint(0, 0));
    out = QRect(x + off.x(), y + off.y(), w, h);
    return true;
  }
  // Negative extents keep their sign through the mapping.
  QTransform t = ImageTransform(s);
  QPoint a = t.map(QPoint(x, y)), b = t.map(QPoint(x + w, y + h));
  out = QRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
  return true;
}

}  // namespace

DcImpl* LookupDc(HDC h) { return h ? LiveDcs().Find(reinterpret_cast<uintptr_t>(h)) : nullptr; }

// Logical to device coordinates, without the origin of the context in its image; ImageTransform
// adds that. Qt applies the left factor first: subtract the window origin, scale, add the viewport
// origin. With window origin 100, extents 200 to 100 and viewport origin 10, logical 300 maps to
// (300 - 100) / 2 + 10 = 110.
QTransform LogicalTransform(const DcImpl& d) {
  QTransform t = QTransform::fromTranslate(-d.windowOrg.x(), -d.windowOrg.y());
  if (Scaled(d))
    t *= QTransform::fromScale(double(d.viewportExt.width()) / d.windowExt.width(),
                               double(d.viewportExt.height()) / d.windowExt.height());
  return t * QTransform::fromTranslate(d.viewportOrg.x(), d.viewportOrg.y());
}

void BindImage(DcImpl& d, std::shared_ptr<QImage> image, QPoint origin, QRect bounds) {
  // This has to come first: the painter must let go of the old image before the reference to it is
  // dropped, and EndPainter finds its claim by the old image's address.
  EndPainter(d);
  d.image = std::move(image);
  d.device = nullptr;
  d.origin = origin;
  d.bounds = bounds;
  d.clipDirty = d.transformDirty = true;
}

// Binds a paint device instead of an image. The pointer is not owned here, so the device has to
// outlive the binding. With no image there is no pixel reading, no blitting from this context and
// no direct writing.
void BindDevice(DcImpl& d, QPaintDevice* device) {
  EndPainter(d);
  d.image.reset();
  d.device = device;
  d.origin = QPoint(0, 0);
  d.bounds = device ? QRect(0, 0, device->width(), device->height()) : QRect();
  d.clipDirty = d.transformDirty = true;
}

// Ends the painter, then reports the drawn area, with window 0 standing for the screen. Painting
// is finished by the time the report goes out, and the area is cleared so that a second flush
// reports nothing.
void FlushDrawn(DcImpl& d) {
  EndPainter(d);
  if (d.drawn.isEmpty()) return;
  if (d.hwnd || d.screen) SurfaceDrawn(d.screen ? 0 : d.hwnd, d.drawn);
  d.drawn = QRect();
}

// Draws at a logical point, so the mapping mode applies to the picture too. False for a null image
// or when Begin fails.
bool DrawImageAt(DcImpl& d, int x, int y, const QImage& image) {
  if (image.isNull() || !Begin(d)) return false;
  SetMode(d, QPainter::CompositionMode_SourceOver);
  d.painter.drawImage(QPoint(x, y), image);
  MarkDrawn(d);
  return true;
}

// Ends whichever context's painter is on the image, if there is one; that context starts again at
// its next drawing call.
void EndPainterFor(const QImage* image) {
  auto& owners = ImageOwners();
  auto it = owners.find(image);
  if (it != owners.end()) EndPainter(*it->second);
}

}  // namespace wp::ui

using namespace wp::ui;

// ---- life ----

CDC::CDC() {
  // Stock objects are selected from the start, so the specs and the font are filled in before the
  // first drawing call. The pen and brush data are copied into penSpec and brushSpec, and drawing
  // uses those copies, not the handles.
  impl_ = new DcImpl;
  impl_->owner = this;
  impl_->pen = GetStockObject(BLACK_PEN);
  impl_->brush = GetStockObject(WHITE_BRUSH);
  impl_->penSpec = Lookup(impl_->pen)->pen;
  impl_->brushSpec = Lookup(impl_->brush)->brush;
  SelectFontData(*impl_, GetStockObject(SYSTEM_FONT));
  impl_->handle = LiveDcs().Add(impl_);
  m_hDC = reinterpret_cast<HDC>(impl_->handle);
  m_hAttribDC = m_hDC;
}

// DeleteDC runs first because it flushes through impl_ and releases the image; then the handle is
// withdrawn, so that it can no longer be looked up, and impl_ goes last.
CDC::~CDC() {
  DeleteDC();
  LiveDcs().Remove(impl_->handle);
  if (impl_->defaultBitmap) ::DeleteObject(impl_->defaultBitmap);
  delete impl_;
}

CDC* CDC::FromHandle(HDC handle) {
  DcImpl* d = LookupDc(handle);
  return d ? d->owner : nullptr;
}

// The context argument is not used. The new memory context starts with a one-by-one bitmap, so it
// can be drawn on before a real bitmap is selected; the bitmap is made once, kept for further
// calls and deleted in the destructor.
BOOL CDC::CreateCompatibleDC(CDC*) {
  DcImpl& d = *impl_;
  // Flushed before hwnd is cleared, as the drawn area still belongs to the old window.
  FlushDrawn(d);
  d.memory = true;
  d.hwnd = 0;
  if (!d.defaultBitmap) {
    CBitmap one;
    one.CreateCompatibleBitmap(nullptr, 1, 1);
    // Detach takes the handle from the local CBitmap, whose destructor would otherwise delete the
    // bitmap.
    d.defaultBitmap = one.Detach();
  }
  d.bitmap = d.defaultBitmap;
  GdiData* b = Lookup(d.bitmap);
  BindImage(d, b->image, QPoint(0, 0), QRect(0, 0, 1, 1));
  return TRUE;
}

// Releases what the context paints on, but keeps the CDC, its handle and its settings; the
// destructor calls it again without harm to an already released context. The flush ends the
// painter before the PDF writer it may be painting on is destroyed.
BOOL CDC::DeleteDC() {
  DcImpl& d = *impl_;
  FlushDrawn(d);
  d.image.reset();
  d.device = nullptr;
  d.pdf.reset();
  d.printing = d.pageOpen = false;
  return TRUE;
}

CWnd* CDC::GetWindow() const { return impl_->hwnd ? CWnd::FromHandle(impl_->hwnd) : nullptr; }

// Pushes a copy of the whole drawing state and returns the depth, so the first save gives 1. A new
// attribute that should survive RestoreDC must be added to SavedDcState, here and in RestoreDC, in
// the same order as its fields.
int CDC::SaveDC() {
  DcImpl& d = *impl_;
  d.saved.push_back(SavedDcState{d.pen, d.brush, d.font, d.bitmap, d.penSpec, d.brushSpec, d.brushPattern,
                                 d.qfont, d.textColor, d.bkColor, d.bkMode, d.rop2, d.textAlign, d.polyFill,
                                 d.stretchMode, d.charExtra, d.cp, d.windowOrg, d.viewportOrg, d.mapMode,
                                 d.windowExt, d.viewportExt, d.clip});
  return int(d.saved.size());
}

BOOL CDC::RestoreDC(int saved) {
  DcImpl& d = *impl_;
  int n = int(d.saved.size());
  // A negative number counts back from the newest save, a positive one is what SaveDC returned.
  // With three saves, -1 and 3 both give index 2. Zero falls out as index -1 and is refused.
  int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return FALSE;
  // Copied before the resize, which destroys this entry along with all later ones.
  SavedDcState s = d.saved[size_t(index)];
  d.saved.resize(size_t(index));
  d.pen = s.pen;
  d.brush = s.brush;
  d.font = s.font;
  d.penSpec = s.penSpec;
  d.brushSpec = s.brushSpec;
  d.brushPattern = s.brushPattern;
  d.qfont = s.qfont;
  // The cached metrics and width table belong to the font being replaced.
  d.metrics.reset();
  d.widths = nullptr;
  d.fontApplied = false;
  d.textColor = s.textColor;
  d.bkColor = s.bkColor;
  d.bkMode = s.bkMode;
  d.rop2 = s.rop2;
  d.textAlign = s.textAlign;
  d.polyFill = s.polyFill;
  d.stretchMode = s.stretchMode;
  d.charExtra = s.charExtra;
  d.cp = s.cp;
  d.windowOrg = s.windowOrg;
  d.viewportOrg = s.viewportOrg;
  d.mapMode = s.mapMode;
  d.windowExt = s.windowExt;
  d.viewportExt = s.viewportExt;
  d.clip = s.clip;
  d.clipDirty = d.transformDirty = true;
  // Only a memory context has its bitmap put back, through SelectObject, since that also rebinds
  // the image. If the saved bitmap has been deleted meanwhile, the current one stays.
  if (d.memory && s.bitmap != d.bitmap && Lookup(s.bitmap, GdiKind::Bitmap))
    SelectObject(CBitmap::FromHandle(s.bitmap));
  return TRUE;
}

// ---- objects ----

HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
  // Selects by the kind of the object and returns what was selected before, so the caller can put
  // it back; null means the handle is unknown or the object cannot be selected here. The other
  // overloads unwrap their object and come through here.
  DcImpl& d = *impl_;
  GdiData* g = Lookup(object);
  if (!g) return nullptr;
  HGDIOBJ old = nullptr;
  switch (g->kind) {
    case GdiKind::Pen:
      old = d.pen;
      d.pen = object;
      d.penSpec = g->pen;
      break;
    case GdiKind::Brush:
      old = d.brush;
      d.brush = object;
      d.brushSpec = g->brush;
      // The pattern is shared, so the picture stays alive while selected or saved, even if the
      // brush object goes.
      d.brushPattern = g->pattern;
      break;
    case GdiKind::Font:
      old = d.font;
      SelectFontData(d, object);
      break;
    case GdiKind::Bitmap: {
      // Bitmaps can be selected into memory contexts only; a window context's image is its surface
      // and is bound by BindImage.
      if (!d.memory || !g->image) return nullptr;
      old = d.bitmap;
      d.bitmap = object;
      BindImage(d, g->image, QPoint(0, 0), QRect(QPoint(0, 0), g->image->size()));
      break;
    }
    case GdiKind::Region: {
      // A region is not kept as a selected object: it is copied into the clip, and the kind of the
      // resulting clip comes back in place of a handle.
      int kind = SelectClipRgn(CRgn::FromHandle(object));
      return reinterpret_cast<HGDIOBJ>(intptr_t(kind));
    }
    case GdiKind::Palette: return object;
  }
  return old;
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
  return object ? CGdiObject::FromHandle(SelectObject(object->m_hObject)) : nullptr;
}

CPen* CDC::SelectObject(CPen* pen) {
  return pen ? CPen::FromHandle(SelectObject(pen->m_hObject)) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush) {
  return brush ? CBrush::FromHandle(SelectObject(brush->m_hObject)) : nullptr;
}

CFont* CDC::SelectObject(CFont* font) {
  return font ? CFont::FromHandle(SelectObject(font->m_hObject)) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return bitmap ? CBitmap::FromHandle(SelectObject(bitmap->m_hObject)) : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index) {
  return CGdiObject::FromHandle(SelectObject(GetStockObject(index)));
}

CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(impl_->pen); }
CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle(impl_->brush); }
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(impl_->font); }
CBitmap* CDC::GetCurrentBitmap() const { return CBitmap::FromHandle(impl_->bitmap); }
CPalette* CDC::SelectPalette(CPalette* palette, BOOL) { return palette; }
UINT CDC::RealizePalette() { return 0; }

// ---- clipping ----

namespace {

// No clip at all counts as a simple region, which is the whole drawing area.
int ClipKind(const DcImpl& d) {
  if (!d.clip) return SIMPLEREGION;
  if (d.clip->isEmpty()) return NULLREGION;
  return d.clip->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The clip as a region to combine with. Without one the bounds serve, moved from image pixels to
// coordinates relative to the origin, in which clips are kept: bounds at (30,20) with origin
// (30,20) start at (0,0).
QRegion CurrentClip(const DcImpl& d) {
  return d.clip ? *d.clip : QRegion(d.bounds.translated(-d.origin));
}

QRect LogicalToDevice(const DcImpl& d, const QRect& r) { return LogicalTransform(d).mapRect(r); }

}  // namespace

int CDC::SelectClipRgn(CRgn* region) { return SelectClipRgn(region, RGN_COPY); }

int CDC::SelectClipRgn(CRgn* region, int mode) {
  DcImpl& d = *impl_;
  // Regions are taken in device coordinates as they are, without the mapping, unlike the
  // rectangles of IntersectClipRect and ExcludeClipRect.
  GdiData* g = region ? Lookup(region->m_hObject, GdiKind::Region) : nullptr;
  if (!g) {
    // No region, or a handle that is not one, removes the clip under RGN_COPY; the other modes
    // have nothing to combine and leave the clip as it was.
    if (mode != RGN_COPY) return ERROR;
    d.clip.reset();
  } else {
    switch (mode) {
      case RGN_COPY: d.clip = g->region; break;
      case RGN_AND: d.clip = CurrentClip(d).intersected(g->region); break;
      case RGN_OR: d.clip = CurrentClip(d).united(g->region); break;
      case RGN_XOR: d.clip = CurrentClip(d).xored(g->region); break;
      case RGN_DIFF: d.clip = CurrentClip(d).subtracted(g->region); break;
      default: return ERROR;
    }
  }
  d.clipDirty = true;
  return ClipKind(d);
}

int CDC::IntersectClipRect(int l, int t, int r, int b) {
  DcImpl& d = *impl_;
  // The rectangle is logical and is mapped once, now; later changes of origin or mapping do not
  // move the clip. A right edge before the left counts as no width, so the intersection is empty
  // and nothing more is drawn.
  QRect dev = LogicalToDevice(d, QRect(l, t, std::max(0, r - l), std::max(0, b - t)));
  d.clip = CurrentClip(d).intersected(dev);
  d.clipDirty = true;
  return ClipKind(d);
}

int CDC::IntersectClipRect(const RECT* rect) {
  return rect ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::ExcludeClipRect(int l, int t, int r, int b) {
  DcImpl& d = *impl_;
  // Here an empty or reversed rectangle leaves the clip's area as it was, though a context without
  // a clip now has one equal to its bounds.
  QRect dev = LogicalToDevice(d, QRect(l, t, std::max(0, r - l), std::max(0, b - t)));
  d.clip = CurrentClip(d).subtracted(dev);
  d.clipDirty = true;
  return ClipKind(d);
}

int CDC::ExcludeClipRect(const RECT* rect) {
  return rect ? ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::OffsetClipRgn(int dx, int dy) {
  DcImpl& d = *impl_;
  // Without a clip there is nothing to move; the whole area stays open.
  if (d.clip) d.clip->translate(dx, dy);
  d.clipDirty = true;
  return ClipKind(d);
}

int CDC::GetClipBox(RECT* rect) const {
  const DcImpl& d = *impl_;
  if (!rect) return ERROR;
  // The clip may reach beyond the bounds, so it is cut to them first. The box is then mapped back
  // to logical coordinates, and QRect's inclusive right and bottom become a RECT's exclusive ones
  // by adding one.
  QRegion visible = CurrentClip(d).intersected(d.bounds.translated(-d.origin));
  QRect box = LogicalTransform(d).inverted().mapRect(visible.boundingRect());
  *rect = visible.isEmpty() ? RECT{0, 0, 0, 0} : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
  return visible.isEmpty() ? NULLREGION : ClipKind(d);
}

// The two ask the clip without making the visible region: grids ask it
// for every cell they paint.
BOOL CDC::PtVisible(int x, int y) const {
  const DcImpl& d = *impl_;
  const QPoint dev = LogicalTransform(d).map(QPoint(x, y));
  return d.bounds.translated(-d.origin).contains(dev) && (!d.clip || d.clip->contains(dev)) ? TRUE : FALSE;
}

BOOL CDC::RectVisible(const RECT* rect) const {
  const DcImpl& d = *impl_;
  if (!rect) return FALSE;
  // The test is made in device coordinates against the bounds and then the clip region itself, so
  // a rectangle that merely lies in the clip's bounding box, between its parts, counts as not
  // visible.
  const QRect dev = LogicalToDevice(d, LogicalRect(*rect)).intersected(d.bounds.translated(-d.origin));
  return !dev.isEmpty() && (!d.clip || d.clip->intersects(dev)) ? TRUE : FALSE;
}

// ---- attributes ----

COLORREF CDC::SetTextColor(COLORREF color) {
  // The swap stores the new value and leaves the old one in the parameter to return; the setters
  // below use the same pattern.
  std::swap(impl_->textColor, color);
  return color;
}
COLORREF CDC::GetTextColor() const { return impl_->textColor; }
COLORREF CDC::SetBkColor(COLORREF color) {
  std::swap(impl_->bkColor, color);
  return color;
}
COLORREF CDC::GetBkColor() const { return impl_->bkColor; }
// Zero, which is neither mode, tells the caller that the value was refused and nothing changed.
// SetROP2 and SetMapMode answer in the same way.
int CDC::SetBkMode(int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  std::swap(impl_->bkMode, mode);
  return mode;
}
int CDC::GetBkMode() const { return impl_->bkMode; }
int CDC::SetROP2(int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  std::swap(impl_->rop2, mode);
  return mode;
}
int CDC::GetROP2() const { return impl_->rop2; }
UINT CDC::SetTextAlign(UINT flags) {
  std::swap(impl_->textAlign, flags);
  return flags;
}
UINT CDC::GetTextAlign() const { return impl_->textAlign; }
int CDC::SetPolyFillMode(int mode) {
  std::swap(impl_->polyFill, mode);
  return mode;
}
int CDC::GetPolyFillMode() const { return impl_->polyFill; }
int CDC::SetStretchBltMode(int mode) {
  std::swap(impl_->stretchMode, mode);
  return mode;
}
int CDC::GetStretchBltMode() const { return impl_->stretchMode; }
// Accepts three modes and returns the previous one. Entering the text mode sets both extents back
// to one by one, so a scaling mode chosen afterwards begins without scale until extents are set.
int CDC::SetMapMode(int mode) {
  DcImpl& d = *impl_;
  if (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) return 0;
  std::swap(d.mapMode, mode);
  // The scaling modes start from the one-to-one extents of the text mode.
  if (d.mapMode == MM_TEXT) d.windowExt = d.viewportExt = QSize(1, 1);
  d.transformDirty = true;
  return mode;
}
int CDC::GetMapMode() const { return impl_->mapMode; }
int CDC::SetTextCharacterExtra(int extra) {
  DcImpl& d = *impl_;
  std::swap(d.charExtra, extra);
  // The current font is selected again, which rebuilds the QFont from its object with the new
  // spacing and drops the widths measured with the old one.
  SelectFontData(d, d.font);
  return extra;
}
CPoint CDC::SetBrushOrg(int, int) { return CPoint(0, 0); }

// ---- coordinates ----

namespace {

// The origin parameter refers to a field of d, so the old value is copied out before it is
// overwritten. Only the transform is marked, but Begin then sets clip and transform together.
CPoint SetOrigin(DcImpl& d, QPoint& origin, QPoint to) {
  CPoint old(origin.x(), origin.y());
  origin = to;
  d.transformDirty = true;
  return old;
}

}  // namespace

CPoint CDC::SetWindowOrg(int x, int y) { return SetOrigin(*impl_, impl_->windowOrg, QPoint(x, y)); }
CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  return SetOrigin(*impl_, impl_->windowOrg, impl_->windowOrg + QPoint(dx, dy));
}
CPoint CDC::GetWindowOrg() const { return CPoint(impl_->windowOrg.x(), impl_->windowOrg.y()); }
CPoint CDC::SetViewportOrg(int x, int y) { return SetOrigin(*impl_, impl_->viewportOrg, QPoint(x, y)); }
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  return SetOrigin(*impl_, impl_->viewportOrg, impl_->viewportOrg + QPoint(dx, dy));
}
CPoint CDC::GetViewportOrg() const { return CPoint(impl_->viewportOrg.x(), impl_->viewportOrg.y()); }

namespace {

// The isotropic mode keeps one scale on both axes: the viewport extent
// shrinks on the axis that would scale more, keeping its direction.
void KeepIsotropic(DcImpl& d) {
  // Runs after each change of either extent. With a window of 100 by 100 and a viewport of 200 by
  // 100 the scales are 2 and 1; the smaller wins and the viewport becomes 100 by 100. Because the
  // viewport is what gets reduced, set the window extent first and the viewport extent after it.
  if (d.mapMode != MM_ISOTROPIC) return;
  double sx = std::abs(double(d.viewportExt.width()) / d.windowExt.width());
  double sy = std::abs(double(d.viewportExt.height()) / d.windowExt.height());
  double scale = std::min(sx, sy);
  auto signOf = [](int v) { return v < 0 ? -1 : 1; };
  d.viewportExt = QSize(signOf(d.viewportExt.width()) * int(std::lround(std::abs(d.windowExt.width()) * scale)),
                        signOf(d.viewportExt.height()) * int(std::lround(std::abs(d.windowExt.height()) * scale)));
  if (d.viewportExt.width() == 0) d.viewportExt.setWidth(signOf(d.viewportExt.width()));
  if (d.viewportExt.height() == 0) d.viewportExt.setHeight(signOf(d.viewportExt.height()));
}

// Zero extents would divide by zero; they are refused, as is any extent
// in the text mode (whose scale is fixed).
CSize SetExtent(DcImpl& d, QSize& extent, int cx, int cy) {
  CSize old(extent.width(), extent.height());
  // The return value is the old extent whether or not the change was accepted, so a refusal cannot
  // be told from it.
  if (d.mapMode == MM_TEXT || cx == 0 || cy == 0) return old;
  extent = QSize(cx, cy);
  KeepIsotropic(d);
  d.transformDirty = true;
  return old;
}

}  // namespace

CSize CDC::SetWindowExt(int cx, int cy) { return SetExtent(*impl_, impl_->windowExt, cx, cy); }
CSize CDC::SetViewportExt(int cx, int cy) { return SetExtent(*impl_, impl_->viewportExt, cx, cy); }
CSize CDC::GetWindowExt() const { return CSize(impl_->windowExt.width(), impl_->windowExt.height()); }
CSize CDC::GetViewportExt() const { return CSize(impl_->viewportExt.width(), impl_->viewportExt.height()); }

// Device coordinates here are relative to the context's origin, not to the image it may share.
// Results are rounded to whole pixels, so under a scale DPtoLP need not give the starting point
// back.
void CDC::LPtoDP(POINT* points, int count) const {
  if (!points) return;
  QTransform t = LogicalTransform(*impl_);
  for (int i = 0; i < count; ++i) {
    QPoint p = t.map(QPoint(points[i].x, points[i].y));
    points[i] = POINT{p.x(), p.y()};
  }
}

void CDC::LPtoDP(RECT* rect) const {
  // Treats the rectangle as two points, left-top and right-bottom. Under a negative scale the
  // mapped left may come out greater than the right.
  if (rect) LPtoDP(reinterpret_cast<POINT*>(rect), 2);
}

void CDC::DPtoLP(POINT* points, int count) const {
  if (!points) return;
  QTransform t = LogicalTransform(*impl_).inverted();
  for (int i = 0; i < count; ++i) {
    QPoint p = t.map(QPoint(points[i].x, points[i].y));
    points[i] = POINT{p.x(), p.y()};
  }
}

void CDC::DPtoLP(RECT* rect) const {
  if (rect) DPtoLP(reinterpret_cast<POINT*>(rect), 2);
}

// ---- lines ----

CPoint CDC::MoveTo(int x, int y) {
  CPoint old(impl_->cp.x(), impl_->cp.y());
  impl_->cp = QPoint(x, y);
  return old;
}

BOOL CDC::LineTo(int x, int y) {
  DcImpl& d = *impl_;
  QPoint from = d.cp;
  // The current position moves before any test, so it is right for the next LineTo even when a
  // null pen, a zero length or R2_NOP means that nothing is drawn.
  d.cp = QPoint(x, y);
  if (PenIsNull(d.penSpec) || from == d.cp) return TRUE;
  if (!ApplyShape(d, true, false)) return TRUE;
  // Long vertical and styled lines cost the painter far more than their
  // pixels: a cross-hair is redrawn at every mouse move.
  DirectSegments direct(d);
  // Draw must be tried before the painter, not in addition to it. Its coordinates are logical, as
  // are those of drawLine.
  if (direct.Draw(from.x(), from.y(), d.cp.x(), d.cp.y())) return TRUE;
  WithPenGaps(d, [&] { d.painter.drawLine(from, d.cp); });
  return TRUE;
}

CPoint CDC::GetCurrentPosition() const { return CPoint(impl_->cp.x(), impl_->cp.y()); }

BOOL CDC::Polyline(const POINT* points, int count) {
  DcImpl& d = *impl_;
  // Fewer than two points are refused with FALSE; a null pen is not an error and gives TRUE. The
  // current position is neither used nor moved.
  if (!points || count < 2) return FALSE;
  if (PenIsNull(d.penSpec) || !ApplyShape(d, true, false)) return TRUE;
  QPolygon poly;
  poly.reserve(count);
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  WithPenGaps(d, [&] { d.painter.drawPolyline(poly); });
  return TRUE;
}

BOOL CDC::PolyPolyline(const POINT* points, const DWORD* counts, int polylines) {
  if (!points || !counts) return FALSE;
  DcImpl& d = *impl_;
  if (PenIsNull(d.penSpec) || !ApplyShape(d, true, false)) return TRUE;
  // Single segments are written straight into the image where that gives
  // the painter's pixels; the others go to the painter one by one, as
  // LineTo, since a run of lines in one call joins some of them.
  DirectSegments direct(d);
  for (int i = 0; i < polylines; ++i) {
    // Runs of one point or none draw nothing, but the pointer still moves on by their count at the
    // end of the loop, or the following runs would start at the wrong point.
    const int n = int(counts[i]);
    if (n == 2) {
      // A segment without length draws nothing, as LineTo.
      const QPoint from(points[0].x, points[0].y), to(points[1].x, points[1].y);
      if (from != to && !direct.Draw(from.x(), from.y(), to.x(), to.y()))
        WithPenGaps(d, [&] { d.painter.drawLine(from, to); });
    } else if (n > 2) {
      QPolygon poly;
      poly.reserve(n);
      for (int k = 0; k < n; ++k) poly << QPoint(points[k].x, points[k].y);
      WithPenGaps(d, [&] { d.painter.drawPolyline(poly); });
    }
    points += counts[i];
  }
  return TRUE;
}

BOOL CDC::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  DcImpl& d = *impl_;
  // Width or height of zero leaves no ellipse to take the arc from; nothing is drawn, and that
  // counts as success. The shapes below do the same.
  if (PenIsNull(d.penSpec) || r == l || b == t) return TRUE;
  if (!ApplyShape(d, true, false)) return TRUE;
  QRectF box = ShapeBox(l, t, r, b);
  int a16, span16;
  // The two points need not lie on the ellipse: only the direction from its centre to each of them
  // counts.
  ArcAngles(box, QPoint(xs, ys), QPoint(xe, ye), a16, span16);
  WithPenGaps(d, [&] { d.painter.drawArc(box, a16, span16); });
  return TRUE;
}

BOOL CDC::Arc(const RECT* rect, POINT start, POINT end) {
  return rect ? Arc(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y) : FALSE;
}

// ---- shapes ----

BOOL CDC::Rectangle(int l, int t, int r, int b) {
  DcImpl& d = *impl_;
  if (r == l || b == t) return TRUE;
  if (!ApplyShape(d, true, true)) return TRUE;
  // A drawn outline covers one pixel more than the QRect's width, so one is taken off: from 0 to
  // 10 the width is 9 and the outline runs on columns 0 to 9, with the right edge left out as in
  // GDI. A one-pixel-wide rectangle gets width 0 and is drawn as a line.
  QRect box(std::min(l, r), std::min(t, b), std::abs(r - l) - 1, std::abs(b - t) - 1);
  if (box.width() < 0 || box.height() < 0) return TRUE;
  WithPenGaps(d, [&] { d.painter.drawRect(box); });
  return TRUE;
}

BOOL CDC::Rectangle(const RECT* rect) {
  return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h) {
  DcImpl& d = *impl_;
  if (r == l || b == t) return TRUE;
  if (!ApplyShape(d, true, true)) return TRUE;
  QRectF box = ShapeBox(l, t, r, b);
  // The corner arguments are the full width and height of the corner's ellipse, while Qt takes
  // radii, hence the halves.
  d.painter.drawRoundedRect(box, w / 2.0, h / 2.0);
  return TRUE;
}

BOOL CDC::RoundRect(const RECT* rect, POINT corner) {
  return rect ? RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y) : FALSE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
  DcImpl& d = *impl_;
  if (r == l || b == t) return TRUE;
  if (!ApplyShape(d, true, true)) return TRUE;
  QRectF box = ShapeBox(l, t, r, b);
  WithPenGaps(d, [&] { d.painter.drawEllipse(box); });
  return TRUE;
}

BOOL CDC::Ellipse(const RECT* rect) {
  return rect ? Ellipse(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  DcImpl& d = *impl_;
  if (r == l || b == t) return TRUE;
  if (!ApplyShape(d, true, true)) return TRUE;
  QRectF box = ShapeBox(l, t, r, b);
  int a16, span16;
  ArcAngles(box, QPoint(xs, ys), QPoint(xe, ye), a16, span16);
  d.painter.drawPie(box, a16, span16);
  return TRUE;
}

BOOL CDC::Pie(const RECT* rect, POINT start, POINT end) {
  return rect ? Pie(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y) : FALSE;
}

BOOL CDC::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  DcImpl& d = *impl_;
  if (r == l || b == t) return TRUE;
  if (!ApplyShape(d, true, true)) return TRUE;
  QRectF box = ShapeBox(l, t, r, b);
  int a16, span16;
  ArcAngles(box, QPoint(xs, ys), QPoint(xe, ye), a16, span16);
  d.painter.drawChord(box, a16, span16);
  return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
  DcImpl& d = *impl_;
  if (!points || count < 2) return FALSE;
  if (!ApplyShape(d, true, true)) return TRUE;
  QPolygon poly;
  poly.reserve(count);
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  // WINDING fills by winding number; any other mode stored by SetPolyFillMode fills alternately.
  Qt::FillRule rule = d.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
  WithPenGaps(d, [&] { d.painter.drawPolygon(poly, rule); });
  return TRUE;
}

BOOL CDC::PolyPolygon(const POINT* points, const int* counts, int polygons) {
  if (!points || !counts) return FALSE;
  for (int i = 0; i < polygons; ++i) {
    // Each polygon is drawn by itself, and the result is not looked at: one with fewer than two
    // points is passed over and the next still begins at the right place.
    Polygon(points, counts[i]);
    points += counts[i];
  }
  return TRUE;
}

// ---- fills and frames ----

void CDC::FillRect(const RECT* rect, CBrush* brush) {
  DcImpl& d = *impl_;
  // The brush passed in is used directly; the one selected in the context, the raster operation
  // and the pen play no part.
  GdiData* g = brush ? Lookup(brush->m_hObject, GdiKind::Brush) : nullptr;
  if (!rect || !g || g->brush.lbStyle == BS_NULL) return;
  QRect r = NormalizedLogical(*rect);
  if (r.isEmpty() || !Begin(d)) return;
  SetMode(d, QPainter::CompositionMode_SourceOver);
  // The painter draws only the lines of a hatch, so in OPAQUE mode the space between them is
  // filled with the background colour first.
  if (g->brush.lbStyle == BS_HATCHED && d.bkMode == OPAQUE) d.painter.fillRect(r, ToQColor(d.bkColor));
  d.painter.fillRect(r, MakeQBrush(g->brush, g->pattern, std::nullopt));
  MarkDrawn(d);
}

void CDC::FrameRect(const RECT* rect, CBrush* brush) {
  if (!rect || !brush) return;
  CRect r(rect);
  // The frame is four strips, each one logical unit thick, inside the rectangle; an empty
  // rectangle would otherwise still get strips.
  if (r.IsRectEmpty()) return;
  CRect edge(r.left, r.top, r.right, r.top + 1);
  FillRect(&edge, brush);
  edge.SetRect(r.left, r.bottom - 1, r.right, r.bottom);
  FillRect(&edge, brush);
  edge.SetRect(r.left, r.top, r.left + 1, r.bottom);
  FillRect(&edge, brush);
  edge.SetRect(r.right - 1, r.top, r.right, r.bottom);
  FillRect(&edge, brush);
}

void CDC::InvertRect(const RECT* rect) {
  DcImpl& d = *impl_;
  if (!rect) return;
  QRect r = NormalizedLogical(*rect);
  if (r.isEmpty() || !Begin(d)) return;
  // The screen's mask is inverted by exclusive-or with white; elsewhere the destination is
  // inverted and the white serves merely as a fill. Inverting the same rectangle again restores
  // it.
  SetMode(d, d.screen ? QPainter::RasterOp_SourceXorDestination : QPainter::RasterOp_NotDestination);
  d.painter.fillRect(r, Qt::white);
  MarkDrawn(d);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
  if (!rect) return;
  // As in MFC, the colour stays behind as the background colour. Callers that must not change it,
  // such as DrawEdge, save it and put it back.
  impl_->bkColor = color;
  FillDeviceRect(*impl_, NormalizedLogical(*rect), ToQColor(color));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
  if (!rect) return;
  Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  // The top and left strips stop one short, leaving the top-right and bottom-left corners to the
  // second colour. The other two use an extent of -1, which is normalised to the pixel before the
  // edge: with x 10 and cx 5 the right strip runs from 15 back to 14 and fills column 14.
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx, y, -1, cy, bottomRight);
  FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

BOOL CDC::DrawEdge(RECT* rect, UINT edge, UINT flags) {
  if (!rect) return FALSE;
  CRect r(rect);
  COLORREF saveBk = impl_->bkColor;
  // Draws one ring of the edge on the sides asked for. The top strip gives up its last pixel to
  // the right side, and the left strip to the bottom side, but only if those sides are drawn;
  // otherwise the corner would stay empty.
  auto side = [&](const CRect& box, COLORREF tl, COLORREF br) {
    if (flags & BF_TOP) FillSolidRect(box.left, box.top, box.Width() - ((flags & BF_RIGHT) ? 1 : 0), 1, tl);
    if (flags & BF_LEFT) FillSolidRect(box.left, box.top, 1, box.Height() - ((flags & BF_BOTTOM) ? 1 : 0), tl);
    if (flags & BF_RIGHT) FillSolidRect(box.right - 1, box.top, 1, box.Height(), br);
    if (flags & BF_BOTTOM) FillSolidRect(box.left, box.bottom - 1, box.Width(), 1, br);
  };
  // Moves inwards past the ring just drawn, on the same sides only, so the inner ring and the
  // middle lie directly against it.
  auto shrink = [&](CRect& box) {
    if (flags & BF_LEFT) ++box.left;
    if (flags & BF_TOP) ++box.top;
    if (flags & BF_RIGHT) --box.right;
    if (flags & BF_BOTTOM) --box.bottom;
  };
  // An edge is up to two rings, the outer drawn before the inner. For a rectangle from 0 to 10
  // with both rings on all sides, r ends as 2 to 8; BF_MIDDLE fills that part, and BF_ADJUST hands
  // it back to the caller.
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  if (flags & (BF_FLAT | BF_MONO)) {
    COLORREF c = (flags & BF_MONO) ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNSHADOW);
    if (outer) {
      side(r, c, c);
      shrink(r);
    }
    if (inner) {
      COLORREF in = (flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE);
      side(r, in, in);
      shrink(r);
    }
  } else {
    if (outer) {
      bool raised = outer & BDR_RAISEDOUTER;
      side(r, raised ? GetSysColor(COLOR_3DLIGHT) : GetSysColor(COLOR_BTNSHADOW),
           raised ? GetSysColor(COLOR_3DDKSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT));
      shrink(r);
    }
    if (inner) {
      bool raised = inner & BDR_RAISEDINNER;
      side(r, raised ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_3DDKSHADOW),
           raised ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_3DLIGHT));
      shrink(r);
    }
  }
  if (flags & BF_MIDDLE) FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
  // The sides were drawn with FillSolidRect, which changes the background colour.
  impl_->bkColor = saveBk;
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

void CDC::DrawFocusRect(const RECT* rect) {
  DcImpl& d = *impl_;
  if (!rect) return;
  QRect r = NormalizedLogical(*rect);
  if (r.isEmpty() || !Begin(d)) return;
  SetMode(d, d.screen ? QPainter::RasterOp_SourceXorDestination : QPainter::RasterOp_NotDestination);
  // Every other pixel of the outline, so that drawing it twice removes it.
  QPolygon dots;
  // No point may be listed twice, since inverting it twice would remove it. The rows therefore
  // take the corners, the columns start two below the top and stop before the bottom row, and a
  // rectangle one pixel high or wide skips the second side. For columns 0 to 4 and rows 0 to 3 the
  // points are columns 0, 2 and 4 on rows 0 and 3, and row 2 on columns 0 and 4.
  for (int x = r.left(); x <= r.right(); x += 2) {
    dots << QPoint(x, r.top());
    if (r.bottom() != r.top()) dots << QPoint(x, r.bottom());
  }
  for (int y = r.top() + 2; y < r.bottom(); y += 2) {
    dots << QPoint(r.left(), y);
    if (r.right() != r.left()) dots << QPoint(r.right(), y);
  }
  QPen pen(Qt::white);
  pen.setCosmetic(true);
  // Set straight on the painter, past the cached pen; ApplyShape notices the difference and sets
  // its own pen again.
  d.painter.setPen(pen);
  d.painter.drawPoints(dots);
  MarkDrawn(d);
}

BOOL CDC::DrawFrameControl(RECT* rect, UINT type, UINT state) {
  if (!rect) return FALSE;
  DcImpl& d = *impl_;
  CRect r(rect);
  COLORREF saveBk = d.bkColor;
  bool pushed = state & DFCS_PUSHED;
  bool flat = state & DFCS_FLAT;
  bool inactive = state & DFCS_INACTIVE;
  // The button surface shared by scroll arrows, caption buttons, push buttons and unknown types: a
  // fill, then a flat frame or a raised or sunken edge.
  auto face = [&] {
    FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    CRect e(r);
    if (flat) Draw3dRect(&e, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    else DrawEdge(&e, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  };
  COLORREF glyph = inactive ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT);
  // Draws the arrow in the glyph colour; dir is 0 up, 1 down, 2 left, and 3 right. In a 16 by 16
  // button s is 4, so the base is 8 long and the tip 4 away from it; the lower limit of 2 keeps
  // the arrow from vanishing in tiny buttons. A pushed button that is not flat moves it by one
  // pixel with the surface.
  auto triangle = [&](int dir) {
    CPoint c = r.CenterPoint();
    if (pushed && !flat) c.Offset(1, 1);
    int s = std::max(2, std::min(r.Width(), r.Height()) / 4);
    POINT p[3];
    switch (dir) {
      case 0: p[0] = {c.x - s, c.y + s / 2}; p[1] = {c.x + s, c.y + s / 2}; p[2] = {c.x, c.y - s / 2}; break;
      case 1: p[0] = {c.x - s, c.y - s / 2}; p[1] = {c.x + s, c.y - s / 2}; p[2] = {c.x, c.y + s / 2}; break;
      case 2: p[0] = {c.x + s / 2, c.y - s}; p[1] = {c.x + s / 2, c.y + s}; p[2] = {c.x - s / 2, c.y}; break;
      default: p[0] = {c.x - s / 2, c.y - s}; p[1] = {c.x - s / 2, c.y + s}; p[2] = {c.x + s / 2, c.y}; break;
    }
    CPen pen(PS_SOLID, 1, glyph);
    CBrush brush(glyph);
    CPen* op = SelectObject(&pen);
    CBrush* ob = SelectObject(&brush);
    // The arrow must cover what lies under it whatever operation the caller has set, so plain
    // copying is selected for the polygon and the old operation put back.
    int rop = SetROP2(R2_COPYPEN);
    Polygon(p, 3);
    SetROP2(rop);
    // The pen and brush are local objects, so the old ones go back before these are destroyed at
    // the end of the lambda.
    SelectObject(op);
    SelectObject(ob);
  };
  switch (type) {
    case DFC_SCROLL: {
      face();
      UINT kind = state & 0xFF;
      // Any kind that is not up, left or right gets the down arrow.
      triangle(kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1);
      break;
    }
    case DFC_BUTTON: {
      if (state & DFCS_BUTTONRADIO) {
        CBrush white(GetSysColor(COLOR_WINDOW));
        CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        CPen* op = SelectObject(&shadow);
        CBrush* ob = SelectObject(&white);
        Ellipse(&r);
        if (state & DFCS_CHECKED) {
          CBrush dot(glyph);
          SelectObject(&dot);
          CRect in(r);
          // Taking a third off each side leaves a dot about a third of the button's size in the
          // middle.
          in.DeflateRect(r.Width() / 3, r.Height() / 3);
          Ellipse(&in);
          SelectObject(&white);
        }
        SelectObject(op);
        SelectObject(ob);
      } else if ((state & 0xFF) == DFCS_BUTTONPUSH) {
        face();
      } else {
        FillSolidRect(&r, inactive ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
        CRect e(r);
        if (flat) Draw3dRect(&e, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        else DrawEdge(&e, EDGE_SUNKEN, BF_RECT);
        if (state & DFCS_CHECKED) {
          CPen mark(PS_SOLID, 2, glyph);
          CPen* op = SelectObject(&mark);
          int w = r.Width(), h = r.Height();
          // The tick is two strokes placed by fractions of the box, so it grows with it: in a 20
          // by 20 box it runs from (5,10) to (8,14) to (15,6).
          MoveTo(r.left + w / 4, r.top + h / 2);
          LineTo(r.left + w * 2 / 5, r.top + h * 7 / 10);
          LineTo(r.left + w * 3 / 4, r.top + h * 3 / 10);
          SelectObject(op);
        }
      }
      break;
    }
    case DFC_CAPTION: {
      face();
      CPen pen(PS_SOLID, 1, glyph);
      CPen* op = SelectObject(&pen);
      CRect in(r);
      in.DeflateRect(r.Width() / 4, r.Height() / 4);
      UINT kind = state & 0xFF;
      if (kind == DFCS_CAPTIONCLOSE) {
        MoveTo(in.left, in.top);
        LineTo(in.right, in.bottom);
        MoveTo(in.right - 1, in.top);
        LineTo(in.left - 1, in.bottom);
      } else if (kind == DFCS_CAPTIONMIN) {
        MoveTo(in.left, in.bottom - 1);
        LineTo(in.right, in.bottom - 1);
      } else {
        // With the null brush the rectangle is an outline only and the button face shows inside
        // it. This branch draws the same box for all kinds besides close and minimise.
        CBrush* ob = static_cast<CBrush*>(SelectStockObject(NULL_BRUSH));
        Rectangle(&in);
        SelectObject(ob);
      }
      SelectObject(op);
      break;
    }
    default: face(); break;
  }
  d.bkColor = saveBk;
  return TRUE;
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush) {
  DcImpl& d = *impl_;
  GdiData* rg = region ? Lookup(region->m_hObject, GdiKind::Region) : nullptr;
  GdiData* br = brush ? Lookup(brush->m_hObject, GdiKind::Brush) : nullptr;
  if (!rg || !br || !Begin(d)) return FALSE;
  SetMode(d, QPainter::CompositionMode_SourceOver);
  QBrush qb = MakeQBrush(br->brush, br->pattern, std::nullopt);
  // A region's rectangles are taken as logical coordinates and go through the transform, unlike a
  // region used as a clip.
  for (const QRect& r : rg->region) d.painter.fillRect(r, qb);
  MarkDrawn(d);
  return TRUE;
}

BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
  GdiData* rg = region ? Lookup(region->m_hObject, GdiKind::Region) : nullptr;
  if (!rg || !brush) return FALSE;
  // A pixel stays in shrunk if the region also covers each pixel up to width and height away from
  // it; the rest is the frame. A 10 by 10 square with width and height 1 shrinks to 8 by 8 and
  // leaves a ring of 36 pixels. The number of intersections is (2 * width + 1) * (2 * height + 1),
  // so wide frames are costly.
  QRegion inner = rg->region;
  QRegion shrunk = inner;
  for (int dx = -width; dx <= width; ++dx)
    for (int dy = -height; dy <= height; ++dy) shrunk &= inner.translated(dx, dy);
  CRgn frame;
  frame.CreateRectRgn(0, 0, 0, 0);
  Lookup(frame.m_hObject)->region = inner.subtracted(shrunk);
  return FillRgn(&frame, brush);
}

BOOL CDC::PaintRgn(CRgn* region) { return FillRgn(region, GetCurrentBrush()); }

BOOL CDC::InvertRgn(CRgn* region) {
  GdiData* rg = region ? Lookup(region->m_hObject, GdiKind::Region) : nullptr;
  if (!rg) return FALSE;
  // The rectangles of a QRegion do not overlap, so no pixel is inverted twice.
  for (const QRect& r : rg->region) {
    RECT rr = FromQRect(r);
    InvertRect(&rr);
  }
  return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  // The result of the drawing is not passed on: the colour asked for is returned even if the pixel
  // was clipped away.
  SetPixelV(x, y, color);
  return color;
}

BOOL CDC::SetPixelV(int x, int y, COLORREF color) {
  DcImpl& d = *impl_;
  if (!Begin(d)) return FALSE;
  SetMode(d, QPainter::CompositionMode_SourceOver);
  d.painter.fillRect(QRect(x, y, 1, 1), ToQColor(color));
  MarkDrawn(d);
  return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const {
  const DcImpl& d = *impl_;
  if (!d.image) return CLR_INVALID;
  // The point is mapped to image pixels. The bounds are compared in these, the clip after taking
  // the origin off again, since it is kept relative to it. A point outside any of them gives
  // CLR_INVALID, as in a context without an image.
  QPoint p = ImageTransform(d).map(QPoint(x, y));
  if (!d.bounds.contains(p) || !d.image->rect().contains(p)) return CLR_INVALID;
  if (d.clip && !d.clip->contains(p - d.origin)) return CLR_INVALID;
  return FromQColor(QColor::fromRgb(d.image->pixel(p)));
}

BOOL CDC::FillGradient(const RECT* rect, COLORREF from, COLORREF to, BOOL vertical) {
  DcImpl& d = *impl_;
  if (!rect) return FALSE;
  QRect r = NormalizedLogical(*rect);
  if (r.isEmpty() || !Begin(d)) return FALSE;
  // QRect's bottom and right are the last row and column inside the box, so the second colour is
  // reached within the rectangle and not one step past it.
  QLinearGradient g(r.topLeft(), vertical ? QPointF(r.left(), r.bottom()) : QPointF(r.right(), r.top()));
  g.setColorAt(0, ToQColor(from));
  g.setColorAt(1, ToQColor(to));
  SetMode(d, QPainter::CompositionMode_SourceOver);
  d.painter.fillRect(r, g);
  MarkDrawn(d);
  return TRUE;
}

// ---- text ----

namespace {

// Whether a run may be drawn from its shaped glyphs: left-to-right text of
// one line without tabs, controls or right-to-left letters, in a font of pixels without lines, on
// a painter of pixels (not a printer's) that only moves. Anything else goes
// through drawText.
bool DrawsShaped(const DcImpl& d, const QString& s) {
  // A false answer costs speed, not text, so doubtful cases belong here. The glyphs were shaped
  // for one scale and one direction, hence the tests for a translating transform and for letters
  // or marks that change the direction.
  const QFont& f = d.qfont;
  const QPaintEngine* engine = d.painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || f.pixelSize() <= 0 || f.underline() || f.strikeOut() ||
      f.overline() ||
      d.painter.transform().type() > QTransform::TxTranslate || d.painter.layoutDirection() == Qt::RightToLeft)
    return false;
  for (QChar c : s) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    switch (c.direction()) {
      case QChar::DirR: case QChar::DirAL: case QChar::DirAN: case QChar::DirRLE: case QChar::DirRLO:
      case QChar::DirLRE: case QChar::DirLRO: case QChar::DirPDF: case QChar::DirRLI: case QChar::DirLRI:
      case QChar::DirFSI: case QChar::DirPDI: case QChar::DirB: case QChar::DirS:
        return false;
      default:
        break;
    }
  }
  return true;
}

void DrawTextRun(DcImpl& d, QPointF topLeft, const QString& s, const QFontMetrics& fm, qreal width) {
  // Draws one line with its cell's top-left corner at topLeft. The width is used for the opaque
  // background alone, so ExtTextOut may pass 0 in transparent mode. Call PrepareText first: Shaped
  // takes the painter's font but stores the glyphs under d.qfont, and the two must be the same.
  if (d.bkMode == OPAQUE) d.painter.fillRect(QRectF(topLeft, QSizeF(width, fm.height())), ToQColor(d.bkColor));
  d.painter.setPen(ToQColor(d.textColor));
  // Both ways of drawing below expect a point on the base line, which lies the font's ascent under
  // the top of the cell.
  const QPointF base(topLeft.x(), topLeft.y() + fm.ascent());
  if (!DrawsShaped(d, s)) {
    d.painter.drawText(base, s);
    return;
  }
  if (!d.widths) d.widths = TextWidths::For(d.qfont);
  for (const QGlyphRun& run : d.widths->Shaped(s, d.painter)) d.painter.drawGlyphRun(base, run);
}

void PrepareText(DcImpl& d) {
  SetMode(d, QPainter::CompositionMode_SourceOver);
  // Setting a font on the painter costs time, so it is done once per font and painter; Begin and
  // SelectFontData clear the flag.
  if (!d.fontApplied) {
    d.painter.setFont(d.qfont);
    d.fontApplied = true;
  }
  MarkDrawn(d);
}

}  // namespace

BOOL CDC::TextOut(int x, int y, const char* text, int count) {
  return ExtTextOut(x, y, 0, nullptr, text, count, nullptr);
}

BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const CString& text, const int* dx) {
  return ExtTextOut(x, y, options, rect, text.GetString(), text.GetLength(), dx);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, int count, const int* dx) {
  DcImpl& d = *impl_;
  if (!Begin(d)) return FALSE;
  // The opaque rectangle is filled even when the text is empty, which is how it serves as a plain
  // fill. Filling also comes before the clip below is narrowed.
  if ((options & ETO_OPAQUE) && rect) FillDeviceRect(d, NormalizedLogical(*rect), ToQColor(d.bkColor));
  QString s = Text(text, count);
  if (s.isEmpty()) return TRUE;
  PrepareText(d);
  const QFontMetrics& fm = Metrics(d);
  QPointF ref = (d.textAlign & TA_UPDATECP) ? QPointF(d.cp) : QPointF(x, y);
  // The run's width places centred and right-aligned text, fills an opaque
  // background and moves the current position; plain runs skip measuring,
  // which would shape the text a second time.
  const bool needWidth = (d.textAlign & (TA_CENTER | TA_RIGHT | TA_UPDATECP)) || d.bkMode == OPAQUE;
  qreal width = 0;
  if (dx) {
    // The distances go with the decoded string, one for each UTF-16 unit and not for each byte, so
    // the array must hold s.size() entries.
    for (int i = 0; i < s.size(); ++i) width += dx[i];
  } else if (needWidth) {
    width = Advance(d, s);
  }
  bool clipped = (options & ETO_CLIPPED) && rect;
  if (clipped) {
    d.painter.save();
    d.painter.setClipRect(NormalizedLogical(*rect), Qt::IntersectClip);
  }
  int esc = FontEscapement(d);
  if (esc != 0) {
    d.painter.save();
    d.painter.translate(ref);
    // The escapement is in tenths of a degree counter-clockwise and Qt turns clockwise, hence the
    // sign: 900 becomes -90 and the text runs upwards. The painter is moved to the reference point
    // first, so the cell is placed around (0,0) and turns about that point.
    d.painter.rotate(-esc / 10.0);
    DrawTextRun(d, CellTopLeft(d, QPointF(0, 0), width, fm), s, fm, width);
    d.painter.restore();
  } else if (dx) {
    QPointF tl = CellTopLeft(d, ref, width, fm);
    if (d.bkMode == OPAQUE) d.painter.fillRect(QRectF(tl, QSizeF(width, fm.height())), ToQColor(d.bkColor));
    d.painter.setPen(ToQColor(d.textColor));
    // Each character is drawn at its own place, and cx moves on by the given distance whatever the
    // glyph's real width is.
    qreal cx = tl.x();
    for (int i = 0; i < s.size(); ++i) {
      d.painter.drawText(QPointF(cx, tl.y() + fm.ascent()), QString(s[i]));
      cx += dx[i];
    }
  } else {
    DrawTextRun(d, CellTopLeft(d, ref, width, fm), s, fm, width);
  }
  if (clipped) {
    d.painter.restore();
    d.clipDirty = d.transformDirty = true;
  }
  if (d.textAlign & TA_UPDATECP) {
    UINT h = d.textAlign & (TA_CENTER | TA_RIGHT);
    // Left-aligned text moves the position to its right end, right-aligned text to its left end,
    // and centred text leaves it. The next run then joins on.
    if (h == TA_LEFT) d.cp.rx() += int(std::lround(width));
    else if (h == TA_RIGHT) d.cp.rx() -= int(std::lround(width));
  }
  return TRUE;
}

namespace {

// Removes the '&' prefixes ("&&" stands for one '&'); the underlined
// character's index is returned (or -1).
QString StripPrefixes(const QString& s, int& underline) {
  QString out;
  underline = -1;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    // A lone '&' at the very end has nothing to mark and is kept. For "&File && &More" the result
    // is "File & More" with index 0: the first marked character counts, and later marks are merely
    // removed. The index refers to the stripped text.
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != '&' && underline < 0) underline = int(out.size());
    }
    out += s[i];
  }
  return out;
}

QString ExpandTabs(const QString& s, const QFontMetrics& fm) {
  if (!s.contains('\t')) return s;
  // Tab stops stand eight average characters apart. With stops every 48 pixels, a tab at 60 moves
  // to 96; the gap of 36 with spaces 5 wide needs 8 of them, rounded up. The running width is set
  // to the stop itself, so rounding does not add up over several tabs.
  int tab = std::max(1, fm.averageCharWidth() * 8);
  QString out;
  int width = 0;
  for (QChar c : s) {
    if (c == '\n') {
      out += c;
      width = 0;
    } else if (c == '\t') {
      int next = (width / tab + 1) * tab;
      int spaces = std::max(1, (next - width + fm.horizontalAdvance(' ') - 1) / std::max(1, fm.horizontalAdvance(' ')));
      out += QString(spaces, ' ');
      width = next;
    } else {
      out += c;
      width += fm.horizontalAdvance(c);
    }
  }
  return out;
}

// Closing punctuation never starts a line, opening punctuation never ends one.
bool NoLineStart(QChar c) {
  static const QString kClosing = QStringLiteral(
      ",.;:?!)]}%\u3001\u3002\uFF0C\uFF0E\uFF1B\uFF1A\uFF1F\uFF01\uFF09\uFF3D\uFF5D\uFF05"
      "\u300D\u300F\u3011\u300B\u3009\u3015\u3017\u201D\u2019\u2026\u00B7\u30FB\u2014");
  return kClosing.contains(c);
}

bool NoLineEnd(QChar c) {
  static const QString kOpening = QStringLiteral(
      "([{\uFF08\uFF3B\uFF5B\u300C\u300E\u3010\u300A\u3008\u3014\u3016\u201C\u2018");
  return kOpening.contains(c);
}

// Lines of a text for a width (no wrapping when width is negative).
QStringList BreakLines(const QString& text, const QFontMetrics& fm, int width, bool wrap) {
  QString normalized = text;
  // Replaced before the single '\r', or each "\r\n" would become two line ends.
  normalized.replace("\r\n", "\n");
  normalized.replace('\r', '\n');
  QStringList paragraphs = normalized.split('\n');
  // Without wrapping, or with no width to wrap to, lines are split at line ends only. An empty
  // text still gives one empty line, so its height is that of one line.
  if (!wrap || width <= 0) return paragraphs;
  QStringList lines;
  for (const QString& para : paragraphs) {
    if (para.isEmpty()) {
      lines << QString();
      continue;
    }
    // Greedy breaking: at spaces for Latin text, between any two characters
    // of CJK text, and inside a word only when the word alone is too wide.
    int start = 0;
    while (start < para.size()) {
      int lastBreak = -1;
      int i = start;
      qreal w = 0;
      for (; i < para.size(); ++i) {
        qreal cw = fm.horizontalAdvance(para[i]);
        // The test for i > start lets at least one character onto each line, even one wider than
        // the line; otherwise start would not move and the loop would not end.
        if (w + cw > width && i > start) break;
        w += cw;
        if (para[i] == ' ') {
          lastBreak = i + 1;
        } else if (para[i].unicode() >= 0x2E80 && !NoLineEnd(para[i]) &&
                   (i + 1 >= para.size() || !NoLineStart(para[i + 1]))) {
          lastBreak = i + 1;
        }
      }
      if (i >= para.size()) {
        lines << para.mid(start);
        break;
      }
      // Breaks after the last place allowed, or before the character that did not fit if there was
      // none. For "ab cd" with characters 10 wide and a width of 35, 'c' overflows at index 3 and
      // the break after the space is also 3, giving "ab" and "cd" once the trailing space is cut.
      int end = lastBreak > start ? lastBreak : i;
      QString line = para.mid(start, end - start);
      while (line.endsWith(' ')) line.chop(1);
      lines << line;
      start = end;
      while (start < para.size() && para[start] == ' ') ++start;
    }
  }
  return lines;
}

}  // namespace

int CDC::DrawText(const CString& text, RECT* rect, UINT format) {
  return DrawText(text.GetString(), text.GetLength(), rect, format);
}

int CDC::DrawText(const char* text, int count, RECT* rect, UINT format) {
  DcImpl& d = *impl_;
  // Works in stages: clean the text, split it into lines, shorten them, measure, place, draw. The
  // text alignment and current position of the context are not used; the format flags alone place
  // the text.
  if (!rect) return 0;
  QString s = Text(text, count);
  const QFontMetrics& fm = Metrics(d);
  int underline = -1;
  if (!(format & DT_NOPREFIX)) s = StripPrefixes(s, underline);
  if (format & DT_EXPANDTABS) s = ExpandTabs(s, fm);
  bool single = format & DT_SINGLELINE;
  int lineHeight = fm.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
  CRect r(rect);
  QStringList lines;
  if (single) {
    QString one = s;
    // A single line has no line ends, so they become spaces, with "\r\n" counting as one.
    one.replace("\r\n", " ");
    one.replace('\n', ' ');
    one.replace('\r', ' ');
    lines << one;
  } else {
    lines = BreakLines(s, fm, r.Width(), (format & DT_WORDBREAK) != 0);
  }
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
    for (QString& line : lines)
      if (Advance(d, line) > r.Width()) line = fm.elidedText(line, mode, std::max(0, r.Width()));
  }
  int widest = 0;
  std::vector<int> widths;
  widths.reserve(size_t(lines.size()));
  for (const QString& line : lines) {
    widths.push_back(Advance(d, line));
    widest = std::max(widest, widths.back());
  }
  int height = lineHeight * int(lines.size());
  // Measuring ends here, before Begin, so it works on a context that has nothing to paint on. Left
  // and top stay, right and bottom are moved to fit the text.
  if (format & DT_CALCRECT) {
    if (!(format & DT_WORDBREAK) || single) rect->right = rect->left + widest;
    else rect->right = rect->left + std::max(widest, 0);
    rect->bottom = rect->top + height;
    return height;
  }
  int top = r.top;
  // Vertical placing holds for single lines only. In a rectangle 40 high with a line height of 16,
  // DT_VCENTER puts the text 12 below the top, and the return value is 28, the distance from the
  // rectangle's top to the bottom of the text.
  if (single) {
    if (format & DT_VCENTER) top = r.top + (r.Height() - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = r.bottom - lineHeight;
  }
  if (s.isEmpty()) return (format & (DT_VCENTER | DT_BOTTOM)) && single ? top - r.top + lineHeight : height;
  if (!Begin(d)) return 0;
  PrepareText(d);
  bool clip = !(format & DT_NOCLIP);
  bool saved = false;
  // The clip is set up only when something sticks out, as saving and restoring the painter is not
  // free and most labels fit.
  if (clip && (widest > r.Width() || top < r.top || top + height > r.bottom)) {
    d.painter.save();
    d.painter.setClipRect(QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())),
                          Qt::IntersectClip);
    saved = true;
  }
  int y = top;
  int offset = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const int w = widths[size_t(i)];
    int x = r.left;
    if (format & DT_CENTER) x = r.left + (r.Width() - w) / 2;
    else if (format & DT_RIGHT) x = r.right - w;
    DrawTextRun(d, QPointF(x, y), line, fm, w);
    if (underline >= offset && underline < offset + line.size() && !(format & DT_HIDEPREFIX)) {
      int ux = x + fm.horizontalAdvance(line.left(underline - offset));
      int uw = fm.horizontalAdvance(line[underline - offset]);
      d.painter.fillRect(QRect(ux, y + fm.ascent() + 1, uw, 1), ToQColor(d.textColor));
    }
    offset += int(line.size());
    y += lineHeight;
  }
  if (saved) {
    d.painter.restore();
    // The clip was changed on the painter without Begin, so Begin is made to lay down clip and
    // transform anew.
    d.clipDirty = d.transformDirty = true;
  }
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return top - r.top + lineHeight;
  return height;
}

CSize CDC::GetTextExtent(const char* text, int count) const {
  // Measures without starting the painter. The method is const, yet it fills the metrics and width
  // caches behind impl_. The text counts as one line, so the height is that of the font.
  const QFontMetrics& fm = Metrics(*impl_);
  return CSize(Advance(*impl_, Text(text, count)), fm.height());
}

CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }

CSize CDC::GetTabbedTextExtent(const char* text, int count, int, const int*) const {
  const QFontMetrics& fm = Metrics(*impl_);
  // The caller's tab stops are ignored in favour of the spacing of ExpandTabs.
  QString s = ExpandTabs(Text(text, count), fm);
  return CSize(fm.horizontalAdvance(s), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
  if (!tm) return FALSE;
  const DcImpl& d = *impl_;
  const QFontMetrics& fm = Metrics(const_cast<DcImpl&>(d));
  *tm = TEXTMETRIC{};
  tm->tmHeight = fm.height();
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  // The em height is the font's pixel size, or the cell height if the font has none. With a size
  // of 12 and a cell height of 15, the internal leading is 3.
  int em = d.qfont.pixelSize() > 0 ? d.qfont.pixelSize() : fm.height();
  tm->tmInternalLeading = std::max(0, fm.height() - em);
  tm->tmExternalLeading = std::max(0, fm.leading());
  tm->tmAveCharWidth = fm.averageCharWidth();
  tm->tmMaxCharWidth = fm.maxWidth();
  tm->tmWeight = d.qfont.weight();
  tm->tmItalic = d.qfont.italic() ? 1 : 0;
  tm->tmUnderlined = d.qfont.underline() ? 1 : 0;
  tm->tmStruckOut = d.qfont.strikeOut() ? 1 : 0;
  tm->tmPitchAndFamily = d.qfont.fixedPitch() ? 0 : 1;  // the bit set means variable pitch
  tm->tmCharSet = GB2312_CHARSET;
  tm->tmFirstChar = ' ';
  tm->tmLastChar = '~';
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  return TRUE;
}

int CDC::GetTextFace(int size, char* face) const {
  GdiData* g = Lookup(impl_->font, GdiKind::Font);
  if (!g || !face || size <= 0) return 0;
  int n = int(strnlen(g->font.lfFaceName, LF_FACESIZE));
  // The size includes the terminating zero: a buffer of 5 gets 4 bytes of a longer name and the
  // zero. The length returned does not count the zero.
  n = std::min(n, size - 1);
  std::memcpy(face, g->font.lfFaceName, size_t(n));
  face[n] = 0;
  return n;
}

BOOL CDC::GetCharWidth(UINT first, UINT last, int* widths) const {
  // The array needs last - first + 1 entries, since both ends are included. Each code is taken as
  // one UTF-16 unit.
  if (!widths || last < first) return FALSE;
  const QFontMetrics& fm = Metrics(*impl_);
  for (UINT c = first; c <= last; ++c) widths[c - first] = fm.horizontalAdvance(QChar(char16_t(c)));
  return TRUE;
}

// ---- blits ----

namespace {

bool Blit(DcImpl& d, int x, int y, int w, int h, DcImpl* s, int xs, int ys, int ws, int hs, DWORD rop,
          bool stretch) {
  bool needsSource, pattern, supported;
  QPainter::CompositionMode mode = Rop3Mode(rop, needsSource, pattern, supported);
  if (!supported) qCDebug(lcUiGdi) << "raster operation" << Qt::hex << rop << "drawn as a copy";
  if (w == 0 || h == 0) return TRUE;
  // Operations without a source are fills, so they work with a null source context; PatBlt depends
  // on this. The others fail below when there is no source.
  if (!needsSource) {
    if (!Begin(d)) return FALSE;
    SetMode(d, mode);
    QRect r = NormalizedLogical(RECT{x, y, x + w, y + h});
    if (pattern) d.painter.fillRect(r, MakeQBrush(d.brushSpec, d.brushPattern, std::nullopt));
    else d.painter.fillRect(r, Qt::white);
    MarkDrawn(d);
    return TRUE;
  }
  if (!s) return FALSE;
  QRect src;
  if (!SourceRect(*s, xs, ys, stretch ? ws : w, stretch ? hs : h, src)) return FALSE;
  QImage piece;
  bool mirrorX = false, mirrorY = false;
  // A negative extent runs from the given edge backwards, that edge's
  // pixel included, and mirrors the picture.
  if (src.width() < 0) {
    // With the edge at 9 and a width of -10, the rectangle becomes columns 0 to 9: the given pixel
    // stays included, hence the plus one.
    src = QRect(src.left() + src.width() + 1, src.top(), -src.width(), src.height());
    mirrorX = true;
  }
  if (src.height() < 0) {
    src = QRect(src.left(), src.top() + src.height() + 1, src.width(), -src.height());
    mirrorY = true;
  }
  QRect dst = QRect(x, y, w, h);
  if (w < 0) {
    dst = QRect(x + w + 1, y, -w, h);
    // Toggled rather than set: when source and destination both run backwards the two mirrorings
    // cancel out.
    mirrorX = !mirrorX;
  }
  if (h < 0) {
    dst = QRect(dst.left(), y + h + 1, dst.width(), -h);
    mirrorY = !mirrorY;
  }
  // Copying within one image would read pixels already overwritten, so the piece is taken out
  // before painting. Two contexts may share an image, which is why images are compared and not
  // contexts.
  bool same = s->image == d.image;
  if (same || mirrorX || mirrorY) {
    piece = s->image->copy(src);
    if (mirrorX || mirrorY) piece = piece.mirrored(mirrorX, mirrorY);
  }
  if (!Begin(d)) return FALSE;
  SetMode(d, mode);
  bool smooth = stretch && s->owner && d.stretchMode == HALFTONE;
  // Set for each blit because the hint stays on the painter; otherwise a HALFTONE stretch would
  // smooth those that follow.
  d.painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  if (!piece.isNull()) d.painter.drawImage(dst, piece);
  else d.painter.drawImage(dst, *s->image, src);
  MarkDrawn(d);
  return TRUE;
}

}  // namespace

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop) {
  return Blit(*impl_, x, y, width, height, source ? source->impl_ : nullptr, xSrc, ySrc, width, height, rop,
              false)
             ? TRUE
             : FALSE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop) {
  return Blit(*impl_, x, y, width, height, source ? source->impl_ : nullptr, xSrc, ySrc, srcWidth, srcHeight,
              rop, true)
             ? TRUE
             : FALSE;
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, UINT maskColor) {
  DcImpl& d = *impl_;
  if (!source || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
  // Negative extents are refused above: this method does not mirror.
  QRect src;
  if (!SourceRect(*source->impl_, xSrc, ySrc, srcWidth, srcHeight, src)) return FALSE;
  // Premultiplied pixels: the painter stretches them directly, other
  // formats through a slow general path.
  QImage piece = source->impl_->image->copy(src).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The key is compared by colour alone, without alpha. A matching pixel becomes zero, fully
  // transparent in premultiplied form, so SourceOver leaves the destination as it is there.
  QRgb key = ToQColor(maskColor).rgb() & 0xFFFFFF;
  for (int row = 0; row < piece.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(piece.scanLine(row));
    for (int col = 0; col < piece.width(); ++col)
      if ((line[col] & 0xFFFFFF) == key) line[col] = 0;
  }
  if (!Begin(d)) return FALSE;
  SetMode(d, QPainter::CompositionMode_SourceOver);
  // Smoothing would blend the cleared pixels with their neighbours and soften the edge of the
  // shape.
  d.painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  d.painter.drawImage(QRect(x, y, width, height), piece);
  MarkDrawn(d);
  return TRUE;
}

BOOL CDC::AlphaBlend(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, BYTE opacity) {
  DcImpl& d = *impl_;
  if (!source || width <= 0 || height <= 0) return FALSE;
  QRect src;
  if (!SourceRect(*source->impl_, xSrc, ySrc, srcWidth, srcHeight, src)) return FALSE;
  QImage piece = source->impl_->image->copy(src);
  if (!Begin(d)) return FALSE;
  SetMode(d, QPainter::CompositionMode_SourceOver);
  // One opacity for the whole picture: 255 is 1.0 and 128 about 0.5. It multiplies any alpha the
  // pixels have, and must go back to 1.0 because it would stay on the painter for later drawing.
  d.painter.setOpacity(opacity / 255.0);
  d.painter.drawImage(QRect(x, y, width, height), piece);
  d.painter.setOpacity(1.0);
  MarkDrawn(d);
  return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  return Blit(*impl_, x, y, width, height, nullptr, 0, 0, 0, 0, rop, false) ? TRUE : FALSE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return DrawImageAt(*impl_, x, y, IconImage(icon)) ? TRUE : FALSE; }

int CDC::GetDeviceCaps(int index) const {
  const DcImpl& d = *impl_;
  // The size and resolution of what is painted on matter for printing; other contexts report the
  // screen's size, whatever the size of their bitmap, and 96 dots per inch if they have no device.
  QSize size = d.image ? d.image->size() : d.device ? QSize(d.device->width(), d.device->height()) : QSize();
  int dpi = d.device ? d.device->logicalDpiX() : (d.printing && d.image) ? d.image->logicalDpiX() : 96;
  switch (index) {
    case HORZRES: return d.printing ? size.width() : GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return d.printing ? size.height() : GetSystemMetrics(SM_CYSCREEN);
    // Pixels to millimetres in whole numbers, with 25.4 mm to the inch written as 254 over 10:
    // 1920 pixels at 96 dots give 1920 * 254 / 960 = 508.
    case HORZSIZE: return (d.printing ? size.width() : GetSystemMetrics(SM_CXSCREEN)) * 254 / (dpi * 10);
    case VERTSIZE: return (d.printing ? size.height() : GetSystemMetrics(SM_CYSCREEN)) * 254 / (dpi * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi;
    case PHYSICALWIDTH:
    case PHYSICALHEIGHT:
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: {
      // The drawable area lies inside the page by its margins.
      QRect full(QPoint(0, 0), size), paint(QPoint(0, 0), size);
      if (d.pdf) {
        full = d.pdf->pageLayout().fullRectPixels(d.pdf->resolution());
        // The paint rectangle is the page less its margins, so its left and top are the offsets.
        // Without a PDF writer both rectangles are equal and the offsets are 0.
        paint = d.pdf->pageLayout().paintRectPixels(d.pdf->resolution());
      }
      if (index == PHYSICALWIDTH) return full.width();
      if (index == PHYSICALHEIGHT) return full.height();
      return index == PHYSICALOFFSETX ? paint.left() : paint.top();
    }
    default: return 0;
  }
}

// ---- printing ----

int CDC::StartDoc(const char*) {
  DcImpl& d = *impl_;
  // The printing flag has to be set before this call, which only checks it; no page is open yet.
  if (!d.printing) return -1;
  return 1;
}

int CDC::StartPage() {
  DcImpl& d = *impl_;
  if (!d.printing || d.pageOpen) return -1;
  // Set before Begin, which refuses to start a painter on a print job without an open page.
  d.pageOpen = true;
  if (!Begin(d)) return -1;
  // The writer's first sheet exists already; later pages start a new one.
  if (d.pagesStarted > 0 && d.pdf) d.pdf->newPage();
  ++d.pagesStarted;
  return 1;
}

int CDC::EndPage() {
  DcImpl& d = *impl_;
  if (!d.printing || !d.pageOpen) return -1;
  // The painter is left running, so that newPage can continue the same document; EndDoc ends it.
  d.pageOpen = false;
  return 1;
}

int CDC::EndDoc() {
  DcImpl& d = *impl_;
  if (!d.printing) return -1;
  // The order matters: the painter must be off the writer before the writer is destroyed, and the
  // device pointer is cleared first so that it does not dangle.
  EndPainter(d);
  d.printing = false;
  d.pageOpen = false;
  // The writer finishes the file when it goes.
  if (d.pdf) {
    d.device = nullptr;
    d.pdf.reset();
  }
  return 1;
}

int CDC::AbortDoc() { return EndDoc(); }

BOOL CDC::IsPrinting() const { return impl_->printing ? TRUE : FALSE; }
