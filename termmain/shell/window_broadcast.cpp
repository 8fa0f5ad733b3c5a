#include "window_broadcast.h"

#include <unordered_set>
#include <vector>

namespace {

// The shell registers these as the program loads; each unit that uses one
// registers it again and gets the same number.
[[maybe_unused]] const UINT kLoadTimeMessages[] = {
    RegisterWindowMessage("WM_GROUP_PERCENTAGELINE_CATEGARY_CHANGED_MSG"),
    RegisterWindowMessage("STKUI_NOTIFY_THEME_CHANGED"),
    RegisterWindowMessage("STKUI_BOARD_STK_CHANGED"),
};

}  // namespace

UINT BoardStockChangedMessage() {
  static const UINT message = RegisterWindowMessage("STKUI_BOARD_STK_CHANGED");
  return message;
}

UINT ThemeChangedMessage() {
  static const UINT message = RegisterWindowMessage("STKUI_NOTIFY_THEME_CHANGED");
  return message;
}

void BroadcastToWindowTree(HWND start, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!::IsWindow(start)) return;
  // The tree is taken first: a receiver may create or destroy windows.
  std::vector<HWND> order;
  std::unordered_set<HWND> seen;
  std::vector<HWND> stack{start};
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    if (!seen.insert(h).second) continue;
    order.push_back(h);
    std::vector<HWND> children;
    for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  for (HWND h : order) {
    if (!::IsWindow(h)) continue;
    if (::SendMessage(h, message, wParam, lParam) == 0) ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
  }
}

void BroadcastBoardStockChanged(HWND start, const char* name) {
  BroadcastToWindowTree(start, BoardStockChangedMessage(), 0, LPARAM(name));
}

void BroadcastThemeChanged(HWND start) { BroadcastToWindowTree(start, ThemeChangedMessage(), 0, 0); }
