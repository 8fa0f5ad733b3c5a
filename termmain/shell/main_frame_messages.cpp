// The main frame's window messages, its own commands (web pages, password,
// saved view state, connection) and the dynamic entries of its menus.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "board_services.h"
#include "command_registry.h"
#include "domain.h"
#include "main_frame.h"
#include "message_box.h"
#include "names.h"
#include "packet_records.h"
#include "paths.h"
#include "process.h"
#include "user_folders.h"
#include "password_dlgs.h"
#include "popup_notices.h"
#include "profile.h"
#include "shell_views.h"
#include "static_doc.h"
#include "stock_container.h"
#include "stock_wnd.h"
#include "string_value.h"
#include "terminal_app.h"
#include "terminal_globals.h"
#include "terminal_ids.h"
#include "terminal_resources.h"
#include "text_codec.h"
#include "toast_wnd.h"
#include "updater_launch.h"
#include "user_account.h"
#include "web_page_dlg.h"
#include "web_query.h"
#include "window_broadcast.h"

namespace {

// One mebibyte, 1,048,576 bytes. SaveViewState offers the view this much less the three header
// bytes, and LoadViewState turns away a file that is larger.
constexpr size_t kStateBufferSize = 1 << 20;

CTerminalApp* App() { return GetTerminalApp(); }

UINT Registered(const char* name) { return RegisterWindowMessage(name); }

// The ids are settled at run time from these strings, so WindowProc compares them with ifs and
// cannot use them as case labels. A sender has to register exactly the same text to get the same
// id.
struct RegisteredMessages {
  UINT stockData = Registered("_QUILL_WM_APP_STKRECEIVER_DATA");
  UINT homePage = Registered("GetHomePage");
  UINT syncExec = Registered("QXRT_SYNC_EXEC_COMMAND");
  UINT signNotify = Registered("Sign Server Notify");
  UINT signMessage = Registered("Sign Server Message");
  UINT downloadComplete = Registered("WM_UPKEEPER_NOTIFY_DOWNLOAD_COMPLETE");
};

// The static is built on the first call, so the names are registered once and later messages only
// read the stored ids.
const RegisteredMessages& Messages() {
  static const RegisteredMessages m;
  return m;
}

// The plug-in folder with its separator: the host keeps it without one.
std::string PluginFolder() {
  // Neither choice can be empty: the host's folder is taken only when it has text, and the other
  // one ends in "Plugins". That is what makes the call of back() below valid.
  CHostServices* host = GetHost();
  std::string folder = host && !host->PluginFolder().empty() ? host->PluginFolder() : wp::ProgramFolder() + "Plugins";
  if (folder.back() != '/') folder += '/';
  return folder;
}

// One row ties a view class to the number that stands for it in a record. SaveViewState writes the
// tag as one byte, so a new tag must stay within 1 to 255; 0 is the answer for no tag.
struct ViewStateTag {
  int tag;
  CRuntimeClass* cls;
  bool savedState;  // also a tag of the saved view state
};

const ViewStateTag* ViewStateTags(size_t& count) {
  static const ViewStateTag tags[] = {
      {253, RUNTIME_CLASS(CRealTimeView), true},
      {255, RUNTIME_CLASS(CSListView), true},
      {254, RUNTIME_CLASS(CGraphView), true},
      {252, RUNTIME_CLASS(CMultiSortView), false},
  };
  count = std::size(tags);
  return tags;
}

}  // namespace

// Walks the table and takes the first row whose class the view is or derives from. With viewRecord
// the whole table counts, without it only the savedState rows: a CMultiSortView gives 252 in the
// first case and 0 in the second. A null view gives 0 as well.
int CMainFrame::StateTagOf(CView* view, bool viewRecord) {
  size_t n = 0;
  const ViewStateTag* tags = ViewStateTags(n);
  for (size_t i = 0; view && i < n; ++i) {
    if ((viewRecord || tags[i].savedState) && view->IsKindOf(tags[i].cls)) return tags[i].tag;
  }
  return 0;
}

// The way back from StateTagOf, under the same rule for viewRecord: 252 finds its class only when
// viewRecord is true. An unknown tag gives null, which callers have to test when the tag was read
// from a file.
CRuntimeClass* CMainFrame::ClassOfStateTag(int tag, bool viewRecord) {
  size_t n = 0;
  const ViewStateTag* tags = ViewStateTags(n);
  for (size_t i = 0; i < n; ++i) {
    if (tags[i].tag == tag && (viewRecord || tags[i].savedState)) return tags[i].cls;
  }
  return nullptr;
}

// ---- commands ----------------------------------------------------------------

