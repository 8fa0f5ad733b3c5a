/*
 * Draws the quote panels beside a chart: a table of figures at the top and a list of minutes,
 * ticks or volume by price below it. The combined painters check the area, fill and frame it, draw
 * the table, and use the height it returns to place the list and to work out how many rows fit.
 * Table and list must therefore be drawn in that order. An index gets a shorter table than a
 * stock. Font, text colour and alignment are borrowed from the context through SavedText and
 * restored when a painter returns.
 */
#include "rect_holder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app_fonts.h"
#include "back_buffer_dc.h"
#include "chart_draw.h"
#include "dc.h"
#include "gdi.h"
#include "profile.h"
#include "quote_text.h"
#include "sp_time.h"
#include "stock.h"
#include "text_codec.h"

namespace {

// The meaning of x follows the alignment set before the call: the left edge under TA_LEFT, the
// right edge under TA_RIGHT.
void Text(CDC* dc, int x, int y, const char* text) { dc->TextOut(x, y, text, int(std::strlen(text))); }

// The label and value columns of a quote table: labels left-aligned in
// colour 25, values right-aligned in the colour given.
struct TableColumns {
  CDC* dc;
  // The label positions are left edges and the value positions right edges, so numbers of
  // different lengths line up at their last digit.
  int leftLabel, leftValue, rightLabel, rightValue;

  void Label(int x, int y, const char* text) const {
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SetTextColor(PanelColour(25));
    Text(dc, x, y, text);
  }
  void Value(int x, int y, int colourIndex, const char* text) const {
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->SetTextColor(PanelColour(colourIndex));
    Text(dc, x, y, text);
  }
  void Labels(int y, const char* left, const char* right) const {
    Label(leftLabel, y, left);
    // A null right label leaves that half of the row without one, as in the rows of the book.
    if (right) Label(rightLabel, y, right);
  }
};

// What a painter changes in the context, put back when it goes: the font
// of the face selected first (the tables' title font, the lists' font),
// the text colour and alignment.
class SavedText {
 public:
  SavedText(CDC* dc, int height, const char* face)
      : dc_(dc), align_(dc->GetTextAlign()), colour_(dc->GetTextColor()), old_(SelectFaceFont(dc, height, face)) {}
  // This body runs before the member chart_ is destroyed, so the old font is back in the context
  // by the time the chart font is deleted. A GDI font must not be deleted while it is selected.
  ~SavedText() {
    dc_->SelectObject(old_);
    dc_->SetTextAlign(align_);
    dc_->SetTextColor(colour_);
  }
  // A copy would restore the context a second time and at the wrong moment.
  SavedText(const SavedText&) = delete;
  SavedText& operator=(const SavedText&) = delete;
  // The profile's chart font selected for the rows of a table; its height.
  int SelectChartFont() {
    LOGFONT lf{};
    AfxGetProfile().GetFontKLineR(&lf);
    chart_.CreateFontIndirect(&lf);
    // The font this replaces is not kept: old_ already holds the one to put back.
    dc_->SelectObject(&chart_);
    // A LOGFONT height may be negative, which Windows takes as the character height, so the sign
    // is dropped.
    return std::abs(int(lf.lfHeight));
  }

