/*
 * Connects the quote list, the K-line chart and the intraday chart to the shell by filling their
 * tables of callbacks. InstallQuoteListShell also installs the K-line side, while
 * InstallIntradayServices is called by itself; passing false takes hooks back. The callbacks look
 * up the document, the frame or a view each time they run and do nothing, or answer null or FALSE,
 * when it is absent. The sheet runners share one pattern: copy the caller's state into pages, run
 * the sheet, and copy back only after OK.
 */
#include "quote_list_hooks.h"

#include <algorithm>
#include <new>
#include <vector>

#include "bargain_distribution_wnd.h"
#include "draw_tool_dlgs.h"
#include "exit_dialogs.h"
#include "host_object.h"
#include "terminal_globals.h"
#include "fin_cor_page_wnd.h"
#include "fund_flow_hooks.h"
#include "graph_corner_page.h"
#include "indicator_note_dlg.h"
#include "info_mine_dlg.h"
#include "kline_dialogs.h"
#include "kline_graph_base.h"
#include "kline_info_wnd.h"
#include "quick_search_dlg.h"
#include "interval_stat_dlgs.h"
#include "intraday_services.h"
#include "l1_componse_wnd.h"
#include "main_frame.h"
#include "mine_wnd.h"
#include "ostrel_cyq_wnd.h"
#include "popup_rline_dlg.h"
#include "quick_search_dlg.h"
#include "shell_views.h"
#include "static_doc.h"
#include "stock_chart_host_wnd.h"
#include "tech_param_tree_dlg.h"
#include "tech_sel_pages.h"
#include "terminal_ids.h"
#include "xf_property_sheet_ex.h"
#include "zjlp_factory.h"
#include "zjlp_wnd.h"

namespace {

// A null document or one of another class is replaced by the program's static document. That can
// be missing too, so callers test the result.
CStaticDoc* Doc(CDocument* doc) {
  auto* ours = dynamic_cast<CStaticDoc*>(doc);
  return ours ? ours : GetStaticDoc();
}

}  // namespace

CView* CTerminalQuoteListShell::GetActiveView(CDocument* doc) {
  CStaticDoc* d = Doc(doc);
  return d ? d->GetActiveView() : IQuoteListShell::GetActiveView(doc);
}

CView* CTerminalQuoteListShell::FindView(CDocument* doc, CRuntimeClass* viewClass) {
  CStaticDoc* d = Doc(doc);
  return d ? d->FindView(viewClass) : IQuoteListShell::FindView(doc, viewClass);
}

void CTerminalQuoteListShell::ShowView(CDocument* doc, CRuntimeClass* viewClass, BOOL maximize) {
  if (CStaticDoc* d = Doc(doc)) d->ShowView(viewClass, maximize);
}

void CTerminalQuoteListShell::AppendViewHistory(CDocument* doc, CRuntimeClass* viewClass) {
  // A null class is not recorded, so the history holds only classes that can be shown.
  if (CStaticDoc* d = Doc(doc); d && viewClass) d->ViewHistory().push_back(viewClass);
}

void CTerminalQuoteListShell::ShowKLineView(CDocument*) { ShowViewAndFocus(RUNTIME_CLASS(CGraphView)); }

void CTerminalQuoteListShell::ShowIntradayMinuteChart(CDocument* doc) {
  CStaticDoc* d = Doc(doc);
  if (!d) return;
  auto oneMinuteChart = [](CRealTimeView* view) {
    view->SetViewMode(1);
    view->SetChartCount(1);
  };
  // A view that exists is set to one chart in mode 1 before it comes to the front, and the layout
  // hint tells the other views.
  if (auto* view = static_cast<CRealTimeView*>(d->FindView(RUNTIME_CLASS(CRealTimeView)))) {
    oneMinuteChart(view);
    d->UpdateAllViews(nullptr, HINT_INTRADAY_LAYOUT);
    ShowViewAndFocus(RUNTIME_CLASS(CRealTimeView));
    return;
  }
  // With no view yet, switching has to come first, since that is what makes one; it is looked up
  // again because the switch may have produced none.
  ShowViewAndFocus(RUNTIME_CLASS(CRealTimeView));
  if (auto* made = static_cast<CRealTimeView*>(d->FindView(RUNTIME_CLASS(CRealTimeView)))) oneMinuteChart(made);
}

