// The strip of indicator tabs under the K-line chart: a tab is lit while
// its indicator is shown; a click flips it and tells the notify window
// with "Graph_Tech_Show" (wParam the id, lParam 1 to show, 0 to hide).
#pragma once

#include <vector>

#include "wnd.h"

constexpr char kGraphTechShowMessage[] = "Graph_Tech_Show";

class CTechTabBar : public CWnd {
 public:
  struct Item {
    int id = 0;
    char name[64] = {};
    int lit = 0;
    RECT rect{};
  };

  explicit CTechTabBar(CWnd* notify) : notify_(notify) {}

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void RemoveAllItems();
  // An id already present keeps its first item.
  void AddItem(int id, const CString& name, int lit);
  int GetItemCount() const { return int(items_.size()); }
  int GetItemId(int index) const;
  int GetItemState(int index) const;
  void SetItemState(int index, int lit);
  // The rectangle of the item as last painted (empty before).
  RECT GetItemRect(int index) const;
  int GetHoverIndex() const { return hover_; }
  // Paints so far (what a cursor move costs the bar: none).
  int PaintCount() const { return paints_; }

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnMouseLeave() override;

 private:
  int ItemAt(POINT p) const;
  void InvalidateItem(int index);

  std::vector<Item> items_;
  int hover_ = -1;
  CWnd* notify_ = nullptr;
  BOOL tracking_ = FALSE;
  int paints_ = 0;
};