 private:
  CDC* dc_;
  UINT align_;
  COLORREF colour_;
  CFont* old_;
  CFont chart_;
};

// A price in the stock's format, or "" at or below 0.00001 (an empty level).
void PriceOrBlank(const char* format, double price, char* out, size_t size) {
  // An empty level yields an empty string, never a zero price. The buffer needs room for at least
  // the terminator.
  if (price > 0.00001)
    std::snprintf(out, size, format, price);
  else
    out[0] = '\0';
}

// The change of the last price and its percentage of the reference, or
// "-" where there is no price to measure.
void ChangeTexts(const char* format, double last, double ref, char* change, char* percent, size_t size) {
  // Both buffers have the same size. With a reference of 10 and a last price of 10.5, the change
  // is 0.5 in the stock's format and the percentage 5.00%. A missing reference turns just the
  // percentage into a dash, which also avoids a division by zero.
  if (last > 0.0001)
    std::snprintf(change, size, format, last - ref);
  else
    std::snprintf(change, size, "-");
  if (ref > 0.0001 && last > 0.0001)
    std::snprintf(percent, size, "%.2f%%", (last - ref) * 100 / ref);
  else
    std::snprintf(percent, size, "-");
}

void Separator(CDC* dc, int left, int right, int y) { DrawSolidLine(dc, 1, PanelColour(16), left, y, right, y); }

// Hours, minutes and seconds of a record's time, China Standard Time.
struct tm LocalTime(int32_t t) {
  // Zeroed first, so the fields have defined values whatever the conversion fills in.
  struct tm parts {};
  CSPTime(t).GetLocalTm(&parts);
  return parts;
}

// The header of the minute and tick lists; the price column's right edge.
int DrawListHeader(CDC* dc, int left, int top, int right) {
  // The price column ends a little past 55% of the width: from 0 to 200 it is 112. The lists
  // right-align their prices at the returned value, so header and rows stay in line.
  const int v = int((right - left) * 0.55 + left + 2);
  Separator(dc, left, right, top + 22);
  dc->SetBkColor(PanelColour(15));
  dc->SetTextColor(PanelColour(25));
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  Text(dc, left + 3, top + 5, PanelString(45939));
  dc->SetTextAlign(TA_RIGHT | TA_TOP);
  Text(dc, v - 1, top + 5, PanelString(45940));
  Text(dc, right - 2, top + 5, PanelString(45941));
  return v;
}

// The first of count records shown when rows fit: the newest ones.
int FirstShown(int count, int rows) { return count - rows > 0 ? count - rows : 0; }

}  // namespace

// The bottom edge is left open. The right line is drawn at right - 1 because a rectangle's right
// side lies just outside it.
void DrawOpenFrame(CDC* dc, const RECT& area, COLORREF fill) {
  dc->FillSolidRect(&area, fill);
  const COLORREF frame = PanelColour(16);
  DrawLine(dc, area.left, area.top, area.left, area.bottom, frame, 1, PS_SOLID);
  DrawLine(dc, area.left, area.top, area.right, area.top, frame, 1, PS_SOLID);
  DrawLine(dc, area.right - 1, area.top, area.right - 1, area.bottom, frame, 1, PS_SOLID);
}

CString CRectHolder::FormatVolumeText(double value, int decimals) {
  // The requested decimals apply from 10000 upwards; smaller values are shown whole.
  return FormatWithUnit(value, value >= 10000 ? decimals : 0);
}

// Returns the height of the table drawn, which the callers use to place what follows, or 0 without
// a stock.
int CRectHolder::DrawQuotePanelFor(CDC* dc, CStock* stock, int left, int top, int width, BOOL tenLevels, BOOL title) {
  if (!stock) return 0;
  if (stock->GetStockInfo().IsIndex()) return DrawIndexQuoteTable(dc, stock, left, top, width, title);
  return DrawStockQuoteTable(dc, stock, left, top, width, tenLevels, title);
}

void CRectHolder::DrawTitle(CDC* dc, CStock* stock, int left) {
  const CStockInfo& info = stock->GetStockInfo();
  CString title;
  title.Format("%s %s", wp::FromCodePage(info.GetStockName()).c_str(), info.GetStockCode());
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  // The height comes from m_rcTitle, not from the table's top, so that rectangle has to be set
  // before a title is asked for. The tables reserve no row for the title.
  dc->TextOut(left + 6, m_rcTitle.top + 3, title);
}