void CTerminalQuoteListShell::ShowMultiStockView(int count, BOOL toRealTime) {
  if (CMainFrame* frame = GetMainFrame()) frame->ShowMultiStockView(count, toRealTime);
}

void CTerminalQuoteListShell::FillDynamicMenu(CMenu* menu) {
  if (CMainFrame* frame = GetMainFrame()) frame->FillDynamicMenu(menu);
}

std::deque<QuickListPage>& CTerminalQuoteListShell::QuickListHistory(CDocument* doc) {
  CStaticDoc* d = Doc(doc);
  return d ? d->QuickListHistory() : IQuoteListShell::QuickListHistory(doc);
}

CString CTerminalQuoteListShell::GetCurrentGroupName() {
  CMainFrame* frame = GetMainFrame();
  return frame ? CString(frame->CurrentGroupName().c_str()) : CString();
}

void CTerminalQuoteListShell::SetCurrentTradeDomain(int index) {
  if (CMainFrame* frame = GetMainFrame()) frame->SetCurrentBoardIndex(index);
}

INT_PTR CTerminalQuoteListShell::RunDeleteGroupDialog(CWnd* parent) {
  CMainFrame* frame = GetMainFrame();
  // Without a main frame the dialog still runs, with a null frame handle.
  CDeleteGroupDlg dlg(parent, frame ? frame->m_hWnd : 0);
  return dlg.DoModal();
}

void InstallQuoteListShell(bool install) {
  // Static because SetQuoteListShell is given its address, which has to stay valid after this
  // function returns.
  static CTerminalQuoteListShell shell;
  SetQuoteListShell(install ? &shell : nullptr);
  InstallKLineViewShell(install);
}

