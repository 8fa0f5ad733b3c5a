/*
 * Makes, shows, drags and stores the lines a user draws on a chart. A line keeps its points as
 * dates and prices and works out their pixels anew from the chart whenever it is shown, hit or
 * dragged, so it follows the chart's scale. Shown turns the points into a Figure, and both Draw
 * and HitTest work from that, so the line is hit where it is seen. CreateLine runs the whole mouse
 * drag inside Track's message loop before it returns. The tools are shared static objects, and
 * every line points back to the one that made it.
 */
#include "draw_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "dc.h"
#include "file_handle.h"
#include "host_services.h"
#include "kline_records.h"
#include "messages.h"
#include "text_codec.h"
#include "wnd.h"

namespace drawtools {

namespace {

// Also the least stretch that CreateLine accepts for a line of two or three points.
constexpr int kNear = 3;       // pixels a hit may be off the line
constexpr int kHandle = 4;     // half the side of a handle's square
constexpr int kMostLines = 200;  // of a lattice or a row of bar lines
// Pixels of the up and down marks: 20 from the point to the shaft's end, the first 8 of them the
// head. The head reaches 7 and the shaft 3 to either side of the middle.
constexpr int kMarkHeight = 20, kMarkHead = 8, kMarkHalf = 7, kMarkShaft = 3;

// The larger of the two offsets, so "within kHandle" is a square like the handle drawn: offsets of
// 3 and 4 give 4.
int Distance(POINT a, POINT b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// Pixels from p to the segment a-b.
double SegmentDistance(POINT p, POINT a, POINT b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  // The foot of the perpendicular as a share of a-b. Kept within 0 to 1 it makes the distance
  // beyond an end the distance to that end; a segment of no length counts as the point a.
  double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double cx = a.x + t * dx - p.x, cy = a.y + t * dy - p.y;
  return std::sqrt(cx * cx + cy * cy);
}

POINT Rounded(double x, double y) { return POINT{int(std::lround(x)), int(std::lround(y))}; }

// The part inside the pane of the line through a and b: the whole line,
// the ray from a through b, or the segment (Liang-Barsky).
enum class Reach { kSegment, kRay, kLine };
std::optional<std::pair<POINT, POINT>> Clip(POINT a, POINT b, const RECT& pane, Reach reach) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0 && dy == 0) return std::nullopt;
  // Points on the line are a + t * (b - a), so a is at t = 0 and b at t = 1. The reach sets the
  // range of t that the pane's edges then narrow.
  double t0 = reach == Reach::kLine ? -std::numeric_limits<double>::infinity() : 0.0;
  double t1 = reach == Reach::kSegment ? 1.0 : std::numeric_limits<double>::infinity();
  // Each edge is the condition p * t <= q, in the order left, right, top, bottom. The pane's right
  // and bottom lie just outside it, hence the - 1.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(a.x - pane.left), double(pane.right - 1 - a.x), double(a.y - pane.top),
                       double(pane.bottom - 1 - a.y)};
  for (int i = 0; i < 4; ++i) {
    // The line runs along this edge: it is either wholly outside it or not limited by it, and
    // dividing by p would fail.
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the line enters at this edge, a positive one that it leaves. For a whole
    // line through (50,10) and (60,10) in a pane 100 wide from 0, left gives t0 = -5 and right t1
    // = 4.9, so the piece runs from x = 0 to x = 99.
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1 || !std::isfinite(t0) || !std::isfinite(t1)) return std::nullopt;
  return std::make_pair(Rounded(a.x + t0 * dx, a.y + t0 * dy), Rounded(a.x + t1 * dx, a.y + t1 * dy));
}

void AddPiece(Figure& f, POINT a, POINT b, const RECT& pane, Reach reach) {
  if (auto piece = Clip(a, b, pane, reach)) f.pieces.push_back(*piece);
}

