// The test drawing-tool provider's tools, one for each button of the
// K-line palette:
//
//   水平线 垂直线            a line across the price pane through one point
//   直线 直线段              a line through two points, or the segment between them
//   单向箭头 双向箭头        a segment with a head at its second point, or at both
//   平行线                   a segment and its parallel through a third point
//   栅形线                   a lattice of the segment's slope and its mirror,
//                            one step the segment's width apart
//   黄金弧形线               the trend segment and circles round its second point
//                            at 0.382, 0.5 and 0.618 of its length
//   黄金扇形线               rays from the first point at 0.382, 0.5, 0.618 and 1
//                            of the segment's rise
//   黄金预测线               the trend and its move carried on from the second
//                            point by 0.382, 0.618, 1 and 1.618
//   周期线                   a bar line every segment's width of bars
//   数字线                   bar lines 1, 2, 3, 5, 8, 13 ... bars after the point
//   黄金分割线 新黄金分割线  price levels of the segment's rise inside it, and
//                            carried on beyond it
//   时间黄金分割线 新时间黄金分割线  the same in bars
//   向上箭头 向下箭头        an arrow mark with its point at the point
//
// A line keeps its points as bar dates and prices (line_data.h) and maps
// them through the chart it is drawn on.
//
// A line is drawn with the left button held: the tool follows the mouse
// under capture until the button comes up, as a drag does; a line of two
// points that the mouse did not stretch is no line. A press on a line's
// handle moves that point, elsewhere on the line the whole line.
#pragma once

#include <string>
#include <vector>

#include "line_data.h"
#include "session_services.h"

namespace drawtools {

enum class Shape {
  kHorizontal,
  kVertical,
  kLine,
  kSegment,
  kArrow,
  kDoubleArrow,
  kParallel,
  kGrid,
  kGoldenArcs,
  kGoldenFan,
  kGoldenProjection,
  kCycles,
  kFibonacciDays,
  kGoldenLevels,
  kGoldenDays,
  kGoldenLevelsOut,
  kGoldenDaysOut,
  kUpMark,
  kDownMark,
};

// Points a line of the shape has: 1, 2 or 3.
int PointsOf(Shape shape);

class CSimpleTool final : public IDrawTool {
 public:
  CSimpleTool(const char* name, Shape shape) : name_(name), shape_(shape) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  BOOL Initialize(IHostServices* host) override;
  // The tools are the provider's: the registry's Destroy leaves them.
  void Destroy() override {}
  const char* GetName() override { return name_.c_str(); }
  BOOL NeedsChartCheck() override { return TRUE; }
  BOOL CreateLine(int x, int y, IKLineGraph* chart, DrawContext* context, IDrawLine** out,
                  IDrawLineList* list) override;
  BOOL LoadLine(HANDLE file, IDrawLine** out, DrawContext* context, IKLineGraph* chart,
                IDrawLineList* list) override;
  void SaveLine(HANDLE file, IDrawLine* line, IKLineGraph* chart) override;
  BOOL GetCommandCode(int*) override { return FALSE; }
  int Reserved12() override { return 0; }
  int SaveLineToBuffer(IDrawLine* line, BYTE* buffer, int room) override;
  BOOL LoadLineFromBuffer(IDrawLine** out, DrawContext* context, IKLineGraph* chart, IDrawLineList* list,
                          const BYTE* data, int size, BOOL apply) override;

  Shape GetShape() const { return shape_; }
  // The bytes of one line's data in files and records.
  int DataSize() const { return PointsOf(shape_) == 3 ? kThreePointDataSize : kLineDataSize; }
  int Lines() const { return lines_; }
  void LineGone() { --lines_; }
  void LineMade() { ++lines_; }

 private:
  std::string name_;
  Shape shape_;
  int lines_ = 0;  // alive
};

// The tools, made once per process, in the palette's order.
CSimpleTool* const* Tools();
constexpr int kToolCount = 19;
// The tool of a name, or null.
CSimpleTool* FindTool(const char* name);
// Registers the tools with the host's registry: how many it took.
int RegisterTools(IHostServices* host);

// What a line shows on the chart now, in client pixels: straight pieces,
// circles, filled shapes and level texts.
struct Figure {
  struct Circle {
    POINT centre;
    int radius;
  };
  struct Text {
    POINT at;  // left end of the baseline's row
    std::string text;
  };
  std::vector<std::pair<POINT, POINT>> pieces;
  std::vector<Circle> circles;
  std::vector<std::vector<POINT>> filled;
  std::vector<Text> texts;
};

class CSimpleLine final : public IDrawLine {
 public:
  CSimpleLine(CSimpleTool* tool, DrawContext* context, IKLineGraph* chart, const LineData& data);
  ~CSimpleLine();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Draw(HDC__* dc, const RECT* pricePane) override;
  void Destroy() override { delete this; }
  IDrawTool* GetTool() override { return tool_; }
  int Reserved7() override { return 0; }
  int HitTest(int x, int y) override;
  void SetSelected(BOOL selected) override { selected_ = selected; }
  void SetColour(COLORREF colour) override { data_.colour = colour & 0xFFFFFFu; }
  COLORREF GetColour() override { return data_.colour; }
  void FinishDrawing() override { drawing_ = FALSE; }
  BOOL IsDrawing() override { return drawing_; }
  void BeginDrag(int x, int y) override;
  int Reserved15() override { return 0; }
  BOOL IsComplete() override { return !drawing_; }
  void SetWidth(int width) override { data_.width = width < 1 ? 1 : width > kMaxWidth ? kMaxWidth : width; }

  const LineData& Data() const { return data_; }
  BOOL IsSelected() const { return selected_; }
  // The line's points on the chart now, in client pixels.
  POINT First() const;
  POINT Second() const;
  POINT Third() const;
  // What the line shows in the pane now.
  Figure Shown(const RECT& pane) const;
  // All points at the client point (a line being made); a line of three
  // points gets its third below the first once the second is placed.
  void Start(POINT p);
  void PlaceThird();
  // Follows the mouse under capture until the button comes up; moving
  // which: bit 1 the first point, 2 the second, 4 the third.
  // fresh: a line just made at `from`, whose points start there and not at
  // their pixels read back from their prices, which may lie a pixel off.
  void Track(int which, POINT from, bool fresh = false);

 private:
  POINT ToPixel(uint32_t date, float price) const;
  void FromPixel(POINT p, uint32_t* date, float* price) const;
  int IndexOf(uint32_t date) const;
  std::vector<POINT> Handles() const;

  CSimpleTool* tool_;
  DrawContext* context_;
  IKLineGraph* chart_;
  LineData data_;
  BOOL selected_ = FALSE;
  BOOL drawing_ = FALSE;
};

}  // namespace drawtools
