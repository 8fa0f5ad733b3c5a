/*
 * Paints a stock's tick list as columns of time, price and volume, and keeps that list supplied.
 * RedrawNow and the strip's position message both end in Draw, which takes the trades from the
 * stock and the scroll offset from the strip's scroll record. CItemizedOrderWnd adds the data
 * side: a stock change cancels the old requests and sends a new one, and arriving tick packets are
 * merged into the stock before the window is invalidated. The windows keep no copy of the trades
 * themselves.
 */
#include "order_wnd.h"

#include <cstdio>
#include <cstring>

#include "app_fonts.h"
#include "back_buffer_dc.h"
#include "chart_draw.h"
#include "merge_packet.h"
#include "quote_text.h"
#include "rect_holder.h"
#include "sp_time.h"
#include "stock.h"
#include "terminal_globals.h"

namespace {

constexpr PanelFeed kTickFeeds[] = {{DATAKIND_TICKS, 3}};

void Text(CDC* dc, int x, int y, const char* text) { dc->TextOut(x, y, text, int(std::strlen(text))); }

}  // namespace

COrderWnd::COrderWnd(IStockHolder* owner) : CStockWnd(owner) {
  // The strip's moves repaint the list at once, without a back buffer.
  MapMessage(WM_SCROLLSTRIP_POS, [this](WPARAM, LPARAM) -> LRESULT {
    CClientDC dc(this);
    Draw(&dc);
    return 0;
  });
}

COrderWnd::~COrderWnd() {
  // The strip is a member, so its window has to go here, while the object behind it still exists.
  if (::IsWindow(strip_.m_hWnd)) strip_.DestroyWindow();
}

int COrderWnd::GetHeaderHeight(CDC*, const RECT*) { return 0; }

void COrderWnd::CalcLayout(const RECT& client, CRectArray& out) {
  // The order is fixed: CreateChildren and OnSize place the strip by index 0, RedrawNow and Draw
  // take the list from index 1. The strip gets the right 15 pixels.
  out.Add(RECT{client.right - 15, client.top, client.right, client.bottom});
  out.Add(RECT{client.left, client.top, client.right - 15, client.bottom});
}

void COrderWnd::CreateChildren(const CRectArray& rects) {
  if (rects.GetSize() < 1) return;
  strip_.CreateChild(rects[0], this, NextPanelId(), TRUE);
  // A range of 0..0: the newest trade always stands at the bottom right.
  SCROLLINFO& info = strip_.ScrollRecord();
  info.cbSize = 28;
  info.fMask = SIF_ALL;
  info.nMin = 0;
  info.nMax = 0;
  info.nPage = 10;
  info.nPos = 0;
  info.nTrackPos = 0;
  strip_.RedrawNow(0);
}

void COrderWnd::OnSize(UINT, int, int) {
  InvalidateRect(nullptr, TRUE);
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  // A size message can arrive before CreateChildren has made the strip, hence the window test.
  if (::IsWindow(strip_.m_hWnd)) strip_.MoveWindow(&rects[0], TRUE);
}

void COrderWnd::RedrawNow(int hint) {
  if (!::IsWindow(m_hWnd)) return;
  RECT client{};
  GetClientRect(&client);
  if (IsEmptyArea(client)) return;
  CRectArray rects;
  CalcLayout(client, rects);
  CClientDC target(this);
  CBackBufferDC buffer(&target);
  if (buffer.Begin(rects[1])) {
    Draw(buffer.GetMemDC());
    buffer.Flush(SRCCOPY);
    buffer.End();
  }
  // The buffer covers the list rectangle only, so the strip is repainted separately, after the
  // list is on screen.
  strip_.RedrawNow(hint);
}

void COrderWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  if (IsEmptyArea(client)) return;
  CRectArray rects;
  CalcLayout(client, rects);
  const RECT L = rects[1];
  const int width = L.right - L.left;
  // Whole columns of at least 187 pixels, with the remainder shared out: a list 400 wide gets 400
  // / 187 = 2 columns of 200 each. A list narrower than 187 still gets one.
  int columns = width / kColumnWidth;
  if (columns < 1) columns = 1;
  const float w = float(width) / float(columns);

  const COLORREF background = PanelColour(15), frame = PanelColour(16);
  DrawOpenFrame(dc, L, background);
  dc->SetBkColor(background);
  CFont* oldFont = SelectSimSunFont(dc, 14);
  const UINT oldAlign = dc->GetTextAlign();
  dc->SetTextColor(PanelColour(25));
  DrawSolidLine(dc, 1, frame, L.right, L.top, L.right, L.bottom);

  const int h = GetHeaderHeight(dc, &L);
  CStock* stock = GetStock();
  if (!stock) {
    // Only the font needs restoring here, as the text alignment has not been changed yet.
    dc->SelectObject(oldFont);
    return;
  }
  const CStockInfo& info = stock->GetStockInfo();
  const CBSDetail& ticks = stock->GetBSDetail();
  char format[16], text[64];
  MakePriceFormat(info.DigitBit(), format, sizeof format);
  const double ref = info.m_fLast;
  const COLORREF label = PanelColour(24), seconds = PanelColour(25);
  const COLORREF up = PanelColour(17), down = PanelColour(18), flat = PanelColour(20);
  const char* upArrow = PanelString(45664);
  const char* downArrow = PanelString(45665);
  const COLORREF separator = ShiftedColour(background, 100);

  // Index of the newest trade shown, counting back from the end: 250 trades at scroll position 10
  // start at 239. An empty list gives -1 at position 0, so the columns get their dividers but no
  // rows.
  int n = ticks.GetSize() - 1 - strip_.ScrollRecord().nPos;
  // Kept across columns, so a minute that runs on into the next column to the left is not labelled
  // again.
  int shownHour = -1, shownMinute = -1;
  for (int column = columns - 1; column >= 0; --column) {
    const int colLeft = int(column * w + L.left);
    // Right edges of time, price and volume, since the text is right-aligned. In a column 200 wide
    // starting at 200 they fall at 260, 330 and 400.
    const int t = int(colLeft + 0.3 * w), p = int(t + 0.35 * w), v = int(p + 0.35 * w);
    dc->SetBkColor(background);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    if (column > 0) DrawLine(dc, colLeft, L.top + h, colLeft, L.bottom, frame, 1, PS_SOLID);
    // Rows climb from the bottom while n walks back in time, and n carries over when a column is
    // full. With a list 100 high and no minute change, y takes 85, 66, 47, 28 and 9.
    for (int y = L.bottom - 15; y > L.top + h + 4 && n >= 0; y -= kRowPitch, --n) {
      const bsdetail_t& tick = ticks.ElementAt(n);
      struct tm parts {};
      CSPTime(tick.m_time).GetLocalTm(&parts);
      // Because the walk goes from new to old, the hour and minute land on the latest trade of
      // each minute, and the earlier ones show their seconds.
      if (parts.tm_hour != shownHour || parts.tm_min != shownMinute) {
        // A new minute: its label, with a dotted line and 4 pixels between
        // it and the minute shown before.
        if (shownHour >= 0) {
          DrawLine(dc, colLeft + 1, y + 15, v - 1, y + 15, separator, 1, PS_DOT);
          y -= 4;
        }
        shownHour = parts.tm_hour;
        shownMinute = parts.tm_min;
        std::snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour, parts.tm_min);
        dc->SetTextColor(label);
      } else {
        std::snprintf(text, sizeof text, "%02d", parts.tm_sec);
        dc->SetTextColor(seconds);
      }
      Text(dc, t, y, text);

      const int priceColour = PriceColourIndex(tick.m_fPrice, ref);
      dc->SetTextColor(priceColour == 17 ? up : priceColour == 18 ? down : flat);
      std::snprintf(text, sizeof text, format, double(tick.m_fPrice));
      Text(dc, p, y, text);

      // A tick-by-tick record of direction 1 is shown rising and one of 2
      // falling; the trade snapshots of the quote board and of the snapshot
      // lists follow a rule of their own.
      const char* mark = tick.m_nDirection == 1 ? upArrow : tick.m_nDirection == 2 ? downArrow : " -";
      dc->SetTextColor(tick.m_nDirection == 1 ? up : tick.m_nDirection == 2 ? down : flat);
      // The volume is shown in hundreds: 1200 prints as 12, followed by the mark.
      std::snprintf(text, sizeof text, "%.0f%s", tick.m_fVolume * 0.01, mark);
      Text(dc, v, y, text);
    }
  }
  dc->SetTextAlign(oldAlign);
  dc->SelectObject(oldFont);
}

void CItemizedOrderWnd::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  SubscribeFeeds(collector, cookie, GetStock(), kTickFeeds);
}

void CItemizedOrderWnd::OnData(int kind, RcvDataPacket* packet) {
  if (!packet) return;
  // Done before the kind test, so that a reply of another kind also leaves the pending set.
  if (packet->m_nRequestId != 0) pending_.Take(packet->m_nRequestId);
  if (kind != int(DATAKIND_TICKS)) return;
  MergePacketIntoStock(GetStock(), kind, packet);
  InvalidateRect(nullptr, TRUE);
}

void CItemizedOrderWnd::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  if (!TakeStockChange(this, stock, force)) return;
  // Cancelled before the new request is added, otherwise CancelAll would take the new one with it.
  // With no stock the old requests still go and the window is repainted.
  pending_.CancelAll();
  if (INetAsyncRequest* request = GetNetRequest(); request && stock)
    pending_.Add(request->RequestHistory(DATAKIND_TICKS, stock->GetStockMarketCode(), 0, 100, 1, -1));
  InvalidateRect(nullptr, TRUE);
}
