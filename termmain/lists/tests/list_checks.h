// What the list's tests read back from a quote list: the column of a
// variant, the texts of a column on the visible page, and whether the rows
// are in descending order of a variant.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "profile.h"
#include "slist_view.h"
#include "stock_container.h"

namespace listtest {

// The grid column of a variant of the profile's column list, -1 for none.
inline int ColumnOf(DWORD variant) {
  CSPDWordArray& columns = AfxGetProfile().GetSListColumnsShow();
  for (int i = 0; i < columns.GetSize(); ++i)
    if (columns[i] == variant) return i + 1;
  return -1;
}

// The cell texts of a column on the page the grid shows. The page counts
// a last row cut by the bottom edge, whose text may not show at all;
// wholeRows leaves it out.
inline std::vector<std::string> PageColumn(CSListView* view, int col, bool wholeRows = false) {
  std::vector<std::string> texts;
  const int top = view->Grid().GetTopRow();
  RECT client{};
  view->Grid().GetClientRect(&client);
  for (int row = top; row < top + view->Grid().GetPageRows(); ++row) {
    if (wholeRows && view->Grid().GetRowsRect(row, 1).bottom > client.bottom) break;
    CSListView::CellInfo info;
    texts.push_back(view->GetCellInfo(row, col, &info) ? info.text.str() : "");
  }
  return texts;
}

// The list is in order when the stocks with a value of the variant come
// first, highest first, and those without one after them.
inline bool SortedDescending(DWORD variant) {
  CStockContainer& rows = AfxGetSListStockContainer();
  rows.Lock();
  bool ok = true, valueless = false;
  double previous = INFINITY;
  for (int i = 0; i < rows.GetSize() && ok; ++i) {
    double v = 0;
    if (!rows.ElementAt(i).GetVariantValue(variant, &v)) {
      valueless = true;
      continue;
    }
    ok = !valueless && v <= previous;
    previous = v;
  }
  rows.UnLock();
  return ok;
}

}  // namespace listtest