void CMainFrame::MapCommands() {
  MapCommand(ID_CONNECT_SERVER, [this] { OnReconnect(); });
  MapCommand(ID_RECONNECT, [this] { OnReconnect(); });
  MapUpdateCommandUI(ID_CONNECT_SERVER, [](CCmdUI* ui) { ui->Enable(TRUE); });
  // Without a request object there is nothing to log out of, and the command does nothing.
  MapCommand(ID_DISCONNECT, [] {
    if (INetAsyncRequest* request = GetNetRequest()) request->Logout();
  });
  MapUpdateCommandUI(ID_DISCONNECT, [](CCmdUI* ui) { ui->Enable(AfxGetProfile().GetSignedOn() != 0); });
  MapCommand(ID_CHANGE_PASSWORD, [this] { OnChangePassword(); });
  MapUpdateCommandUI(ID_CHANGE_PASSWORD, [](CCmdUI* ui) { ui->Enable(AfxGetProfile().GetOffline() == 0); });
  MapCommand(ID_SAVE_VIEW_STATE, [this] { SaveViewState(); });
  MapCommand(ID_LOAD_VIEW_STATE, [this] { LoadViewState(); });
  MapCommand(ID_AUTO_UPDATE, [this] {
    const std::string text = LoadStringText(IDS_CONFIRM_UPDATE);
    // Anything but Cancel starts the updater, so a box that could not be shown and returns 0
    // counts as consent too.
    if (::MessageBox(m_hWnd, text.c_str(), AfxGetAppName(), MB_OKCANCEL | MB_ICONINFORMATION) != IDCANCEL) {
      StartUpdater(TRUE, FALSE);
    }
  });
  for (UINT id : {UINT(ID_WEB_HOME), UINT(ID_WEB_CONSULT), UINT(ID_WEB_MYMSG), UINT(ID_WEB_INVITE),
                  UINT(ID_WEB_TOPFORECAST), UINT(ID_WEB_OSTRELFORECAST), UINT(ID_WEB_VIDEO), UINT(ID_WEB_SITE),
                  UINT(ID_WEB_NEWACT), UINT(ID_WEB_CSTEL), UINT(ID_HELP_PAGE), UINT(ID_BIND_MOBILE),
                  UINT(ID_FORGOT_PASSWORD), UINT(ID_QUICK_UPDATE)}) {
    // The id is captured by value because the handler runs long after this loop has ended.
    MapCommand(id, [this, id] { OnWebCommand(id); });
  }
  // Plug-in commands of the command registry.
  MapCommandRange(CCommandRegistry::kFirstCommandId, CCommandRegistry::kLastCommandId,
                  [](UINT id) { GetCommandRegistry()->ExecuteCommand(int(id)); });
  MapUpdateCommandUIRange(CCommandRegistry::kFirstCommandId, CCommandRegistry::kLastCommandId,
                          [](CCmdUI* ui) { GetCommandRegistry()->UpdateCommandUI(ui); });
  // The bars of the View menu.
  for (UINT id = ID_BAR_MENU; id <= ID_BAR_STRATEGY; ++id) {
    // Each number from ID_BAR_MENU to ID_BAR_STRATEGY gets a handler, so the bar ids must stay
    // contiguous and no other command may take a number between them.
    MapCommand(id, [this, id] { OnBarCheck(id); });
    MapUpdateCommandUI(id, [this](CCmdUI* ui) { OnUpdateControlBarMenu(ui); });
  }
  MapCommandFamilies();
  MapServiceCommands();
}


void CMainFrame::OnChangePassword() {
  // The menu entry is greyed while offline; the test here keeps the same rule when the command
  // arrives by another way.
  if (AfxGetProfile().GetOffline()) return;
  CHostServices* host = GetHost();
  if (!host) {
    ::MessageBox(m_hWnd, "系统错误，重新启动客户端后在试！", AfxGetAppName(), MB_OK | MB_ICONERROR);
    return;
  }
  int loginType = 0;
  char name[256] = {};
  host->GetLoginAccount(nullptr, &loginType, name);
  RunChangePasswordDialog(loginType, name);
}

// ---- web links ----------------------------------------------------------------

std::string CMainFrame::BuildWebQueryParams() { return CurrentWebQuery(); }

// Both routes share one address, built from the action and the current query. The browser route
// ends early, since only the popup needs a size, which is looked up by the action's name.
void CMainFrame::OpenWebAction(const char* action, bool inBrowser) {
  const std::string address = WebActionAddress(action, BuildWebQueryParams());
  if (inBrowser) {
    wp::OpenWithDesktop(address);
    return;
  }
  int w = 0, h = 0;
  WebActionDialogSize(action, w, h);
  if (CWebPageDlg* dlg = CWebPageDlg::CreatePopup(this, w, h, nullptr)) dlg->Navigate(address, TRUE);
}

