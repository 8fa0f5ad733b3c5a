// The index ticker of the main frame's status bar: the Shanghai, Shenzhen
// and CSI 300 panes with price, change and turnover, and the market total.
#pragma once

#include <string>

#include "win_types.h"

class CStockContainer;

// The nine codes the frame subscribes, in this order, and looks for in
// arriving reports.
constexpr const char* kTickerCodes[9] = {"SHHQ000001", "SHHQ000300", "SHHQ000002", "SHHQ000003", "SHHQ000011",
                                         "SZHQ399001", "SZHQ399107", "SZHQ399108", "SZHQ399305"};
bool IsTickerCode(const char* marketCode);

constexpr COLORREF kTickerRed = RGB(255, 0, 0);
constexpr COLORREF kTickerGreen = RGB(0, 128, 64);

// "%.1f亿" from 1e8 on, "%.1f万" from 1e4 on, "-" below (UTF-8).
std::string FormatTickerAmount(double amount);

struct TickerItem {
  std::string text;  // UTF-8
  COLORREF colour = 0;
};

struct TickerPane {
  bool found = false;  // a pane whose index is missing keeps its items
  TickerItem items[4];
  int itemCount = 0;
};

struct TickerPanes {
  TickerPane pane[4];
};

// The four panes from the stock container; amounts of the sub-indices that
// are missing are left out of the sums.
TickerPanes ComputeIndexTicker(CStockContainer& container, COLORREF defaultColour);

// One index pane from its figures (current price, previous close) and the
// turnover shown in its fourth item.
TickerPane MakeIndexPane(const char* label, double current, double previousClose, double amount,
                         COLORREF defaultColour);
