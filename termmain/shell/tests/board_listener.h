// A window that hears the board message as a quote list does: it keeps the
// names it was told.
#pragma once

#include <string>
#include <vector>

#include "window_broadcast.h"
#include "wnd.h"

class BoardListener : public CWnd {
 public:
  std::vector<std::string> heard;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == BoardStockChangedMessage()) {
      heard.push_back(reinterpret_cast<const char*>(lParam));
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};