// Works down the panel with y as the current row and returns the height used. There are 17 rows,
// or 27 with ten levels, so a row height of 16 gives 272 or 432.
int CRectHolder::DrawStockQuoteTable(CDC* dc, CStock* stock, int left, int top, int width, BOOL tenLevels, BOOL title) {
  if (!dc || !stock) return 0;
  const CStockInfo& info = stock->GetStockInfo();
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  SavedText fonts(dc, 18, "宋体");
  dc->SetTextColor(PanelColour(1));
  if (title) DrawTitle(dc, stock, left);
  // The title must be drawn before this call, which replaces the title font with the chart font.
  // The row height follows from the chart font, so a larger one makes the table taller and leaves
  // fewer list rows.
  const int h = fonts.SelectChartFont() + 4;
  const int mid = left + width / 2, right = left + width;
  // For a panel from 0 to 200 the labels start at 2 and 104 and the values end at 99 and 199.
  const TableColumns cols{dc, left + 2, mid - 1, mid + 4, right - 1};

  char format[16], text[64];
  MakePriceFormat(info.DigitBit(), format, sizeof format);
  // The names mislead: m_fLast serves as the reference that prices are measured and coloured
  // against, and m_fClose further down is the latest price.
  const double ref = info.m_fLast;
  // The local helpers share the buffer text, so each string must be drawn before the next one is
  // formatted.
  auto price = [&](int y, int x, double value) {
    std::snprintf(text, sizeof text, format, value);
    cols.Value(x, y, PriceColourIndex(value, ref), text);
  };

  int y = top + 2;
  cols.Labels(y, PanelString(45915), PanelString(45916));
  double ratio = 0, difference = 0;
  if (info.GetSellBuyRatio(&ratio, &difference)) difference /= 100;
  // Both stay at zero when the ratio is not available, and the two value cells are then left
  // blank.
  if (std::fabs(ratio) > 0.00001 || std::fabs(difference) > 0.00001) {
    std::snprintf(text, sizeof text, "%.2f%%", ratio);
    cols.Value(cols.leftValue, y, PriceColourIndex(ratio, 0), text);
    std::snprintf(text, sizeof text, "%.0f", difference);
    cols.Value(cols.rightValue, y, PriceColourIndex(difference, 0), text);
  }
  y += h;

  // The book: price and volume in the colour of the price, blank cells for
  // empty levels.
  auto level = [&](const char* label, float levelPrice, float levelVolume) {
    cols.Labels(y, label, nullptr);
    const int colour = PriceColourIndex(levelPrice, ref);
    PriceOrBlank(format, levelPrice, text, sizeof text);
    cols.Value(cols.leftValue, y, colour, text);
    // Volumes are held in shares and shown in lots of 100: 12300 becomes 123.
    const double hands = levelVolume / 100.0;
    if (hands > 0.00001)
      std::snprintf(text, sizeof text, "%.0f", hands);
    else
      text[0] = '\0';
    cols.Value(cols.rightValue, y, colour, text);
    y += h;
  };
  static const char* const kDeepSells[] = {"卖十", "卖九", "卖八", "卖七", "卖六"};
  static const char* const kDeepBuys[] = {"买六", "买七", "买八", "买九", "买十"};
  Separator(dc, left, right, y - 2);
  if (tenLevels)
    for (int i = 0; i < 5; ++i) level(kDeepSells[i], info.m_fSellPrice[9 - i], info.m_fSellVolume[9 - i]);
  // Index 0 is the level nearest the market. Sells therefore run from the highest index down and
  // buys from 0 up, which brings the best sell and the best buy together on either side of the
  // separator.
  for (int i = 0; i < 5; ++i) level(PanelString(45917 + i), info.m_fSellPrice[4 - i], info.m_fSellVolume[4 - i]);
  Separator(dc, left, right, y - 2);
  for (int i = 0; i < 5; ++i) level(PanelString(45922 + i), info.m_fBuyPrice[i], info.m_fBuyVolume[i]);
  if (tenLevels)
    for (int i = 0; i < 5; ++i) level(kDeepBuys[i], info.m_fBuyPrice[5 + i], info.m_fBuyVolume[5 + i]);

  // The day's figures.
  Separator(dc, left, right, y - 2);
  const double last = info.m_fClose;
  const int lastColour = PriceColourIndex(last, ref);
  cols.Labels(y, PanelString(45927), PanelString(45928));
  price(y, cols.leftValue, last);
  // The average price is amount over volume; the test keeps a stock without trades from dividing
  // by zero.
  if (info.m_fVolume > 0)
    price(y, cols.rightValue, info.m_fAmount / info.m_fVolume);
  else
    cols.Value(cols.rightValue, y, 20, "-");
  y += h;

  char change[32], percent[32];
  ChangeTexts(format, last, ref, change, percent, sizeof change);
  cols.Labels(y, PanelString(45929), PanelString(45930));
  cols.Value(cols.leftValue, y, lastColour, change);
  price(y, cols.rightValue, info.m_fOpen);
  y += h;

  cols.Labels(y, PanelString(45931), PanelString(45932));
  cols.Value(cols.leftValue, y, lastColour, percent);
  price(y, cols.rightValue, info.m_fHigh);
  y += h;

  cols.Labels(y, PanelString(45933), PanelString(45934));
  cols.Value(cols.leftValue, y, 20, FormatVolumeText(info.m_fVolume / 100.0, 2).GetString());
  price(y, cols.rightValue, info.m_fLow);
  y += h;

  cols.Labels(y, PanelString(45970), PanelString(45936));
  cols.Value(cols.leftValue, y, 20, FormatWithUnit(info.m_fAmount, 2).GetString());
  double volumeRatio = 0;
  if (info.GetRatioVolume(&volumeRatio)) {
    // Against the part of the trading day that has passed.
    CSPTime day;
    // Halfway through the day a raw 0.6 becomes 1.20. If the date cannot be converted, the raw
    // ratio is shown.
    if (day.FromStockTimeDay(info.m_dwDate))
      volumeRatio /= CSPTime::GetTimeTradeRatioOfOneDay(day, CSPTime::GetTickCount());
    std::snprintf(text, sizeof text, "%.2f", volumeRatio);
  } else {
    std::strcpy(text, "-");
  }
  cols.Value(cols.rightValue, y, 20, text);
  y += h;

  Separator(dc, left, right, y - 2);
  cols.Labels(y, PanelString(45937), PanelString(45938));
  double total = 0, outer = 0, inner = 0;
  const bool split = info.StatVolumeInfo(&total, &outer, &inner);
  // When the split is not available text still holds an older string, which is why the calls below
  // choose a dash instead of it.
  if (split) std::snprintf(text, sizeof text, "%.0f", outer / 100);
  cols.Value(cols.leftValue, y, 17, split ? text : "-");
  if (split) std::snprintf(text, sizeof text, "%.0f", inner / 100);
  cols.Value(cols.rightValue, y, 18, split ? text : "-");
  // Two pixels above where the next row would start, like the other separators. The returned
  // height ends on this line.
  const int bottom = y + h - 2;
  Separator(dc, left, right, bottom);
  dc->SetBkMode(oldMode);
  return bottom - top;
}