// Commands take one of three routes: a page inside the info view, a named action through
// OpenWebAction, or a popup whose address and size are given here. The query parameters are joined
// straight onto an address that already has a query, so they must bring their own leading
// separator.
void CMainFrame::OnWebCommand(UINT id) {
  const std::string base = WebServiceBase();
  const unsigned productId = ProductId();  // Plugins/ProductId.ini, section OEM, key ProductId
  auto dialog = [this](const std::string& address, int w, int h, BOOL options) {
    if (CWebPageDlg* dlg = CWebPageDlg::CreatePopup(this, w, h, nullptr)) dlg->Navigate(address, options);
  };
  // Large enough for either dispatcher format with a ten-digit product id; snprintf would cut a
  // longer text instead of overrunning the buffer.
  char path[160];
  switch (id) {
    case ID_WEB_HOME:
      ShowViewAndFocus(RUNTIME_CLASS(CInfoView));
      // Looked up after the view is shown, so that a view first made by showing it is found as
      // well.
      if (CInfoView* info = FindViewOf<CInfoView>(RUNTIME_CLASS(CInfoView))) info->ShowHomePage();
      return;
    case ID_WEB_CONSULT:
      ShowViewAndFocus(RUNTIME_CLASS(CInfoView));
      if (CInfoView* info = FindViewOf<CInfoView>(RUNTIME_CLASS(CInfoView))) {
        info->SetPageKind(0);
        info->Navigate((base + "/krvfree/index.php?action=mainconsult" + BuildWebQueryParams()).c_str());
      }
      return;
    case ID_WEB_MYMSG: OpenWebAction("mymsg", false); return;
    case ID_WEB_INVITE: OpenWebAction("invite", false); return;
    case ID_WEB_TOPFORECAST: OpenWebAction("topforecast", false); return;
    case ID_WEB_OSTRELFORECAST: OpenWebAction("ostrelforecast", false); return;
    case ID_WEB_VIDEO: OpenWebAction("video", false); return;
    case ID_WEB_SITE: OpenWebAction("ostrelwebsite", true); return;
    case ID_WEB_NEWACT: OpenWebAction("newact", true); return;
    case ID_WEB_CSTEL: OpenWebAction("cstel", false); return;
    case ID_HELP_PAGE:
      std::snprintf(path, sizeof(path), "/dispatcher/?pid=%u&action=help", productId);
      dialog(base + path + BuildWebQueryParams(), 800, 600, FALSE);
      return;
    case ID_BIND_MOBILE:
      dialog(base + "/soft_common/?action=sec_bindmobile&pcode=krv" + BuildWebQueryParams(), 650, 500, TRUE);
      return;
    case ID_FORGOT_PASSWORD:
      dialog(base + "/soft_common/?action=sec_forgotpass&pcode=krv" + BuildWebQueryParams(), 650, 500, TRUE);
      return;
    case ID_QUICK_UPDATE:
      std::snprintf(path, sizeof(path), "/dispatcher/?pid=%u&action=kupdate", productId);
      dialog(base + path + BuildWebQueryParams(), 650, 500, TRUE);
      return;
    default:
      return;
  }
}

// The exit mode and the dropped question are set before the close is requested, so they are in
// place when WM_CLOSE is handled. The message is posted, which lets the caller finish before the
// frame starts to close. Clearing toastShown_ lets a later download announce itself again.
void CMainFrame::CloseForUpdate(BOOL restartTerminal) {
  toastShown_ = false;
  if (CTerminalApp* app = App()) {
    app->m_bAskBeforeExit = FALSE;
    app->m_nExitMode = restartTerminal ? EXITMODE_UPDATE_RESTART : EXITMODE_UPDATE_ONLY;
  }
  PostMessage(WM_CLOSE);
}

void CMainFrame::OnUpdateReady() {
  // Repeated download messages show one toast; the flag stays set until CloseForUpdate clears it.
  if (toastShown_) return;
  toastShown_ = true;
  ShowToast("系统检测到有新版本 \n 单击进行升级!!", 180, 150, 15000, 10, CRect(10, 40, 150, 120), this);
}

void CMainFrame::StartWebServices() {
  // The manager is made once and a second call changes nothing. It is handed a function rather
  // than a finished text, so each call of it gives the query as it is at that moment.
  if (notices_) return;
  notices_ = std::make_unique<CPopMsgManager>(this, wp::ProgramFolder(), [] { return CurrentWebQuery(); });
  notices_->Start();
}

// Gives TRUE only if all four images load. It stops at the first failure and leaves the images
// loaded before it in their bitmaps, so after FALSE the set may be partly filled.
BOOL CMainFrame::LoadSkinImages() {
  if (AfxGetProfile().NeedLoadInterface() == -1) return FALSE;
  const std::string folder = AfxGetProfile().GetViewSettingPath().c_str();
  CBitmap* targets[4] = {&skinTitle_, &skinButtons_, &skinCloseChild_, &skinToolBack_};
  const char* names[4] = {"Title.jpg", "Btns.jpg", "CloseChild.jpg", "ToolBack.jpg"};
  for (int i = 0; i < 4; ++i) {
    // The names are joined to the folder as it stands, so the view setting path has to end with a
    // separator. Targets and names pair up by index and must be kept in the same order.
    if (!targets[i]->LoadImageFile((folder + names[i]).c_str())) return FALSE;
  }
  return TRUE;
}

// ---- saved view state ---------------------------------------------------------

void CMainFrame::SaveViewState() {
  CStaticDoc* doc = GetStaticDoc();
  CView* active = doc ? doc->GetActiveView() : nullptr;
  // Only views with a savedState row can be saved; for another active view, or none, the tag is 0
  // and the old file stays untouched.
  const int tag = StateTagOf(active, false);
  if (!tag) return;
  IPersistState* state = ViewFace<IPersistState>(doc->FindView(ClassOfStateTag(tag, false)), IID_IPersistState);
  if (!state) return;
  stateBuffer_.assign(kStateBufferSize, 0);
  // The state is written from the fourth byte on, which leaves room for the header filled in
  // below: one byte of tag and two of length. The interface is released right after this call,
  // before the result is judged, so that the early return does not keep it.
  const int n = state->SaveState(stateBuffer_.data() + 3, int(kStateBufferSize - 3));
  state->Release();
  // The record keeps its 16-bit length; a state that does not fit it is
  // not written rather than written with a wrapped length.
  if (n < 1 || n > 0xFFFF) return;
  stateBuffer_[0] = BYTE(tag);
  // The length goes low byte first. A state of 300 bytes, 0x012C, is stored as 0x2C and then 0x01,
  // and the file is 303 bytes long.
  stateBuffer_[1] = BYTE(n & 0xFF);
  stateBuffer_[2] = BYTE(n >> 8);
  // Replaced whole, so a failed write keeps the state saved before.
  wp::ReplaceFileAtomically(PluginFolder() + "ListViewVS.dat",
                            std::string_view(reinterpret_cast<const char*>(stateBuffer_.data()), size_t(n) + 3));
}

