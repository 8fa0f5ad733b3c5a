// One of the three lists of the 操盘精灵监控 pool window (波段池, 中线池,
// 价值池). In signal mode it shows the stocks whose signal for its pool
// turned red (翻红) or green (翻绿), with a strip above the grid that holds
// the title, a check box and a counter for each kind and a zoom icon; in
// holding mode it shows the pool's holdings with the last 翻红 time and the
// floating profit. It is the family's only multi-select list.
#pragma once

#include "pool_list.h"
#include "pool_list_owners.h"
#include "pool_records.h"

class CJLSignalList final : public CPoolList<InfoSignalRecord> {
 public:
  static constexpr int kStripHeight = 32;
  static constexpr int kSignalMode = 1;
  static constexpr int kHoldingMode = 2;
  // The commands (and control ids) of the two check boxes.
  static constexpr UINT kTurnRedBox = 7;
  static constexpr UINT kTurnGreenBox = 8;
  // Filter values.
  static constexpr int kShowBoth = 0;
  static constexpr int kShowNone = 1;
  static constexpr int kShowTurnRed = 2;
  static constexpr int kShowTurnGreen = 3;

  CJLSignalList(SignalListOwner* owner, const char* title, int pool);

  // One signal (see the class note); its stock's row is found by the index.
  void UpsertSignal(const InfoSignalRecord& record);
  // The signals of one packet, with one re-sort for all the rows added.
  void UpsertSignals(const InfoSignalRecord* records, int count);
  // Every record anew; the shown rows are rebuilt by the filter.
  void SetRows(const InfoSignalRecord* records, int count);
  // A value per stock into the change (field 1), the price (2, the
  // industry's current value too), 供求资金 (3) or 主力资金 (4); no re-sort.
  void UpdateQuotes(const StockMap<float>& values, int field);
  void SetMode(int displayMode);
  // The stock's shown row becomes the current, selected row.
  void SelectStock(IStockObject* stock);

  int GetMode() const { return mode_; }
  int GetPool() const { return pool_; }
  int GetFilter() const { return filter_; }
  int TurnRedCount() const { return turnRedCount_; }
  int TurnGreenCount() const { return turnGreenCount_; }
  bool ShowsTurnRed() const { return showTurnRed_; }
  bool ShowsTurnGreen() const { return showTurnGreen_; }
  bool IsZoomed() const { return zoomed_; }
  const std::vector<InfoSignalRecord>& AllRecords() const { return all_; }
  // The strip's parts in client coordinates (set by WM_SIZE).
  const RECT& TitleRect() const { return titleRect_; }
  const RECT& TurnRedBoxRect() const { return redBox_; }
  const RECT& TurnGreenBoxRect() const { return greenBox_; }
  const RECT& ZoomRect() const { return zoomRect_; }

  // CPoolListBase.
  void SortByColumn(int column, BOOL toggle) override;
  int GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) override;
  void OnSelChanged(int row) override;
  void BuildColumns(std::vector<uint32_t>* ids) override;
  int GetColumnWidth(uint32_t id) override;
  BOOL IsMultiSelect() override { return 1; }
  BOOL AllowColumnMove() override { return 0; }
  int GetFixedColumnCount() override { return 4; }
  int GetTipRowCount() override { return RowCount(); }
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;

 protected:
  RECT GridArea(const RECT& client) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  void OnContextMenu(CWnd*, CPoint) override {}
  int CompareRows(const InfoSignalRecord& a, const InfoSignalRecord& b, uint32_t id, BOOL ascending) override;

 private:
  // Stores one signal; true when it added a shown row.
  bool StoreSignal(const InfoSignalRecord& record);
  // The kind from the pool's signal bits (翻绿 wins); false for neither.
  bool KindFromFlags(InfoSignalRecord* record) const;
  uint32_t HoldingBit() const;
  void ToggleKind(bool turnRed);
  // The filter from the two show flags, and the shown rows rebuilt.
  void ShowFlagsChanged();
  void RebuildShown();
  void InvalidateStrip();
  float IndustryRoom(const InfoSignalRecord& r) const;
  float FloatingProfit(const InfoSignalRecord& r) const;
  uint32_t LastTurnRed(const InfoSignalRecord& r) const;

  SignalListOwner* owner_;
  CString title_;
  int pool_;
  int mode_ = kSignalMode;
  bool showTurnRed_ = true;
  bool showTurnGreen_ = true;
  int filter_ = kShowBoth;
  int turnRedCount_ = 0;
  int turnGreenCount_ = 0;
  bool zoomed_ = false;
  std::vector<InfoSignalRecord> all_;
  std::unordered_map<IStockObject*, size_t> allIndex_;
  int savedLeftColumn_ = -1;
  RECT stripRect_{}, titleRect_{}, redBox_{}, greenBox_{}, zoomRect_{};
  HICON zoomIcon_{};
  // The child controls' brush, remade only when the colour changes.
  CBrush ctlBrush_;
  COLORREF ctlBrushColour_ = 0;
};
