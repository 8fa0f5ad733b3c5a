/*
 * Runs the K-line chart's view: it routes menu commands, keys, mouse, palette buttons and incoming
 * stock data to the chart object graph_, and keeps the corner page and the technique bar in step
 * with it. A change of stock goes through ChangeStock, which sets the chart, tells the page, drops
 * old requests and sends new ones; the answers return through OnStkReceiverData and are matched by
 * request id in pending_. RecalcLayout shares the window between the children according to
 * chartShare_, which the splitter drag alters. Drawing settings live partly in the profile shared
 * by views, and the drawing palette is one object shared through Palette().
 */
#include "graph_view.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "database.h"
#include "dc.h"
#include "frame_window.h"
#include "kline_dialogs.h"
#include "string_value.h"
#include "frame.h"
#include "graph_corner_page.h"
#include "host_object.h"
#include "kline_helpers.h"
#include "names.h"
#include "net_async_request.h"
#include "profile.h"
#include "profile_ini.h"
#include "quotenet_api.h"
#include "resources.h"
#include "session_services.h"
#include "stk_receiver.h"
#include "stock_container.h"
#include "tech_tab_bar.h"
#include "terminal_globals.h"
#include "text_codec.h"
#include "tlv.h"
#include "view_messages.h"
#include "view_title.h"

IMPLEMENT_DYNCREATE(CGraphView, CView)

KLineViewShell& KLineShell() {
  // One set of hooks serves every view in the process. The callers here test each hook before the
  // call, so an unset one is simply skipped or replaced by a fallback.
  static KLineViewShell shell;
  return shell;
}

namespace {

// The lParam packs client coordinates as two signed 16-bit halves.
constexpr UINT kGraphViewSelectMessage = WM_USER + 1001;
// The extended technique range 34080 to 34180 lies inside this range, so a handler must test for
// it first; otherwise an extended command would be taken for an ordinary technique.
constexpr UINT kFirstTechCommand = 33280;
constexpr UINT kLastTechCommand = 34280;
constexpr UINT kFirstExtTechCommand = 34080;
constexpr UINT kLastExtTechCommand = 34180;
constexpr UINT kFirstPlateCommand = 34776;
constexpr UINT kLastPlateCommand = 34877;
// Request calls report failure as -1, which becomes this value once cast to unsigned. It must not
// enter pending_.
constexpr unsigned kNoRequest = 0xFFFFFFFFu;
// The framework's split-bar cursor of a bar moved sideways.
constexpr UINT kSplitCursor = 0x7904;

// The period commands in the order of the periods 1 to 12.
constexpr UINT kPeriodCommands[12] = {34903, 32851, 32852, 32853, 32854, 32826,
                                      32849, 32850, 34641, 34642, 34643, 34644};
// The position in each of these tables is the setting itself, less one: entry 0 selects value 1.
// Changing the order changes what a menu command does.
constexpr UINT kFormatCommands[3] = {32819, 32817, 32818};
constexpr UINT kSampleCommands[3] = {33272, 33273, 33274};
constexpr UINT kShapeCommands[6] = {34580, 34581, 34582, 34898, 34899, 34900};

void RegisterGraphViewStrings() {
  // The static initializer runs the lambda on the first call only, so each further view costs
  // nothing. A title that is already registered is left as it is.
  static bool done = [] {
    if (!wp::ui::FindString(CGraphView::kTitleString))
      wp::ui::RegisterString(nullptr, CGraphView::kTitleString, "技术图表");
    return true;
  }();
  (void)done;
}

// The high bit says that the key is down; the low bit, which the mask drops, is the toggle state.
BOOL KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// The caller owns the reference it gets and must release it, as Track does.
IStockNavigator* AcquireNavigator() {
  CHostServices* host = GetHost();
  void* p = nullptr;
  if (!host || host->GetServiceObject(CLSID_StockNavigator, IID_IStockNavigator, &p) != S_OK) return nullptr;
  return static_cast<IStockNavigator*>(p);
}

// Sends a stock request to the main window: wParam a CString with the
// market code.
void SendStockRequest(UINT message, const char* marketCode, LPARAM lParam) {
  CWnd* main = AfxGetMainWnd();
  if (!main || !::IsWindow(main->GetSafeHwnd())) return;
  CString code(marketCode);
  // The message has to be sent, not posted: wParam is the address of a local CString, which is
  // valid only until the handler returns.
  main->SendMessage(message, WPARAM(&code), lParam);
}

// The tools of the palette's buttons.
struct PaletteTool {
  UINT id;
  const char* name;
};
// The names are the keys given to the tool registry's FindTool, so they must match its names
// exactly and are not just labels. Ids 34726 to 34728 have no entry, and ToolNameOf gives null for
// them.
constexpr PaletteTool kPaletteTools[] = {
    {34718, "水平线"},     {34719, "垂直线"},     {34720, "直线"},         {34721, "直线段"},
    {34722, "单向箭头"},   {34723, "双向箭头"},   {34724, "平行线"},       {34725, "栅形线"},
    {34729, "黄金弧形线"}, {34730, "黄金扇形线"}, {34731, "黄金预测线"},   {34732, "周期线"},
    {34733, "数字线"},     {34734, "黄金分割线"}, {34735, "时间黄金分割线"}, {34736, "新黄金分割线"},
    {34737, "新时间黄金分割线"}, {34738, "向上箭头"}, {34739, "向下箭头"},
};
constexpr UINT kPaletteResource = 360;
constexpr int kDockBottom = 3;
constexpr UINT kFirstToolCommand = 34718;
constexpr UINT kLastToolCommand = 34754;
constexpr UINT kThickLineCommand = 34749;
constexpr UINT kRemoveAllCommand = 34750;
constexpr UINT kLineColourCommand = 34751;
constexpr UINT kLineWidthCommand = 34752;

const char* ToolNameOf(UINT id) {
  for (const PaletteTool& t : kPaletteTools)
    if (t.id == id) return t.name;
  return nullptr;
}

// Gives null when any step on the way from host to registry fails. A caller that gets a registry
// has to release it.
IDrawToolRegistry* AcquireDrawTools() {
  CHostServices* host = GetHost();
  void* services = nullptr;
  if (!host || host->QueryInterface(IID_IHostServices, &services) != S_OK || !services) return nullptr;
  void* p = nullptr;
  auto* face = static_cast<IHostServices*>(services);
  if (face->GetServiceObject(CLSID_DrawToolRegistry, IID_IDrawToolRegistry, &p) != S_OK || !p) return nullptr;
  return static_cast<IDrawToolRegistry*>(p);
}

// The palette is a bar of the main frame and outlives any one view: its
// buttons go through this handler to the K-line view that has a window,
// and there is one palette a main window.
class PaletteHandler final : public ICommandHandler {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = iid == IID_ICommandHandler || iid == IID_IUnknown ? static_cast<ICommandHandler*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  // The handler is a function-local static that lives until the program ends, so the count is
  // constant and no Release can destroy it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Reserved3() override {}
  void UpdateCommandUI(ICommandItem* item) override {
    if (target) target->UpdateCommandUI(item);
  }
  void ExecCommand(ICommandItem* item) override {
    if (target) target->ExecCommand(item);
  }
  // The view that was created last, set in its OnCreate and cleared by its destructor. While it is
  // null, button clicks and state queries do nothing.
  CGraphView* target = nullptr;
  ICommandItem* palette = nullptr;
  // The main window the palette was added to; LivePalette compares it with the present one to tell
  // whether the palette pointer still counts.
  HWND frameWindow = 0;
};

PaletteHandler& Palette() {
  static PaletteHandler handler;
  return handler;
}

// The palette of the running main window, null when it has none yet.
ICommandItem* LivePalette() {
  PaletteHandler& p = Palette();
  // The stored pointer belongs to one main window. If that window is gone or another has taken its
  // place, the pointer is forgotten, and UpdateDrawToolBar can then add a new palette.
  if (p.palette && (!::IsWindow(p.frameWindow) || !AfxGetMainWnd() || AfxGetMainWnd()->GetSafeHwnd() != p.frameWindow))
    p.palette = nullptr;
  return p.palette;
}

}  // namespace