void CMainFrame::LoadViewState() {
  std::string bytes;
  if (!wp::ReadWholeFile(PluginFolder() + "ListViewVS.dat", bytes) || bytes.size() > kStateBufferSize) return;
  CStaticDoc* doc = GetStaticDoc();
  // The header takes three bytes, so a shorter file is dropped before they are read.
  if (!doc || bytes.size() <= 2) return;
  const int tag = static_cast<unsigned char>(bytes[0]);
  // Mirrors the save: 0x2C and 0x01 give 0x2C | 0x100, which is 300. The casts to unsigned char
  // keep bytes from 0x80 up from turning negative.
  const int length = static_cast<unsigned char>(bytes[1]) | static_cast<unsigned char>(bytes[2]) << 8;
  if (CRuntimeClass* cls = ClassOfStateTag(tag, false)) {
    // The saved view is brought up first, because the state below goes to whichever view is active
    // by then.
    doc->ShowView(cls, FALSE);
    if (CView* v = doc->FindView(cls)) v->SetFocus();
  }
  const int activeTag = StateTagOf(doc->GetActiveView(), false);
  // The length in the record is checked against what was really read: 300 needs a file of at least
  // 303 bytes. A truncated file is thus refused before the view gets a pointer into it.
  if (!activeTag || length == 0 || size_t(length) + 3 > bytes.size()) return;
  if (IPersistState* state = ViewFace<IPersistState>(doc->FindView(ClassOfStateTag(activeTag, false)), IID_IPersistState)) {
    // Checked first, then taken over: a check alone would leave the view
    // as it was and the command would do nothing.
    const BYTE* record = reinterpret_cast<const BYTE*>(bytes.data()) + 3;
    if (state->LoadState(record, length, 0)) state->LoadState(record, length, 1);
    state->Release();
  }
}

// ---- messages ----------------------------------------------------------------

LRESULT CMainFrame::OnStockReceiverData(WPARAM kind, LPARAM lParam) {
  // Without a packet, kind 72 refreshes the ticker and answers 0, while other kinds answer 1. With
  // a packet only kind 7 matters, and the number must agree in both the message and the packet
  // before its records are read as report_t.
  auto* packet = reinterpret_cast<RcvDataPacket*>(lParam);
  if (!packet) {
    if (kind == 72) UpdateIndexTicker();
    return kind == 72 ? 0 : 1;
  }
  if (kind == 7 && packet->m_nKind == 7) {
    const report_t* records = PacketRecords<report_t>(packet);
    for (uint32_t i = 0; records && i < packet->m_nCount; ++i) {
      // One byte longer than the key and zeroed, so a code that fills the whole key is still
      // terminated.
      char code[kStockKeySize + 1] = {};
      std::memcpy(code, records[i].m_szCode, kStockKeySize);
      // One match is enough: the refresh takes no code, so going on through the records would only
      // repeat it.
      if (IsTickerCode(code)) {
        UpdateIndexTicker();
        return 0;
      }
    }
  }
  return 0;
}

LRESULT CMainFrame::OnStaticLoaded() {
  // The list is fetched again before the views are told, so that they redraw from the new content.
  AfxGetSListStockContainer().RetrieveFromStatic(5, "", 0, 0);
  if (CStaticDoc* doc = GetStaticDoc()) doc->UpdateAllViews(nullptr, HINT_LIST_CHANGED);
  return 0;
}

// The code is a plain character pointer here, unlike the favourites and plate messages, which pass
// a CString. Mode 0 opens the intraday view and mode 1 leaves the choice to ShowCurrentStock;
// other modes are ignored before the current stock is changed.
LRESULT CMainFrame::OnShowStock(WPARAM code, LPARAM mode) {
  const char* marketCode = reinterpret_cast<const char*>(code);
  CStaticDoc* doc = GetStaticDoc();
  if (!marketCode || !doc || (mode != 0 && mode != 1)) return 0;
  AfxGetProfile().SetCurrentStockByMarketStkCode(marketCode, FALSE);
  if (mode == 0) {
    // The count goes into the profile even when no view exists yet; an existing view is also
    // switched directly and the layout change announced before it is shown.
    AfxGetProfile().SetRealTimeChartCount(1);
    if (CRealTimeView* view = FindViewOf<CRealTimeView>(RUNTIME_CLASS(CRealTimeView))) {
      view->SetViewMode(1);
      view->SetChartCount(1);
      doc->UpdateAllViews(nullptr, HINT_INTRADAY_LAYOUT);
    }
    ShowViewAndFocus(RUNTIME_CLASS(CRealTimeView));
  } else {
    ShowCurrentStock();
  }
  return 0;
}

