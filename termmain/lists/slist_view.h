// The quote list (股票列表): one row per stock of the quote-list container
// and one column per variant of the user's column list, market tabs below
// the grid and skinned scroll bars. Pushed reports keep the rows current;
// the list sorts locally, from server-sorted pushes or by the indicator
// sort; it subscribes its visible rows, offers previous and next stock to
// the navigator and saves its state as tag-length records.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "doc_view.h"
#include "grid_view.h"
#include "indicator_sort.h"
#include "indicator_sort_dlg.h"
#include "plugin_api.h"
#include "session_services.h"
#include "shown_cells.h"
#include "skin_scroll_bar.h"
#include "tab_wnd.h"

class CWinThread;
struct RcvDataPacket;
struct SListViewState;

class CSListView : public CView,
                   public CScrollBarSkin,
                   public IDataSubscription,
                   public IStockSequence,
                   public IPersistState {
  DECLARE_DYNCREATE(CSListView)

 public:
  static constexpr UINT IDD = 287;
  static constexpr UINT kTabStripId = 101;
  static constexpr UINT kHorzBarId = 1009;
  static constexpr UINT kVertBarId = 2;
  static constexpr UINT kGridId = 1;
  static constexpr UINT_PTR kLoadTimer = 3;
  static constexpr UINT_PTR kResortTimer = 4;
  static constexpr UINT kLoadDelayMs = 100;
  static constexpr UINT kResortMs = 3000;
  static constexpr UINT kCommandId = 32783;  // 显示股票列表
  // Commands of the "SListView" menu and of the tab strip's menus.
  static constexpr UINT ID_ADD_MY_STOCK = 34762;
  static constexpr UINT ID_REMOVE_FROM_LIST = 34766;
  static constexpr UINT ID_ADD_TO_GROUP_FIRST = 34776;
  static constexpr UINT ID_ADD_TO_GROUP_LAST = 34877;
  static constexpr UINT ID_DELETE_GROUP = 32871;
  static constexpr UINT ID_FILE_PRINT = 57607;
  static constexpr UINT kClassMenu = 176;
  static constexpr UINT kGroupMenu = 179;
  static constexpr UINT kPlateMenu = 181;
  static constexpr int kTabCount = 11;

  CSListView();
  ~CSListView() override;

  // ---- what the main frame and the other views call ----
  // Loads the list now, or (deferred) remembers it and loads it 100 ms
  // later; names are UTF-8.
  virtual void ShowList(int listType, CString domainName, int domainId, BOOL immediate);
  // Rows and columns from the container and the column list, widths
  // measured again, no sort column.
  virtual void ResetGrid();
  // Makes the variant's column the sort column (order 0) without sorting;
  // the server-sort field of the variant, 0 when it is not a column.
  WORD SortByColumn(DWORD variant);
  void SelectMarketTab(int tab);
  void SetListFont(const LOGFONT* font);
  // The font the rows are drawn in; FALSE while none was set.
  BOOL GetListFont(LOGFONT* font) const { return listFont_.m_hObject && listFont_.GetLogFont(font) ? TRUE : FALSE; }
  // The font the numbers are drawn in ("System", 14).
  CFont& NumericFont() { return numericFont_; }
  void StartIndicatorSort();

  // ---- the COM-style faces (one QueryInterface; the frame owns the view) ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  // The stock of the row above or below cur's (cur itself when there is
  // none); the result carries a reference for the caller.
  IStockObject* GetPrevStock(IStockObject* current) override;
  IStockObject* GetNextStock(IStockObject* current) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* buffer, int length, BOOL apply) override;

  // ---- the colour source of the skinned bars ----
  COLORREF GetPartColor(int part) override;
  BOOL GetPartFlag(int part) override;

  // ---- state ----
  int GetRequestedListType() const { return requestedType_; }
  int GetLoadedListType() const { return loadedType_; }
  const CString& GetDomainName() const { return domainName_; }
  int GetDomainId() const { return domainId_; }
  int GetSortColumn() const { return sortColumn_; }
  int GetSortOrder() const { return sortOrder_; }
  DWORD GetSortVariant() const { return sortVariant_; }
  WORD GetServerSortField() const { return serverSortField_; }
  BOOL GetVolumeFieldFlag() const { return volumeFlag_; }
  int GetVolumeFieldStamp() const { return volumeStamp_; }
  BOOL IsRowUpdated() const { return rowUpdated_; }
  BOOL IsIndicatorSortRunning() const;
  CGridView& Grid() { return grid_; }
  CScrollTabWnd& Tabs() { return tabs_; }
  CSkinScrollBar& VerticalBar() { return vertBar_; }
  CSkinScrollBar& HorizontalBar() { return horzBar_; }
  CIndicatorSortDlg& SortDialog() { return sortDlg_; }
  // Where the indicator sort finds its stock objects: the host's receiver
  // unless one is set here (tests).
  void SetSortSource(IStkReceiver* source) { sortSource_ = source; }

  // What a cell shows.
  struct CellInfo {
    CString text;
    COLORREF colour = 0;
    UINT align = 0;  // DT_LEFT or DT_RIGHT
    bool numeric = false;
  };
  BOOL GetCellInfo(int row, int col, CellInfo* out);
  void DrawCell(CDC* dc, int row, int col, UINT state, const RECT& cell);
  // Before the grid paints its cells: the part of the grid the paint covers.
  void BeginCellPaint(CDC* dc);
  // Sorts by the grid column's variant; with toggle a second click on the
  // sort column turns the order round.
  void SortByGridColumn(int col, BOOL toggle);
  void OpenRowStock(int row);
  // Selected stocks' market codes, top to bottom (the current row's, or the
  // first row's, with fewer than two selected).
  std::vector<std::string> CollectSelectedCodes();
  // The visible rows' stock objects, each with a reference to release.
  std::vector<IStockObject*> CollectVisibleStocks();
  void SelectTabForListType(int listType);
  // "_QUILL_WM_APP_STKRECEIVER_DATA": wParam the kind, lParam the packet.
  LRESULT OnStkReceiverData(WPARAM kind, LPARAM packet);
  // The periodic re-sort of timer 4.
  void ResortIfDirty();

  BOOL PreTranslateMessage(MSG* msg) override;
  void OnDraw(CDC* dc) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnTimer(UINT_PTR id) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSetFocus(CWnd* old) override;
  BOOL OnEraseBkgnd(CDC* dc) override;

 private:
  void ResizeGrid();
  void AutoSizeColumns();
  void RepaintNow();
  void SortList();
  void LayoutChildren();
  void CreateTabs();
  void OnTabChosen();
  void PopupTabMenu(int tab, UINT menuId);
  // How a cell is drawn in a state: its fill, and its text in a font (null:
  // the context's) and colour; hasText is false for a cell without text.
  struct CellLook {
    COLORREF fill = 0;
    bool hasText = false;
    CellInfo info;
    CFont* font = nullptr;
  };
  CellLook LookOf(int row, int col, UINT state);
  static uint64_t DigestOf(const CellLook& look, UINT state, const RECT& cell);
  // The cells of a page row whose picture a merged report changed are
  // painted again with the next frame, and no others.
  void InvalidateChangedCells(int row);
  void MergeReports(const RcvDataPacket* packet);
  void ApplySortPacket(const RcvDataPacket* packet);
  void AddServerSortSubscription(ISubscriptionCollector* collector, int param);
  IStockObject* Neighbour(IStockObject* current, int step);
  void TakeOverState(const SListViewState& state);
  void StopIndicatorSort();
  void ReapIndicatorSort();
  void OnAddMyStock();
  void OnRemoveFromList();
  void OnAddToGroup(UINT id);
  void OnDeleteGroup();
  void OnProgress(WPARAM index, LPARAM noted);
  void OnBoardStockChanged(LPARAM name);

  CScrollTabWnd tabs_;
  CGridView grid_;
  CSkinScrollBar horzBar_;
  CSkinScrollBar vertBar_;
  CFont listFont_;
  CFont numericFont_;
  // What the page's data cells show, and the part of the grid the paint
  // under way covers (its clip box within the client area).
  CShownCells shown_;
  RECT paintBox_{};

  int requestedType_ = -1;
  CString domainName_;
  int domainId_ = 0;
  int loadedType_ = -1;

  int sortColumn_ = 3;
  // The worker sorts with these when it ends.
  std::atomic<int> sortOrder_{1};
  std::atomic<DWORD> sortVariant_{0};
  WORD serverSortField_ = 0;

  BOOL rowUpdated_ = FALSE;
  BOOL volumeFlag_ = TRUE;
  int volumeStamp_ = 0;
  BOOL syncWarned_ = FALSE;

  CIndicatorSortDlg sortDlg_;
  CIndicatorSortJob sortJob_;
  CSortProgressNote sortNote_;
  IStkReceiver* sortSource_ = nullptr;
  CWinThread* sortThread_ = nullptr;

  UINT dataMessage_;
  UINT boardChangedMessage_;
  UINT progressMessage_;
};

// The registered message of the indicator sort's progress.
UINT IndicatorSortProgressMessage();