CGraphView::CGraphView() : dataMessage_(RegisterWindowMessage(kStkReceiverDataMessage)) {
  RegisterGraphViewStrings();
  // No window exists yet at this point. The layout at the end of this call relies on RecalcLayout
  // returning early in that case.
  UpdateDrawToolBar();
  MapCommands();
}

CGraphView::~CGraphView() {
  // A newer view may have taken the palette over in its OnCreate; then this view must leave both
  // the palette and the profile alone.
  if (Palette().target == this) {
    // The palette's buttons were this view's: it goes with the view, and
    // the profile no longer says it is shown, so that 画线工具 shows it
    // again over the next K-line view (which starts without it).
    Palette().target = nullptr;
    if (ICommandItem* palette = LivePalette()) palette->SetVisible(0);
    AfxGetProfile().SetDrawToolBar(0);
  }
  palette_ = nullptr;
  if (cornerPage_) {
    // The child window may already have gone with its parent, while the C++ object is still here.
    // So the window is destroyed only if it exists, but the object is deleted in either case.
    if (::IsWindow(cornerPage_->GetSafeHwnd())) cornerPage_->DestroyWindow();
    delete cornerPage_;
    cornerPage_ = nullptr;
  }
  if (tabBar_) {
    if (::IsWindow(tabBar_->GetSafeHwnd())) tabBar_->DestroyWindow();
    delete tabBar_;
    tabBar_ = nullptr;
  }
  pending_.clear();
}