LRESULT CMainFrame::OnQuickListKey(WPARAM name, LPARAM selector) {
  const char* text = reinterpret_cast<const char*>(name);
  // The hexadecimal selectors are the same numbers as the types, 0x21 being 33, and any other
  // selector falls back to type 4.
  const int type = selector == 0x21 ? 33 : selector == 0x22 ? 34 : selector == 0x23 ? 35 : 4;
  CSListView* list = FindViewOf<CSListView>(RUNTIME_CLASS(CSListView));
  const bool existed = list != nullptr;
  // A list that exists is filled before it is shown. One that showing creates can only be filled
  // afterwards, hence the second call at the end; existed makes sure that just one of the two
  // runs.
  if (list) list->ShowList(type, text ? text : "", -1, FALSE);
  // Type 34 takes the focus route only for a list that was already there. For 0x22 with no list,
  // the view goes through ShowViewAndRecord and is then filled; type 4 goes that way in either
  // case.
  if (type == 33 || type == 35 || (type == 34 && existed)) {
    ShowViewAndFocus(RUNTIME_CLASS(CSListView));
  } else {
    ShowViewAndRecord(RUNTIME_CLASS(CSListView), 0);
  }
  if (!existed) {
    if (CSListView* made = FindViewOf<CSListView>(RUNTIME_CLASS(CSListView))) made->ShowList(type, text ? text : "", -1, FALSE);
  }
  return 0;
}

// Answers 1 when a needed service is absent and 0 otherwise, also for a null or unknown code, so 0
// does not prove that a stock was added.
LRESULT CMainFrame::OnAddMyStock(WPARAM code) {
  auto* marketCode = reinterpret_cast<const CString*>(code);
  IStockGroups* groups = GetStockGroups();
  CHostServices* host = GetHost();
  void* p = nullptr;
  if (!host || host->QueryService(SID_StkReceiver, IID_IStkReceiver, &p) != S_OK || !groups) return 1;
  auto* receiver = static_cast<IStkReceiver*>(p);
  if (marketCode) {
    if (IStockObject* stock = receiver->GetStockByMarketCode(marketCode->GetString())) {
      groups->AddStocksToFavourites(&stock, 1);
    }
  }
  receiver->Release();
  return 0;
}

LRESULT CMainFrame::OnRemoveMyStock(WPARAM code) {
  auto* marketCode = reinterpret_cast<const CString*>(code);
  CDomainContainer& groups = AfxGetGroupContainer();
  // A null code removes nothing, yet the groups are still stored and the change still broadcast.
  if (marketCode) groups.RemoveDomainStock(CStockGroups::FavouritesName().c_str(), marketCode->GetString());
  groups.Store(AfxGetProfile().GetGroupFile());
  BroadcastBoardStockChanged(m_hWnd, LoadStringText(IDS_FAVOURITES));
  return 0;
}

LRESULT CMainFrame::OnRemovePlateStock(WPARAM code) {
  auto* marketCode = reinterpret_cast<const CString*>(code);
  CDomainContainer& plates = AfxGetPlateStockContainer();
  // The container knows its groups by code page names, whereas currentGroup_ is held in the
  // program's own encoding. The removal therefore uses the converted name and the broadcast the
  // original.
  const std::string name = wp::ToCodePage(currentGroup_);
  if (marketCode) plates.RemoveDomainStock(name.c_str(), marketCode->GetString());
  plates.Store(AfxGetProfile().GetStkPlateFile());
  BroadcastBoardStockChanged(m_hWnd, currentGroup_.c_str());
  return 0;
}

LRESULT CMainFrame::OnAddPlateStock(WPARAM code, LPARAM index) {
  auto* marketCode = reinterpret_cast<const CString*>(code);
  CDomainContainer& plates = AfxGetPlateStockContainer();
  // The index is checked while it still has the full width of LPARAM; only then is the cast to int
  // below sure to name an existing plate. A bad index or an empty code answers 1 and stores
  // nothing.
  if (index < 0 || index >= plates.GetSize() || !marketCode || marketCode->IsEmpty()) return 1;
  CDomain& plate = plates.ElementAt(int(index));
  plate.AddStock(marketCode->GetString());
  plates.Store(AfxGetProfile().GetStkPlateFile());
  BroadcastBoardStockChanged(m_hWnd, wp::FromCodePage(plate.GetName().c_str()).c_str());
  return 0;
}

