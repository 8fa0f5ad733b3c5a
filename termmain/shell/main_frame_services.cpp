// The main frame's services to the rest of the system: tool bars that
// plug-ins add from any thread, the current view as a view record and view
// records opened (the chat program's link), the plug-in's decision tools,
// the switch between live and replayed quotes, and the two outside
// programs.
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "chat_records.h"
#include "chatmain_link_wnd.h"
#include "child_frames.h"
#include "command_toolbar.h"
#include "database.h"
#include "frame_command_dialogs.h"
#include "main_frame.h"
#include "message_box.h"
#include "paths.h"
#include "process.h"
#include "profile.h"
#include "shell_views.h"
#include "static_doc.h"
#include "terminal_globals.h"
#include "terminal_ids.h"
#include "user_account.h"

namespace {

// The tool bar's control id; the plug-ins' bars share it as the frame's
// own first bar did.
constexpr UINT kPluginBarId = AFX_IDW_TOOLBAR;
constexpr DWORD kPluginBarStyle = 0x50402834;

constexpr int kReplayService = 4670;
constexpr const char kNoToolLauncher[] = "找不到相应的接口，请与您的服务商联系！";

// A command of the plug-in's decision tools, the tool's number and the
// caption of the box shown when no plug-in offers the tools.
struct PluginTool {
  UINT command;
  int tool;
  const char* caption;
};
const PluginTool kPluginTools[] = {
    {ID_TOOL_LIMIT_VANE, 0, "资金流速计"},   {ID_TOOL_DRAGON_POOL, 1, "化龙池"},
    {ID_TOOL_PANORAMA, 2, "市场全景图"},     {ID_TOOL_FUND_BEHAVIOUR, 3, "资金流速计"},
    {ID_TOOL_BOARD_ROTATION, 4, "板块轮值表"}, {ID_TOOL_FUND_DECISION, 5, "资金决策"},
    {ID_TOOL_TECH_DECISION, 6, "技术决策"},  {ID_TOOL_INFO_DECISION, 7, "信息决策"},
};

UINT DockBarOfSide(int side) {
  switch (side) {
    case 0: return AFX_IDW_DOCKBAR_TOP;
    case 1: return AFX_IDW_DOCKBAR_LEFT;
    case 2: return AFX_IDW_DOCKBAR_RIGHT;
    case 3: return AFX_IDW_DOCKBAR_BOTTOM;
    default: return AFX_IDW_DOCKBAR_FLOAT;
  }
}

// AddToolBar's arguments on their way to the user-interface thread.
struct ToolBarCall {
  CMainFrame* frame;
  HINSTANCE module;
  UINT resourceId;
  ICommandHandler* handler;
  int dockSide;
};

LRESULT RunToolBarCall(LPARAM lParam) {
  const auto* call = reinterpret_cast<const ToolBarCall*>(lParam);
  return reinterpret_cast<LRESULT>(
      call->frame->AddPluginToolBar(call->module, call->resourceId, call->handler, call->dockSide));
}

CRealTimeView* IntradayView() { return FindViewOf<CRealTimeView>(RUNTIME_CLASS(CRealTimeView)); }

}  // namespace

void CMainFrame::MapServiceCommands() {
  for (const PluginTool& t : kPluginTools) MapCommand(t.command, [this, tool = t.tool] { OpenPluginTool(tool); });
  MapCommand(ID_REPLAY_MODE, [this] { ToggleReplayMode(); });
  MapUpdateCommandUI(ID_REPLAY_MODE, [](CCmdUI* ui) { ui->SetCheck(AfxGetProfile().GetReplayState() != 0 ? 1 : 0); });
  MapCommand(ID_REPLAY_DIALOG, [] {
    if (CRealTimeView* view = IntradayView()) view->ToggleReplay(FALSE);
  });
  MapUpdateCommandUI(ID_REPLAY_DIALOG, [](CCmdUI* ui) {
    // Several charts have no one stock to replay.
    CRealTimeView* view = IntradayView();
    const bool can = view && AfxGetProfile().GetRealTimeChartCount() < 2;
    ui->Enable(can);
    ui->SetCheck(can && view->IsReplayShown() ? 1 : 0);
  });
  MapCommand(ID_CHAT_SERVICE, [this] { LaunchChatmain(); });
  MapCommand(ID_SHOW_IN_EXPLORER, [this] { ShowInExplorer(); });
}