// Each interface needs its own cast, because the base classes lie at different offsets within the
// view and the caller must get the address of exactly the one it asked for.
HRESULT CGraphView::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_NOINTERFACE;
  if (iid == IID_ICommandHandler) {
    *out = static_cast<ICommandHandler*>(this);
  } else if (iid == IID_IDataSubscription) {
    *out = static_cast<IDataSubscription*>(this);
  } else if (iid == IID_IPersistState) {
    *out = static_cast<IPersistState*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

// ---- the message map ----

void CGraphView::MapCommands() {
  // The message number comes from RegisterWindowMessage and is known only at run time, so it
  // cannot be a constant in a table.
  MapMessage(dataMessage_, [this](WPARAM w, LPARAM l) { return OnStkReceiverData(w, l); });
  MapMessage(WM_VIEW_GETTITLE, [](WPARAM size, LPARAM buffer) { return CopyViewTitle(kTitleString, size, buffer); });
  MapMessage(WM_VIEW_GETCOMMANDID, [](WPARAM, LPARAM l) -> LRESULT {
    if (auto* id = reinterpret_cast<int*>(l)) *id = int(kCommandId);
    return 0;
  });
  MapMessage(WM_VIEW_COLORSCHANGED, [this](WPARAM, LPARAM) -> LRESULT {
    InvalidateWhole();
    return 0;
  });
  MapMessage(kGraphViewSelectMessage, [this](WPARAM, LPARAM l) -> LRESULT {
    // The casts to short keep coordinates left of or above the window negative: a low word of
    // 0xFFFF is -1, not 65535.
    graph_.SelectAt(short(LOWORD(l)), short(HIWORD(l)));
    return 0;
  });
  MapMessage(RegisterWindowMessage(kUpdateTechBarStateMessage), [this](WPARAM, LPARAM) -> LRESULT {
    // Copies the chart's state to the buttons by technique id, so the order of the buttons does
    // not matter.
    if (tabBar_)
      for (int i = 0; i < tabBar_->GetItemCount(); ++i)
        tabBar_->SetItemState(i, graph_.IsTechShown(tabBar_->GetItemId(i)));
    return 0;
  });
  MapMessage(RegisterWindowMessage(kGraphTechShowMessage), [this](WPARAM w, LPARAM l) -> LRESULT {
    graph_.SetTechShown(int(w), BOOL(l));
    return 0;
  });
  MapMessage(RegisterWindowMessage(kStatMenuMessage), [this](WPARAM, LPARAM) -> LRESULT {
    graph_.ShowRangeStat();
    return 0;
  });

  // Period p uses entry p - 1, so command 32826 selects period 6. The lambdas take p by value,
  // since the loop variable is gone by the time they run.
  for (int p = 1; p <= 12; ++p) {
    const UINT id = kPeriodCommands[p - 1];
    MapCommand(id, [this, p] { SetPeriod(p); });
    // The check mark also requires the active view, so a K-line view in the background does not
    // mark its own period in the menu.
    MapUpdateCommandUI(id, [this, p](CCmdUI* ui) { ui->SetCheck(graph_.GetPeriod() == p && IsActiveView()); });
  }
  for (int f = 1; f <= 3; ++f) {
    MapCommand(kFormatCommands[f - 1], [this, f] { SelectKFormat(f); });
    MapUpdateCommandUI(kFormatCommands[f - 1], [this, f](CCmdUI* ui) { ui->SetCheck(graph_.GetKFormat() == f); });
    MapCommand(kSampleCommands[f - 1], [this, f] { SetMainDataType(f); });
    MapUpdateCommandUI(kSampleCommands[f - 1],
                       [this, f](CCmdUI* ui) { ui->SetCheck(graph_.GetMainDataType() == f); });
  }
  for (int s = 1; s <= 6; ++s) {
    MapCommand(kShapeCommands[s - 1], [this, s] { SetShape(s); });
    MapUpdateCommandUI(kShapeCommands[s - 1], [this, s](CCmdUI* ui) { ui->SetCheck(graph_.GetShape() == s); });
  }
  const std::pair<UINT, void (CKLineGraphBase::*)(BOOL)> moves[] = {
      {32802, &CKLineGraphBase::CursorLeft}, {32801, &CKLineGraphBase::CursorRight},
      {33252, &CKLineGraphBase::PageLeft},   {33253, &CKLineGraphBase::PageRight},
      {33254, &CKLineGraphBase::CursorHome}, {33255, &CKLineGraphBase::CursorEnd},
      {32793, &CKLineGraphBase::ZoomIn},     {32794, &CKLineGraphBase::ZoomOut}};
  for (auto [id, move] : moves) {
    // The init-capture is needed because a structured binding cannot be captured by its plain name
    // before C++20.
    MapCommand(id, [this, move = move] {
      (graph_.*move)(0);
      InvalidateWhole();
    });
  }
  MapCommand(32827, [this] { ShowPrevStock(); });
  MapCommand(32828, [this] { ShowNextStock(); });
  // A current technique of -1 means that none is selected, and both commands below need one.
  auto hasCurTech = [this](CCmdUI* ui) { ui->Enable(graph_.GetCurTech() != -1); };
  MapCommand(34583, [this] { graph_.ShowTechParamDialog(); });
  MapUpdateCommandUI(34583, hasCurTech);
  MapCommand(34584, [this] { graph_.HideCurTech(); });
  MapUpdateCommandUI(34584, hasCurTech);
  MapCommand(34744, [this] {
    dragScroll_ = !dragScroll_;
    graph_.SetDragScroll(dragScroll_);
  });
  MapUpdateCommandUI(34744, [this](CCmdUI* ui) { ui->SetCheck(dragScroll_); });
  MapCommand(34747, [this] { RefillHistory(); });
  MapCommand(34911, [this] {
    CStProfile& profile = AfxGetProfile();
    // The profile holds the setting and the chart only a copy, so the value is flipped there first
    // and then read back for the chart.
    profile.SetShowHighLow(!profile.GetShowHighLow());
    graph_.SetShowHighLow(profile.GetShowHighLow());
    InvalidateWhole();
  });
  MapUpdateCommandUI(34911, [](CCmdUI* ui) { ui->SetCheck(AfxGetProfile().GetShowHighLow()); });
  MapCommand(34762, [this] { SendStockRequest(WM_ADD_MY_STOCK, graph_.GetStock()->GetStockMarketCode(), 0); });
  MapCommandRange(kFirstPlateCommand, kLastPlateCommand, [this](UINT id) {
    // The lParam is the plate's index counted from the first command: 34779 gives 3.
    SendStockRequest(WM_ADD_PLATE_STOCK, graph_.GetStock()->GetStockMarketCode(), LPARAM(id - kFirstPlateCommand));
  });
  MapCommand(34753, [this] {
    graph_.DeleteCurrentLine();
    InvalidateWhole();
  });
  MapCommand(34740, [this] {
    if (!graph_.GetCurrentLine() || !KLineDialogs().lineColour) return;
    COLORREF colour = graph_.GetCurrentLineAttr();
    if (KLineDialogs().lineColour(this, colour) == IDOK) graph_.SetCurrentLineAttr(colour);
  });
  MapCommand(999, [this] {
    // The old state is kept because only hiding has to take the tool away from the chart; showing
    // the palette selects none.
    const BOOL wasShown = paletteShown_;
    paletteShown_ = !paletteShown_;
    if (wasShown) graph_.ToggleToolMode(nullptr);
    UpdateDrawToolBar();
    InvalidateWhole();
  });
  MapCommandRange(kFirstTechCommand, kLastTechCommand, [this](UINT id) { ToggleTech(id); });
  MapUpdateCommandUIRange(kFirstTechCommand, kLastTechCommand, [this](CCmdUI* ui) {
    const UINT id = ui->m_nID;
    // This test must stay ahead of the ordinary mapping, since these ids also satisfy the wider
    // range.
    if (id >= kFirstExtTechCommand && id <= kLastExtTechCommand) {
      ui->SetCheck(graph_.IsExtTechActive(int(id - kFirstExtTechCommand)));
      return;
    }
    // The same mapping from command to technique number as in ToggleTech. The two must agree, or
    // the menu would mark another technique than the one it toggles.
    DWORD t = id - kFirstTechCommand;
    if (t > 85) t += 9914;
    ui->SetCheck(AfxGetProfile().IsGraphTechShow(t));
  });
  MapCommandRange(1000, 2000, [this](UINT id) {
    switch (id) {
      case 1000: graph_.ClearInterval(); break;
      case 1001: graph_.ZoomToInterval(); break;
      case 1002: graph_.ZoomOutThree(); break;
      case 1003: graph_.ShowRangeStat(); break;
      case 1004: graph_.ShowMainFundStat(); break;
      case 1005: graph_.ShowSupplyDemandStat(); break;
      default: break;
    }
  });
  MapUpdateCommandUIRange(1000, 2000, [](CCmdUI* ui) { ui->Enable(TRUE); });
  MapCommand(34296, [] {});
  MapCommand(57607, [this] {
    CPrintInfo info;
    wp::ui::PrintDocument(*this, info);
  });
  MapCommand(57608, [this] {
    CPrintInfo info;
    // A direct print job goes out without the print dialog, which is the only difference from the
    // command above.
    info.m_bDirect = TRUE;
    wp::ui::PrintDocument(*this, info);
  });
  MapCommand(57609, [this] { wp::ui::RunPrintPreview(*this); });
}

// The view's own visibility: a new view is made visible inside a child
// frame that shows only after the first update.
bool CGraphView::IsShownStyle() const { return ::IsWindow(m_hWnd) && (GetStyle() & WS_VISIBLE); }

// The shell's hook decides when it is set; the frame's own active view counts only without it. The
// period check marks and SubscribeData depend on this answer.
bool CGraphView::IsActiveView() {
  if (KLineShell().activeView) return KLineShell().activeView() == this;
  CFrameWnd* frame = GetParentFrame();
  return frame && frame->GetActiveView() == this;
}

// ---- the setters ----

void CGraphView::Changed() {
  // The setters that change how or which bars are drawn end here. The three -1 name no real bar,
  // so no position from the earlier setting is passed on.
  graph_.SetRange(-1, -1, -1);
  InvalidateWhole();
}

void CGraphView::SetPeriod(int period) {
  graph_.SetPeriod(period);
  Changed();
  // The cursor stands in another series of bars now.
  if (cornerPage_) cornerPage_->OnCursorMoved();
}

// F8 cycles through periods 1 to 8 only. From 8 the sum is 9 and wraps to 1, and a view at any of
// 9 to 12, which the menu can select, also goes to 1.
void CGraphView::NextPeriod() {
  int p = graph_.GetPeriod() + 1;
  if (p > 8) p = 1;
  SetPeriod(p);
}

void CGraphView::SetKFormat(int format) {
  graph_.SetKFormat(format);
  Changed();
}

// Choosing the format already on show switches back to format 1: with format 2 shown, choosing 2
// again gives 1.
void CGraphView::SelectKFormat(int format) { SetKFormat(format == graph_.GetKFormat() ? 1 : format); }

void CGraphView::SetMainDataType(int type) {
  graph_.SetMainDataType(type);
  Changed();
}

void CGraphView::SetShape(int shape) {
  graph_.SetShape(shape);
  Changed();
}

void CGraphView::SetKLineLock(BOOL lock) {
  graph_.SetLockMode(lock);
  InvalidateWhole();
}

void CGraphView::ShowDrawToolBar(BOOL show) {
  paletteShown_ = show;
  if (!show) graph_.ToggleToolMode(nullptr);
  UpdateDrawToolBar();
  // UpdateDrawToolBar returns before its own layout when there is no tool registry, so the layout
  // is repeated here to follow paletteShown_ in that case too.
  RecalcLayout();
  InvalidateWhole();
}

BOOL CGraphView::IsCursorOnLine() {
  POINT p{};
  ::GetCursorPos(&p);
  // GetCursorPos reports screen coordinates, while the chart works in those of the view's client
  // area.
  if (::IsWindow(m_hWnd)) ScreenToClient(&p);
  return graph_.IsCursorOnLine(p);
}

void CGraphView::SetExtTechActive(int index, BOOL active) {
  // A request for the state already in force stops here, so a technique is neither added twice nor
  // removed when absent.
  if (active == graph_.IsExtTechActive(index)) return;
  if (active)
    graph_.AddExtTech(index);
  else
    graph_.RemoveExtTech(index);
}

void CGraphView::ToggleTech(UINT id) {
  if (id >= kFirstExtTechCommand && id <= kLastExtTechCommand) {
    const int i = int(id - kFirstExtTechCommand);
    if (graph_.IsExtTechActive(i))
      graph_.RemoveExtTech(i);
    else
      graph_.AddExtTech(i);
  } else {
    DWORD t = id - kFirstTechCommand;
    // Offsets up to 85 are technique numbers as they stand; higher ones move up by 9914. Command
    // 33365 gives 85, while 33366 gives 86 and so 10000.
    if (t > 85) t += 9914;
    // Technique 12 is not switched in the profile, though the panes are still rebuilt below.
    if (t != 12) AfxGetProfile().ToggleGraphViewTech(t, "MainKline", 0);
  }
  // Both reloads come before the layout, so that the space is shared out among the new set of
  // panes.
  graph_.ReloadTechPanes(TRUE);
  graph_.ReloadTechPanes(FALSE);
  graph_.Layout(ChartRect(), 0);
  InvalidateWhole();
}

void CGraphView::ShowPrevStock() { Track(-1); }
void CGraphView::ShowNextStock() { Track(1); }

// The previous (-1) or next (1) stock of the active sequence, else of the
// profile's.
void CGraphView::Track(int step) {
  IStkReceiver* receiver = GetStkReceiver();
  IStockObject* cur = receiver ? receiver->GetStockByMarketCode(graph_.GetStock()->GetStockMarketCode()) : nullptr;
  IStockObject* next = nullptr;
  // Records that an active sequence was asked, not that it had an answer. If the sequence returns
  // null the profile is not consulted, and ShowStockObject falls back to its default index.
  bool asked = false;
  if (IStockNavigator* navigator = AcquireNavigator()) {
    if (IStockSequence* sequence = navigator->GetActive()) {
      next = step < 0 ? sequence->GetPrevStock(cur) : sequence->GetNextStock(cur);
      asked = true;
    }
    navigator->Release();
  }
  if (!asked) {
    CStockInfo info;
    CStProfile& profile = AfxGetProfile();
    if ((step < 0 ? profile.GetPrevStock(&info) : profile.GetNextStock(&info)) && receiver)
      next = receiver->GetStockByMarketCode(info.GetStockMarketCode());
  }
  if (cur) cur->Release();
  // The reference to the next stock is released only after this call, which still reads the market
  // and code from it.
  ShowStockObject(next);
  if (next) next->Release();
}

// ---- the palette ----

void CGraphView::UpdateDrawToolBar() {
  // The registry is fetched only to learn whether drawing tools exist, hence the release right
  // away. Without them no palette is made.
  IDrawToolRegistry* registry = AcquireDrawTools();
  if (!registry) return;
  registry->Release();
  palette_ = LivePalette();
  CWnd* main = AfxGetMainWnd();
  CHostServices* host = GetHost();
  // Reached with a null palette_ only when the main window has no live palette; later views reuse
  // the one that the first view added.
  if (!palette_ && host && main) {
    if (IFrameWindow* frame = host->GetMainFrame()) {
      PaletteHandler& p = Palette();
      palette_ = frame->AddToolBar(wp::ui::ProgramModule(), kPaletteResource, &p, kDockBottom);
      if (palette_) {
        // The pointer and the window handle are stored together, since LivePalette accepts the
        // pointer only while the handle matches the main window.
        p.palette = palette_;
        p.frameWindow = main->GetSafeHwnd();
        IString* caption = CreateStringValue(wp::ToCodePage("K线图画线工具").c_str());
        palette_->SetCaption(caption);
        caption->Release();
        IString* tooltip = CreateStringValue(wp::ToCodePage("包含全部K线窗画线工具").c_str());
        palette_->SetTooltip(tooltip);
        tooltip->Release();
      }
    }
  }
  if (palette_) palette_->SetVisible(paletteShown_);
  RecalcLayout();
}

void CGraphView::UpdateCommandUI(ICommandItem* item) {
  if (!item) return;
  const UINT id = UINT(item->GetCommandId());
  // Thickness is a switch of its own and stays independent of the chosen tool.
  if (id == kThickLineCommand) {
    item->SetChecked(thickLine_);
  } else if ((id >= 34718 && id <= 34725) || (id >= 34729 && id <= 34739) || id == CGraphView::kNoTool) {
    // The tools act as a radio group: just the one equal to currentTool_ is checked, and kNoTool
    // takes the check when no tool is in use.
    item->SetChecked(id == currentTool_);
  }
}

void CGraphView::ExecCommand(ICommandItem* item) {
  // The registry is held for the whole switch and released after it, so a case must leave with
  // break; a return would leak the reference.
  IDrawToolRegistry* registry = AcquireDrawTools();
  if (!registry) return;
  const UINT id = item ? UINT(item->GetCommandId()) : 0;
  switch (id) {
    case kThickLineCommand:
      thickLine_ = !thickLine_;
      // The thick width comes from the profile, while thin is fixed at 1.
      graph_.SetDefaultWidth(thickLine_ ? AfxGetProfile().GetDrawLineWidth_Thick() : 1);
      break;
    case kRemoveAllCommand:
      graph_.RemoveLines(TRUE);
      InvalidateWhole();
      break;
    case kLineColourCommand:
      if (KLineDialogs().lineColour) {
        COLORREF colour = graph_.GetDefaultColour();
        if (KLineDialogs().lineColour(this, colour) == IDOK) graph_.SetDefaultColour(colour);
      }
      break;
    case kLineWidthCommand: OnDrawLineWidth(); break;
    default:
      // The named cases above have already taken 34749 to 34752 out of this range. An id without a
      // name in the tool table gives the chart a null tool.
      if (id >= kFirstToolCommand && id <= kLastToolCommand) {
        currentTool_ = id;
        const char* name = ToolNameOf(id);
        graph_.ToggleToolMode(name ? registry->FindTool(name) : nullptr);
      }
      break;
  }
  registry->Release();
}

void CGraphView::OnDrawLineWidth() {
  if (!KLineDialogs().thickLineWidth) return;
  CStProfile& profile = AfxGetProfile();
  int width = profile.GetDrawLineWidth_Thick();
  if (KLineDialogs().thickLineWidth(this, width) != IDOK) return;
  profile.SetDrawLineWidth_Thick(width);
  // The new width reaches the chart at once only while thick lines are on; otherwise it waits in
  // the profile until the switch is next turned on.
  if (thickLine_) graph_.SetDefaultWidth(profile.GetDrawLineWidth_Thick());
}

// ---- creation and layout ----

BOOL CGraphView::PreCreateWindow(CREATESTRUCT& cs) {
  // Keeps the view's own painting out of the areas of the corner page and the technique bar, which
  // would otherwise flicker or be painted over.
  cs.style |= WS_CLIPCHILDREN;
  return CView::PreCreateWindow(cs);
}

int CGraphView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
  if (!font) font = ::GetStockObject(ANSI_VAR_FONT);
  SendMessage(WM_SETFONT, WPARAM(font), 1);
  // The chart gets its window before its draw context is passed to the corner page;
  // CreateCornerPage keeps the same order.
  graph_.Attach(this);
  cornerPage_ = new CGraphCornerPage(static_cast<IStockHolder*>(this), graph_.GetDrawContext());
  // The one-pixel rectangle is a placeholder until RecalcLayout places the page. On failure the
  // pointer is cleared, so the destructor does not delete the page again, and -1 makes the
  // creation of the view fail.
  if (!cornerPage_->CreateChild(RECT{0, 0, 1, 1}, this, kCornerPageId)) {
    delete cornerPage_;
    cornerPage_ = nullptr;
    return -1;
  }
  tabBar_ = new CTechTabBar(this);
  if (!tabBar_->Create(0x50010000, RECT{0, 0, 1, 1}, this, kTabBarId)) {
    // The corner page already exists here, so this failure has to undo both children, window
    // before object.
    cornerPage_->DestroyWindow();
    delete cornerPage_;
    cornerPage_ = nullptr;
    delete tabBar_;
    tabBar_ = nullptr;
    return -1;
  }
  FillTechBar();
  CStProfile& profile = AfxGetProfile();
  graph_.SetLockMode(profile.GetKLineLock());
  graph_.SetShowHighLow(profile.GetShowHighLow());
  // Registration ties network answers to this window handle, and OnDestroy undoes it with the same
  // key. Without a network service the view still opens.
  if (INetAsyncRequest* request = GetNetRequest()) {
    const int keys[] = {0};
    request->RegisterReceiver(m_hWnd, keys, 1);
  }
  graph_.SetDefaultColour(profile.GetColor(26));
  graph_.ToggleToolMode(nullptr);
  currentTool_ = kNoTool;
  // The newest view takes over the shared palette, so its buttons no longer act on the view that
  // had it before.
  Palette().target = this;
  return 0;
}

