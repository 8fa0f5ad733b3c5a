// The leader lists of 行业龙头: the board list, whose rows are grouped
// under the tabs 龙头指数TOP5 (41) and 化龙指数TOP5 (42), and the stock
// list of the chosen board under a title, which a 定式 pattern can filter.
#pragma once

#include <string>

#include "pattern_file.h"
#include "pool_list.h"
#include "pool_list_owners.h"
#include "pool_records.h"
#include "stock_group_menu.h"

class CDragonTopList final : public CPoolList<LeaderRecord> {
 public:
  static constexpr int kBoardList = 0;
  static constexpr int kStockList = 1;
  static constexpr int kLeaderTab = 41;  // 龙头指数TOP5
  static constexpr int kDragonTab = 42;  // 化龙指数TOP5
  static constexpr int kTitleHeight = 31;

  CDragonTopList(DragonListOwner* owner, int kind, int titleStrip, int marketIndex);

  // All rows anew (the second argument has no effect).
  void SetRows(const LeaderRecord* rows, int count, int value = 0);
  // UTF-8.
  void SetTitle(const std::string& text);
  const std::string& GetTitle() const { return title_; }
  // Filters the stock list by the pattern file of that name; a missing or
  // unreadable file, or a name that is no file name, changes nothing.
  void LoadPattern(const std::string& name);
  // Applies a pattern record to all rows (LoadPattern after reading it).
  void ApplyPattern(const PatternRecord& pattern);
  // The named fields of every row whose stock the map holds.
  void UpdateQuotes(const StockMap<LeaderRecord>& table);
  void ShowFirstSelected();
  void ShowCurrent();
  // The data kind of the terminal's sort for the sort column, or -1.
  int GetSortKind() const;
  void SelectTab(int id);
  int GetCurrentTab() const { return currentTab_; }
  const std::vector<LeaderRecord>& AllRows() const { return all_; }
  const CStockGroupMenu& Menu() const { return menu_; }
  int GetKind() const { return kind_; }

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

  // The tab rectangles as the last paint laid them out.
  RECT TabRect(int index) const { return index >= 0 && index < 2 ? tabs_[index].rect : RECT{}; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  RECT GridArea(const RECT& client) override;

  int CompareRows(const LeaderRecord& a, const LeaderRecord& b, uint32_t id, BOOL ascending) override;
  void NotifySortMovedCurrent(IStockObject* asked) override;

 private:
  struct Tab {
    int id;
    RECT rect;
  };
  void SizeToShown();
  void InvalidateTitle();
  IStockObject* SavedStock() const;

  std::vector<LeaderRecord> all_;
  DragonListOwner* owner_;
  int kind_;
  int titleStrip_;
  RECT titleRect_{};
  Tab tabs_[2] = {{kLeaderTab, {}}, {kDragonTab, {}}};
  int tabCount_ = 0;
  int currentTab_ = 0;
  std::string title_;
  CStockGroupMenu menu_;
  int marketIndex_;
};
