// What the engine keeps for its painting: the back buffer, reused while the
// chart's size holds, and the pens and brushes of one paint by style, width
// and colour, so that no bar or segment makes its own.
#pragma once

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "dc.h"

// Line segments of one pen gathered and drawn in one call.
class SegmentBatch {
 public:
  void Add(int x1, int y1, int x2, int y2) {
    points_.push_back(POINT{x1, y1});
    points_.push_back(POINT{x2, y2});
  }
  // Draws them with the context's pen and empties the batch.
  void Flush(CDC* dc) {
    if (points_.empty()) return;
    counts_.assign(points_.size() / 2, 2);
    dc->PolyPolyline(points_.data(), counts_.data(), int(counts_.size()));
    points_.clear();
  }
  bool Empty() const { return points_.empty(); }

 private:
  std::vector<POINT> points_;
  std::vector<DWORD> counts_;
};

struct KLinePaintCache {
  CDC memDC;
  CBitmap bitmap;
  CGdiObject* oldBitmap = nullptr;
  int width = 0, height = 0;
  bool ready = false;
  std::map<std::tuple<int, int, COLORREF>, std::unique_ptr<CPen>> pens;
  std::map<COLORREF, std::unique_ptr<CBrush>> brushes;
  // Kept for their storage between uses.
  SegmentBatch batch;
  // The bars' wicks and lines by colour while the main pane draws its bars.
  std::map<COLORREF, SegmentBatch> barLines;
  bool gatherBarLines = false;

  CPen* Pen(int style, int width, COLORREF colour) {
    auto& slot = pens[{style, width, colour}];
    if (!slot) slot = std::make_unique<CPen>(style, width, colour);
    return slot.get();
  }
  CBrush* Brush(COLORREF colour) {
    auto& slot = brushes[colour];
    if (!slot) slot = std::make_unique<CBrush>(colour);
    return slot.get();
  }
  // A new paint: the pens and brushes of the last one go.
  void BeginPaint() {
    pens.clear();
    brushes.clear();
  }
  ~KLinePaintCache() {
    if (ready && oldBitmap) memDC.SelectObject(oldBitmap);
  }
};

// Selects a kept pen for the lifetime of the object and puts the old one back.
class KeptPen {
 public:
  KeptPen(CDC* dc, KLinePaintCache& cache, int style, int width, COLORREF colour)
      : dc_(dc), old_(dc->SelectObject(cache.Pen(style, width, colour))) {}
  ~KeptPen() { dc_->SelectObject(old_); }
  KeptPen(const KeptPen&) = delete;
  KeptPen& operator=(const KeptPen&) = delete;

 private:
  CDC* dc_;
  CPen* old_;
};