namespace {

// Whether the K-line pop-up may show: the main frame not minimised with a
// K-line view active.
int KLineInfoShowRule() {
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CStaticDoc* doc = GetStaticDoc();
  CView* active = doc ? doc->GetActiveView() : nullptr;
  // Gives 0 when the frame or an active view is missing, 1 when the frame is minimised or another
  // kind of view is active, and 2 only when the K-line view is active in a frame that is not
  // minimised.
  if (!frame || !active) return 0;
  if ((frame->GetStyle() & WS_MINIMIZE) || !active->IsKindOf(RUNTIME_CLASS(CGraphView))) return 1;
  return 2;
}

// The ticks of a state page onto the map of a check-box page and back.
template <class Page>
void TicksToBoxPage(const TechChoicePage& from, Page& page) {
  for (const TechChoice& c : from.items) page.SetChecked(c.id, c.checked);
}

void TicksFromBoxPage(const CTechSelBoxPage& page, TechChoicePage& to) {
  for (const auto& [id, tick] : page.m_mapChecked) {
    // Only ticked ids are added to the state; for an unticked one just the tick is set to FALSE.
    // TicksFromListPage follows the same rule.
    if (tick.checked) to.AddItem(id);
    to.SetChecked(id, tick.checked ? TRUE : FALSE);
  }
}

// A check-list page shows the ids of its map; adding enters an id the
// page does not list by itself.
void TicksToListPage(const TechChoicePage& from, CTechSelListPage& page, bool add) {
  for (const TechChoice& c : from.items) {
    // Creates the map entry if the id has none, so that the id is in the page's map before its
    // tick is set.
    if (add) page.m_mapChecked[c.id] = c.checked ? 1 : 0;
    SetTechSelPageChecked(&page, c.id, c.checked);
  }
}

void TicksFromListPage(const CTechSelListPage& page, TechChoicePage& to) {
  for (const auto& [id, tick] : page.m_mapChecked) {
    if (tick) to.AddItem(id);
    to.SetChecked(id, tick ? TRUE : FALSE);
  }
}

INT_PTR RunTechSelectSheet(CWnd* parent, TechSelectSheetState& state) {
  CTechSelL1Page special;
  CTechSelOstrelPage ostrel;
  CTechSelBasePage base;
  CTechSelTrendPage trend;
  CTechSelVOLPage volume;
  CTechSelSwingPage swing;
  using S = TechSelectSheetState;
  // The first two pages take their ids from the state, hence true; the volume and swing pages
  // below get ticks only, with no ids entered here.
  TicksToListPage(state.pages[S::kSpecial], special, true);
  TicksToListPage(state.pages[S::kOstrel], ostrel, true);
  TicksToBoxPage(state.pages[S::kBase], base);
  TicksToBoxPage(state.pages[S::kTrend], trend);
  TicksToListPage(state.pages[S::kVolume], volume, false);
  TicksToListPage(state.pages[S::kSwing], swing, false);
  // A start page out of range opens the first tab: -1 becomes 0. Tabs count in the order the pages
  // are added below, so 0 is the special page.
  const UINT start = state.startPage >= 0 && state.startPage < S::kPageCount ? UINT(state.startPage) : 0;
  CXFPropertySheetEx sheet(IDS_TECH_SELECT, parent, start);
  // The sheet works on these local page objects, so they have to live until DoModal has returned
  // and their ticks have been read.
  for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{&special, &ostrel, &base, &trend, &volume, &swing})
    sheet.AddPage(page);
  const INT_PTR result = sheet.DoModal();
  // Leaving by anything but OK returns before the copying, so the caller's state stays as it was.
  if (result != IDOK) return result;
  TicksFromListPage(special, state.pages[S::kSpecial]);
  TicksFromListPage(ostrel, state.pages[S::kOstrel]);
  TicksFromBoxPage(base, state.pages[S::kBase]);
  TicksFromBoxPage(trend, state.pages[S::kTrend]);
  TicksFromListPage(volume, state.pages[S::kVolume]);
  TicksFromListPage(swing, state.pages[S::kSwing]);
  return result;
}

INT_PTR RunKLineSettingsSheet(CWnd* parent, KLineSettingsSheetState& state) {
  CTechSelRadioPage shape;
  CTechSelKLinePage overlays;
  shape.m_nShape = state.shapeIndex;
  TicksToListPage(state.overlays, overlays, false);
  CXFPropertySheetEx sheet(state.caption.c_str(), parent);
  sheet.AddPage(&shape);
  sheet.AddPage(&overlays);
  const INT_PTR result = sheet.DoModal();
  if (result != IDOK) return result;
  // A negative shape means that none was chosen, and the former index is kept.
  if (shape.m_nShape >= 0) state.shapeIndex = shape.m_nShape;
  TicksFromListPage(overlays, state.overlays);
  return result;
}

INT_PTR RunVolumeSheet(CWnd* parent, const std::string&, int& measure) {
  CTechSelVolParaPage page;
  // A measure outside 1 to 4 is not passed on: with 0 the page opens on its own default, and OK
  // then stores whatever the page holds.
  if (measure >= 1 && measure <= 4) page.m_nMeasure = UINT(measure);
  CXFPropertySheetEx sheet(IDS_TECH_PARAM_SHEET, parent);
  sheet.AddPage(&page);
  const INT_PTR result = sheet.DoModal();
  if (result == IDOK) measure = int(page.m_nMeasure);
  return result;
}

// The information-mine dialog that a chart's marker list opens.
class CMineDialogOfList : public CMineDialog {
 public:
  // The dialog gets no parent here; Create passes it when the window is made.
  CMineDialogOfList(CMineIndex* index, int item) : dlg_(index, item, nullptr) {}
  CWnd* Window() override { return &dlg_; }
  void SelectItem(int index) override { dlg_.SelectItem(index); }
  BOOL Create(CWnd* parent) { return dlg_.Create(CInfoMineDlg::IDD, parent); }