// Messages pass through in a fixed order: registered ids, then the skin if there is one, then the
// frame's own cases, and last the base class. A message the skin claims never reaches the cases
// below it.
LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const RegisteredMessages& r = Messages();
  if (message == r.stockData) return OnStockReceiverData(wParam, lParam);
  if (message == r.homePage) {
    // The reply goes through the pointer in lParam, not through the return value, which is 0
    // either way. It is 1 only while the info view is active with page kind 18.
    auto* answer = reinterpret_cast<int*>(lParam);
    if (!answer) return 0;
    CStaticDoc* doc = GetStaticDoc();
    auto* info = doc ? dynamic_cast<CInfoView*>(doc->GetActiveView()) : nullptr;
    *answer = info && info->GetPageKind() == 18 ? 1 : 0;
    return 0;
  }
  if (message == r.syncExec) {
    // The call is an address of this process: one that another process
    // sent means nothing here, and a posted one has no caller waiting.
    const wp::MessageSource from = wp::CurrentMessageSource();
    if (from != wp::MessageSource::ThisThread && from != wp::MessageSource::OtherThread) return -1;
    using Call = LRESULT (*)(LPARAM);
    auto call = reinterpret_cast<Call>(wParam);
    return call ? call(lParam) : -1;
  }
  if (message == r.signNotify) {
    if (InSendMessage()) ReplyMessage(0);
    return 0;
  }
  if (message == r.signMessage) {
    // A waiting sender is released before the text is shown, so it is not held up for as long as a
    // box stays open. For that reason the text cannot live in the sender's frame: it must come
    // from new char[], and it is deleted here.
    if (InSendMessage()) ReplyMessage(0);
    char* text = reinterpret_cast<char*>(wParam);
    OpenLinkOrShowMessage(m_hWnd, text, "请注意");
    delete[] text;
    return 0;
  }
  if (message == r.downloadComplete) {
    OnUpdateReady();
    return 0;
  }
  if (LRESULT result = 0; skin_ && SkinWindowProc(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_SHOW_NET_NOTICE: {
      // The message hands over a std::string made with new. The pointer takes ownership at once,
      // so the text is freed after the box closes and the sender must not delete it.
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
      if (text) AfxMessageBox(text->c_str());
      return 0;
    }
    case WM_VIEW_COLORSCHANGED:
      // The status bar is given its colour outright, while the other two bars are only repainted;
      // the broadcast then carries the change to further windows.
      status_.SetBkColor(AfxGetProfile().GetColor(15));
      status_.Invalidate();
      mainBar_.Invalidate();
      stockBar_.Invalidate();
      BroadcastThemeChanged(m_hWnd);
      return 0;
    case WM_FRAME_LOGIN_PROGRESS:
      return 0;
    case WM_DATA_LOADED:
      UpdateIndexTicker();
      return 0;
    case WM_STATIC_LOADED:
      return OnStaticLoaded();
    case WM_SHOW_STOCK:
      return OnShowStock(wParam, lParam);
    case WM_QUICKLIST_KEY:
      return OnQuickListKey(wParam, lParam);
    case WM_ADD_MY_STOCK:
      return OnAddMyStock(wParam);
    case WM_REMOVE_MY_STOCK:
      return OnRemoveMyStock(wParam);
    case WM_REMOVE_PLATE_STOCK:
      return OnRemovePlateStock(wParam);
    case WM_ADD_PLATE_STOCK:
      return OnAddPlateStock(wParam, lParam);
    // The low four bits of wParam are used by the system itself and are masked off before
    // comparing: 0xF122 still counts as SC_RESTORE, 0xF120.
    case WM_SYSCOMMAND:
      // A second start asks the running terminal to come forward (posted,
      // from its own process); a restore sent here, from the caption's
      // button, restores.
      if ((wParam & 0xFFF0) == SC_RESTORE && wp::CurrentMessageSource() != wp::MessageSource::ThisThread &&
          wp::CurrentMessageSource() != wp::MessageSource::OtherThread) {
        if (IsIconic()) ShowWindow(SW_RESTORE);
        BringWindowToTop();
        SetForegroundWindow();
        return 0;
      }
      break;
    case WM_CLOSE_FOR_UPDATE:
      CloseForUpdate(TRUE);
      return 0;
    case WM_SETTEXT: {
      // The base class runs first, so the new title is in place when the skin's caption is
      // redrawn.
      LRESULT result = CGuiMDIFrame::WindowProc(message, wParam, lParam);
      if (skin_ && m_wndMenuBar.m_hWnd) m_wndMenuBar.InvalidateCaption();
      return result;
    }
    default:
      break;
  }
  return CGuiMDIFrame::WindowProc(message, wParam, lParam);
}

// ---- the skinned frame -------------------------------------------------------

namespace {
// Sent by the platform's theme to draw the caption; the skin draws its own.
constexpr UINT WM_NCUAHDRAWCAPTION = 0x00AE;
}  // namespace

// Returns true when the message is finished and result holds its answer; false sends it on to the
// rest of WindowProc, with result unused. It is called only while skin_ is set.
bool CMainFrame::SkinWindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_ACTIVATE:
    case WM_NCACTIVATE:
      // The frame, its border and every window in it show the new state.
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      // For WM_NCACTIVATE a nonzero answer lets the change of activation go ahead, and not passing
      // the message on keeps the standard caption from being drawn over the skin.
      result = 1;
      return true;
    case WM_NCPAINT:
      PaintSkinFrame();
      result = 0;
      return true;
    case WM_NCUAHDRAWCAPTION:
      result = 0;
      return true;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
      // The caption buttons of the title bar follow the mouse.
      result = CGuiMDIFrame::WindowProc(message, wParam, lParam);
      // The base class has already handled the mouse and its result is kept; the title bar is
      // repainted afterwards, so it shows the state that handling left behind.
      if (::IsWindow(m_wndMenuBar.m_hWnd)) m_wndMenuBar.Invalidate();
      return true;
    default:
      return false;
  }
}