void CGraphView::OnDestroy() {
  // Requests and the registration are dropped while m_hWnd is still valid, so that no answer is
  // directed to a window that is gone.
  CancelPendingRequests();
  if (INetAsyncRequest* request = GetNetRequest()) {
    const int keys[] = {0};
    request->UnregisterReceiver(m_hWnd, keys, 1);
  }
  CView::OnDestroy();
}

void CGraphView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  RecalcLayout();
}

RECT CGraphView::ChartRect() const {
  RECT c{};
  if (::IsWindow(m_hWnd)) GetClientRect(&c);
  // The width is cut to whole pixels: a client width of 1000 with a share of 0.75 gives 750.
  // SplitterX and RecalcLayout use the same formula, which keeps the line, the grab band and the
  // panes together.
  const int s = int(float(c.right - c.left) * chartShare_);
  return RECT{c.left, c.top, c.left + s, c.bottom - kTabBarHeight};
}

void CGraphView::RecalcLayout() {
  // Lets the constructor and other early callers ask for a layout before there is a window.
  if (!::IsWindow(m_hWnd)) return;
  RECT c{};
  GetClientRect(&c);
  if (paletteShown_) c.bottom -= kPaletteHeight;
  const int w = c.right - c.left;
  const int s = int(float(w) * chartShare_);
  if (tabBar_ && ::IsWindow(tabBar_->GetSafeHwnd())) tabBar_->MoveWindow(c.left, c.bottom - kTabBarHeight, s, kTabBarHeight, TRUE);
  graph_.Layout(RECT{c.left, c.top, c.left + s, c.bottom - kTabBarHeight}, 0);
  // The page starts one pixel to the right of the chart's edge, leaving a column for the line that
  // OnDraw paints. With width 1000 and s at 750, the line is at 750 and the page covers 751 to
  // 999.
  if (cornerPage_ && ::IsWindow(cornerPage_->GetSafeHwnd()))
    cornerPage_->MoveWindow(c.left + s + 1, c.top, c.right - (c.left + s + 1), c.bottom - c.top, TRUE);
  InvalidateWhole();
}