// ---- plug-in tool bars --------------------------------------------------------

ICommandItem* CMainFrame::AddToolBar(HINSTANCE module, UINT resourceId, ICommandHandler* handler, int dockSide) {
  // Plug-ins call from their worker threads too: the bar is made on the
  // frame's thread, and the caller waits for it.
  static const UINT syncExec = RegisterWindowMessage("QXRT_SYNC_EXEC_COMMAND");
  ToolBarCall call{this, module, resourceId, handler, dockSide};
  return reinterpret_cast<ICommandItem*>(
      ::SendMessage(m_hWnd, syncExec, reinterpret_cast<WPARAM>(&RunToolBarCall), reinterpret_cast<LPARAM>(&call)));
}

ICommandItem* CMainFrame::AddPluginToolBar(HINSTANCE module, UINT resourceId, ICommandHandler* handler, int dockSide) {
  if (!handler) return nullptr;
  auto bar = std::make_unique<CCommandToolBar>(handler);
  if (!bar->CreateEx(this, TBSTYLE_FLAT, kPluginBarStyle, CRect(0, 0, 0, 0), kPluginBarId) ||
      !bar->LoadToolBar(module, resourceId)) {
    if (bar->m_hWnd) bar->DestroyWindow();
    return nullptr;
  }
  bar->EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(bar.get(), DockBarOfSide(dockSide));
  ShowControlBar(bar.get(), TRUE, FALSE);
  ICommandItem* item = nullptr;
  bar->GetItem()->QueryInterface(IID_ICommandItem, reinterpret_cast<void**>(&item));
  pluginBars_.push_back(bar.release());
  return item;
}

// ---- view records -------------------------------------------------------------

namespace {

// The header before a state of n bytes written behind it; a state too long
// for the record's 16-bit length is not sent with a wrapped one.
int FinishViewRecord(BYTE* out, int size, int tag, int n) {
  if (n < 0 || n > size - int(kViewRecordHeader) || !PutViewRecordHeader(out, size_t(size), BYTE(tag), n)) return -1;
  return n + int(kViewRecordHeader);
}

}  // namespace

int CMainFrame::GetCurrentStockBuffer(BYTE* out, int size) {
  if (!out || size < int(kViewRecordHeader)) return -1;
  CStaticDoc* doc = GetStaticDoc();
  CView* active = doc ? doc->GetActiveView() : nullptr;
  int tag = 0;
  IPersistState* state = nullptr;
  if (active) {
    tag = StateTagOf(active, true);
    if (!tag) return -1;
    state = ViewFace<IPersistState>(active, IID_IPersistState);
  } else if (auto* child = dynamic_cast<CMDIChildFrame*>(MDIGetActive())) {
    IPluginWindow* window = child->GetView();
    void* p = nullptr;
    if (!window || window->QueryInterface(IID_ITaggedState, &p) != S_OK || !p) return -1;
    tag = static_cast<ITaggedState*>(p)->GetStateTag() & 0xFF;
    p = nullptr;
    // A plug-in window answers its faces without a reference, and its
    // Release ends the window: they are used without one.
    if (window->QueryInterface(IID_IPersistState, &p) == S_OK && p) {
      const int n = static_cast<IPersistState*>(p)->SaveState(out + kViewRecordHeader, size - int(kViewRecordHeader));
      return FinishViewRecord(out, size, tag, n);
    }
  }
  if (!state) return -1;
  const int n = state->SaveState(out + kViewRecordHeader, size - int(kViewRecordHeader));
  state->Release();
  return FinishViewRecord(out, size, tag, n);
}

void CMainFrame::ExecuteCommandBuffer(const BYTE* data, int size) {
  if (!data || size <= 0) return;
  WalkViewRecords(data, size_t(size), [this](const ViewRecord& r) { return ApplyViewRecord(r); });
}

