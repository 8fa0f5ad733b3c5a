// The quote panel painters: the quote table of a stock (its order book of
// 5 or 10 levels and the day's figures) or of an index, and the lists that
// hang under it (the day's minutes, its trade ticks, the volume traded at
// each price). They draw into the caller's context from the stock object
// and the profile's colours and keep no data of their own.
#pragma once

#include "ui_types.h"
#include "win_string.h"

class CDC;
class CMinute;
class CStock;
class CStockInfo;
class CTrade;

inline bool IsEmptyArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Fills the area and frames its left, top and right edges in colour 16.
void DrawOpenFrame(CDC* dc, const RECT& area, COLORREF fill);

class CRectHolder {
 public:
  CRectHolder() = default;
  virtual ~CRectHolder() = default;

  // The small numbers show no decimals.
  static CString FormatVolumeText(double value, int decimals);

  // The index table for an index, else the stock table; the table's height.
  int DrawQuotePanelFor(CDC* dc, CStock* stock, int left, int top, int width, BOOL tenLevels, BOOL title);
  int DrawStockQuoteTable(CDC* dc, CStock* stock, int left, int top, int width, BOOL tenLevels, BOOL title);
  int DrawIndexQuoteTable(CDC* dc, CStock* stock, int left, int top, int width, BOOL title);

  // The table with a list below it in a frame over the area; 0 when drawn,
  // non-zero for an empty area. background: 0 live, 1 history, 2 replay.
  int DrawQuoteAndMinutes(CDC* dc, CStock* stock, const RECT* area, BOOL tenLevels, BOOL title);
  int DrawQuoteAndTrades(CDC* dc, CStock* stock, const RECT* area, BOOL tenLevels, BOOL title, int background);
  int DrawQuoteAndPriceVolume(CDC* dc, CStock* stock, const RECT* area, int, int);

  void DrawMinuteList(CDC* dc, CStockInfo* info, CMinute* minutes, int start, int rows, RECT list);
  void DrawTradeList(CDC* dc, CStock* stock, CTrade* trades, int start, int rows, int left, int top, int right,
                     int bottom);

  // The volume traded at each price below a table of the height: a line,
  // then a row per price with its volume and bar.
  void DrawPriceVolumeTable(CDC* dc, CStock* stock, const RECT& area, int tableHeight);

  // Only its top is read: the title line stands 3 pixels below it.
  RECT m_rcTitle{};

 private:
  void DrawTitle(CDC* dc, CStock* stock, int left);
  // The list below the table: the height left, the number of rows and the
  // first of count records shown.
  static int ListRows(const RECT& area, int tableHeight);
};