void CGraphView::OnDraw(CDC* dc) {
  ++drawCount_;
  RECT c{};
  GetClientRect(&c);
  const RECT chart = ChartRect();
  // The chart paints through its own back buffer; a chart without a stock
  // leaves its area black.
  graph_.DrawTo(dc, chart);
  if (!graph_.LayersKept() && !RectIsEmpty(chart)) dc->FillSolidRect(&chart, RGB(0, 0, 0));
  CPen pen(PS_SOLID, 1, AfxGetProfile().GetColor(16));
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(chart.right, c.top);
  dc->LineTo(chart.right, c.bottom);
  // The old pen must go back before the local pen is destroyed, because GDI does not delete an
  // object that is still selected.
  dc->SelectObject(old);
}

void CGraphView::FillTechBar() {
  if (!tabBar_) return;
  // Clearing first makes a second call refill the bar instead of doubling its buttons.
  tabBar_->RemoveAllItems();
  std::vector<int> ids;
  if (CHostServices* host = GetHost()) {
    const std::string file = (std::filesystem::path(host->PluginFolder()) / "TechBar.ini").string();
    // A missing file or entry reads as 0, which leaves the list empty and leads to the default
    // set. A count of 3 reads the keys Tech0, Tech1 and Tech2.
    const int count = int(GetPrivateProfileInt("Common", "Count", 0, file.c_str()));
    for (int i = 0; i < count; ++i) {
      const std::string key = "Tech" + std::to_string(i);
      const int id = int(GetPrivateProfileInt("Common", key.c_str(), 0, file.c_str()));
      // Unknown ids and those of group 4 are dropped silently; 85 is also the last number that
      // ToggleTech uses without shifting it.
      if (id >= 1 && id <= 85 && GetTechGroup(id) != 4) ids.push_back(id);
    }
  }
  // The default set also applies when the file exists but no entry in it passed the test.
  if (ids.empty()) ids = {73, 78, 80, 7};
  for (int id : ids) {
    const CSPString name = AfxGetSTTName(DWORD(id));
    // This test follows the choice of the default set, so a technique without a name is left out
    // and nothing takes its place.
    if (name.IsEmpty()) continue;
    tabBar_->AddItem(id, CString(name.c_str()), graph_.IsTechShown(id));
  }
}

