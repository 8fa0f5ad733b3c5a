// The twin result lists of the decision tools: CInfoResultList of 信息决策
// (each stock with the kind and date of the information that chose it,
// its owner told by "SelStkChanged") and CDecisionResultList of 技术决策
// and 资金决策 (its owner shows the stock). Both refresh their quote fields
// from the tool's map of DecisionQuote.
#pragma once

#include "pool_list.h"
#include "pool_list_owners.h"
#include "pool_records.h"

template <class Row>
class CResultList : public CPoolList<Row> {
 public:
  // Price, change, volume, 主力资金 and 供求资金 of every row the map holds;
  // a sort by one of those columns is redone.
  void UpdateQuotes(const StockMap<DecisionQuote>& quotes);
  // The page's stocks from the top row, and the market-wide kind of the
  // sort column (0 for none).
  void GetVisibleStocksAndSortKind(int* kind, std::vector<IStockObject*>* stocks) const;

  void SortByColumn(int column, BOOL toggle) override;
  int GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) override;
  void BuildColumns(std::vector<uint32_t>* ids) override;
  int GetColumnWidth(uint32_t id) override;
  BOOL IsMultiSelect() override { return 0; }
  BOOL AllowColumnMove() override { return 1; }
  int GetFixedColumnCount() override { return 0; }

 protected:
  CResultList();
  int CompareRows(const Row& a, const Row& b, uint32_t id, BOOL ascending) override;
  virtual bool IsInformationList() const = 0;
  using CPoolList<Row>::grid_;
  using CPoolList<Row>::rows_;
  using CPoolList<Row>::sortColumn_;
  using CPoolList<Row>::sortOrder_;
};

class CInfoResultList final : public CResultList<InfoResultRecord> {
 public:
  explicit CInfoResultList(CWnd* owner);
  void SetRows(const InfoResultRecord* rows, int count);

  void OnSelChanged(int row) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;

 protected:
  bool IsInformationList() const override { return true; }
  void NotifySortMovedCurrent(IStockObject* asked) override;

 private:
  void Notify();
  CWnd* owner_;
};

class CDecisionResultList final : public CResultList<DecisionResultRecord> {
 public:
  // toolFlag: 1 for 技术决策, 0 for 资金决策.
  CDecisionResultList(DecisionListOwner* owner, int toolFlag);
  // An empty result keeps one row, which shows "无出击股票".
  void SetRows(const DecisionResultRecord* rows, int count);
  int GetToolFlag() const { return toolFlag_; }

  void OnSelChanged(int row) override;
  int SaveState(BYTE* buffer, int size) override { return SaveFiveItems(buffer, size); }
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override { return LoadFiveItems(data, size, apply); }

 protected:
  bool IsInformationList() const override { return false; }
  void NotifySortMovedCurrent(IStockObject* asked) override;

 private:
  DecisionListOwner* owner_;
  int toolFlag_;
};