 private:
  CInfoMineDlg dlg_;
};

// Returns a modeless dialog that passes to the caller, or null when either the allocation or the
// window creation fails. A half-made object is deleted here, so the caller has nothing to clean up
// on null.
CMineDialog* MakeMineDialog(CMineIndex* index, int item, CWnd* parent) {
  auto* dialog = new (std::nothrow) CMineDialogOfList(index, item);
  if (dialog && !dialog->Create(parent)) {
    delete dialog;
    return nullptr;
  }
  return dialog;
}

// The intraday chart's marker list: the K-line chart's list over the
// index of minutes.
class CIntradayMineTip : public IMineTipWnd {
 public:
  // Adapts CMineWnd to the IMineTipWnd interface by holding one and forwarding each call, so the
  // chart needs to know only the interface.
  explicit CIntradayMineTip(CRlineMineIndex* index) : wnd_(index) {}
  void SelectMine(int item) override { wnd_.SelectMine(item); }
  SIZE CalcTipSize() override { return wnd_.CalcTipSize(); }
  void SetTipText(const char* text) override { wnd_.SetTipText(text); }
  CWnd* Window() override { return &wnd_; }
  // Made one pixel square at the parent's origin, so it has to be sized and placed afterwards
  // before its list can be read.
  BOOL CreateTip(CWnd* parent, UINT id) override { return wnd_.CreateChild(RECT{0, 0, 1, 1}, parent, id, TRUE); }

 private:
  CMineWnd wnd_;
};

// The K-line chart's sheets, the parameter tree and the notes.
void FillKLineChartDialogs(bool install) {
  KLineChartDialogs& d = KLineDialogs();
  // Clears the same ten entries that the lower half fills. An entry added to one half belongs in
  // the other as well, or a callback would outlive the removal.
  if (!install) {
    d.techSelectSheet = nullptr;
    d.klineSettingsSheet = nullptr;
    d.volumeSheet = nullptr;
    d.techParamTree = nullptr;
    d.indicatorNote = nullptr;
    d.dayDialog = nullptr;
    d.intervalStat = nullptr;
    d.lineColour = nullptr;
    d.thickLineWidth = nullptr;
    d.mineDialog = nullptr;
    return;
  }
  d.mineDialog = &MakeMineDialog;
  d.techSelectSheet = &RunTechSelectSheet;
  d.klineSettingsSheet = &RunKLineSettingsSheet;
  d.volumeSheet = &RunVolumeSheet;
  // The parent window is ignored; only the indicator to start on is passed.
  d.techParamTree = [](CWnd*, int initialTech) { return RunTechParamTreeDlg(UINT(initialTech)); };
  d.intervalStat = &RunKLineIntervalStat;
  d.indicatorNote = [](int id, BOOL klineIds, const char* text) {
    CIndicatorNoteDlg dlg(UINT(id), klineIds);
    // With a null text the dialog is left to its own note.
    if (text) dlg.SetNoteText(text);
    dlg.DoModal();
  };
  // The day under the K-line chart's mouse in the pop-up minute chart.
  d.dayDialog = [](CWnd* owner) -> CKLineDayDialog* {
    // The caller receives the dialog only once its window exists; otherwise it is deleted and null
    // is returned.
    auto* dlg = new CPopupRlineDlg(owner);
    if (!dlg->Create()) {
      delete dlg;
      return nullptr;
    }
    return dlg;
  };
  d.lineColour = [](CWnd*, COLORREF& colour) -> INT_PTR {
    CDrawLineColorDlg dlg;
    // The dialog starts from the caller's colour, and the reference is written only after OK.
    dlg.SetColor(colour);
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK) colour = dlg.GetColor();
    return result;
  };
  d.thickLineWidth = [](CWnd*, int& width) -> INT_PTR {
    CDrawToolSetDlg dlg;
    // The width is brought into the dialog's range for display: one below kMinWidth opens as
    // kMinWidth. The caller's value changes only on OK, so Cancel keeps even a width outside the
    // range.
    dlg.m_nThickWidth = UINT(std::clamp(width, int(CDrawToolSetDlg::kMinWidth), int(CDrawToolSetDlg::kMaxWidth)));
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK) width = int(dlg.m_nThickWidth);
    return result;
  };
}

}  // namespace