int CRectHolder::DrawIndexQuoteTable(CDC* dc, CStock* stock, int left, int top, int width, BOOL title) {
  if (!dc || !stock) return 0;
  const CStockInfo& info = stock->GetStockInfo();
  SavedText fonts(dc, 18, "宋体");
  dc->SetTextColor(PanelColour(1));
  if (title) DrawTitle(dc, stock, left);
  // One pixel more per row than in the stock table. Rows sit at fixed multiples of H, and each of
  // the three separators adds 2 pixels to the offsets after it.
  const int H = fonts.SelectChartFont() + 5;
  const int right = left + width;
  // This table has a single pair of columns; the right pair is not used.
  const TableColumns cols{dc, left + 2, right - 2, 0, 0};

  char format[16], text[64];
  MakePriceFormat(info.DigitBit(), format, sizeof format);
  const double ref = info.m_fLast, last = info.m_fClose;
  const int lastColour = PriceColourIndex(last, ref);
  auto row = [&](int y, UINT label, int colour, const char* value) {
    cols.Label(cols.leftLabel, top + y, PanelString(label));
    cols.Value(cols.leftValue, top + y, colour, value);
  };
  auto priceRow = [&](int y, UINT label, double value, bool blankWhenEmpty) {
    if (blankWhenEmpty)
      PriceOrBlank(format, value, text, sizeof text);
    else
      std::snprintf(text, sizeof text, format, value);
    row(y, label, PriceColourIndex(value, ref), text);
  };
  // A zero count is shown as a dash.
  auto count = [&](int y, UINT label, int colour, DWORD n) {
    if (n)
      std::snprintf(text, sizeof text, "%u", unsigned(n));
    else
      std::strcpy(text, "-");
    row(y, label, colour, text);
  };

  priceRow(2, 45927, last, true);
  char change[32], percent[32];
  ChangeTexts(format, last, ref, change, percent, sizeof change);
  row(H + 2, 45929, lastColour, change);
  row(2 * H + 2, 45931, lastColour, percent);
  Separator(dc, left, right, top + 3 * H + 2);
  priceRow(3 * H + 4, 45930, info.m_fOpen, false);
  priceRow(4 * H + 4, 45932, info.m_fHigh, true);
  priceRow(5 * H + 4, 45934, info.m_fLow, true);
  Separator(dc, left, right, top + 6 * H + 4);
  row(6 * H + 6, 45933, 20, FormatVolumeText(info.m_fVolume / 100.0, 2).GetString());
  row(7 * H + 6, 45970, 20, FormatWithUnit(info.m_fAmount, 2).GetString());
  Separator(dc, left, right, top + 8 * H + 6);
  count(8 * H + 8, 45943, 17, info.m_adwIndexCounts[0]);
  count(9 * H + 8, 45973, 20, info.m_adwIndexCounts[1]);
  count(10 * H + 8, 45944, 18, info.m_adwIndexCounts[2]);
  // Eleven rows and the extra pixels: a row height of 17 gives 195. This figure has to change with
  // the row offsets above.
  return 11 * H + 8;
}

