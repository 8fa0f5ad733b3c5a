// The owner-drawn grid window of the quote lists: fixed rows at the top and
// fixed columns at the left that do not scroll, a scrolling area of data
// rows and columns, a current row and per-row selection. The grid holds no
// cell contents: every cell is painted by the owner's draw-cell callback,
// and the user's actions are reported through the owner's callbacks, each
// of which gets the owner's user data first (the cell-rectangle callback
// gets it second). Scroll positions are pixels.
#pragma once

#include "dc.h"
#include "grid_model.h"
#include "wnd.h"

class CScrollBar;

// Cell states passed to the draw-cell callback.
enum : UINT {
  GVCS_FIXED = 0x1,
  GVCS_CURRENT = 0x2,
  GVCS_PRESSED = 0x4,
  GVCS_SELECTED = 0x10,
};

struct GridCallbacks {
  using UserData = LONG_PTR;
  void (*mouseMove)(UserData, UINT keyFlags, int x, int y, int row, int column, int reserved) = nullptr;
  void (*drawCell)(UserData, CDC* dc, int row, int column, UINT state, int left, int top, int right,
                   int bottom) = nullptr;
  void (*dataButtonDown)(UserData, int row, int column) = nullptr;
  void (*click)(UserData, int row, int column) = nullptr;
  void (*doubleClick)(UserData, int row, int column) = nullptr;
  void (*currentRowChanged)(UserData, int row) = nullptr;
  void (*timer)(UserData, UINT_PTR id) = nullptr;
  void (*contextMenu)(UserData, CWnd* window, int x, int y) = nullptr;
  void (*headerColumnClicked)(UserData, int column) = nullptr;
  void (*headerCellClicked)(UserData, int row, int column) = nullptr;
  void (*columnMoved)(UserData, int headerRow, int from, int to) = nullptr;
  BOOL (*canDrop)(UserData, int headerRow, int from, int to) = nullptr;
  BOOL (*rightButtonDown)(UserData, int row, int column, int x, int y) = nullptr;
  BOOL (*rightButtonUp)(UserData, int row, int column, int x, int y) = nullptr;
  void (*columnResized)(UserData, int column) = nullptr;
  void (*focus)(UserData) = nullptr;
  CScrollBar* (*scrollBarControl)(UserData, int bar) = nullptr;
  RECT* (*cellRect)(RECT* out, UserData, int row, int column) = nullptr;
  BOOL (*keyFilter)(UserData, UINT key, UINT repeat, UINT flags) = nullptr;
  COLORREF (*backgroundColour)(UserData) = nullptr;
  void (*scrolled)(UserData) = nullptr;
  void (*scrolledHorizontally)(UserData) = nullptr;
  void (*beforePainting)(UserData, CDC* dc) = nullptr;
  void (*afterPainting)(UserData, CDC* dc) = nullptr;
  BOOL (*windowProc)(UserData, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = nullptr;
};

class CGridView : public CWnd, public GridModel {
 public:
  CGridView();
  ~CGridView() override;

  // Creates the grid window (class "CGridView") as a child of parent.
  BOOL CreateGrid(DWORD windowStyle, const RECT& rect, CWnd* parent, UINT id);

  GridCallbacks m_callbacks;
  void SetUserData(LONG_PTR data) { userData_ = data; }
  LONG_PTR GetUserData() const { return userData_; }

  void SetColors(COLORREF background, COLORREF line, COLORREF fixedLine, COLORREF focus);
  void SetFocusPenStyle(int style) { focusPenStyle_ = style; }
  int GetWheelLines() const { return wheelLines_; }
  void SetWheelLines(int lines) { wheelLines_ = lines; }
  LOGFONT& FontRecord() { return fontRecord_; }

  void ClearSelection(BOOL redraw);
  void SetTopRow(int row);
  void SetLeftCol(int column);
  void SetCurRow(int row, BOOL notify);
  // Scroll extents and the data area from the client area.
  void RecalcSizes();
  using GridModel::RecalcSizes;
  // The step of the vertical scroll position by rows: the rows actually
  // scrolled, 0 when the position could not move.
  int ScrollRows(int top, int left, int delta);
  // The states (GVCS_) the page paints a cell with: fixed, current row and
  // selected row.
  UINT GetCellState(int row, int column) const;
  // The cell is painted again with the next frame when it is on the page.
  void InvalidateCell(int row, int column);

  virtual void DrawBackground(CDC* dc);
  virtual void DrawGridLines(CDC* dc);

  // Where a menu asked for from the keyboard comes up, in screen
  // coordinates: inside the current row near its left end when the row is
  // on the page, else at the grid's corner.
  CPoint KeyboardMenuPoint() const;

  CScrollBar* GetScrollBarCtrl(int bar) const override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  UINT OnGetDlgCode() override;
  int OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message) override;
  void OnSetFocus(CWnd* old) override;
  void OnKillFocus(CWnd* next) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
  void OnTimer(UINT_PTR id) override;
  void OnContextMenu(CWnd* wnd, CPoint screenPoint) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnRButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  void Init();
  void UpdateScrollBars();
  void PaintCells(CDC* dc, const RECT& clip);
  void DrawFocusFrame(CDC* dc);
  RECT CellRectForPaint(int row, int column) const;
  void InvalidateRows(int row, int count);
  void InvalidateAll() { Invalidate(FALSE); }
  int VScrollPos() const { return GetScrollPos(SB_VERT); }
  void SetVScrollPos(int pos);
  int HScrollPos() const { return GetScrollPos(SB_HORZ); }
  void SetHScrollPos(int pos);
  // The full-width track position of a thumb drag whose message carried
  // only the low 16 bits.
  int TrackPos(int bar, UINT messagePos);
  void Scrolled();
  void ScrolledHorizontally();
  void KeyMove(UINT key);
  void UndoMove(int cur);
  // The header row whose band contains y, or -1.
  int HeaderRowAt(int y) const;
  // The page's column under x counted from the fixed columns' end, or -1.
  int PageColumnAt(int x) const;
  // The page's data row under y, or -1.
  int PageRowAt(int y) const;
  bool NearCellEdge(int row, int column, int x) const;
  bool AtResizableEdge(CPoint point);
  void ResizeColumn(int column, CPoint press);
  void PressHeaderCell(int row, int column, CPoint press);
  void DragHeaderCell(int row, int column, CPoint press);
  // The drop target of a header drag for the ghost's centre, or -1.
  int DropTarget(int headerRow, const RECT& ghost, RECT* targetCell) const;

  LONG_PTR userData_ = 0;
  CFont font_;
  int wheelLines_ = 3;
  COLORREF backgroundColour_ = 0xFFFFFF;
  COLORREF focusColour_ = 0;
  COLORREF lineColour_ = 0x7F7F7F;
  COLORREF fixedLineColour_ = 0;
  int focusPenStyle_ = PS_DOT;
  int dragScrollCount_ = 0;
  LOGFONT fontRecord_{};
};