BOOL CGraphView::CreateCornerPage(CWnd* parent) {
  graph_.Attach(parent);
  // A second call attaches the chart to the new parent but keeps the existing corner page.
  if (cornerPage_) return TRUE;
  cornerPage_ = new CGraphCornerPage(static_cast<IStockHolder*>(this), graph_.GetDrawContext());
  const BOOL made = cornerPage_->CreateChild(RECT{0, 0, 1, 1}, parent, kCornerPageId);
  return made;
}

void CGraphView::RefreshCornerPage() {
  if (cornerPage_) cornerPage_->SetCaptions();
}

// IsChild also accepts windows nested deeper, such as those inside the corner page, but not the
// view itself.
BOOL CGraphView::IsChildWnd(HWND wnd) const { return ::IsWindow(m_hWnd) && ::IsChild(m_hWnd, wnd); }

// ---- activation and the stock ----

void CGraphView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // Hint 7 marks the first update and hint 10 an activation. OnUpdate ignores other hints, and
  // only hint 7 makes ChangeStock reload the data.
  OnUpdate(nullptr, 7, nullptr);
}

void CGraphView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  if (activate) OnUpdate(nullptr, 10, nullptr);
  CView::OnActivateView(activate, activated, deactivated);
}

void CGraphView::SelectQuickSearchStock() {
  if (KLineShell().selectCurrentStock) KLineShell().selectCurrentStock();
}

void CGraphView::OnUpdate(CView*, LPARAM hint, CObject*) {
  if ((hint != 7 && hint != 10) || !IsShownStyle()) return;
  if (::GetFocus() != m_hWnd) SetFocus();
  // This is a copy taken before the default stock may be set below. Comparing afterwards would
  // find the default already on the chart, and its data would never be requested.
  const CStockInfo shown = graph_.GetStock()->GetStockInfo();
  CStProfile& profile = AfxGetProfile();
  CStockInfo current;
  if (!profile.GetCurrentStock(&current)) {
    graph_.SetStockByCode("SHHQ600000");
    if (cornerPage_) cornerPage_->OnStockChanged();
    // The default is written to the profile and read back, so that current is filled for the
    // comparison and other users of the profile see the same stock.
    profile.SetCurrentStockByMarketStkCode("SHHQ600000", 0);
    profile.GetCurrentStock(&current);
  }
  if (!shown.IsEqualTo(current.GetMarket(), current.GetStockCode()))
    ChangeStock(CString(current.GetStockMarketCode()), hint != 10, 0);
  SelectQuickSearchStock();
}

void CGraphView::ShowStockObject(IStockObject* stock) {
  if (!IsShownStyle()) return;
  if (::GetFocus() != m_hWnd) SetFocus();
  // Holds only a reference fetched in this method. A stock passed in belongs to the caller and
  // must not be released here.
  IStockObject* owned = nullptr;
  if (!stock) {
    graph_.SetStockByCode("SHHQ000001");
    if (cornerPage_) cornerPage_->OnStockChanged();
    if (IStkReceiver* receiver = GetStkReceiver()) owned = stock = receiver->GetStockByMarketCode("SHHQ000001");
  }
  // Without a receiver there is no stock to compare: the index the chart
  // was set to is shown with what the database holds.
  if (stock && !graph_.GetStock()->GetStockInfo().IsEqualTo(stock->GetMarket(), stock->GetStockCode()))
    ChangeStock(CString(stock->GetStockMarketCode()), 0, 0);
  if (owned) owned->Release();
  InvalidateWhole();
  SelectQuickSearchStock();
}

void CGraphView::ChangeStock(const CString& marketCode, BOOL reload, BOOL engineRequests) {
  // The chart takes the stock first, because the corner page and the request code below get it
  // from there.
  graph_.SetStockByCode(marketCode.GetString());
  if (cornerPage_) cornerPage_->OnStockChanged();
  graph_.PrepareData(reload, engineRequests);
  graph_.PrepareExtData(1);
  // Old requests go before the new ones are added; the other way round, the new ids would be
  // cancelled with them.
  CancelPendingRequests();
  const int kind = KLineKindOfPeriod(graph_.GetPeriod());
  const std::string code = graph_.GetStock()->GetStockMarketCode();
  CStDatabase* db = AfxGetDB();
  // Without a database the date is 0, the value RefillHistory also passes when it asks for
  // everything.
  const int date = db ? int(db->GetLastDate(kind, code.c_str())) : 0;
  INetAsyncRequest* net = GetNetRequest();
  if (!net) return;
  unsigned id = unsigned(net->RequestData(code.c_str(), kind, date, -1, -60, 1, 60));
  if (id != kNoRequest) {
    // The id is remembered because a full block of 60 records in its answer means that there may
    // be more; OnStkReceiverData then asks for the rest.
    kdataRequest_ = id;
    pending_.insert(id);
  }
  id = unsigned(net->RequestHistory(DATAKIND_EXRIGHTS, code.c_str(), 0, 0, 1, 1000000));
  if (id != kNoRequest) pending_.insert(id);
}