// A head of 10 pixels at b, its sides 25 degrees off the shaft from a.
void AddHead(Figure& f, POINT a, POINT b) {
  // Two equal points have no direction, and atan2(0, 0) would give a head pointing right.
  if (Distance(a, b) == 0) return;
  const double angle = std::atan2(double(b.y - a.y), double(b.x - a.x));
  std::vector<POINT> head{b};
  for (int side = 0; side < 2; ++side) {
    // The angle is in radians. For a shaft running right, the two corners lie 9 pixels behind b
    // and 4 above and below it.
    const double t = angle + (side ? 1 : -1) * 0.436;
    head.push_back(POINT{b.x - int(std::lround(10 * std::cos(t))), b.y - int(std::lround(10 * std::sin(t)))});
  }
  f.filled.push_back(head);
}

// The share becomes a percentage: 0.618 at a price of 12.5 gives "61.8% 12.50".
std::string Percent(double k, double price) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f%% %.2f", k * 100, price);
  return text;
}

// Shares of the move between the two points. For the levels and days 0 is the first point and 1
// the second; kProjection counts on from the second price, kFan is shares of the height at the
// second point, and kArcs shares of the segment's length.
constexpr double kInside[] = {0, 0.191, 0.382, 0.5, 0.618, 0.809, 1};
constexpr double kBeyond[] = {0, 0.382, 0.618, 1, 1.382, 1.618, 2, 2.618};
constexpr double kFan[] = {0.382, 0.5, 0.618, 1};
constexpr double kArcs[] = {0.382, 0.5, 0.618};
constexpr double kProjection[] = {0.382, 0.618, 1, 1.618};
constexpr double kDaysInside[] = {0, 0.382, 0.5, 0.618, 1};
constexpr double kDaysBeyond[] = {1, 1.382, 1.618, 2, 2.618, 4.236};
// Whole bars counted from the first point, not calendar days.
constexpr int kFibonacci[] = {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610};

}  // namespace

// This count decides which handles a line has, whether CreateLine moves or stretches it, and
// whether PlaceThird does anything. A shape not named here counts as having two points.
int PointsOf(Shape shape) {
  switch (shape) {
    case Shape::kHorizontal:
    case Shape::kVertical:
    case Shape::kFibonacciDays:
    case Shape::kUpMark:
    case Shape::kDownMark: return 1;
    case Shape::kParallel: return 3;
    default: return 2;
  }
}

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
  // Without bars a pixel has no date, and FromPixel would leave the points unset.
  if (!chart || !context || !context->kdata || context->kdata->GetSize() <= 0) return FALSE;
  auto* line = new CSimpleLine(this, context, chart, LineData{});
  // The colour must be there before Track, which already draws the line during the drag.
  line->SetColour(chart->GetLineColor());
  const POINT start{x, y};
  line->Start(start);
  // The button is down: a line of one point follows it, a longer line's
  // second point is stretched from the first.
  const bool onePoint = PointsOf(shape_) == 1;
  // The bits 1, 2 and 4 stand for the three points: 7 carries them all along together, 2 moves the
  // second alone. The true makes the drag count from the pressed pixel rather than from where the
  // chart puts the start's date and price.
  line->Track(onePoint ? 7 : 2, start, true);
  // A mere click leaves the two points together, and so does Escape, which makes Track put the
  // start back. Either way no line is made.
  if (!onePoint && Distance(line->First(), line->Second()) < kNear) {
    line->Destroy();
    return FALSE;
  }
  line->PlaceThird();
  *out = line;
  return TRUE;
}

BOOL CSimpleTool::LoadLine(HANDLE file, IDrawLine** out, DrawContext* context, IKLineGraph* chart,
                           IDrawLineList*) {
  if (!out) return FALSE;
  *out = nullptr;
  uint8_t bytes[kThreePointDataSize];
  DWORD read = 0;
  // The same number of bytes that SaveLine writes, so reading leaves the file at the end of the
  // record. A shorter read fails.
  const DWORD size = DWORD(DataSize());
  if (!ReadFile(file, bytes, size, &read, nullptr) || read != size) return FALSE;
  const auto data = DecodeLineData(bytes, int(read));
  if (!data) return FALSE;
  *out = new CSimpleLine(this, context, chart, *data);
  return TRUE;
}