void CMainFrame::PaintSkinFrame() {
  CWindowDC dc(this);
  CRect r;
  GetWindowRect(&r);
  // A window DC has its origin at the frame's own corner, so the screen rectangle is moved to
  // start at 0,0.
  r.OffsetRect(-r.left, -r.top);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  dc.Draw3dRect(&r, face, RGB(0, 0, 0));
  // Each step goes one pixel inwards, giving four rings at insets 0 to 3. Together they fill the
  // border of 4 that OnNcCalcSize reserves, so the two must change together.
  r.DeflateRect(1, 1);
  dc.Draw3dRect(&r, ::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_BTNSHADOW));
  r.DeflateRect(1, 1);
  dc.Draw3dRect(&r, face, face);
  r.DeflateRect(1, 1);
  dc.Draw3dRect(&r, face, face);
}

void CMainFrame::OnNcCalcSize(BOOL calcValidRects, void* params) {
  if (!skin_ || !params) {
    CGuiMDIFrame::OnNcCalcSize(calcValidRects, params);
    return;
  }
  // The meaning of params depends on the flag: a NCCALCSIZE_PARAMS, whose first rectangle is the
  // proposed window, or a bare RECT. Either is changed in place, and what remains is the client
  // area: 0,0,800,600 becomes 4,4,796,596.
  RECT* proposed = calcValidRects ? &static_cast<NCCALCSIZE_PARAMS*>(params)->rgrc[0] : static_cast<RECT*>(params);
  ::InflateRect(proposed, -4, -4);
  // The bare rectangle also gives up the caption's height: with a caption of 20 pixels, a top of 4
  // becomes 24.
  if (!calcValidRects) proposed->top += ::GetSystemMetrics(SM_CYCAPTION);
}

LRESULT CMainFrame::OnNcHitTest(CPoint point) {
  if (skin_ && m_wndMenuBar.m_hWnd && m_wndMenuBar.IsWindowVisible()) {
    // The title bar drags the frame.
    CRect bar;
    m_wndMenuBar.GetWindowRect(&bar);
    // Answering HTCAPTION makes the system treat the bar as a real caption. Both the point and the
    // bar's rectangle are in screen coordinates, so no conversion is needed.
    if (bar.PtInRect(point)) return HTCAPTION;
  }
  return CGuiMDIFrame::OnNcHitTest(point);
}

// ---- dynamic menus -------------------------------------------------------------