int CRectHolder::ListRows(const RECT& area, int tableHeight) {
  // A list starts 1 pixel below the table and its rows 24 pixels below that, hence 25. An area 600
  // high with a table of 272 leaves 303 pixels, or 18 rows of 16. The result is at least 1, even
  // when there is no room.
  const int rows = (area.bottom - area.top - tableHeight - 25) / 16;
  return rows < 1 ? 1 : rows;
}

int CRectHolder::DrawQuoteAndMinutes(CDC* dc, CStock* stock, const RECT* area, BOOL tenLevels, BOOL title) {
  // The area is tested first: an empty one returns 1. A missing context or stock returns 0, the
  // same as a finished drawing, so 0 does not prove that something was drawn.
  if (!area || IsEmptyArea(*area)) return 1;
  if (!dc || !stock) return 0;
  DrawOpenFrame(dc, *area, PanelColour(15));
  dc->SetBkColor(PanelColour(15));
  const int h = DrawQuotePanelFor(dc, stock, area->left, area->top, area->right - area->left, tenLevels, title);
  CMinute& minutes = stock->GetMinute();
  const int rows = ListRows(*area, h);
  // The index of the first record and the number of rows are worked out here; the list itself does
  // not look at the bottom of its rectangle.
  DrawMinuteList(dc, &stock->GetStockInfo(), &minutes, FirstShown(minutes.GetSize(), rows), rows,
                 RECT{area->left, area->top + h + 1, area->right, area->bottom});
  return 0;
}