void CSimpleTool::SaveLine(HANDLE file, IDrawLine* line, IKLineGraph*) {
  // This check is what makes the cast below valid: the tool makes only CSimpleLine objects.
  if (!line || line->GetTool() != this) return;
  uint8_t bytes[kThreePointDataSize];
  EncodeLineData(static_cast<CSimpleLine*>(line)->Data(), bytes, DataSize());
  DWORD written = 0;
  WriteFile(file, bytes, DWORD(DataSize()), &written, nullptr);
}

// Returns the bytes written, or -1 with the buffer untouched when the line is another tool's or
// the room is too small.
int CSimpleTool::SaveLineToBuffer(IDrawLine* line, BYTE* buffer, int room) {
  if (!line || line->GetTool() != this || !buffer || room < DataSize()) return -1;
  EncodeLineData(static_cast<CSimpleLine*>(line)->Data(), buffer, DataSize());
  return DataSize();
}

BOOL CSimpleTool::LoadLineFromBuffer(IDrawLine** out, DrawContext* context, IKLineGraph* chart, IDrawLineList*,
                                     const BYTE* data, int size, BOOL) {
  if (!out) return FALSE;
  *out = nullptr;
  // The size must match exactly: a record of two points is not taken for a shape of three, nor the
  // other way round.
  const auto line = size == DataSize() ? DecodeLineData(data, size) : std::nullopt;
  if (!line) return FALSE;
  *out = new CSimpleLine(this, context, chart, *line);
  return TRUE;
}

// The tools are made on the first call and last until the program ends, which the lines need, as
// each calls its tool again when it is destroyed. A new tool needs its entry in the array and a
// higher kToolCount; a higher count alone leaves a null at the end that FindTool would call
// through.
CSimpleTool* const* Tools() {
  static CSimpleTool horizontal("水平线", Shape::kHorizontal);
  static CSimpleTool vertical("垂直线", Shape::kVertical);
  static CSimpleTool line("直线", Shape::kLine);
  static CSimpleTool segment("直线段", Shape::kSegment);
  static CSimpleTool arrow("单向箭头", Shape::kArrow);
  static CSimpleTool doubleArrow("双向箭头", Shape::kDoubleArrow);
  static CSimpleTool parallel("平行线", Shape::kParallel);
  static CSimpleTool grid("栅形线", Shape::kGrid);
  static CSimpleTool arcs("黄金弧形线", Shape::kGoldenArcs);
  static CSimpleTool fan("黄金扇形线", Shape::kGoldenFan);
  static CSimpleTool projection("黄金预测线", Shape::kGoldenProjection);
  static CSimpleTool cycles("周期线", Shape::kCycles);
  static CSimpleTool fibonacci("数字线", Shape::kFibonacciDays);
  static CSimpleTool levels("黄金分割线", Shape::kGoldenLevels);
  static CSimpleTool days("时间黄金分割线", Shape::kGoldenDays);
  static CSimpleTool levelsOut("新黄金分割线", Shape::kGoldenLevelsOut);
  static CSimpleTool daysOut("新时间黄金分割线", Shape::kGoldenDaysOut);
  static CSimpleTool up("向上箭头", Shape::kUpMark);
  static CSimpleTool down("向下箭头", Shape::kDownMark);
  static CSimpleTool* const tools[kToolCount] = {&horizontal, &vertical,   &line,      &segment, &arrow,
                                                 &doubleArrow, &parallel,  &grid,      &arcs,    &fan,
                                                 &projection,  &cycles,    &fibonacci, &levels,  &days,
                                                 &levelsOut,   &daysOut,   &up,        &down};
  return tools;
}

CSimpleTool* FindTool(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < kToolCount; ++i)
    if (std::strcmp(Tools()[i]->GetName(), name) == 0) return Tools()[i];
  return nullptr;
}

// Returns how many tools the registry answered with 0, its sign of success here; without a
// registry that is 0 as well.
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

int CSimpleLine::IndexOf(uint32_t date) const {
  IKDataObject* k = context_ ? context_->kdata : nullptr;
  // Without data this is 0, the same as the first bar's index.
  return k ? k->GetAboutIndexByDate(date) : 0;
}