bool CMainFrame::ApplyViewRecord(const ViewRecord& r) {
  CRuntimeClass* cls = ClassOfStateTag(r.tag, true);
  if (!cls) {
    CHostServices* host = GetHost();
    return host && host->RestorePluginToolState(r.tag, r.state, r.length);
  }
  CStaticDoc* doc = GetStaticDoc();
  if (!doc) return false;
  // The record is checked first, on the view when it exists, else on an
  // object of its class without a window, so that a rejected record
  // neither switches nor changes anything.
  CView* live = doc->FindView(cls);
  std::unique_ptr<CObject> temporary;
  CView* checker = live;
  if (!checker) {
    temporary.reset(cls->CreateObject());
    checker = dynamic_cast<CView*>(temporary.get());
    // A K-line record holds the corner page's part too: the page is made
    // under the frame so that the check reads all of it.
    if (auto* graph = dynamic_cast<CGraphView*>(checker); graph && !graph->CreateCornerPage(this)) return true;
  }
  IPersistState* check = ViewFace<IPersistState>(checker, IID_IPersistState);
  if (!check) return false;
  const BOOL valid = check->LoadState(r.state, r.length, FALSE);
  check->Release();
  temporary.reset();
  if (!valid) return true;
  ShowViewAndFocus(cls);
  if (IPersistState* state = ViewFace<IPersistState>(doc->FindView(cls), IID_IPersistState)) {
    state->LoadState(r.state, r.length, TRUE);
    state->Release();
  }
  return true;
}

// ---- the plug-in's decision tools ---------------------------------------------

void CMainFrame::OpenPluginTool(int tool) {
  if (!toolLauncher_) {
    CHostServices* host = GetHost();
    void* p = nullptr;
    if (host && SUCCEEDED(host->GetServiceObject(CLSID_ToolLauncher, IID_IToolLauncher, &p)) && p) {
      toolLauncher_ = static_cast<IToolLauncher*>(p);
    }
  }
  if (!toolLauncher_) {
    const char* caption = "";
    for (const PluginTool& t : kPluginTools) {
      if (t.tool == tool) caption = t.caption;
    }
    ::MessageBox(m_hWnd, kNoToolLauncher, caption, MB_ICONHAND);
    return;
  }
  toolLauncher_->OpenTool(tool);
}

// ---- replay ---------------------------------------------------------------------

void CMainFrame::ToggleReplayMode() {
  if (!AfxChangeHQMode(AfxGetProfile().GetReplayState() == 0 ? TRUE : FALSE)) return;
  INetAsyncRequest* request = GetNetRequest();
  replayText_.clear();
  // A service that cannot be reached leaves the replay dialog as it is;
  // its text is not shown.
  if (!request || !request->ConnectReplayService(kReplayService, &replayText_)) return;
  if (CRealTimeView* view = IntradayView()) view->ToggleReplay(TRUE);
}

// ---- outside programs -----------------------------------------------------------

void CMainFrame::OpenChatmainLink() { CreateChatmainLink(this, this); }

BOOL CMainFrame::IsChatLinked() { return IsChatmainLinked(); }

void CMainFrame::LaunchChatmain() {
  if (IsChatmainLinked()) return;
  CHostServices* host = GetHost();
  if (!host) return;
  const std::string program = host->ProgramFolder() + "/chatmain";
  ILinklayer* link = host->GetLinklayer();
  // The chat program is told whose it is only when the account keeps a
  // password; the password itself never goes on a command line.
  std::string arguments;
  if (GetUserAccountStore().GetAccount().GetPasswordSize() >= 1) {
    char text[40];
    std::snprintf(text, sizeof text, "/personid='%u'", link ? unsigned(link->GetPersonId()) : 0u);
    arguments = text;
  }
  CommandDialogs().shellExecute(m_hWnd, "open", program.c_str(), arguments.empty() ? nullptr : arguments.c_str(),
                                nullptr, SW_SHOWNORMAL);
}

void CMainFrame::ShowInExplorer() {
  // The whole path: a program folder deep in the tree is selected too.
  char path[PATH_MAX] = {};
  const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
  const std::string selection = "/select," + std::string(path, n);
  CommandDialogs().shellExecute(m_hWnd, "open", "Explorer.exe", selection.c_str(), nullptr, SW_SHOW);
}
