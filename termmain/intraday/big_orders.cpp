/*
 * Merges the report lists of two market pseudo-stocks into one sorted list and paints a column of
 * it. Refresh replaces the list's own copy through CollectBigOrders and then mends the position
 * and selection, since both are indexes into that copy. DrawBigOrderColumn works only from the
 * list and the numbers it is handed, asking BigOrderArrow for the mark beside each volume.
 */
#include "big_orders.h"

#include <cstdio>
#include <cstring>

#include "app_fonts.h"
#include "chart_draw.h"
#include "dc.h"
#include "quote_text.h"
#include "sp_time.h"
#include "stock_object.h"
#include "terminal_globals.h"
#include "text_codec.h"

namespace {

// The report list the store keeps for the pseudo-stock, or null.
const CReport* StoreReports(const char* marketCode, IStockObject** holder) {
  // The object goes back through holder as well, because the returned list is reached through it:
  // the caller reads first and releases afterwards.
  IStkReceiver* receiver = GetStkReceiver();
  *holder = receiver ? receiver->GetStockByMarketCode(marketCode) : nullptr;
  auto* object = dynamic_cast<CStockObject*>(*holder);
  return object ? &object->Stock().GetReport() : nullptr;
}

void Text(CDC* dc, int x, int y, const char* text, UINT align, COLORREF colour) {
  const UINT old = dc->SetTextAlign(align);
  dc->SetTextColor(colour);
  dc->TextOut(x, y, text, int(std::strlen(text)));
  dc->SetTextAlign(old);
}

}  // namespace

// Gathers into a local list, so out changes only once the merge is sorted. A market without a
// stock object adds nothing.
void CollectBigOrders(CReport& out) {
  CReport merged;
  for (const char* code : {"SZHQ000000", "SHHQ000000"}) {
    IStockObject* holder = nullptr;
    if (const CReport* reports = StoreReports(code, &holder))
      for (int i = 0; i < reports->GetSize(); ++i) merged.Add(reports->ElementAt(i));
    // Released only after the loop, and also when the cast gave no list.
    if (holder) holder->Release();
  }
  merged.Sort();
  out = merged;
}

void CBigOrderList::Refresh() {
  const int before = orders_.GetSize();
  CollectBigOrders(orders_);
  if (orders_.GetSize() != before) top = -1;
  if (selected < 0 || selected >= orders_.GetSize()) selected = -1;
}

CBigOrderList& SharedBigOrders() {
  static CBigOrderList list;
  return list;
}

// With bid 10.00 and ask 10.02 the mean is 10.01: a latest price of 10.02 gives "↑", 10.01 gives
// "-". Differences up to 0.0001 count as equal, which absorbs floating-point rounding.
const char* BigOrderArrow(double latest, double bid, double ask, double previousClose) {
  double mid = (bid + ask) / 2;
  if (mid < 0.0001) mid = previousClose;
  if (latest - mid > 0.0001) return "↑";
  if (mid - latest > 0.0001) return "↓";
  return "-";
}

void DrawBigOrderColumn(CDC* dc, const CReport& orders, int selected, const RECT& k, int first, int rows) {
  const int l = k.left, r = k.right, w = k.right - k.left;
  dc->Draw3dRect(&k, PanelColour(16), PanelColour(16));
  CFont* oldFont = SelectSimSunFont(dc, 14);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  // These are right edges, as the text is right-aligned: 220 pixels of width put the name's at l +
  // 107 and the price's at l + 151.
  const int nameX = l + 2 + int(0.48 * w), priceX = l + 2 + int(0.68 * w);
  Text(dc, nameX - 1, k.top, "名称", TA_RIGHT | TA_TOP, PanelColour(25));
  Text(dc, priceX - 1, k.top, "价格", TA_RIGHT | TA_TOP, PanelColour(25));
  Text(dc, r - 2, k.top, "量(手)", TA_RIGHT | TA_TOP, PanelColour(25));
  char text[64];
  for (int row = 0; row < rows && first + row < orders.GetSize(); ++row) {
    // Rows before the list's start stay blank but keep their place.
    if (first + row < 0) continue;
    const report_t& o = orders.ElementAt(first + row);
    const int y = k.top + 24 + 16 * row;
    Text(dc, l + 2, y, CSPTime(o.m_time).Format("%H:%M").c_str(), TA_LEFT | TA_TOP, PanelColour(25));
    // The extra zero byte ends the name even when it fills the whole field.
    char name[sizeof o.m_szName + 1] = {};
    std::memcpy(name, o.m_szName, sizeof o.m_szName);
    Text(dc, nameX, y, wp::FromCodePage(name).c_str(), TA_RIGHT | TA_TOP, PanelColour(25));
    // The record holds no previous close of its own: the open stands in.
    const double previousClose = o.m_fOpen;
    const COLORREF colour = PanelColour(PriceColourIndex(o.m_fNew, previousClose));
    std::snprintf(text, sizeof text, "%.2f", double(o.m_fNew));
    Text(dc, priceX, y, text, TA_RIGHT | TA_TOP, colour);
    const char* arrow = BigOrderArrow(o.m_fNew, o.m_fBuyPrice[0], o.m_fSellPrice[0], previousClose);
    std::snprintf(text, sizeof text, "%.0f%s", o.m_fVolume * 0.01, arrow);
    Text(dc, r - 1, y, text, TA_RIGHT | TA_TOP,
         PanelColour(arrow[0] == '-' ? 20 : std::strcmp(arrow, "↑") == 0 ? 17 : 18));
  }
  // 39 is the 24 above the rows plus 16 less 1, so the line lies on the row's last pixel.
  if (selected >= 0 && selected >= first && selected < first + rows) {
    const int y = k.top + 16 * (selected - first) + 39;
    DrawSolidLine(dc, 2, PanelColour(16), l + 5, y, r - 5, y);
  }
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}
