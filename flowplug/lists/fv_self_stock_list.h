// The small quote lists of 化龙池, numbered 0 to 4: boards or stocks the
// tool chose (0 to 3) and the user's favourites or one of their plates (4),
// which alone hints when it is empty and lets the user remove stocks.
#pragma once

#include "pool_list.h"
#include "pool_list_owners.h"
#include "pool_records.h"

class CFVSelfStockList final : public CPoolList<FVStockRow> {
 public:
  static constexpr int kGroupList = 4;
  static constexpr UINT kRemoveFavourite = 1000;
  static constexpr UINT kRemoveFromPlate = 1001;

  CFVSelfStockList(BoardListOwner* owner, int number);

  void SetRows(const FVStockRow* rows, int count);
  // Every row whose stock the map holds takes the map's row.
  void UpdateFromMap(const StockMap<FVStockRow>& table);
  int GetNumber() const { return number_; }

  // CPoolListBase.
  void SortByColumn(int column, BOOL toggle) override;
  int GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) override;
  void OnSelChanged(int row) override;
  void BuildColumns(std::vector<uint32_t>* ids) override;
  int GetColumnWidth(uint32_t id) override;
  BOOL IsMultiSelect() override { return 0; }
  int GetFixedColumnCount() override { return 3; }
  BOOL GetEmptyText(CString* text) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;

 protected:
  void OnContextMenu(CWnd* wnd, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  int CompareRows(const FVStockRow& a, const FVStockRow& b, uint32_t id, BOOL ascending) override;

 private:

  BoardListOwner* owner_;
  int number_;
};
