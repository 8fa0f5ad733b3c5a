/*
 * Shows the sell and buy order queues side by side, each as a summary, a snapshot line and a grid
 * of order sizes. Packets pushed for the subscribed feeds are merged into the stock, and a change
 * only invalidates the window; Draw then reads both queues afresh and hands each to DrawSide.
 */
#include "best_queue_wnd.h"

#include <cstdio>
#include <cstring>

#include "app_fonts.h"
#include "back_buffer_dc.h"
#include "chart_draw.h"
#include "merge_packet.h"
#include "panel_feeds.h"
#include "quote_text.h"
#include "rect_holder.h"
#include "sp_time.h"

namespace {

constexpr PanelFeed kQueueFeeds[] = {{DATAKIND_ORDERQUEUE, 1}, {DATAKIND_ORDERQUEUE, 2}};

}  // namespace

COLORREF CBestQueueWnd::GridPenColour(COLORREF background) { return ShiftedColour(background, 40); }

void CBestQueueWnd::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  SubscribeFeeds(collector, cookie, GetStock(), kQueueFeeds);
}

// Other kinds are ignored, and a packet that MergePacketIntoStock does not accept causes no
// repaint.
void CBestQueueWnd::OnData(int kind, RcvDataPacket* packet) {
  if (kind != int(DATAKIND_ORDERQUEUE)) return;
  if (MergePacketIntoStock(GetStock(), kind, packet)) InvalidateRect(nullptr, TRUE);
}

void CBestQueueWnd::OnStockChanged(BOOL force) {
  if (TakeStockChange(this, GetStock(), force)) InvalidateRect(nullptr, TRUE);
}

void CBestQueueWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  if (IsEmptyArea(client)) return;
  dc->FillSolidRect(&client, PanelColour(15));
  // Leaves a gap of 5 pixels: a client width of 405 gives two halves of 200.
  const int half = (client.right - client.left - 5) / 2;
  OrderQueue buy, sell;
  GetOrderQueues(&buy, &sell);
  DrawSide(dc, RECT{client.left, client.top, client.left + half, client.bottom}, sell, "卖", PanelColour(18));
  DrawSide(dc, RECT{client.right - half, client.top, client.right, client.bottom}, buy, "买", PanelColour(17));
}

// Draws one side from top to bottom and puts the font and alignment back on both ways out. An
// empty queue has an average of 0 instead of a division by zero.
void CBestQueueWnd::DrawSide(CDC* dc, const RECT& r, const OrderQueue& queue, const char* word, COLORREF colour) {
  long long sum = 0;
  for (int i = 0; i < queue.count; ++i) sum += queue.volumes[i];
  const double average = queue.count > 0 ? double(sum) / queue.count : 0.0;

  CFont* oldFont = SelectSimSunFont(dc, 13);
  const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
  dc->SetTextColor(colour);
  char text[128];
  std::snprintf(text, sizeof text, "委%s队列 %d笔 %d手 %.2f手/笔", word, queue.count, int(sum), average);
  dc->TextOut(r.left - 1, r.top + 3, text, int(std::strlen(text)));

  const RECT body{r.left, r.top + 20, r.right, r.bottom};
  if (IsEmptyArea(body)) {
    dc->SelectObject(oldFont);
    dc->SetTextAlign(oldAlign);
    return;
  }
  const COLORREF background = PanelColour(15), frame = PanelColour(16);
  DrawOpenFrame(dc, body, background);
  dc->SetBkColor(background);

  // The returned font is not kept here: the one to restore at the end is that from before the
  // first selection.
  SelectSimSunFont(dc, 14);
  const CSPString time = CSPTime(queue.time).Format("%H:%M:%S");
  std::snprintf(text, sizeof text, "%s①  %s  %.2f", word, time.c_str(), double(queue.price));
  dc->SetTextColor(colour);
  dc->TextOut(r.left + 10, r.top + 23, text, int(std::strlen(text)));
  DrawSolidLine(dc, 1, frame, r.left, r.top + 40, r.right, r.top + 40);

  // The strip beside the grid is drawn only; the queue does not scroll.
  const RECT strip{r.right - 15, r.top + 40, r.right, r.bottom};
  const RECT grid{r.left, r.top + 40, r.right - 15, r.bottom + 1};
  if (!IsEmptyArea(strip)) {
    dc->FillSolidRect(&strip, background);
    dc->Draw3dRect(&strip, frame, frame);
    dc->SetBkColor(background);
  }
  if (!IsEmptyArea(grid) && !IsEmptyArea(strip)) {
    const int gridWidth = grid.right - grid.left;
    // Columns are at least 36 wide and share the remainder: a grid of 185 gives 5 columns of 37.
    // Narrower than 36 gives none, so no sizes are written.
    const int columns = gridWidth / 36;
    const float columnWidth = columns > 0 ? float(gridWidth) / float(columns) : float(gridWidth);
    CPen pen(PS_DOT, 1, GridPenColour(background));
    CPen* oldPen = dc->SelectObject(&pen);
    for (int i = 1; i < columns; ++i) {
      const int x = int(grid.left + i * columnWidth);
      dc->MoveTo(x, grid.top + 1);
      dc->LineTo(x, grid.bottom - 2);
    }
    for (int y = grid.top + 20; y < grid.bottom; y += 20) {
      dc->MoveTo(grid.left + 1, y);
      dc->LineTo(grid.right - 1, y);
    }
    dc->SelectObject(oldPen);
    // Sizes fill the grid row by row; those beyond rows times columns are not shown.
    const int rows = (grid.bottom - grid.top) / 20;
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->SetTextColor(colour);
    int shown = 0;
    for (int row = 0; row < rows && shown < queue.count; ++row) {
      for (int c = 0; c < columns && shown < queue.count; ++c, ++shown) {
        std::snprintf(text, sizeof text, "%d", int(queue.volumes[shown]));
        // The right edge of the text, 2 pixels inside its column: with a width of 37 the first
        // number ends at 35 from the grid's left.
        const int x = int(int(grid.left + columnWidth) + c * columnWidth - 2);
        dc->TextOut(x, grid.top + 3 + 20 * row, text, int(std::strlen(text)));
      }
    }
  }
  dc->SetTextAlign(oldAlign);
  dc->SelectObject(oldFont);
}
