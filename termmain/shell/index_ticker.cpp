/*
 * Turns stock figures from the container into the texts and colours of four status-bar panes.
 * ComputeIndexTicker looks up the indices, sums turnover from sub-indices and lets MakeIndexPane
 * and FormatTickerAmount shape the items; the frame then copies the panes that were found into its
 * status bar.
 */
#include "index_ticker.h"

#include <cstdio>
#include <cstring>

#include "stock_container.h"

// The whole code has to match, market prefix included: SHHQ000001 is found, 000001 is not.
bool IsTickerCode(const char* marketCode) {
  if (!marketCode) return false;
  for (const char* code : kTickerCodes) {
    if (std::strcmp(code, marketCode) == 0) return true;
  }
  return false;
}

std::string FormatTickerAmount(double amount) {
  char text[64];
  // For example 250000000 gives 2.5亿 and 35000 gives 3.5万, while 9999 and 0 give the dash.
  if (amount >= 1e8) {
    std::snprintf(text, sizeof(text), "%.1f亿", amount / 1e8);
  } else if (amount >= 10000) {
    std::snprintf(text, sizeof(text), "%.1f万", amount / 1e4);
  } else {
    return "-";
  }
  return text;
}

TickerPane MakeIndexPane(const char* label, double current, double previousClose, double amount,
                         COLORREF defaultColour) {
  TickerPane p;
  p.found = true;
  p.itemCount = 4;
  // Unless both prices are above 0 the change stays 0, which prints as a dash below. With 3010.50
  // against 3000.00 the change is 10.50, and price and change are both red.
  double change = current > 0 && previousClose > 0 ? current - previousClose : 0;
  char text[64];
  p.items[0] = {label, defaultColour};
  // A current price of 0 shows the previous close instead, in the default colour.
  if (current == 0) {
    std::snprintf(text, sizeof(text), "%.2f", previousClose);
    p.items[1] = {text, defaultColour};
    change = 0;
  } else {
    std::snprintf(text, sizeof(text), "%.2f", current);
    COLORREF c = defaultColour;
    if (current > 0 && current > previousClose) c = kTickerRed;
    else if (current > 0 && current < previousClose) c = kTickerGreen;
    p.items[1] = {text, c};
  }
  if (change == 0) {
    p.items[2] = {"-", defaultColour};
  } else {
    std::snprintf(text, sizeof(text), "%.2f", change);
    p.items[2] = {text, change > 0.0001 ? kTickerRed : change < -0.0001 ? kTickerGreen : defaultColour};
  }
  p.items[3] = {FormatTickerAmount(amount), defaultColour};
  return p;
}

namespace {

double SumAmounts(CStockContainer& container, std::initializer_list<const char*> codes) {
  double sum = 0;
  for (const char* code : codes) {
    CStockInfo info;
    if (container.GetStockInfoByMarketStkCode(code, &info)) sum += info.m_fAmount;
  }
  return sum;
}

}  // namespace

TickerPanes ComputeIndexTicker(CStockContainer& container, COLORREF defaultColour) {
  TickerPanes t;
  double total = 0;
  CStockInfo info;
  if (container.GetStockInfoByMarketStkCode("SHHQ000001", &info)) {
    double sum = SumAmounts(container, {"SHHQ000002", "SHHQ000003", "SHHQ000011"});
    total += sum;
    t.pane[0] = MakeIndexPane("上证", info.m_fClose, info.m_fLast, sum, defaultColour);
  }
  if (container.GetStockInfo("399001", &info)) {
    double sum = SumAmounts(container, {"SZHQ399107", "SZHQ399108", "SZHQ399305"});
    total += sum;
    t.pane[1] = MakeIndexPane("深证", info.m_fClose, info.m_fLast, sum, defaultColour);
  }
  if (container.GetStockInfo("000300", &info)) {
    // This pane's turnover is not added to the total, which is built from the Shanghai and
    // Shenzhen sums.
    t.pane[2] = MakeIndexPane("沪深", info.m_fClose, info.m_fLast, info.m_fAmount, defaultColour);
  }
  TickerPane& market = t.pane[3];
  market.found = true;
  market.itemCount = 2;
  market.items[0] = {"总成交", defaultColour};
  market.items[1] = {FormatTickerAmount(total), defaultColour};
  return t;
}