POINT CSimpleLine::ToPixel(uint32_t date, float price) const {
  IKDataObject* k = context_ ? context_->kdata : nullptr;
  // Far off the pane, so that a line without chart or data does not show.
  if (!chart_ || !k) return POINT{-10000, -10000};
  return POINT{chart_->IndexToX(k->GetAboutIndexByDate(date)), chart_->PriceToY(price)};
}

void CSimpleLine::FromPixel(POINT p, uint32_t* date, float* price) const {
  IKDataObject* k = context_ ? context_->kdata : nullptr;
  if (!chart_ || !k || k->GetSize() <= 0) return;
  // A point dragged past the bars stays on the nearest one: with 100 bars, index 120 becomes 99.
  // The price is not limited. When the check above fails, both outputs keep their old values.
  const int index = std::clamp(chart_->XToIndex(p.x), 0, k->GetSize() - 1);
  *date = k->GetDate(index);
  *price = float(chart_->YToPrice(p.y));
}

POINT CSimpleLine::First() const { return ToPixel(data_.date1, data_.price1); }
POINT CSimpleLine::Second() const { return ToPixel(data_.date2, data_.price2); }
POINT CSimpleLine::Third() const { return ToPixel(data_.date3, data_.price3); }

// The order matters: BeginDrag turns a handle's place in this list into the bit of the point to
// move.
std::vector<POINT> CSimpleLine::Handles() const {
  const int points = PointsOf(tool_->GetShape());
  std::vector<POINT> handles{First()};
  if (points >= 2) handles.push_back(Second());
  if (points >= 3) handles.push_back(Third());
  return handles;
}

