// The test drawing-tool provider's tools: 水平线 (a horizontal line through
// one point), 直线段 (a segment between two points) and 单向箭头 (a segment
// with a head at its second point). A line keeps its points as bar dates
// and prices (line_data.h) and maps them through the chart it is drawn on.
//
// A line is drawn with the left button held: the tool follows the mouse
// under capture until the button comes up, as a drag does; a segment the
// mouse did not stretch is no line.
#pragma once

#include <string>

#include "line_data.h"
#include "session_services.h"

namespace drawtools {

enum class Shape { kHorizontal, kSegment, kArrow };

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
  int Lines() const { return lines_; }
  void LineGone() { --lines_; }
  void LineMade() { ++lines_; }

 private:
  std::string name_;
  Shape shape_;
  int lines_ = 0;  // alive
};

// The three tools, made once per process.
CSimpleTool* const* Tools();
constexpr int kToolCount = 3;
// Registers the three with the host's registry: how many it took.
int RegisterTools(IHostServices* host);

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
  // The line's points on the chart now, in client pixels.
  POINT First() const;
  POINT Second() const;
  // Both points at the client point (a line being made).
  void Start(POINT p);
  // Follows the mouse under capture until the button comes up; moving
  // which: 1 the first point, 2 the second, 3 both.
  void Track(int which, POINT from);

 private:
  POINT ToPixel(uint32_t date, float price) const;
  void FromPixel(POINT p, uint32_t* date, float* price) const;

  CSimpleTool* tool_;
  DrawContext* context_;
  IKLineGraph* chart_;
  LineData data_;
  BOOL selected_ = FALSE;
  BOOL drawing_ = FALSE;
};

}  // namespace drawtools