int CRectHolder::DrawQuoteAndTrades(CDC* dc, CStock* stock, const RECT* area, BOOL tenLevels, BOOL title,
                                    int background) {
  if (!area || IsEmptyArea(*area)) return 1;
  if (!dc || !stock) return 0;
  const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
  // Transparent text lets the chosen background show through, though the list header sets colour
  // 15 as text background. SavedText does not cover this mode, so it is restored by hand at the
  // end.
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  DrawOpenFrame(dc, *area, PanelColour(background == 1 ? 48 : background == 2 ? 47 : 15));
  const int h = DrawQuotePanelFor(dc, stock, area->left, area->top, area->right - area->left, tenLevels, title);
  CTrade& trades = stock->GetTrade();
  const int rows = ListRows(*area, h);
  DrawTradeList(dc, stock, &trades, FirstShown(trades.GetSize(), rows), rows, area->left, area->top + h + 1,
                area->right, area->bottom);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  return 0;
}

int CRectHolder::DrawQuoteAndPriceVolume(CDC* dc, CStock* stock, const RECT* area, int, int) {
  if (!area || IsEmptyArea(*area)) return 1;
  if (!dc || !stock) return 0;
  DrawOpenFrame(dc, *area, PanelColour(15));
  dc->SetBkColor(PanelColour(15));
  const int h = DrawQuotePanelFor(dc, stock, area->left, area->top, area->right - area->left, FALSE, FALSE);
  DrawPriceVolumeTable(dc, stock, *area, h);
  return 0;
}

void CRectHolder::DrawPriceVolumeTable(CDC* dc, CStock* stock, const RECT& area, int h) {
  SavedText saved(dc, 14, "Fixedsys");
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  const int left = area.left, right = area.right;
  const int y0 = area.top + h + 2;
  // May come out as zero or negative when the table fills the area; the test below then skips the
  // rows.
  const int rows = (area.bottom - y0 - 1) / 16;
  const int v = int((right - left) * 0.55 + left + 2);
  Separator(dc, left, right, area.top + h + 1);

  CMinute& minutes = stock->GetMinute();
  CSPDWordArray prices, volumes;
  double maxVolume = 5.0;
  // The demand for a maximum of at least 1 also protects the division that scales the bars.
  if (minutes.GetSize() > 0 && rows > 0 && minutes.StatDealInfo(prices, volumes, &maxVolume) && maxVolume >= 1.0) {
    const CStockInfo& info = stock->GetStockInfo();
    char format[16], text[64];
    MakePriceFormat(info.DigitBit(), format, sizeof format);
    const int count = prices.GetSize();
    // When not all entries fit, the ones at the front of the arrays are dropped.
    const int start = rows < count ? count - rows : 0;
    const COLORREF bar = PanelColour(17), background = PanelColour(15);
    for (int i = start; i < count; ++i) {
      const int y = y0 + (i - start) * 16;
      // Prices come as whole thousandths: 12340 is 12.34.
      const double price = prices[i] * 0.001;
      const double volume = volumes[i];
      dc->SetTextAlign(TA_LEFT | TA_TOP);
      dc->SetTextColor(PanelColour(PriceColourIndex(price, info.m_fLast)));
      std::snprintf(text, sizeof text, format, price);
      Text(dc, left + 2, y, text);
      dc->SetTextAlign(TA_RIGHT | TA_TOP);
      dc->SetTextColor(PanelColour(25));
      std::snprintf(text, sizeof text, "%.0f", volume / 100);
      Text(dc, v, y, text);
      // The largest volume reaches right - 4 and the others are in proportion. In a panel from 0
      // to 200, v is 112, the bar starts at 114 and has 82 pixels; half the maximum volume ends at
      // 155.
      const int barRight = int(volume * ((right - 4) - (v + 2)) / maxVolume + v + 2);
      const RECT barRect{v + 2, y + 2, barRight, y + 14};
      dc->FillSolidRect(&barRect, bar);
      // Puts the text background back, so that the next row's text is not drawn on the bar's
      // colour should the fill have left it set.
      dc->SetBkColor(background);
    }
  }
}