Figure CSimpleLine::Shown(const RECT& pane) const {
  Figure f;
  const POINT a = First(), b = Second();
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Bar lines across the pane at bar indexes.
  auto barLine = [&](int index) {
    const int x = chart_ ? chart_->IndexToX(index) : -10000;
    // The index may lie outside the data, as for days counted on past the last bar; only the pane
    // decides whether the line shows.
    if (x >= pane.left && x < pane.right) f.pieces.push_back({POINT{x, pane.top}, POINT{x, pane.bottom - 1}});
  };
  // Price levels from x to the pane's right end, with their share and price.
  auto level = [&](double k, double base, double rise, int fromX) {
    // The share is taken in price, not in pixels, so it also holds on a scale that is not linear:
    // halfway from 10 to 20 is 15 wherever PriceToY puts it.
    const double price = base + rise * k;
    const int y = chart_ ? chart_->PriceToY(price) : -10000;
    if (y < pane.top || y >= pane.bottom) return;
    // A level that starts left of the pane begins at its edge, where its text can still be read.
    const int left = std::clamp(fromX, int(pane.left), int(pane.right - 1));
    f.pieces.push_back({POINT{left, y}, POINT{pane.right - 1, y}});
    f.texts.push_back({POINT{left + 2, y - 13}, Percent(k, price)});
  };
  const int first = IndexOf(data_.date1), second = IndexOf(data_.date2);
  switch (tool_->GetShape()) {
    case Shape::kHorizontal:
      if (a.y >= pane.top && a.y < pane.bottom) f.pieces.push_back({POINT{pane.left, a.y}, POINT{pane.right - 1, a.y}});
      break;
    case Shape::kVertical: barLine(first); break;
    case Shape::kLine: AddPiece(f, a, b, pane, Reach::kLine); break;
    case Shape::kSegment: AddPiece(f, a, b, pane, Reach::kSegment); break;
    case Shape::kArrow:
      AddPiece(f, a, b, pane, Reach::kSegment);
      AddHead(f, a, b);
      break;
    case Shape::kDoubleArrow:
      AddPiece(f, a, b, pane, Reach::kSegment);
      AddHead(f, a, b);
      AddHead(f, b, a);
      break;
    case Shape::kParallel: {
      const POINT c = Third();
      AddPiece(f, a, b, pane, Reach::kSegment);
      // The fourth corner is b + c - a, so both lines are equally long: (10,10), (50,30) and a
      // third point (10,60) give (50,80).
      AddPiece(f, c, POINT{b.x + c.x - a.x, b.y + c.y - a.y}, pane, Reach::kSegment);
      break;
    }
    case Shape::kGrid: {
      AddPiece(f, a, b, pane, Reach::kSegment);
      // Lines of the segment's slope and of its mirror through every
      // segment's width along the first point's row: a lattice over the
      // pane. A flat or upright segment makes no lattice.
      if (std::abs(dx) < 2 || std::abs(dy) < 4) break;
      const double slope = dy / dx;
      // How far along the first point's row a line may start and still cross the pane: the pane's
      // width and the sideways run of the slope over its height. In a pane of 400 by 200 with dx
      // 40 and dy 20 the slope is 0.5, the reach 800 and n 21. The cap on n keeps a narrow segment
      // from making thousands of lines.
      const double reach = (pane.right - pane.left) + (pane.bottom - pane.top) / std::abs(slope);
      const int n = std::min(kMostLines / 2, int(reach / std::abs(dx)) + 1);
      for (int i = -n; i <= n; ++i) {
        const POINT at = Rounded(a.x + i * dx, a.y);
        AddPiece(f, at, Rounded(at.x + dx, at.y + dy), pane, Reach::kLine);
        AddPiece(f, at, Rounded(at.x + dx, at.y - dy), pane, Reach::kLine);
      }
      break;
    }
    case Shape::kGoldenArcs: {
      AddPiece(f, a, b, pane, Reach::kSegment);
      const double length = std::sqrt(dx * dx + dy * dy);
      // The circles are centred on the second point: a segment of 100 pixels gives radii of 38, 50
      // and 62.
      for (double k : kArcs) f.circles.push_back({b, int(std::lround(length * k))});
      break;
    }
    case Shape::kGoldenFan:
      // Every ray starts at the first point; the last share is 1, so that ray passes through the
      // second point.
      for (double k : kFan) AddPiece(f, a, Rounded(b.x, a.y + dy * k), pane, Reach::kRay);
      break;
    case Shape::kGoldenProjection:
      AddPiece(f, a, b, pane, Reach::kSegment);
      // The move is laid on again from the second price: 10 to 12 gives levels at about 12.76,
      // 13.24, 14 and 15.24.
      for (double k : kProjection) level(k, data_.price2, double(data_.price2) - data_.price1, b.x);
      break;
    case Shape::kCycles: {
      // In bars, and negative when the second point is left of the first. With 100 bars and points
      // at 60 and 80 the lines fall on 60, 80 and so on to 200; with the second at 40 they run
      // left to -100.
      const int step = second - first;
      // A step of 0 would draw the same line again until the limit.
      if (step == 0) {
        barLine(first);
        break;
      }
      IKDataObject* k = context_ ? context_->kdata : nullptr;
      const int bars = k ? k->GetSize() : 0;
      // On through the bars there are and as far again, at most so many.
      for (int i = 0, at = first; i < kMostLines && at >= -bars && at < 2 * bars + 1; ++i, at += step) barLine(at);
      break;
    }
    case Shape::kFibonacciDays:
      for (int days : kFibonacci) barLine(first + days);
      break;
    case Shape::kGoldenLevels:
      for (double k : kInside) level(k, data_.price1, double(data_.price2) - data_.price1, std::min(a.x, b.x));
      break;
    case Shape::kGoldenLevelsOut:
      for (double k : kBeyond) level(k, data_.price1, double(data_.price2) - data_.price1, std::min(a.x, b.x));
      break;
    case Shape::kGoldenDays:
      // Rounded to whole bars: points at 10 and 20 give 10, 14, 15, 16 and 20. The outer shares
      // below go on from the second point, to 24, 26, 30, 36 and 52.
      for (double k : kDaysInside) barLine(first + int(std::lround((second - first) * k)));
      break;
    case Shape::kGoldenDaysOut:
      for (double k : kDaysBeyond) barLine(first + int(std::lround((second - first) * k)));
      break;
    case Shape::kUpMark:
    case Shape::kDownMark: {
      // The arrow's point at the point, its shaft below (up) or above it.
      const int s = tool_->GetShape() == Shape::kUpMark ? 1 : -1;
      f.filled.push_back({a,
                          {a.x + kMarkHalf, a.y + s * kMarkHead},
                          {a.x + kMarkShaft, a.y + s * kMarkHead},
                          {a.x + kMarkShaft, a.y + s * kMarkHeight},
                          {a.x - kMarkShaft, a.y + s * kMarkHeight},
                          {a.x - kMarkShaft, a.y + s * kMarkHead},
                          {a.x - kMarkHalf, a.y + s * kMarkHead}});
      break;
    }
  }
  return f;
}

