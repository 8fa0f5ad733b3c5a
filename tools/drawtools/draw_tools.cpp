#include "draw_tools.h"

#include <algorithm>
#include <cmath>

#include "dc.h"
#include "file_handle.h"
#include "host_services.h"
#include "kline_records.h"
#include "messages.h"
#include "wnd.h"

namespace drawtools {

namespace {

constexpr int kNear = 3;    // pixels a hit may be off the line
constexpr int kHandle = 4;  // half the side of a handle's square

int Distance(POINT a, POINT b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// Pixels from p to the segment a-b.
double SegmentDistance(POINT p, POINT a, POINT b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double cx = a.x + t * dx - p.x, cy = a.y + t * dy - p.y;
  return std::sqrt(cx * cx + cy * cy);
}

}  // namespace

// ---- the tools ----

HRESULT CSimpleTool::QueryInterface(REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

BOOL CSimpleTool::Initialize(IHostServices*) { return TRUE; }

BOOL CSimpleTool::CreateLine(int x, int y, IKLineGraph* chart, DrawContext* context, IDrawLine** out,
                             IDrawLineList*) {
  if (!out) return FALSE;
  *out = nullptr;
  if (!chart || !context || !context->kdata || context->kdata->GetSize() <= 0) return FALSE;
  auto* line = new CSimpleLine(this, context, chart, LineData{});
  line->SetColour(chart->GetLineColor());
  const POINT start{x, y};
  line->Start(start);
  // The button is down: a horizontal line follows it, a segment's second
  // point is stretched from the first.
  line->Track(shape_ == Shape::kHorizontal ? 3 : 2, start);
  const bool stretched = shape_ == Shape::kHorizontal || Distance(line->First(), line->Second()) >= kNear;
  if (!stretched) {
    line->Destroy();
    return FALSE;
  }
  *out = line;
  return TRUE;
}

BOOL CSimpleTool::LoadLine(HANDLE file, IDrawLine** out, DrawContext* context, IKLineGraph* chart,
                           IDrawLineList*) {
  if (!out) return FALSE;
  *out = nullptr;
  uint8_t bytes[kLineDataSize];
  DWORD read = 0;
  if (!ReadFile(file, bytes, sizeof bytes, &read, nullptr) || read != sizeof bytes) return FALSE;
  const auto data = DecodeLineData(bytes, int(read));
  if (!data) return FALSE;
  *out = new CSimpleLine(this, context, chart, *data);
  return TRUE;
}

void CSimpleTool::SaveLine(HANDLE file, IDrawLine* line, IKLineGraph*) {
  if (!line || line->GetTool() != this) return;
  uint8_t bytes[kLineDataSize];
  EncodeLineData(static_cast<CSimpleLine*>(line)->Data(), bytes);
  DWORD written = 0;
  WriteFile(file, bytes, sizeof bytes, &written, nullptr);
}

int CSimpleTool::SaveLineToBuffer(IDrawLine* line, BYTE* buffer, int room) {
  if (!line || line->GetTool() != this || !buffer || room < kLineDataSize) return -1;
  EncodeLineData(static_cast<CSimpleLine*>(line)->Data(), buffer);
  return kLineDataSize;
}

BOOL CSimpleTool::LoadLineFromBuffer(IDrawLine** out, DrawContext* context, IKLineGraph* chart, IDrawLineList*,
                                     const BYTE* data, int size, BOOL) {
  if (!out) return FALSE;
  *out = nullptr;
  const auto line = DecodeLineData(data, size);
  if (!line) return FALSE;
  *out = new CSimpleLine(this, context, chart, *line);
  return TRUE;
}

CSimpleTool* const* Tools() {
  static CSimpleTool horizontal("水平线", Shape::kHorizontal);
  static CSimpleTool segment("直线段", Shape::kSegment);
  static CSimpleTool arrow("单向箭头", Shape::kArrow);
  static CSimpleTool* const tools[kToolCount] = {&horizontal, &segment, &arrow};
  return tools;
}

int RegisterTools(IHostServices* host) {
  void* p = nullptr;
  if (!host || host->GetServiceObject(CLSID_DrawToolRegistry, IID_IDrawToolRegistry, &p) != S_OK || !p) return 0;
  auto* registry = static_cast<IDrawToolRegistry*>(p);
  int taken = 0;
  for (int i = 0; i < kToolCount; ++i) taken += registry->RegisterTool(Tools()[i]) == 0;
  registry->Release();
  return taken;
}

// ---- the lines ----

CSimpleLine::CSimpleLine(CSimpleTool* tool, DrawContext* context, IKLineGraph* chart, const LineData& data)
    : tool_(tool), context_(context), chart_(chart), data_(data) {
  tool_->LineMade();
}

CSimpleLine::~CSimpleLine() { tool_->LineGone(); }

HRESULT CSimpleLine::QueryInterface(REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

POINT CSimpleLine::ToPixel(uint32_t date, float price) const {
  IKDataObject* k = context_ ? context_->kdata : nullptr;
  if (!chart_ || !k) return POINT{-10000, -10000};
  return POINT{chart_->IndexToX(k->GetAboutIndexByDate(date)), chart_->PriceToY(price)};
}

void CSimpleLine::FromPixel(POINT p, uint32_t* date, float* price) const {
  IKDataObject* k = context_ ? context_->kdata : nullptr;
  if (!chart_ || !k || k->GetSize() <= 0) return;
  const int index = std::clamp(chart_->XToIndex(p.x), 0, k->GetSize() - 1);
  *date = k->GetDate(index);
  *price = float(chart_->YToPrice(p.y));
}

POINT CSimpleLine::First() const { return ToPixel(data_.date1, data_.price1); }
POINT CSimpleLine::Second() const { return ToPixel(data_.date2, data_.price2); }

void CSimpleLine::Draw(HDC__* hdc, const RECT* pane) {
  CDC* dc = CDC::FromHandle(hdc);
  if (!dc || !pane) return;
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(pane);
  CPen pen(PS_SOLID, data_.width, data_.colour);
  CPen* old = dc->SelectObject(&pen);
  const POINT a = First();
  POINT b = Second();
  if (tool_->GetShape() == Shape::kHorizontal) {
    dc->MoveTo(pane->left, a.y);
    dc->LineTo(pane->right, a.y);
    b = a;
  } else {
    dc->MoveTo(a.x, a.y);
    dc->LineTo(b.x, b.y);
    if (tool_->GetShape() == Shape::kArrow && Distance(a, b) > 0) {
      // A head of 10 pixels, its sides 25 degrees off the shaft.
      const double angle = std::atan2(double(b.y - a.y), double(b.x - a.x));
      POINT head[3] = {b, {}, {}};
      for (int side = 0; side < 2; ++side) {
        const double t = angle + (side ? 1 : -1) * 0.436;
        head[1 + side] = POINT{b.x - int(std::lround(10 * std::cos(t))), b.y - int(std::lround(10 * std::sin(t)))};
      }
      CBrush brush(data_.colour);
      CBrush* oldBrush = dc->SelectObject(&brush);
      dc->Polygon(head, 3);
      dc->SelectObject(oldBrush);
    }
  }
  dc->SelectObject(old);
  if (selected_) {
    for (POINT p : {a, b}) dc->FillSolidRect(p.x - kHandle, p.y - kHandle, 2 * kHandle, 2 * kHandle, data_.colour);
  }
  dc->RestoreDC(saved);
}

int CSimpleLine::HitTest(int x, int y) {
  const POINT p{x, y};
  const POINT a = First(), b = Second();
  if (Distance(p, a) <= kHandle) return 2;
  if (tool_->GetShape() == Shape::kHorizontal) {
    const RECT* pane = chart_ ? chart_->GetPricePaneRect() : nullptr;
    const bool inside = !pane || (x >= pane->left && x < pane->right);
    return inside && std::abs(y - a.y) <= kNear ? 1 : 0;
  }
  if (Distance(p, b) <= kHandle) return 2;
  return SegmentDistance(p, a, b) <= kNear ? 1 : 0;
}

void CSimpleLine::Start(POINT p) {
  FromPixel(p, &data_.date1, &data_.price1);
  data_.date2 = data_.date1;
  data_.price2 = data_.price1;
}

void CSimpleLine::BeginDrag(int x, int y) {
  const POINT p{x, y};
  // On a handle that point moves, elsewhere the whole line; a horizontal
  // line always moves whole.
  int which = 3;
  if (tool_->GetShape() != Shape::kHorizontal)
    which = Distance(p, First()) <= kHandle ? 1 : Distance(p, Second()) <= kHandle ? 2 : 3;
  Track(which, p);
}

void CSimpleLine::Track(int which, POINT from) {
  const HWND owner = context_ ? context_->owner : 0;
  if (!owner || !::IsWindow(owner)) return;
  drawing_ = TRUE;
  ::SetCapture(owner);
  const LineData start = data_;
  POINT a0 = First(), b0 = Second();
  auto repaint = [owner] {
    ::InvalidateRect(owner, nullptr, FALSE);
    ::UpdateWindow(owner);
  };
  bool cancelled = false;
  MSG msg;
  for (;;) {
    const BOOL got = ::GetMessage(&msg, 0, 0, 0);
    if (!got) {
      ::PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      cancelled = true;
      break;
    }
    // Another window took the mouse: the drag ends where it was.
    if (msg.message == WM_CAPTURECHANGED && HWND(msg.lParam) != owner) break;
    if (msg.message == WM_MOUSEMOVE) {
      POINT p{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
      if (msg.hwnd != owner) {
        ::ClientToScreen(msg.hwnd, &p);
        ::ScreenToClient(owner, &p);
      }
      const int dx = p.x - from.x, dy = p.y - from.y;
      if (which & 1) FromPixel(POINT{a0.x + dx, a0.y + dy}, &data_.date1, &data_.price1);
      if (which & 2) FromPixel(POINT{b0.x + dx, b0.y + dy}, &data_.date2, &data_.price2);
      repaint();
      // A line being made is not the chart's yet: it is drawn over the
      // chart's picture until the button comes up.
      if (HDC dc = ::GetDC(owner)) {
        Draw(dc, chart_->GetPricePaneRect());
        ::ReleaseDC(owner, dc);
      }
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  if (::GetCapture() == owner) ::ReleaseCapture();
  if (cancelled) data_ = start;
  drawing_ = FALSE;
  repaint();
}

}  // namespace drawtools