void CGraphView::CancelPendingRequests() {
  if (INetAsyncRequest* net = GetNetRequest())
    for (unsigned id : pending_) net->CancelRequest(id);
  // The set is emptied even without a network service, so a late answer to one of these ids no
  // longer counts as this view's own.
  pending_.clear();
}

void CGraphView::RequestMoreKData() {
  INetAsyncRequest* net = GetNetRequest();
  if (!net) return;
  const int kind = KLineKindOfPeriod(graph_.GetPeriod());
  const std::string code = graph_.GetStock()->GetStockMarketCode();
  CStDatabase* db = AfxGetDB();
  const int date = db ? int(db->GetLastDate(kind, code.c_str())) : 0;
  // This id goes into pending_ but not into kdataRequest_, so its answer cannot set off another
  // follow-up, whatever its size.
  const unsigned id = unsigned(net->RequestItem(code.c_str(), kind, date, -1, 1, 1000000));
  if (id != kNoRequest) pending_.insert(id);
}

// Each kind's stored records go only once its request was taken, so that a
// refused request (off line) keeps what the database had; the answers come
// back through the message loop, after the deletes.
void CGraphView::RefillHistory() {
  INetAsyncRequest* net = GetNetRequest();
  IStkReceiver* receiver = GetStkReceiver();
  const int tradeDate = receiver ? int(receiver->GetTradeDate()) : 0;
  const int kind = KLineKindOfPeriod(graph_.GetPeriod());
  const std::string code = graph_.GetStock()->GetStockMarketCode();
  CStDatabase* db = AfxGetDB();
  if (!net) return;
  // The request is an argument of this lambda, so it has been sent before the body runs. That is
  // what puts the reset after the send, and a refusal returns before it.
  auto sent = [&](int id, int storedKind) {
    if (unsigned(id) == kNoRequest) return;
    pending_.insert(unsigned(id));
    if (db) db->ResetKind(storedKind, code.c_str());
  };
  sent(net->RequestItem(code.c_str(), kind, 0, tradeDate, 1, 1000000), kind);
  sent(net->RequestHistory(DATAKIND_EXRIGHTS, code.c_str(), 0, 0, 1, 1000000), DATAKIND_EXRIGHTS);
  sent(net->RequestData(code.c_str(), 36, 0, -1, 1000000, 1, 1000000), 36);
}

LRESULT CGraphView::OnStkReceiverData(WPARAM kindParam, LPARAM packetParam) {
  const int kind = int(kindParam);
  auto* packet = reinterpret_cast<RcvDataPacket*>(packetParam);
  // A notice without a packet goes to the chart alone; the corner page is not told.
  if (!packet) {
    graph_.OnData(kind, nullptr);
    return 0;
  }
  const unsigned id = packet->m_nRequestId;
  bool more = false;
  // An id of 0 belongs to no request, so such data goes to the chart unchecked. Other ids must be
  // in pending_ or be known to the chart itself.
  if (id == 0) {
    graph_.OnData(kind, packet);
  } else if (pending_.erase(id)) {
    // The erase in the condition both tests for the id and removes it, so each id passes here
    // once. A first block of 60 records asks for more, while 59 means the end was reached.
    more = id == kdataRequest_ && packet->m_nCount == 60;
    graph_.OnData(kind, packet);
  } else if (graph_.IsPendingRequest(id)) {
    graph_.OnData(kind, packet);
  }
  // The page gets each packet, including those whose id the chart did not accept.
  if (cornerPage_) cornerPage_->OnData(kind, packet);
  if (more) RequestMoreKData();
  return 0;
}

BOOL CGraphView::SubscribeData(ISubscriptionCollector* collector, int param) {
  // Only the active view subscribes; FALSE tells the caller that nothing was added.
  if (!collector || !IsActiveView()) return FALSE;
  graph_.SubscribeData(collector, param);
  if (cornerPage_) cornerPage_->SubscribeData(collector, param);
  return TRUE;
}

// ---- the saved state ----

int CGraphView::SaveState(BYTE* buffer, int size) {
  if (!buffer) return 0;
  // The first record needs three bytes for its header alone: the tag and a 16-bit length, low byte
  // first.
  if (size <= 2) return -1;
  const int chart = graph_.SaveState(buffer + 3, size - 3);
  // The length field has 16 bits, so a larger chart state is refused rather than cut.
  if (chart < 0 || chart > 0xFFFF) return -1;
  buffer[0] = 0xFF;
  // A chart state of 300 bytes is 0x012C, stored as 0x2C and 0x01. The second record then starts
  // at 303 and its payload at 306, and the result is 306 plus the corner's size.
  buffer[1] = BYTE(chart & 0xFF);
  buffer[2] = BYTE(chart >> 8);
  const int n = 3 + chart;
  if (size < n + 3) return -1;
  // Without a corner page the record is still written, with length 0, so the layout of the saved
  // state stays the same.
  const int corner = cornerPage_ ? cornerPage_->SaveState(buffer + n + 3, size - n - 3) : 0;
  if (corner < 0) return -1;
  buffer[n] = 0xFE;
  buffer[n + 1] = BYTE(corner & 0xFF);
  buffer[n + 2] = BYTE(corner >> 8);
  return n + 3 + corner;
}

BOOL CGraphView::LoadState(const BYTE* data, int size, BOOL apply) {
  // A null pointer is accepted only together with an empty size.
  if (!data && size > 0) return 0;
  // A record whose header or payload would run past the end ends the walk.
  const bool read = TlvWalk(data, size, [&](uint8_t tag, const uint8_t* payload, int length) {
    if (tag == 0xFF) return graph_.LoadState(payload, length, apply) != 0;
    // Without a corner page its record is passed over like an unknown tag, and loading still
    // succeeds.
    if (tag == 0xFE && cornerPage_) return cornerPage_->LoadState(payload, length, apply) != 0;
    return true;
  });
  if (!read) return 0;
  // The chart may hold another stock after loading, so the page has to choose its sheet anew.
  if (apply && cornerPage_) cornerPage_->OnStockChanged();
  return 1;
}

// ---- keys ----