namespace {

// Shared by the K-line hook and the fund flow hook, so both kinds of parameter change have the
// same effect. The K-line view reloads first, so its parameters are current when the update
// reaches the views; the null sender means that no view is left out of it.
void TechParametersChanged() {
  CStaticDoc* doc = GetStaticDoc();
  if (!doc) return;
  if (auto* view = dynamic_cast<CGraphView*>(doc->FindView(RUNTIME_CLASS(CGraphView)))) view->ReloadTechParameters();
  doc->UpdateAllViews(nullptr, 7, nullptr);
}

}  // namespace

void InstallKLineViewShell(bool install) {
  KLineViewShell& shell = KLineShell();
  if (!install) {
    // Assigning fresh tables empties the fields not named in this function too, so a hook added to
    // either structure is removed without a further line here.
    shell = KLineViewShell();
    KLineHooks() = KLineProgramHooks();
    CKlineInfoWnd::SetShowRule(nullptr);
    ResetCornerPanels();
    ResetFundFlowHooks();
    SetKLineSidePanelFactory(nullptr);
    FillKLineChartDialogs(false);
    SetKLineChatLinkQuery(nullptr);
    return;
  }
  FillKLineChartDialogs(true);
  // The host is asked on each query, so a link made or dropped later is seen; without a host the
  // answer is FALSE.
  SetKLineChatLinkQuery([]() -> BOOL {
    CHostServices* host = GetHost();
    return host && host->IsChatLinked();
  });
  // The corner page's 财务, 筹码 and level-1 panels.
  KLineCornerPanels& corner = CornerPanels();
  // The panel factories here allocate without throwing, so a lack of memory reaches the chart as a
  // null panel rather than as an exception.
  corner.financial = [](IStockHolder* holder, DrawContext* context) -> CBaseWnd* {
    return new (std::nothrow) CFinCorPageWnd(holder, context);
  };
  corner.chips = [](IStockHolder* holder, DrawContext* context) -> CBaseWnd* {
    return new (std::nothrow) COstrelCyqWnd(holder, context);
  };
  corner.level1 = [](IStockHolder* holder, DrawContext* context, int mode) -> CBaseWnd* {
    return new (std::nothrow) CL1ComponseWnd(holder, context, mode);
  };
  corner.fundFlow = [](IStockHolder* holder, DrawContext* context) -> CBaseWnd* {
    return new (std::nothrow) CZJLPWnd(holder, context);
  };
  SetKLineSidePanelFactory(
      [](IStockHolder* holder) -> CWnd* { return new (std::nothrow) CBargainDistributionWndEx(holder); });
  // After the parameter tree (of the chart or of the behaviour panel) the
  // K-line view takes the parameters again and every view hears of the
  // current stock; a loaded chart state lays the view out again.
  KLineHooks().techParametersChanged = [](CKLineGraphBase*) { TechParametersChanged(); };
  GetFundFlowHooks().techParametersChanged = &TechParametersChanged;
  KLineHooks().relayoutKLineView = [] {
    // A relayout can be asked for while there is no document or no K-line view; it is then
    // dropped, not remembered.
    CStaticDoc* doc = GetStaticDoc();
    if (auto* view = doc ? dynamic_cast<CGraphView*>(doc->FindView(RUNTIME_CLASS(CGraphView))) : nullptr)
      view->RecalcLayout();
  };
  shell.activeView = []() -> CView* {
    CStaticDoc* doc = GetStaticDoc();
    return doc ? doc->GetActiveView() : nullptr;
  };
  shell.showRealTimeView = [] { ShowOneIntradayChart(); };
  shell.selectCurrentStock = [] {
    // The main window may be absent or of another class, so the cast is checked, and the quick
    // search box is tested separately because a frame can be without one.
    CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame && frame->QuickSearch()) frame->QuickSearch()->SelectCurrentStock();
  };
  CKlineInfoWnd::SetShowRule(&KLineInfoShowRule);
}

