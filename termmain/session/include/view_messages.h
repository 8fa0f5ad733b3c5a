// The messages between the frames and the views of the terminal: the
// frame's private questions to a view, the stocks and plates that views
// show through the main frame, and the stock-group requests that views
// send the main frame (wParam a CString* holding a market code such as
// "SHHQ600000", lParam 0 or the group number).
#pragma once

#include "ui_types.h"

inline constexpr UINT WM_VIEW_GETTITLE = WM_USER + 1;       // wParam buffer size, lParam buffer
inline constexpr UINT WM_VIEW_GETCOMMANDID = WM_USER + 2;   // lParam int*
inline constexpr UINT WM_VIEW_QUERYCLOSE = WM_USER + 3;     // may the view's frame close
inline constexpr UINT WM_VIEW_COLORSCHANGED = WM_USER + 4;  // posted after a colour-scheme change

// wParam the market code (const char*) that becomes current; lParam 0
// shows it in the intraday view, 1 in the K-line view.
inline constexpr UINT WM_SHOW_STOCK = 2029;
// wParam a plate name (const char*, UTF-8); lParam its family character
// ('!', '"', '#', or another value for the trade plates).
inline constexpr UINT WM_QUICKLIST_KEY = 2030;

inline constexpr UINT WM_ADD_MY_STOCK = 2031;
inline constexpr UINT WM_REMOVE_MY_STOCK = 2032;
inline constexpr UINT WM_REMOVE_PLATE_STOCK = 2033;
inline constexpr UINT WM_ADD_PLATE_STOCK = 2036;
