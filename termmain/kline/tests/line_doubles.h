// Test doubles of the drawing-tool provider and of what the line store
// hands its tools: a tool whose lines are single points (a line's data is
// its point, colour and width, 12 bytes), a chart with a fixed price pane,
// a K-data object that names its type and format, and a host that gives
// the registry and a plug-in folder.
#pragma once

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <string>

#include "dc.h"
#include "draw_tool_registry.h"
#include "draw_tool_stub.h"
#include "fake_host.h"
#include "file_handle.h"
#include "kdata_stub.h"
#include "kline_records.h"
#include "messages.h"
#include "string_value.h"
#include "text_codec.h"
#include "ui_qt.h"

namespace linetest {

class PointTool;

// A line that is one point and counts the calls made on it. References are not counted: Destroy
// alone ends its life. The destroyed counter lives in the tool, so the tool must outlive its
// lines.
class PointLine final : public IDrawLine {
 public:
  PointLine(PointTool* tool, int x, int y, int* destroyed) : tool_(tool), x(x), y(y), destroyed_(destroyed) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Draw(HDC__* dc, const RECT*) override {
    ++draws;
    // A 3 by 3 square centred on the point: (50, 40) covers x 49 to 51 and y 39 to 41.
    if (CDC* d = CDC::FromHandle(dc)) d->FillSolidRect(x - 1, y - 1, 3, 3, colour);
  }
  void Destroy() override {
    if (destroyed_) ++*destroyed_;
    delete this;
  }
  IDrawTool* GetTool() override;
  int Reserved7() override { return 0; }
  int HitTest(int px, int py) override {
    ++hitTests;
    // For a point at (50, 40), that exact spot gives 2, (53, 37) gives 1 and (54, 40) gives 0.
    if (px == x && py == y) return 2;
    return std::abs(px - x) <= 3 && std::abs(py - y) <= 3 ? 1 : 0;
  }
  void SetSelected(BOOL on) override { selected = on; }
  void SetColour(COLORREF c) override { colour = c; }
  COLORREF GetColour() override { return colour; }
  void FinishDrawing() override { drawing = FALSE; }
  BOOL IsDrawing() override { return drawing; }
  void BeginDrag(int, int) override { ++drags; }
  int Reserved15() override { return 0; }
  BOOL IsComplete() override { return complete; }
  void SetWidth(int w) override { width = w; }

  int x, y;
  COLORREF colour = RGB(0, 0, 255);  // the tool's own
  int width = 3;
  // A new line starts out complete and not being drawn; a test sets these fields directly for
  // other states.
  BOOL selected = FALSE, drawing = FALSE, complete = TRUE;
  int drags = 0, draws = 0, hitTests = 0;

 private:
  PointTool* tool_;
  int* destroyed_;
};

// Makes and stores PointLine objects. A stored line is four 32-bit integers, 16 bytes: x, y,
// colour and width, the same in a file and in a buffer. The public flags make calls fail on
// demand, and the counters show what was asked of the tool.
class PointTool final : public DrawToolStub {
 public:
  explicit PointTool(std::string name) : name_(std::move(name)) {}
  const char* GetName() override { return name_.c_str(); }
  BOOL NeedsChartCheck() override { return check; }
  // With refuse set, the caller gets both a null line and FALSE.
  BOOL CreateLine(int x, int y, IKLineGraph*, DrawContext*, IDrawLine** out, IDrawLineList*) override {
    *out = refuse ? nullptr : new PointLine(this, x, y, &destroyed);
    return !refuse;
  }
  BOOL LoadLine(HANDLE file, IDrawLine** out, DrawContext*, IKLineGraph*, IDrawLineList*) override {
    int32_t v[4];
    DWORD n = 0;
    // At the end of a file ReadFile succeeds with fewer bytes, so the count is checked too. On
    // failure the out pointer is left as it was.
    if (!ReadFile(file, v, sizeof v, &n, nullptr) || n != sizeof v) return FALSE;
    *out = Make(v);
    return TRUE;
  }
  void SaveLine(HANDLE file, IDrawLine* line, IKLineGraph*) override {
    int32_t v[4];
    Put(line, v);
    DWORD n = 0;
    WriteFile(file, v, sizeof v, &n, nullptr);
    // The record is already written at this point, and SaveLine returns nothing, so the caller
    // gets no result that tells of the failure.
    if (breakFileAfterSave) WriteFile(file, nullptr, 1, &n, nullptr);  // a write that fails
  }
  int SaveLineToBuffer(IDrawLine* line, BYTE* buffer, int room) override {
    // With less than 16 bytes of room nothing is written; otherwise the result is the number of
    // bytes used.
    if (room < 16) return -1;
    int32_t v[4];
    Put(line, v);
    std::memcpy(buffer, v, sizeof v);
    return 16;
  }
  BOOL LoadLineFromBuffer(IDrawLine** out, DrawContext*, IKLineGraph*, IDrawLineList*, const BYTE* data, int size,
                          BOOL apply) override {
    ++blobReads;
    // Apply changes only this count: a line is made either way, and the caller has it to destroy.
    if (!apply) ++checks;
    if (size != 16) return FALSE;
    int32_t v[4];
    std::memcpy(v, data, sizeof v);
    *out = Make(v);
    return TRUE;
  }