namespace {

// The intraday chart's selection sheet: one level-1 page of the group, the
// ids it is handed ticked; after OK the ids ticked then, in the page's order.
BOOL SelectIntradayIndicators(CWnd* parent, UINT captionId, int group, BOOL activateFirst, std::vector<DWORD>& ids) {
  CTechSelL1Page page;
  page.FillTechList(group);
  // Ids outside the group get a map entry as well, but the result is gathered from m_order, so an
  // id that the page does not list is gone after OK.
  for (DWORD id : ids) page.m_mapChecked[UINT(id)] = 1;
  CXFPropertySheetEx sheet(captionId, parent);
  sheet.AddPage(&page);
  if (activateFirst) sheet.SetActivePage(0);
  if (sheet.DoModal() != IDOK) return FALSE;
  ids.clear();
  // Going through m_order gives the page's order, not the order of the ids handed in: {5, 3} on a
  // page listing 3, 5, 8 comes back as {3, 5}. An id listed twice is entered once, through the
  // search in ids.
  for (UINT id : page.m_order) {
    auto it = page.m_mapChecked.find(id);
    if (it != page.m_mapChecked.end() && it->second &&
        std::find(ids.begin(), ids.end(), DWORD(id)) == ids.end())
      ids.push_back(DWORD(id));
  }
  return TRUE;
}

}  // namespace

void InstallIntradayServices(bool install) {
  IntradayServices& s = GetIntradayServices();
  // Takes back three calls into the shell and the panel factory. The entries left filled keep no
  // pointer to a view or document; activeView, for one, looks up the document when it is called.
  if (!install) {
    // The dialogs of other subsystems stay as they were filled in.
    s.showKLineView = nullptr;
    s.updateAllViews = nullptr;
    s.selectCurrentStock = nullptr;
    SetZjlpFactory(nullptr);
    return;
  }
  // The intraday corner's 资金 page and the minute interval's statistics.
  SetZjlpFactory([](IStockHolder* owner) -> CBaseWnd* { return new (std::nothrow) CZJLPWnd(owner, nullptr); });
  s.minuteStatistics = &RunMinuteIntervalStat;
  s.activeView = []() -> CView* {
    CStaticDoc* doc = GetStaticDoc();
    return doc ? doc->GetActiveView() : nullptr;
  };
  s.indicatorNote = [](int indicatorId, BOOL kLineIds, CWnd* parent) -> INT_PTR {
    CIndicatorNoteDlg dlg(UINT(indicatorId), kLineIds, parent);
    return dlg.DoModal();
  };
  s.selectIndicators = &SelectIntradayIndicators;
  s.makePopupChart = &MakePopupChart;
  // The caller receives a wrapper whose window does not exist yet; CreateTip makes it.
  s.makeMineTip = [](CRlineMineIndex* index) -> IMineTipWnd* { return new (std::nothrow) CIntradayMineTip(index); };
  s.showKLineView = []() -> BOOL {
    ShowViewAndFocus(RUNTIME_CLASS(CGraphView));
    CStaticDoc* doc = GetStaticDoc();
    // Reports whether a K-line view exists after the switch, since the switch itself is not asked
    // for a result.
    return doc && doc->FindView(RUNTIME_CLASS(CGraphView)) ? TRUE : FALSE;
  };
  s.updateAllViews = [](LPARAM hint) {
    // The null sender means that every view gets the hint, including the one that asked for the
    // update.
    if (CStaticDoc* doc = GetStaticDoc()) doc->UpdateAllViews(nullptr, hint);
  };
  s.selectCurrentStock = [] {
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->QuickSearch()) frame->QuickSearch()->SelectCurrentStock();
  };
}
