// Panels in a top-level frame, with recording panels that note the calls
// their owner makes.
#pragma once

#include <QApplication>

#include <string>
#include <vector>

#include "base_wnd.h"
#include "dc.h"
#include "messages.h"

namespace paneltest {

// Runs six rounds over both queues, Qt's first and then the wp one, so work that a handler in one
// queue posts to the other still gets a later round.
inline void Pump() {
  for (int i = 0; i < 6; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
}

// A leaf panel that fills itself with one colour and notes the data calls.
class ColourPanel : public CBaseWnd {
 public:
  // The log is borrowed and must outlive the panel. Several panels can share one, since each entry
  // begins with the panel's name, and null turns recording off.
  explicit ColourPanel(COLORREF colour, std::vector<std::string>* log = nullptr, std::string name = "")
      : colour_(colour), log_(log), name_(std::move(name)) {}
  const char* GetClassName() override { return "QuillTestColourPanel"; }
  void Draw(CDC* dc) override {
    ++draws;
    RECT r{};
    GetClientRect(&r);
    dc->FillSolidRect(&r, colour_);
  }
  void OnStockChanged(BOOL force) override { Note(force ? "stock+" : "stock"); }
  void OnData(int kind, RcvDataPacket*) override { Note("data" + std::to_string(kind)); }
  void OnMinuteCursor(int minute) override { Note("minute" + std::to_string(minute)); }
  void OnChartCursorChanged() override { Note("cursor"); }
  void SubscribeData(ISubscriptionCollector*, int cookie) override { Note("sub" + std::to_string(cookie)); }
  // Gives the panel's place in its parent's client coordinates. Without a parent the rectangle
  // stays in screen coordinates.
  RECT Rect() {
    RECT r{};
    GetWindowRect(&r);
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
    return r;
  }
  int draws = 0;

 private:
  // With the name "left", OnData(3, ...) adds "left:data3".
  void Note(const std::string& what) {
    if (log_) log_->push_back(name_ + ":" + what);
  }
  COLORREF colour_;
  std::vector<std::string>* log_;
  std::string name_;
};

struct Frame {
  CWnd wnd;
  // Creates the top-level window at once and visible, so it can act as a parent as soon as the
  // constructor returns.
  explicit Frame(int width = 400, int height = 300) {
    wnd.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height}, nullptr, 0);
  }
};

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace paneltest