  BOOL check = FALSE, refuse = FALSE, breakFileAfterSave = FALSE;
  int destroyed = 0, blobReads = 0, checks = 0;

 private:
  static void Put(IDrawLine* line, int32_t v[4]) {
    // The cast is unchecked, so only lines made by a PointTool may be passed in.
    auto* p = static_cast<PointLine*>(line);
    v[0] = p->x;
    v[1] = p->y;
    v[2] = int32_t(p->colour);
    v[3] = p->width;
  }
  PointLine* Make(const int32_t v[4]) {
    // The constructor gives the default colour and width, which the stored values then replace.
    auto* line = new PointLine(this, v[0], v[1], &destroyed);
    line->colour = COLORREF(v[2]);
    line->width = v[3];
    return line;
  }
  std::string name_;
};

// Defined down here because turning a PointTool pointer into an IDrawTool pointer needs the
// complete class.
inline IDrawTool* PointLine::GetTool() { return tool_; }

// A chart with fixed linear scales: 10 pixels per bar from x 10, and 10 pixels per price unit
// upwards from y 200.
class FixedChart final : public IKLineGraph {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int IndexToX(int index) override { return 10 + index * 10; }
  // Price 12.5 lands on y 75, and YToPrice(75) gives 12.5 back. Fractions of a pixel are cut off.
  int PriceToY(double price) override { return int(200 - price * 10); }
  // Any x from 60 to 69 gives index 5. Division cuts toward zero, so x 1 to 9 gives 0 as well, and
  // x 0 gives -1.
  int XToIndex(int x) override { return (x - 10) / 10; }
  double YToPrice(int y) override { return (200 - y) / 10.0; }
  RECT* GetPricePaneRect() override { return &pane; }
  COLORREF GetLineColor() override { return 0xFFFFFF; }
  BOOL CanDraw() override { return canDraw; }
  RECT pane{0, 0, 300, 200};
  BOOL canDraw = TRUE;
};

// A series without bars: size 0, null data and -1 for date lookups. Only its type and format carry
// information, and Set changes them on the same object.
class NamedKData final : public KDataObjectStub {
 public:
  NamedKData(int type, int format) : type_(type), format_(format) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int GetSize() override { return 0; }
  int GetAt(int, kdata_t*) override { return 0; }
  const kdata_t* ElementAt(int) override { return nullptr; }
  const kdata_t* GetData() override { return nullptr; }
  uint32_t GetDate(int) override { return 0; }
  uint32_t GetDateDay(int) override { return 0; }
  int GetAboutIndexByDate(uint32_t) override { return -1; }
  int GetAboutIndexByDate2(uint32_t) override { return -1; }
  int GetKType() override { return type_; }
  int GetCurFormat() override { return format_; }
  int GetMaindataType() override { return 1; }
  void Set(int type, int format) {
    type_ = type;
    format_ = format;
  }

 private:
  int type_, format_;
};

// Answers the registry, when it has one, and the plug-in folder.
class LineHost final : public quill::link::testing::FakeHost {
 public:
  HRESULT GetServiceObject(REFCLSID classId, REFIID iid, void** out) override {
    // Without a registry the request falls through to the base host, like that for any other
    // class.
    if (classId == CLSID_DrawToolRegistry && registry) return registry->QueryInterface(iid, out);
    return FakeHost::GetServiceObject(classId, iid, out);
  }
  void GetPluginDirectory(IString* out) override {
    if (out) out->SetString(wp::ToCodePage(plugins).c_str());
  }
  // Borrowed: the test keeps the registry alive for as long as the host may be asked for it.
  CDrawToolRegistry* registry = nullptr;
  std::string plugins;
};

// Holds Ctrl down on the window's widget while it lives. The key is read
// from the queue at once, as the key state answers for the keys read.
class CtrlHeld {
 public:
  explicit CtrlHeld(HWND window) : widget_(wp::ui::WidgetOf(window)) {
    if (widget_) QTest::keyPress(widget_, Qt::Key_Control);
    wp::PumpMessages();
  }
  ~CtrlHeld() {
    // Released and pumped at once, so that code after the scope no longer reads Ctrl as down.
    if (widget_) QTest::keyRelease(widget_, Qt::Key_Control);
    wp::PumpMessages();
  }

 private:
  // Null when the window has no widget, and then no key is sent. Otherwise it must outlive this
  // object, whose destructor uses it.
  QWidget* widget_;
};

}  // namespace linetest
