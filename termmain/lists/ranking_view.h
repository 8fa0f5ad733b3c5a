// The fund ranking page (动态选股): a strip of scopes (全景, 板块., 条件选股.,
// 自选股) over three ranking lists, 大户净买排行 above, 资金流速排行 and
// 大户笔均额排行（差值） below side by side. Each list shows the store's
// records that its scope accepts, ordered by a column of its header; a
// double click opens a row's stock in the intraday view with the rows as
// the browsing list, a right click adds it to the favourites or a group.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base_wnd.h"
#include "dc.h"
#include "doc_view.h"
#include "packet_records.h"
#include "plugin_api.h"
#include "rank_header_wnd.h"
#include "rank_records.h"
#include "scroll_wnd.h"
#include "tab_wnd.h"

class CRankingView;

class CRankingWnd : public CBaseWnd {
 public:
  static constexpr int kRowHeight = 22;
  static constexpr int kTitleHeight = 28;
  static constexpr int kHeaderHeight = 22;
  static constexpr int kStripWidth = 17;
  static constexpr int kMenuAddFavourite = 1000;
  static constexpr UINT kNewGroup = 34773, kNoGroup = 34775, kFirstGroup = 34776, kLastGroup = 34876;
  // The double click of the rows, on the tick count.
  static constexpr DWORD kDoubleClickMs = 300;

  CRankingWnd(CRankingView* view, const char* title);
  ~CRankingWnd() override;

  void SetFilter(const RankScopeFilter* filter) { filter_ = filter; }
  const CString& GetTitle() const { return title_; }
  CHeaderWnd& Header() { return header_; }
  CScrollWnd& Strip() { return strip_; }
  const std::vector<unsigned>& Rows() const { return rows_; }
  int GetHotRow() const { return hot_; }
  int GetDrawnRows() const { return drawn_; }
  int GetTopRow() const;
  // The rows' rectangle in the list.
  RECT RowsRect() const;

  virtual void Sort();
  virtual void GetVisibleRecordIndexes(std::vector<unsigned>& out);
  virtual RankRecordStore* GetRecordStore();
  virtual bool AcceptCode(const char* code);
  virtual bool IsSortedByChange();
  virtual int GetColumns(std::vector<RankColumn>& out) = 0;
  virtual void DrawCell(CDC* dc, const RECT& cell, int kind, RankRecord& record);
  // The text of a cell and its colour, as DrawCell writes it.
  void CellText(int kind, RankRecord& record, char* text, size_t size, COLORREF* colour);

  // Paints the rows whose texts changed since the last paint, or the whole
  // list when what frames them changed.
  void RedrawNow(int hint) override;
  void CreateChildren(const CRectArray& rects) override;
  void CalcLayout(const RECT& client, CRectArray& out) override;
  void Draw(CDC* dc) override;

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;

 private:
  void DrawTitle(CDC* dc, const RECT& r);
  void DrawRows(CDC* dc, const RECT& r);
  void PaintRow(CDC* dc, const RECT& rows, int visibleRow);
  // The whole list into the kept picture, then onto the target.
  void PaintAll(CDC* target);
  // The changed rows into the kept picture and onto the target; false when
  // the whole list must be painted.
  bool PaintChangedRows(CDC* target);
  bool PrepareBuffer(const RECT& client);
  // What frames the rows (size, top row, hover, row count, colours,
  // columns), and what a row shows.
  std::vector<int> FrameKey();
  std::string RowKey(int visibleRow);
  void OpenRow(int row);
  void OfferRow(int row, CPoint point);
  // The record of a visible row, null past the rows.
  RankRecord* RecordOfRow(int visibleRow);

  CRankingView* view_;
  const RankScopeFilter* filter_ = nullptr;
  CString title_;
  CScrollWnd strip_;
  CHeaderWnd header_;
  int hot_ = -1;
  int drawn_ = 0;
  BOOL tracking_ = FALSE;
  std::vector<unsigned> rows_;
  DWORD lastClick_ = 0;
  int lastClickRow_ = -1;
  // The picture last painted, and what it showed.
  CDC buffer_;
  CBitmap bufferBitmap_;
  CGdiObject* bufferOld_ = nullptr;
  CSize bufferSize_;
  std::vector<int> shownFrame_;
  std::vector<std::string> shownRows_;
};