void CMainFrame::FillDynamicMenu(CMenu* menu) {
  // The menu is searched for placeholder ids, which are then replaced by the current entries. A
  // list of domains ends the fill, while indicator and plug-in placeholders let the scan go on.
  if (!menu || !menu->GetSafeHmenu()) return;
  CStaticDoc* doc = GetStaticDoc();
  CView* active = doc ? doc->GetActiveView() : nullptr;
  const bool kline = active && active->IsKindOf(RUNTIME_CLASS(CGraphView));
  // Describes a menu filled from a container: entry k gets firstId + k, and overflowId stands for
  // what does not fit. With keep the placeholder remains in the menu, so the next call can find it
  // and build the list anew; without it the placeholder is deleted and that menu is filled once.
  struct Domains {
    UINT placeholder;
    CDomainContainer* container;
    UINT firstId, overflowId;
    const char *overflow, *empty;
    bool keep;
  };
  const char* moreGroups = LoadStringText(45730);
  const char* noGroups = LoadStringText(45711);
  const Domains lists[] = {
      {ID_MENU_GROUPS, &AfxGetPlateStockContainer(), ID_GROUP_FIRST, ID_GROUP_MORE, moreGroups, noGroups, true},
      {ID_MENU_BOARDS, &AfxGetTradeDomainContainer(), ID_BOARD_FIRST, ID_BOARD_MORE, LoadStringText(45728),
       LoadStringText(45695), false},
      {ID_MENU_ADD_TO_GROUP, &AfxGetPlateStockContainer(), ID_ADD_TO_GROUP_FIRST, ID_ADD_TO_GROUP_MORE, moreGroups,
       noGroups, true},
      {ID_MENU_VIEW_GROUPS, &AfxGetPlateStockContainer(), ID_VIEW_GROUP_FIRST, ID_VIEW_GROUP_MORE, moreGroups,
       noGroups, true},
  };
  for (int pos = 0; pos < int(menu->GetMenuItemCount()); ++pos) {
    const UINT id = menu->GetMenuItemID(pos);
    for (const Domains& d : lists) {
      if (id != d.placeholder) continue;
      int at = pos;
      if (d.keep) {
        // The placeholder keeps its id but is greyed, and whatever follows it is deleted, so
        // entries of an earlier fill do not pile up.
        menu->ModifyMenu(UINT(pos), MF_BYPOSITION | MF_GRAYED, id, nullptr);
        while (int(menu->GetMenuItemCount()) > pos + 1) menu->DeleteMenu(UINT(pos + 1), MF_BYPOSITION);
        at = pos + 1;
      } else {
        menu->DeleteMenu(UINT(pos), MF_BYPOSITION);
      }
      UINT flags = MF_BYPOSITION | MF_STRING;
      // Adding to a group needs a view to take a stock from, so the entries are greyed unless the
      // active view is a list, a K-line chart or a CBaseView.
      if (id == ID_MENU_ADD_TO_GROUP && !(active && (active->IsKindOf(RUNTIME_CLASS(CSListView)) || kline ||
                                      active->IsKindOf(RUNTIME_CLASS(CBaseView))))) {
        flags |= MF_GRAYED;
      }
      const int count = d.container->GetSize();
      if (count == 0) {
        // An empty container still shows one line of text; its id is 0, so it names no group.
        menu->InsertMenu(UINT(at), MF_BYPOSITION | MF_STRING, 0, d.empty);
        return;
      }
      for (int k = 0; k < count; ++k) {
        // Entries 0 to 77 are listed, and the separator with the overflow entry appears only from
        // the 79th on: exactly 78 groups fill the menu without it.
        if (k == 78) {
          menu->InsertMenu(UINT(at++), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
          menu->InsertMenu(UINT(at), MF_BYPOSITION | MF_STRING, d.overflowId, d.overflow);
          break;
        }
        // A new column starts at entries 19, 39 and 59. Where the placeholder is kept it heads the
        // first column, which then holds 20 lines like the next two.
        UINT itemFlags = flags | ((k == 19 || k == 39 || k == 59) ? MF_MENUBARBREAK : 0);
        const std::string name = wp::FromCodePage(d.container->ElementAt(k).GetName().c_str());
        menu->InsertMenu(UINT(at++), itemFlags, d.firstId + UINT(k), name.c_str());
      }
      return;
    }
    struct Indicators {
      UINT placeholder;
      std::vector<int> order;  // inserted in this order, each in front of the last
    };
    // Because each entry is inserted at the same position, it pushes the earlier ones down and the
    // menu reads backwards: {11, 10, 9} appears as 9, 10, 11.
    static const std::vector<Indicators> indicators = {
        {33275, {8, 7, 6, 5, 4, 3, 2, 1, 83, 84, 85}},
        {33276, {11, 10, 9}},
        {33277, {19, 18, 17, 16, 15, 14, 13, 12}},
        {34717, {23, 22, 21, 20}},
        {33278, {33, 32, 31, 30, 29, 28, 27, 26, 25, 24}},
        {33279, {40, 39, 38, 37, 36, 35, 34}},
        {34514, {44, 43, 42, 41}},
    };
    bool handled = false;
    for (const Indicators& list : indicators) {
      if (id != list.placeholder) continue;
      menu->DeleteMenu(UINT(pos), MF_BYPOSITION);
      int inserted = int(list.order.size());
      // The K-line chart's outside indicators end the main-pane list.
      auto* graph = id == ID_MENU_TECH_MAIN && kline ? static_cast<CGraphView*>(active) : nullptr;
      const std::vector<CExtTechObject*>& external = GetExtTechList();
      // These go in before the built-in indicators and are pushed below them. A null slot still
      // gets an entry, with an empty name, so that the id keeps matching the index in the list.
      for (int i = 0; graph && i < int(external.size()); ++i) {
        CString name;
        if (external[size_t(i)]) external[size_t(i)]->GetName(name);
        const UINT flags = MF_BYPOSITION | MF_STRING | (graph->IsExtTechActive(i) ? MF_CHECKED : 0);
        menu->InsertMenu(UINT(pos), flags, ID_EXT_TECH_FIRST + UINT(i), name.GetString());
        ++inserted;
      }
      for (int indicator : list.order) {
        // Without a K-line chart the indicators are greyed, but the tick still shows what the
        // profile has switched on.
        UINT flags = MF_BYPOSITION | MF_STRING | (kline ? 0 : MF_GRAYED);
        if (AfxGetProfile().IsGraphTechShow(DWORD(indicator))) flags |= MF_CHECKED;
        // The library keeps its names in the program's own text.
        const std::string text = AfxGetSTTFullName(DWORD(indicator)).c_str();
        // The command id carries the indicator number: indicator 8 becomes 33288.
        menu->InsertMenu(UINT(pos), flags, 33280 + UINT(indicator), text.c_str());
      }
      // The placeholder is gone and the new entries start at pos, so this lands on the last of
      // them and the loop steps past. With pos 2 and three entries it becomes 4, and the scan
      // resumes at 5.
      pos += inserted - 1;
      handled = true;
      break;
    }
    if (handled) continue;
    if (id == 46000) {
      // Unlike the indicators, plug-in entries are appended at the menu's end and not put where
      // the placeholder stood.
      menu->DeleteMenu(UINT(pos), MF_BYPOSITION);
      CCommandRegistry* registry = GetCommandRegistry();
      for (int i = 0; i < registry->GetCount(); ++i) {
        CCommandItem* item = registry->GetItemAt(i);
        if (item->GetType() != COMMANDTYPE_MENU) continue;
        // Each item gets a fresh string to write its caption into, released once the menu has the
        // text. A caption left without text is shown as an empty entry.
        IString* caption = CreateStringValue(nullptr);
        item->GetCaption(caption);
        const char* text = caption->GetString();
        menu->AppendMenu(MF_STRING, UINT(item->RegistryId()), wp::FromCodePage(text ? text : "").c_str());
        caption->Release();
      }
      // Deleting the placeholder moved the next item into its position; stepping back makes the
      // loop look at that item instead of skipping it.
      --pos;
    }
  }
}
