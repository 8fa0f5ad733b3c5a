// The stock list with fund-flow columns: the index, board and stock lists
// of 板块轮值表 and the board and stock lists of 资金流向. Its owner window
// hears of the user's stock by "WM_CURRENT_STOCK_CHANGED" (wParam the
// stock, lParam the list kind).
#pragma once

#include "pool_list.h"
#include "pool_records.h"

class CZJStockList final : public CPoolList<FundFlowRow> {
 public:
  // List kinds.
  static constexpr int kIndexList = 32777;     // 指数
  static constexpr int kMemberList = 32784;    // 个股 of 板块轮值表
  static constexpr int kOnDutyList = 32805;    // 当值板块
  static constexpr int kOvertimeList = 32806;  // 加班板块
  static constexpr int kRestList = 32807;      // 轮休板块
  static constexpr int kFlowStockList = 1;     // stocks of 资金流向
  static constexpr int kFlowBoardList = 4;     // boards of 资金流向

  CZJStockList(CWnd* owner, int kind);

  // The day counts of the two 翻红 headers, the fund type (0 供求资金,
  // 1 拉升&打压, 2 跟风&杀跌, 3 抄底&抛压; any other counts as 0) and the
  // rows.
  void SetRows(int days1, int days2, int fundType, const FundFlowRow* rows, int count);
  void UpdateQuotes(const StockMap<FundFlowQuote>& quotes);
  // The day span 1, 3 or 5 (any other shows no span columns).
  void SetMode(int days);
  // The page's stocks from the top row, and the market-wide kind that
  // keeps the sort column current (0 for none).
  void GetVisibleStocksAndSortKind(int* kind, std::vector<IStockObject*>* stocks) const;
  int GetKind() const { return kind_; }
  int GetMode() const { return days_; }
  int GetFundType() const { return fundType_; }

  // CPoolListBase.
  void SortByColumn(int column, BOOL toggle) override;
  int GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) override;
  void OnSelChanged(int row) override;
  void BuildColumns(std::vector<uint32_t>* ids) override;
  int GetColumnWidth(uint32_t id) override;
  BOOL IsMultiSelect() override { return 0; }
  BOOL AllowColumnMove() override { return 1; }
  int GetFixedColumnCount() override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;
  void OnLButtonDown(int row, int column) override;

 protected:
  int CompareRows(const FundFlowRow& a, const FundFlowRow& b, uint32_t id, BOOL ascending) override;
  void NotifySortMovedCurrent(IStockObject* asked) override;

 private:
  void Notify(IStockObject* stock);
  bool NamedKind() const;
  // The value of a column id that the sort compares, as a float (the day
  // counts are compared as integers by the caller).
  float SortValue(const FundFlowRow& r, uint32_t id) const;

  int days_ = 1;
  int kind_;
  CWnd* owner_;
  int days1_ = 0;
  int days2_ = 0;
  int fundType_ = 0;
};
