// The column header of a fund ranking list: its columns side by side by
// their width weights, the hovered column lit, and a click on a sortable
// column sorting by it (again: the other way), which it tells its parent
// with kSortChanged (wParam its control id, lParam the sort column in the
// low word and the direction, 1 descending, in the high word).
#pragma once

#include <vector>

#include "base_wnd.h"
#include "win_string.h"

struct RankColumn {
  CString title;
  float weight = 0;
  BOOL sortable = FALSE;
  int kind = 0;  // RankColumnKind
};

// A colour lit or dimmed for the hover: a channel of at most 128 gains 60,
// a brighter one loses 60.
COLORREF RankHoverColour(COLORREF colour);

class CHeaderWnd : public CBaseWnd {
 public:
  static constexpr UINT kSortChanged = WM_USER + 477;  // 1501

  void SetColumns(const std::vector<RankColumn>& columns, int sortColumn);
  const std::vector<RankColumn>& GetColumns() const { return columns_; }
  // The column rectangles of the last layout.
  const CRectArray& GetColumnRects() const { return rects_; }
  int GetSortColumn() const { return sortColumn_; }
  int GetSortDirection() const { return direction_; }
  int GetHotColumn() const { return hot_; }
  // The kind of the sort column, -1 without one.
  int GetSortKind() const;

  void CalcLayout(const RECT& client, CRectArray& out) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CHeaderWnd"; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseLeave() override;

 private:
  void Relayout();
  void Repaint();

  std::vector<RankColumn> columns_;
  CRectArray rects_;
  int sortColumn_ = -1;
  int direction_ = 1;
  int hot_ = -1;
  BOOL tracking_ = FALSE;
};