void CSimpleLine::Draw(HDC__* hdc, const RECT* pane) {
  CDC* dc = CDC::FromHandle(hdc);
  if (!dc || !pane) return;
  const Figure f = Shown(*pane);
  const int saved = dc->SaveDC();
  // Shown cuts only the pieces to the pane; heads, marks, circles and texts may reach past it and
  // are held back here.
  dc->IntersectClipRect(pane);
  CPen pen(PS_SOLID, data_.width, data_.colour);
  CPen* old = dc->SelectObject(&pen);
  for (const auto& [from, to] : f.pieces) {
    dc->MoveTo(from.x, from.y);
    dc->LineTo(to.x, to.y);
    // The pen leaves the end point out: it belongs to the line too.
    dc->SetPixel(to.x, to.y, data_.colour);
  }
  for (const Figure::Circle& c : f.circles) {
    if (c.radius < 1) continue;
    // An arc that starts and ends at the same point is the full circle, and unlike an ellipse it
    // is not filled. The box's right and bottom edges are left out of the drawing, hence the + 1.
    const POINT start{c.centre.x + c.radius, c.centre.y};
    dc->Arc(c.centre.x - c.radius, c.centre.y - c.radius, c.centre.x + c.radius + 1, c.centre.y + c.radius + 1,
            start.x, start.y, start.x, start.y);
  }
  if (!f.filled.empty()) {
    CBrush brush(data_.colour);
    CBrush* oldBrush = dc->SelectObject(&brush);
    for (const std::vector<POINT>& shape : f.filled) dc->Polygon(shape.data(), int(shape.size()));
    // The brush is destroyed at the end of this block, before RestoreDC, so it must be out of the
    // context by then.
    dc->SelectObject(oldBrush);
  }
  if (!f.texts.empty()) {
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(data_.colour);
    for (const Figure::Text& t : f.texts) {
      const std::string text = wp::ToCodePage(t.text);
      dc->TextOut(t.at.x, t.at.y, text.c_str(), int(text.size()));
    }
  }
  dc->SelectObject(old);
  if (selected_)
    for (POINT p : Handles()) dc->FillSolidRect(p.x - kHandle, p.y - kHandle, 2 * kHandle, 2 * kHandle, data_.colour);
  dc->RestoreDC(saved);
}

// Returns 2 on a handle, 1 on the line and 0 elsewhere. Handles come first because they lie on or
// near the line, and they count even outside the pane.
int CSimpleLine::HitTest(int x, int y) {
  const POINT p{x, y};
  for (POINT h : Handles())
    if (Distance(p, h) <= kHandle) return 2;
  const RECT* pane = chart_ ? chart_->GetPricePaneRect() : nullptr;
  if (!pane) return 0;
  if (x < pane->left || x >= pane->right || y < pane->top || y >= pane->bottom) return 0;
  const Figure f = Shown(*pane);
  for (const auto& [from, to] : f.pieces)
    if (SegmentDistance(p, from, to) <= kNear) return 1;
  for (const Figure::Circle& c : f.circles) {
    const double d = std::hypot(double(x - c.centre.x), double(y - c.centre.y));
    // Only the ring counts, not the area inside: radius 50 is hit from 47 to 53 pixels off the
    // centre.
    if (std::abs(d - c.radius) <= kNear) return 1;
  }
  for (const std::vector<POINT>& shape : f.filled) {
    // Heads and marks are hit anywhere in their bounding box. Taking shape[0] needs a point in
    // every shape, which AddHead and the marks in Shown provide.
    RECT box{shape[0].x, shape[0].y, shape[0].x, shape[0].y};
    for (POINT q : shape) {
      box.left = std::min(box.left, q.x);
      box.right = std::max(box.right, q.x);
      box.top = std::min(box.top, q.y);
      box.bottom = std::max(box.bottom, q.y);
    }
    if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) return 1;
  }
  return 0;
}

