/*
 * Draws two text panels from the data held by the current stock. The quote board merges report
 * packets into the stock and repaints, and its Draw computes the fifteen figures afresh from the
 * quote record and the last tick. The name line looks up the board name only when the stock
 * changes and keeps it for later paints. Both rely on TakeStockChange to skip a stock they already
 * show.
 */
#include "quote_board_wnd.h"

#include <cstdio>
#include <cstring>

#include "app_fonts.h"
#include "merge_packet.h"
#include "panel_feeds.h"
#include "quote_text.h"
#include "rect_holder.h"
#include "stock.h"
#include "terminal_globals.h"
#include "text_codec.h"

namespace {

constexpr PanelFeed kBoardFeeds[] = {{DATAKIND_REPORT, 0}};
// Labels start at these offsets and values end at theirs, because values are right-aligned. Both
// sets step by 124 pixels, so a moved column needs both changed.
constexpr int kLabelX[] = {15, 139, 263};
constexpr int kValueX[] = {117, 241, 365};
constexpr const char* kLabels[5][3] = {{"成交价", "开盘价", "现  手"},
                                       {"涨  跌", "最  高", "总  手"},
                                       {"幅  度", "最  低", "总  笔"},
                                       {"换  手", "量  比", "每  笔"},
                                       {"外  盘", "内  盘", "均  价"}};

}  // namespace

void CQuoteBoardWnd::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  SubscribeFeeds(collector, cookie, GetStock(), kBoardFeeds);
}

void CQuoteBoardWnd::OnData(int kind, RcvDataPacket* packet) {
  if (kind != int(DATAKIND_REPORT)) return;
  // Repaints only when the merge reports success, so a packet that was not taken costs no redraw.
  if (MergePacketIntoStock(GetStock(), kind, packet)) InvalidateRect(nullptr, TRUE);
}

void CQuoteBoardWnd::OnStockChanged(BOOL force) {
  // No request is sent here: the panel shows what the stock already holds, and pushes update it.
  if (TakeStockChange(this, GetStock(), force)) InvalidateRect(nullptr, TRUE);
}

void CQuoteBoardWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  if (IsEmptyArea(client)) return;
  DrawOpenFrame(dc, client, PanelColour(15));
  dc->SetBkColor(PanelColour(15));
  CFont* oldFont = SelectSimSunFont(dc, 14);
  const UINT oldAlign = dc->GetTextAlign();

  dc->SetTextColor(PanelColour(25));
  // Labels are drawn before the stock test, so an empty panel keeps its captions. They also come
  // before the switch to right alignment, which would shift them. Rows lie 20 pixels apart from 12
  // below the top, the last at 92.
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 3; ++col)
      dc->TextOut(client.left + kLabelX[col], client.top + 12 + 20 * row, kLabels[row][col],
                  int(std::strlen(kLabels[row][col])));

  CStock* stock = GetStock();
  if (stock) {
    const CStockInfo& info = stock->GetStockInfo();
    // One quote record serves as the latest report too: its previous close
    // is the report close the prices are coloured against.
    const double reportClose = info.m_fLast, previousClose = info.m_fLast;
    const double last = info.m_fClose, volume = info.m_fVolume;
    char format[16], text[64];
    MakePriceFormat(info.DigitBit(), format, sizeof format);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    // Draws at once, which lets all the figures share the one text buffer.
    auto value = [&](int row, int col, int colour, const char* shown) {
      dc->SetTextColor(PanelColour(colour));
      dc->TextOut(client.left + kValueX[col], client.top + 12 + 20 * row, shown, int(std::strlen(shown)));
    };
    // The number shown and the number that picks the colour are separate, since a difference
    // cannot be compared with a price.
    auto price = [&](int row, int col, double p, double colourOf) {
      std::snprintf(text, sizeof text, format, p);
      value(row, col, PriceColourIndex(colourOf, reportClose), text);
    };

    price(0, 0, last, last);
    // Coloured by the last price: at 10.50 against a close of 10.00 it shows 0.50 in colour 17,
    // whereas comparing 0.50 itself with 10.00 would pick 18.
    price(1, 0, last - previousClose, last);
    // Guards the division when there is no previous close. With the prices 10.50 and 10.00 the
    // result is 5.00%.
    if (previousClose > 0.0001)
      std::snprintf(text, sizeof text, "%.2f%%", (last - previousClose) * 100 / previousClose);
    else
      std::strcpy(text, "---");
    value(2, 0, PriceColourIndex(last, previousClose), text);
    double turnover = 0;
    // The ratio comes back as a fraction, so 0.025 is shown as 2.50%.
    if (info.GetRatioChangeHand(&turnover, volume))
      std::snprintf(text, sizeof text, "%.2f%%", 100 * turnover);
    else
      std::strcpy(text, "---");
    value(3, 0, 20, text);
    double total = 0, outer = 0, inner = 0;
    // One call serves both the outer and the inner volume, so the two cells show figures or dashes
    // together.
    const bool split = info.StatVolumeInfo(&total, &outer, &inner);
    if (split) std::snprintf(text, sizeof text, "%.0f", outer * 0.01);
    value(4, 0, 17, split ? text : "---");

    price(0, 1, info.m_fOpen, info.m_fOpen);
    price(1, 1, info.m_fHigh, info.m_fHigh);
    price(2, 1, info.m_fLow, info.m_fLow);
    double ratio = 0;
    if (info.GetRatioVolume(&ratio))
      std::snprintf(text, sizeof text, "%.2f", ratio);
    else
      std::strcpy(text, "---");
    value(3, 1, 20, text);
    if (split) std::snprintf(text, sizeof text, "%.0f", inner * 0.01);
    value(4, 1, 18, split ? text : "---");

    // 现手: the last tick-by-tick trade, in the colour of its side.
    const CBSDetail& ticks = stock->GetBSDetail();
    if (ticks.GetSize() > 0) {
      const bsdetail_t& tick = ticks.ElementAt(ticks.GetSize() - 1);
      std::snprintf(text, sizeof text, "%.0f", tick.m_fVolume * 0.01);
      value(0, 2, tick.m_nDirection == 1 ? 18 : tick.m_nDirection == 2 ? 17 : 20, text);
    } else {
      value(0, 2, 20, "---");
    }
    std::snprintf(text, sizeof text, "%.0f", volume * 0.01);
    value(1, 2, 20, text);
    const int trades = int(info.m_dwQuantityA);
    std::snprintf(text, sizeof text, "%d", trades);
    value(2, 2, 20, text);
    // Average hundreds per trade: a volume of 1,250,000 in 500 trades gives 12500 / 500 = 25. A
    // count below 1 is taken as 1 to avoid dividing by zero.
    std::snprintf(text, sizeof text, "%.0f", volume * 0.01 / (trades < 1 ? 1 : trades));
    value(3, 2, 20, text);
    // The average price is amount over volume, so without volume there is nothing to divide by and
    // dashes are shown.
    if (volume > 0.0001)
      price(4, 2, info.m_fAmount / volume, info.m_fAmount / volume);
    else
      value(4, 2, 20, "---");
  }
  dc->SetTextAlign(oldAlign);
  dc->SelectObject(oldFont);
}

void CNameCodeWnd::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  if (!TakeStockChange(this, stock, force)) return;
  // Emptied before the lookup, so a stock without a board does not keep the previous stock's name.
  boardName_.Empty();
  // Repainted whether or not the host knows boards: the line must not go on
  // showing the stock before.
  IBoardData* boards = GetBoardData();
  char board[256] = {};
  // The length is bounded by the buffer, so a name that fills all 256 bytes without a terminator
  // is still read within it.
  if (boards && stock && boards->GetTradeBoardByStockCode(stock->GetStockMarketCode(), board))
    boardName_ = wp::FromCodePage(std::string(board, strnlen(board, sizeof board)));
  InvalidateRect(nullptr, TRUE);
}

void CNameCodeWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  if (IsEmptyArea(client)) return;
  dc->FillSolidRect(&client, PanelColour(15));
  CFont* oldFont = SelectFaceFont(dc, 18, "宋体");
  dc->SetBkColor(PanelColour(15));
  dc->SetTextColor(PanelColour(1));
  if (CStock* stock = GetStock()) {
    CString text(stock->GetStockCode());
    text += "  ";
    text += wp::FromCodePage(stock->GetStockInfo().GetStockName()).c_str();
    if (!boardName_.IsEmpty()) {
      text += "  [";
      text += boardName_;
      text += "]";
    }
    dc->TextOut(client.left + 12, client.top + 6, text);
  }
  dc->SelectObject(oldFont);
}