class CRankingWndPureBuy : public CRankingWnd {
 public:
  explicit CRankingWndPureBuy(CRankingView* view) : CRankingWnd(view, "大户净买排行") {}
  int GetColumns(std::vector<RankColumn>& out) override;
  const char* GetClassName() override { return "CRankingWndPureBuy"; }
};

class CRankingWndMoneySpeed : public CRankingWnd {
 public:
  explicit CRankingWndMoneySpeed(CRankingView* view) : CRankingWnd(view, "资金流速排行") {}
  int GetColumns(std::vector<RankColumn>& out) override;
  const char* GetClassName() override { return "CRankingWndMoneySpeed"; }
};

class CRankingWndAvgAmount : public CRankingWnd {
 public:
  explicit CRankingWndAvgAmount(CRankingView* view) : CRankingWnd(view, "大户笔均额排行（差值）") {}
  int GetColumns(std::vector<RankColumn>& out) override;
  const char* GetClassName() override { return "CRankingWndAvgAmount"; }
};

class CRankingView : public CView, public IDataSubscription {
  DECLARE_DYNCREATE(CRankingView)

 public:
  static constexpr UINT kCommandId = 34713;  // 动态选股
  static constexpr UINT kStripId = 333;
  static constexpr int kStripHeight = 20;
  static constexpr UINT_PTR kRefreshTimer = 0;
  static constexpr UINT kRefreshMs = 3000;
  static constexpr UINT kFirstMenuId = 1000;
  static constexpr int kMenuColumn = 20;
  enum Scope { kWhole = 0, kSector = 1, kPlate = 2, kFavourites = 3 };

  CRankingView();
  ~CRankingView() override;

  RankRecordStore& Store() { return store_; }
  CTabWnd& Strip() { return strip_; }
  CRankingWnd* GetList(int i) const { return lists_[size_t(i)].get(); }
  const RankCodeSetFilter& CodeSet() const { return codeSet_; }
  virtual void CalcLayout(const RECT& client, CRectArray& out);
  // The producer's hook: the ordered codes again by the live change,
  // largest first, and a request a market for today's fund flow and quote
  // of the stocks on screen (none while an earlier one is unanswered).
  void Refresh();
  // The ordered codes by the live change, largest first.
  void Reorder();
  // Shows the scope of a tab (the menus of 板块. and 条件选股. included).
  void ChangeScope(int tab);
  // The producer: with an empty store, a record per A share of the stock
  // container and one request a market for their day fund flows over the
  // last trading days; FALSE when nothing was asked.
  BOOL FillStore();
  // The producer's batch requests not answered to their last part.
  int PendingBatches() const { return int(batches_.size()); }
  // The refresh's batch requests not answered to their last part.
  int PendingRefreshes() const { return int(refreshes_.size()); }
  // The days of fund flows a stock's values are made from.
  static constexpr int kFlowDays = 10;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  BOOL SubscribeData(ISubscriptionCollector*, int) override { return FALSE; }

  void OnDraw(CDC* dc) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* object) override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

 private:
  void Place();
  void LoadFavourites();
  void ApplyFilter(const RankScopeFilter* filter);
  // Tracks a menu of names from kFirstMenuId at the cursor; the chosen
  // index, -1 for none.
  int ChooseName(const std::vector<std::string>& names, const char* last);

  LRESULT OnBatchData(WPARAM packet, LPARAM last);
  // Takes the days of a part into the stocks' last days, by date.
  void MergeFlowDays(const SWav2CjData* days, uint32_t count);
  // The values of the stocks whose days changed, made again.
  void RevalueTouched();
  // The trade date the servers are on (today's calendar date before any).
  int TradeDate() const;

  RankRecordStore store_;
  std::vector<unsigned> batches_, refreshes_;
  // Refreshes skipped while one was unanswered; past the patience it is
  // given up.
  static constexpr int kRefreshPatience = 10;
  int refreshWaits_ = 0;
  // Each stock's last kFlowDays days of fund flow, oldest first, by StkID.
  std::unordered_map<uint32_t, std::vector<RankFlowDay>> days_;
  std::vector<uint32_t> touched_;  // StkIDs whose days changed since their values were made
  std::unordered_map<uint32_t, int> recordOf_;  // the store's record of a StkID, once found
  UINT batchMessage_;
  CTabWnd strip_;
  std::vector<std::unique_ptr<CRankingWnd>> lists_;
  RankCodeSetFilter codeSet_;
  RankAShareFilter aShares_;
  UINT dataMessage_;
};
