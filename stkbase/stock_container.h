// A list of securities in a stable order with hash indexes by code, market
// code and stock id. The process has one security list and the lists the
// views fill from it (quote list, multi-sort board, quick-list menu).
// Readers on other threads hold Lock while they read; the container's own
// operations lock too (the lock is recursive).
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sp_string.h"
#include "stock_info.h"
#include "stock_key_index.h"
#include "stkbase_export.h"

class STKBASE_API CStockContainer {
 public:
  // List types of RetrieveFromStatic.
  enum ListTypes {
    typeIndex = 1,         // 所有指数
    typeGroup = 3,         // 自选股和分组: one row per group, or a group's stocks
    typeDomain = 4,        // 行业板块: one row per board, or a board's stocks
    typeAll = 5,           // 所有股票
    typeA = 6,             // 沪深A股
    typeBond = 7,
    typeFund = 8,
    typeShA = 9,
    typeShB = 10,
    typeSzA = 11,
    typeSzB = 12,
    typeShBond = 13,
    typeSzBond = 14,
    typeSzSME = 15,        // 中小板
    typeShIndex = 26,
    typeShFund = 27,
    typeSzFund = 28,
    typeShRight = 29,
    typeSzRight = 30,
    typeShAll = 31,
    typeSzAll = 32,
    typeAddrDomain = 33,   // 地域板块
    typeIndexDomain = 34,  // 指数板块
    typeNotionDomain = 35, // 概念板块
    typeShStar = 36,       // 科创板
    typeSzChiNext = 37,    // 创业板
    typePlate = 38,        // 自定义分组
  };

  CStockContainer() = default;
  CStockContainer(const CStockContainer& other);
  CStockContainer& operator=(const CStockContainer& other);

  void Lock() { mutex_.lock(); }
  void UnLock() { mutex_.unlock(); }

  int GetSize() const { return int(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  CStockInfo& ElementAt(int i) { return items_[size_t(i)]; }
  const CStockInfo& ElementAt(int i) const { return items_[size_t(i)]; }
  CStockInfo GetAt(int i) const { return items_[size_t(i)]; }
  void RemoveAll();
  // Room for n securities, so that filling the list moves none of them.
  void Reserve(int n);
  // Appends without looking for the security (lists of domain rows).
  int Add(const CStockInfo& info);
  // Puts the security into the list: it replaces the entry of the same
  // market code, or is appended. Returns its index, -1 without a code.
  int SetStock(const CStockInfo& info);
  void CopyData(const CStockContainer& other);

  // Lookups; out and index may be null. A bare code finds the first entry
  // in list order; a code with a market ("SHHQ600000") that entry.
  BOOL GetStockInfo(const char* code, CStockInfo* out = nullptr, int* index = nullptr) const;
  BOOL GetStockInfoByMarketStkCode(const char* marketCode, CStockInfo* out = nullptr, int* index = nullptr) const;
  BOOL GetStockInfoByStkID(DWORD id, CStockInfo* out = nullptr, int* index = nullptr) const;
  int IndexOfMarketStkCode(std::string_view marketCode) const;
  int IndexOfStkID(DWORD id) const;

  void SetTradeDate(DWORD date) { tradeDate_ = date; }
  DWORD GetTradeDate() const { return tradeDate_; }
  // A new trading day: every security's quote is cleared.
  void MarketOpenClear();
  // The list's data changed as a whole (loaded offline): indexes and
  // reference values are made again.
  void OnDataChanged();

  // Fills this list from the security list by list type (and domain name
  // for the domain types); returns the number of entries.
  int RetrieveFromStatic(int type, const char* name, int id, int flags);
  int GetCurrentType(CSPString* name = nullptr, int* id = nullptr) const;

  // Orders the list by a variant, ascending when ascending is nonzero;
  // entries without a value go last, equal ones keep their order.
  BOOL Sort(DWORD variant, int ascending);

 private:
  void Reindex();
  void IndexAt(int i);
  // The indexes after items_ was reordered (old position p now newPos[p]).
  void Renumber(const std::vector<int>& newPos);

  mutable std::recursive_mutex mutex_;
  std::vector<CStockInfo> items_;
  // The sort's second buffer, kept between sorts: the list's items are
  // large, and a fresh buffer for each sort costs its page faults.
  std::vector<CStockInfo> sortBuffer_;
  CStockKeyIndex byMarketCode_;
  CStockKeyIndex byCode_;
  // A bare code held by more than one item (000001 is an index in Shanghai
  // and a stock in Shenzhen): the first in list order answers for it.
  bool sharedCodes_ = false;
  std::unordered_map<DWORD, int> byId_;
  DWORD tradeDate_ = 0;
  int currentType_ = -1;
  CSPString currentName_;
  int currentId_ = 0;
};

STKBASE_API CStockContainer& AfxGetStockContainer();
STKBASE_API CStockContainer& AfxGetSListStockContainer();
STKBASE_API CStockContainer& AfxGetMultiSortContainer();
STKBASE_API CStockContainer& AfxGetQLMenuListStockContainer();

// Merges a report into the security of its stock key; with add a
// security that the list does not know is appended. TRUE when merged.
STKBASE_API BOOL UpdateStockContainerByREPORT(CStockContainer& container, const report_t* report, BOOL add);
// Inserts every bar of kdata into the day bars of the security its stock
// key names (records gives the key of bars that carry none); returns the
// number of bars taken.
STKBASE_API int UpdateStockContainerByKData(CStockContainer& container, const kdata_t* records, CKData& kdata);