void CRectHolder::DrawMinuteList(CDC* dc, CStockInfo* info, CMinute* minutes, int start, int rows, RECT list) {
  if (!dc || !info || !minutes) return;
  SavedText saved(dc, 14, "Fixedsys");
  const int v = DrawListHeader(dc, list.left, list.top, list.right);
  char format[16], text[64];
  MakePriceFormat(info->DigitBit(), format, sizeof format);
  const int count = minutes->GetSize();
  // Stops at the end of the data or after the given rows, whichever comes first: start 210 with 30
  // rows draws 210 to 239.
  for (int i = start; i < count && i - start + 1 <= rows; ++i) {
    const minute_t& m = minutes->ElementAt(i);
    // The first row lies 2 pixels below the header's separator, which is at 22.
    const int y = list.top + 24 + (i - start) * 16;
    const struct tm t = LocalTime(m.m_time);
    std::snprintf(text, sizeof text, "%02d:%02d", t.tm_hour, t.tm_min);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SetTextColor(PanelColour(25));
    Text(dc, list.left + 2, y, text);
    const COLORREF colour = PanelColour(PriceColourIndex(m.m_fNew, info->m_fLast));
    dc->SetTextColor(colour);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    std::snprintf(text, sizeof text, format, double(m.m_fNew));
    Text(dc, v, y, text);
    // Cumulative volumes: a minute's own is the difference to the one before.
    const double volume = i > 0 ? double(m.m_fVolume) - minutes->ElementAt(i - 1).m_fVolume : m.m_fVolume;
    // Shown in lots of 100: totals of 150000 and then 152300 give 23. The record before the first
    // row is consulted too, although it is not drawn itself.
    std::snprintf(text, sizeof text, "%.0f", volume / 100);
    Text(dc, list.right - 1, y, text);
  }
}

void CRectHolder::DrawTradeList(CDC* dc, CStock* stock, CTrade* trades, int start, int rows, int left, int top,
                                int right, int bottom) {
  (void)bottom;
  if (!dc || !stock || !trades) return;
  SavedText saved(dc, 14, "Fixedsys");
  const int v = DrawListHeader(dc, left, top, right);
  const CStockInfo& info = stock->GetStockInfo();
  char format[16], text[64];
  MakePriceFormat(info.DigitBit(), format, sizeof format);
  const int count = trades->GetSize();
  for (int i = start; i < count && i - start + 1 <= rows; ++i) {
    const trade_t& tick = trades->ElementAt(i);
    const int y = top + 24 + (i - start) * 16;
    const struct tm t = LocalTime(tick.m_time);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SetTextColor(PanelColour(25));
    Text(dc, left + 2, y, text);
    // A price equal to the reference counts as a rise here; there is no third colour for
    // unchanged.
    dc->SetTextColor(PanelColour(tick.m_fPrice >= info.m_fLast ? 17 : 18));
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    std::snprintf(text, sizeof text, format, double(tick.m_fPrice));
    Text(dc, v, y, text);
    // Tick volumes are running totals as well, so a tick's own volume is the step from the record
    // before it, in lots of 100.
    double hands = (i > 0 ? double(tick.m_fVolume) - trades->ElementAt(i - 1).m_fVolume : double(tick.m_fVolume)) / 100;
    // Anything up to one lot is shown as 1, including a tick whose total did not move.
    if (hands <= 1) hands = 1;
    // The volume's colour follows the tick's direction, independent of the price colour: 2 takes
    // colour 17, 1 takes colour 18, and other values are white.
    dc->SetTextColor(tick.m_nDirection == 2   ? PanelColour(17)
                     : tick.m_nDirection == 1 ? PanelColour(18)
                                              : RGB(255, 255, 255));
    std::snprintf(text, sizeof text, "%.0f", hands);
    Text(dc, right - 1, y, text);
  }
}
