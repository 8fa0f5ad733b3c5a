// The stock list of the 资金流速计 chart window: per stock the short-term
// forecasts for one direction (1 rise, 2 fall; any other value shows as
// 1), the board, the pools that hold it and the fund amounts, over a risk
// notice. Its owner hears of the user's stock by "SelStkChanged".
#pragma once

#include "pool_list.h"
#include "pool_records.h"
#include "stock_group_menu.h"

class CZJLSPoolList final : public CPoolList<PoolRow> {
 public:
  static constexpr int kNoticeHeight = 30;

  CZJLSPoolList(CWnd* owner, int direction = 1);

  // keepView: the saved top row and stock of a restored view wait for a
  // later call.
  void SetRows(const PoolRow* rows, int count, BOOL keepView);
  // Replaces the row of the record's stock; repaints that row alone.
  void UpdateRow(const PoolRow& row);
  // Rows that enter the list or change, and stocks that leave it; one
  // re-sort for the lot.
  void MergeRows(const PoolRow* rows, int count, const std::vector<IStockObject*>& removed);
  // 1 when the direction changed; the columns are rebuilt.
  int SetPool(int direction);
  int GetPool() const { return direction_; }
  // The market-wide kind that keeps the sort column current, or -1.
  int GetSortKind() const;
  // A kind arrived: the rows are sorted again when it concerns the sort
  // column.
  void OnKindUpdated(int kind);
  const CStockGroupMenu& Menu() const { return menu_; }

  // ICommandHandler, reached only through RegisterWithHost.
  void ExecCommand(ICommandItem* item) override;

  // CPoolListBase.
  void SortByColumn(int column, BOOL toggle) override;
  int GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) override;
  void OnSelChanged(int row) override;
  void BuildColumns(std::vector<uint32_t>* ids) override;
  int GetColumnWidth(uint32_t id) override;
  BOOL IsMultiSelect() override { return 0; }
  int GetFixedColumnCount() override { return 3; }
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;

 protected:
  void OnPaint() override;
  RECT GridArea(const RECT& client) override;

  int CompareRows(const PoolRow& a, const PoolRow& b, uint32_t id, BOOL ascending) override;

 private:
  bool Falling() const { return direction_ == 2; }

  CWnd* owner_;
  int direction_;
  CStockGroupMenu menu_;
};