BOOL CGraphView::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_MOUSEWHEEL) {
    // The wheel delta is signed: one notch down arrives as 0xFF88, which is -120. Each message
    // moves one stock back or forward, however large the delta.
    const short delta = short(HIWORD(msg->wParam));
    if (delta > 0) {
      SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
      return TRUE;
    }
    if (delta < 0) {
      SendMessage(WM_KEYDOWN, VK_NEXT, 0);
      return TRUE;
    }
  }
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_F5)) {
    CStProfile& profile = AfxGetProfile();
    // The stock is stored before the other view is opened, so that the profile already names it
    // when that view asks.
    profile.SetCurrentStockByMarketStkCode(graph_.GetStock()->GetStockMarketCode(), 0);
    profile.SetRealTimeChartCount(1);
    if (KLineShell().showRealTimeView) KLineShell().showRealTimeView();
    return TRUE;
  }
  return CView::PreTranslateMessage(msg);
}

void CGraphView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  const BOOL shift = KeyHeld(VK_SHIFT);
  const BOOL ctrl = KeyHeld(VK_CONTROL);
  switch (key) {
    case VK_ESCAPE:
      // Escape closes one thing at a time: the day dialog, then the info window, and only then the
      // chart's cursor.
      if (graph_.IsDayDialogShown()) {
        graph_.HideDayDialog();
      } else if (graph_.IsInfoWndShown()) {
        graph_.HideInfoWnd();
      } else {
        graph_.SetCursor(-1);
        InvalidateWhole();
      }
      break;
    case VK_PRIOR: ShowPrevStock(); break;
    case VK_NEXT: ShowNextStock(); break;
    case VK_HOME: graph_.CursorHome(shift); break;
    case VK_END: graph_.CursorEnd(shift); break;
    case VK_LEFT:
      // Ctrl or Shift turns a step into a page. Only Shift is passed on to the chart, so Ctrl
      // alone pages with 0.
      if (!ctrl && !shift)
        graph_.CursorLeft(0);
      else
        graph_.PageLeft(shift);
      if (cornerPage_) cornerPage_->OnCursorMoved();
      break;
    case VK_RIGHT:
      if (!ctrl && !shift)
        graph_.CursorRight(0);
      else
        graph_.PageRight(shift);
      if (cornerPage_) cornerPage_->OnCursorMoved();
      break;
    case VK_UP:
    case VK_ADD: graph_.ZoomIn(shift); break;
    case VK_DOWN:
    case VK_SUBTRACT: graph_.ZoomOut(shift); break;
    case VK_F8: NextPeriod(); break;
    default: break;
  }
  CView::OnKeyDown(key, repeat, flags);
}

// ---- the mouse ----

int CGraphView::SplitterX() const {
  RECT c{};
  GetClientRect(&c);
  return c.left + int(float(c.right - c.left) * chartShare_);
}

bool CGraphView::OnSplitter(int x) const {
  const int x0 = SplitterX();
  // The band includes both ends, so the splitter can be grabbed across twice kSplitterBand plus
  // one pixels.
  return x >= x0 - kSplitterBand && x <= x0 + kSplitterBand;
}

void CGraphView::RunSplitterLoop() {
  RECT c{};
  GetClientRect(&c);
  const int w = c.right - c.left;
  // With the capture set, moves and the button release still arrive when the pointer leaves the
  // view.
  SetCapture();
  MSG msg;
  // The filter leaves posted messages above 10000 in the queue until the drag ends. Registered
  // messages, numbered from 0xC000 up, are among them.
  while (::GetMessage(&msg, 0, 0, 10000)) {
    // The loop also ends when another window takes the capture, since the button release might
    // then never arrive here.
    if (msg.message == WM_LBUTTONUP || ::GetCapture() != m_hWnd) {
      ::ReleaseCapture();
      return;
    }
    if (msg.message == WM_MOUSEMOVE) {
      // During capture the pointer can be left of the window, where x is negative; the cast keeps
      // the sign so that the limits below hold it at the left bound.
      int x = short(LOWORD(msg.lParam));
      if (x < c.left + kSplitterLimit)
        x = c.left + kSplitterLimit;
      else if (x > c.right - kSplitterLimit)
        x = c.right - kSplitterLimit;
      // The share is stored instead of the position, so the split keeps its proportion when the
      // window is resized: x at 700 of 1000 gives 0.7.
      chartShare_ = float(x - c.left) / float(w);
      RecalcLayout();
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
}

void CGraphView::OnLButtonDown(UINT flags, CPoint point) {
  RECT c{};
  GetClientRect(&c);
  if (c.right - c.left <= 0) return;
  if (::GetFocus() != m_hWnd) SetFocus();
  // The splitter is tested before the chart, so a press on it never selects or draws anything
  // there.
  if (OnSplitter(point.x)) {
    ::SetCursor(AfxLoadCursor(kSplitCursor));
    RunSplitterLoop();
    return;
  }
  graph_.OnLButtonDown(flags, point.x, point.y, KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL));
}

void CGraphView::OnLButtonUp(UINT flags, CPoint point) {
  graph_.OnLButtonUp(flags, point.x, point.y, KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL));
  CView::OnLButtonUp(flags, point);
}

void CGraphView::OnLButtonDblClk(UINT flags, CPoint point) {
  graph_.OnLButtonDblClk(flags, point.x, point.y, KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL));
  CView::OnLButtonDblClk(flags, point);
}

void CGraphView::OnMouseMove(UINT flags, CPoint point) {
  // While the view has the mouse captured, moves go to the chart even over the splitter, so a drag
  // that crosses it is not interrupted.
  if (::GetCapture() != m_hWnd && OnSplitter(point.x)) {
    ::SetCursor(AfxLoadCursor(kSplitCursor));
  } else {
    graph_.OnMouseMove(flags, point.x, point.y);
    if (cornerPage_) cornerPage_->OnCursorMoved();
  }
  CView::OnMouseMove(flags, point);
}

// ---- printing ----

void CGraphView::OnPrint(CDC* dc, CPrintInfo* info) {
  // The isotropic mode uses one scale for both axes, the smaller of the two that would fit. A 2040
  // by 2000 area gives 2 across and about 3.4 down, so the picture prints at 2, as 2040 by 1172.
  dc->SetMapMode(MM_ISOTROPIC);
  dc->SetWindowOrg(0, 0);
  // In this mode the window extent must be set before the viewport extent, because GDI adjusts the
  // viewport to the window's proportions when it is set.
  dc->SetWindowExt(1020, 586);
  dc->SetViewportOrg(info->m_rectDraw.left, info->m_rectDraw.top);
  dc->SetViewportExt(info->m_rectDraw.Width(), info->m_rectDraw.Height());
  graph_.DrawTo(dc, RECT{0, 0, 1020, 586});
  // The corner page is a child window and is not part of this drawing; the chart draws an info box
  // on the printout as a separate step.
  graph_.DrawInfoBox(dc, graph_.GetSideBlockRect());
}
