// The quick-list menu grid of the numbered menu pages: a caption with the
// menu icon over columns of items, the current item highlighted, paged when
// the items do not fit. It is not a window: the view that hosts it hands it
// its paint context and rectangle, its mouse moves and clicks and its
// navigation keys, and it repaints its host when what it shows changes.
//
// Items run down the columns, then on to the next column and the next page.
// Cells are (row, column) of the page shown. Item getters take an item
// index, -1 (the default) for the current item.
#pragma once

#include <vector>

#include "gdi.h"
#include "uihelp_export.h"
#include "wnd.h"

class UIHELP_API CQLMenuCtrl {
 public:
  // Cell layout, in pixels.
  static constexpr int kCaptionHeight = 56;
  static constexpr int kFooterHeight = 28;
  static constexpr int kRowHeight = 28;
  static constexpr int kColumnWidth = 260;
  static constexpr int kMaxColumns = 3;

  CQLMenuCtrl();
  CQLMenuCtrl(const CQLMenuCtrl&) = delete;
  CQLMenuCtrl& operator=(const CQLMenuCtrl&) = delete;

  // FALSE without a live host window.
  BOOL Create(CWnd* parent);
  CWnd* GetParent() const { return parent_; }

  void SetCaptionText(const char* text);
  CString GetCaptionText() const { return caption_; }
  void SetMenuICON(UINT iconId);
  void SetMenuICON(HICON icon);
  HICON GetMenuICON() const { return icon_; }

  // Starts a new list of items (count is a hint); the first page is shown.
  void SetItemCount(int count);
  int GetItemCount() const { return int(items_.size()); }
  // The index of the new item.
  int AddMenuItem(const char* text, int data, int type, UINT resource, const char* sparam);

  BOOL SetCurCell(int row, int column);
  BOOL GetCurCell(int& row, int& column) const;
  // The index of the current item, -1 when there is none.
  int GetCurDataCell() const;

  CString GetMenuItemText(int item = -1) const;
  int GetMenuItemData(int item = -1) const;
  int GetMenuItemType(int item = -1) const;
  UINT GetMenuItemResourceID(int item = -1) const;
  CString GetSParam(int item = -1) const;

  // Navigation: TRUE when the current item changed.
  BOOL MoveUp();
  BOOL MoveDown();
  BOOL MoveLeft();
  BOOL MoveRight();
  BOOL PageUp();
  BOOL PageDown();
  int GetCurPage() const;
  int GetPageCount() const;

  // Layout of the items in a rectangle of the host (the last one drawn in,
  // else the host's client area).
  void Layout(const RECT& rect);
  int GetRows() const;
  int GetColumns() const;
  int GetPageSize() const { return GetRows() * GetColumns(); }
  CRect GetItemRect(int item) const;  // empty for an item not on the page shown
  int ItemFromPoint(CPoint point) const;
  int GetHotItem() const { return hot_; }

  // Mouse messages of the host: moving lights the item under the mouse,
  // a click makes it the current item.
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);

  void Draw(CDC* dc, const RECT& rect);

 private:
  struct Item {
    CString text;
    int data = 0;
    int type = 0;
    UINT resource = 0;
    CString sparam;
  };
  struct Geometry {
    CRect area;
    int rows = 1;
    int columns = 1;
    CPoint origin;  // top-left of the first cell
  };

  Geometry Measure() const;
  const Item* At(int item) const;
  BOOL MoveTo(int item);
  void Repaint();

  CWnd* parent_ = nullptr;
  CString caption_;
  HICON icon_ = nullptr;
  std::vector<Item> items_;
  int current_ = 0;
  int hot_ = -1;
  CRect area_;
  CFont itemFont_;
  CFont captionFont_;
};
