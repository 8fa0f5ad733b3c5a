// A grid window of 5,000 rows by 20 columns in a top-level frame, with a
// recorder for every callback, for the window tests and the benchmark.
#pragma once

#include <QApplication>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grid_view.h"
#include "messages.h"

namespace gridtest {

// Runs the two queues in turn for six passes, so that work one of them posts to the other is
// handled in a later pass.
inline void Pump() {
  for (int i = 0; i < 6; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
}

// Collects what the grid's callbacks report: painted holds one entry for each cell drawn, events
// one line of text for each noted call.
struct Recorder {
  struct Painted {
    int row, column;
    UINT state;
    RECT rect;
  };
  std::vector<Painted> painted;
  std::vector<std::string> events;
  int scrolled = 0;
  int scrolledH = 0;
  bool labelCells = false;

  // Numbers not given are written as 0, so Note("click", 3, 4) stores "click 3 4 0".
  void Note(const char* what, int a = 0, int b = 0, int c = 0) {
    char line[80];
    std::snprintf(line, sizeof line, "%s %d %d %d", what, a, b, c);
    events.emplace_back(line);
  }
  // Matches only at the start of a line, so "click 1" also finds "click 12 0 0"; end the prefix
  // with a space to pin the number.
  bool Saw(const std::string& prefix) const {
    for (const std::string& e : events)
      if (e.rfind(prefix, 0) == 0) return true;
    return false;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& e : events) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  std::set<int> PaintedRows() const {
    std::set<int> rows;
    for (const Painted& p : painted) rows.insert(p.row);
    return rows;
  }
};

// The number must be the recorder's address, as GridWindow hands it to SetUserData.
inline Recorder* Rec(LONG_PTR data) { return reinterpret_cast<Recorder*>(data); }

// Cells as a quote list draws them: a fill, and a text in data cells.
inline void DrawCell(LONG_PTR data, CDC* dc, int row, int column, UINT state, int l, int t, int r, int b) {
  Recorder* rec = Rec(data);
  rec->painted.push_back({row, column, state, RECT{l, t, r, b}});
  // The first state that matches wins: a fixed cell keeps its grey even when it is also current or
  // selected. Pressed overrides them all below.
  const COLORREF fill = (state & GVCS_FIXED) ? RGB(60, 60, 60)
                        : (state & GVCS_CURRENT) ? RGB(0, 0, 160)
                        : (state & GVCS_SELECTED) ? RGB(0, 120, 0)
                        : RGB(0, 0, 0);
  // The grid's lines run along the cells' left and top edges: leave them.
  const RECT inner{l + 1, t + 1, r, b};
  dc->FillSolidRect(&inner, (state & GVCS_PRESSED) ? RGB(200, 200, 0) : fill);
  if (rec->labelCells) {
    char text[24];
    // Gives each cell a repeatable text: row 150, column 3 makes 1050 % 1000 = 50 and so "50.03".
    std::snprintf(text, sizeof text, "%d.%02d", row * 7 % 1000, column);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 80, 80));
    dc->TextOut(l + 2, t + 4, text, -1);
  }
}

inline void WireCallbacks(CGridView& grid) {
  GridCallbacks& cb = grid.m_callbacks;
  cb.drawCell = DrawCell;
  cb.click = [](LONG_PTR d, int r, int c) { Rec(d)->Note("click", r, c); };
  cb.doubleClick = [](LONG_PTR d, int r, int c) { Rec(d)->Note("dblclk", r, c); };
  cb.dataButtonDown = [](LONG_PTR d, int r, int c) { Rec(d)->Note("down", r, c); };
  cb.currentRowChanged = [](LONG_PTR d, int r) { Rec(d)->Note("current", r); };
  cb.headerCellClicked = [](LONG_PTR d, int r, int c) { Rec(d)->Note("header", r, c); };
  cb.columnMoved = [](LONG_PTR d, int r, int f, int t) { Rec(d)->Note("moved", r, f, t); };
  cb.columnResized = [](LONG_PTR d, int c) { Rec(d)->Note("resized", c); };
  cb.scrolled = [](LONG_PTR d) { ++Rec(d)->scrolled; };
  cb.scrolledHorizontally = [](LONG_PTR d) { ++Rec(d)->scrolledH; };
  cb.rightButtonUp = [](LONG_PTR d, int r, int c, int, int) {
    Rec(d)->Note("rup", r, c);
    return TRUE;
  };
}

// The frame and its grid.
struct GridWindow {
  CWnd frame;
  CGridView grid;
  Recorder rec;

  GridWindow(int width, int height, int rows = 5000, int columns = 20) {
    frame.CreateEx(0, AfxRegisterWndClass(0), "grid", WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height}, nullptr,
                   0);
    // Size, callbacks and user data are set before CreateGrid, so a callback fired during creation
    // already finds its recorder.
    grid.SetSize(rows, columns);
    WireCallbacks(grid);
    grid.SetUserData(reinterpret_cast<LONG_PTR>(&rec));
    grid.CreateGrid(WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, &frame, 100);
    Pump();
    Paint();
  }
  // Leaves in painted only what this full repaint draws; events and the scroll counters keep
  // adding up.
  void Paint() {
    rec.painted.clear();
    grid.Invalidate(FALSE);
    grid.UpdateWindow();
    Pump();
  }
  // Only queues the message, with x in the low word and y in the high one; call Pump before
  // checking its effect.
  void Post(UINT message, WPARAM wParam, int x, int y) {
    grid.PostMessage(message, wParam, LPARAM(MAKELPARAM(WORD(x), WORD(y))));
  }
  // Sends the key press without a release and, unlike Post, pumps before it returns.
  void Key(UINT vk) {
    grid.PostMessage(WM_KEYDOWN, vk, 1);
    Pump();
  }
};

}  // namespace gridtest
