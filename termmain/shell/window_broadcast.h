// Registered messages spread over a window tree: the board, group or
// favourites whose stocks changed, and the colour theme.
#pragma once

#include "wnd.h"

UINT BoardStockChangedMessage();  // "STKUI_BOARD_STK_CHANGED"
UINT ThemeChangedMessage();       // "STKUI_NOTIFY_THEME_CHANGED"

// Sends the message to the window and then to every descendant, each once,
// depth first; a window that answers 0 is invalidated without its children.
void BroadcastToWindowTree(HWND start, UINT message, WPARAM wParam, LPARAM lParam);

// lParam: the name (UTF-8) of the board, user group or "自选股".
void BroadcastBoardStockChanged(HWND start, const char* name);
void BroadcastThemeChanged(HWND start);