void CSimpleLine::Start(POINT p) {
  FromPixel(p, &data_.date1, &data_.price1);
  // Points the shape does not use get a real date and price too, so the data is complete when it
  // is saved.
  data_.date2 = data_.date3 = data_.date1;
  data_.price2 = data_.price3 = data_.price1;
}

void CSimpleLine::PlaceThird() {
  if (PointsOf(tool_->GetShape()) < 3) return;
  // The parallel starts an eighth of the pane below the first point (above
  // it in the pane's lower half); its handle moves it.
  const RECT* pane = chart_ ? chart_->GetPricePaneRect() : nullptr;
  const POINT a = First();
  const int step = pane ? std::max(12, int((pane->bottom - pane->top) / 8)) : 40;
  // With a pane from 0 to 400 the step is 50: a first point above y = 350 gets its parallel below,
  // any other above.
  const bool below = !pane || a.y + step < pane->bottom;
  data_.date3 = data_.date1;
  // Only the price is taken from the pixel; the date is the first point's, copied above.
  uint32_t ignored = 0;
  FromPixel(POINT{a.x, below ? a.y + step : a.y - step}, &ignored, &data_.price3);
}

void CSimpleLine::BeginDrag(int x, int y) {
  const POINT p{x, y};
  // On a handle that point moves, elsewhere the whole line.
  int which = 7;
  const std::vector<POINT> handles = Handles();
  // A line of one point keeps 7 even on its handle, so its unused points move along with it.
  if (handles.size() > 1) {
    for (size_t i = 0; i < handles.size(); ++i)
      if (Distance(p, handles[i]) <= kHandle) {
        // Handle 0, 1 or 2 becomes bit 1, 2 or 4, as Track reads them. Where handles overlap the
        // first one wins.
        which = 1 << i;
        break;
      }
  }
  Track(which, p);
}

// Returns only when the drag is over. Messages that do not belong to the drag are dispatched from
// here, so the rest of the program goes on running meanwhile.
void CSimpleLine::Track(int which, POINT from, bool fresh) {
  const HWND owner = context_ ? context_->owner : 0;
  // Without a window to capture the mouse nothing moves, and CreateLine then drops a line of more
  // than one point.
  if (!owner || !::IsWindow(owner)) return;
  drawing_ = TRUE;
  ::SetCapture(owner);
  const LineData start = data_;
  // Every move is counted from these starting pixels, not from the last position: dates snap to
  // bars, and small steps taken one after another could be rounded away each time.
  const POINT a0 = fresh ? from : First(), b0 = fresh ? from : Second(), c0 = fresh ? from : Third();
  auto repaint = [owner] {
    ::InvalidateRect(owner, nullptr, FALSE);
    ::UpdateWindow(owner);
  };
  bool cancelled = false;
  MSG msg;
  for (;;) {
    const BOOL got = ::GetMessage(&msg, 0, 0, 0);
    // WM_QUIT was taken out of the queue here, so it is posted again for the outer message loop to
    // end on.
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
      // The coordinates are signed: with the mouse captured they go negative left of or above the
      // window, and 0xFFFB must read as -5.
      POINT p{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
      if (msg.hwnd != owner) {
        ::ClientToScreen(msg.hwnd, &p);
        ::ScreenToClient(owner, &p);
      }
      const int dx = p.x - from.x, dy = p.y - from.y;
      if (which & 1) FromPixel(POINT{a0.x + dx, a0.y + dy}, &data_.date1, &data_.price1);
      if (which & 2) FromPixel(POINT{b0.x + dx, b0.y + dy}, &data_.date2, &data_.price2);
      if (which & 4) FromPixel(POINT{c0.x + dx, c0.y + dy}, &data_.date3, &data_.price3);
      // Paints the chart at once, which wipes out the line's last position before the new one is
      // drawn over it.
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
  // A capture that another window has taken since is left alone.
  if (::GetCapture() == owner) ::ReleaseCapture();
  // Only Escape restores the old points; a drag ended by losing the mouse or by WM_QUIT keeps the
  // last position.
  if (cancelled) data_ = start;
  drawing_ = FALSE;
  repaint();
}

}  // namespace drawtools
