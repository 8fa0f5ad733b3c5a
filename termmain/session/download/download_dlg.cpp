/*
 * Runs the download dialog as a small state machine: idle shows the options page, downloading and
 * finished show the task list. The OK button turns the ticks into a queue whose front task is the
 * running one. Batch messages from the network feed that task, and when it reports its end it is
 * removed and the next one starts. When the queue runs empty, a separate box tells the user and
 * the state becomes finished. The layouts are built in code and must be registered before a dialog
 * is created.
 */
#include "download_dlg.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "control_skin.h"
#include "message_box.h"
#include "quotenet_api.h"
#include "resources.h"
#include "stock_info.h"
#include "terminal_globals.h"

namespace {

// The system's information icon.
constexpr UINT kInformationIcon = 32516;

struct StateRow {
  int state;
  const char* text;
  UINT icon;
  const char* picture;  // in res/ of the program folder
};
// A row's index is also the index into the task list's imageOf_, which has four entries, so a new
// state needs a larger array there too.
const StateRow kStates[] = {
    {DOWNLOADSTATE_WAITING, "等待中...", 351, "task_waiting.png"},
    {DOWNLOADSTATE_RUNNING, "下载中...", 354, "task_running.png"},
    {DOWNLOADSTATE_DONE, "下载完成", 353, "task_done.png"},
    {DOWNLOADSTATE_FAILED, "下载失败", 352, "task_failed.png"},
};

// The row of the state in kStates, or -1 for an unknown one; callers test for that before they
// index.
int StateIndex(int state) {
  for (size_t i = 0; i < std::size(kStates); ++i)
    if (kStates[i].state == state) return int(i);
  return -1;
}

const char* Text(UINT id) {
  const char* s = wp::ui::FindString(id);
  return s ? s : "";
}

// The box that tells the user the download is over. The dialog stays usable
// while it is up, so it is a window of its own rather than a modal box.
class CFinishedBox : public CXFDialog {
 public:
  enum : UINT { IDC_ICON = 100, IDC_TEXT = 101 };
  // The box owns itself: once created, it is deleted along with its window. If creation fails, it
  // is deleted here and the caller gets null.
  static CFinishedBox* Show(const char* text) {
    DialogTemplate t;
    t.caption = wp::ApplicationName();
    t.cx = 160;
    t.cy = 58;
    t.items = {
        DialogItem("Static", "", IDC_ICON, 10, 10, 21, 20, SS_ICON),
        DialogItem("Static", text, IDC_TEXT, 40, 15, 112, 10),
        DialogItem("Button", "确定", IDOK, 55, 37, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
    };
    auto* box = new CFinishedBox;
    box->SetAutoDelete(TRUE);
    if (!box->CreateIndirect(t, nullptr)) {
      delete box;
      return nullptr;
    }
    return box;
  }

 protected:
  BOOL OnInitDialog() override {
    CXFDialog::OnInitDialog();
    ok_.SubclassDlgItem(IDOK, this);
    SendDlgItemMessage(IDC_ICON, STM_SETICON, WPARAM(::LoadIcon(nullptr, MAKEINTRESOURCE(kInformationIcon))));
    CenterWindow();
    ShowWindow(SW_SHOW);
    return TRUE;
  }

 private:
  CGuiButton ok_;
};

}  // namespace

void RegisterDownloadDialogs() {
  // The initialiser of a static runs once, so later calls cost nothing and both the dialog's
  // constructor and RegisterDownloadResources can call this.
  static bool registered = [] {
    wp::ui::RegisterStrings(nullptr, {{CDownloadDlg::IDS_CLOSE, "关闭"},
                                      {CDownloadDlg::IDS_DOWNLOAD, "下载"},
                                      {CDownloadDlg::IDS_CANCEL, "取消"},
                                      {CDownloadDlg::IDS_BACK, "返回"}});
    DialogTemplate dlg;
    dlg.caption = "数据下载";
    dlg.cx = 276;
    dlg.cy = 196;
    // The placeholder is hidden and never filled; OnInitDialog reads its rectangle to place the
    // two pages.
    dlg.items = {
        DialogItem("Static", "", CDownloadDlg::IDC_PLACEHOLDER, 7, 7, 262, 136, 0, 0, false),
        DialogItem("Static", "正在下载数据...", CDownloadDlg::IDC_STATUS, 7, 149, 262, 10, SS_LEFTNOWORDWRAP),
        DialogItem("msctls_progress32", "", CDownloadDlg::IDC_PROGRESS, 7, 161, 262, 9),
        DialogItem("Static", "*本数据由Ostrel公司提供", CDownloadDlg::IDC_PROVIDER, 7, 179, 130, 10),
        DialogItem("Button", "下载", IDOK, 159, 175, 52, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "关闭", IDCANCEL, 217, 175, 52, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CDownloadDlg::IDD, dlg);

    using O = CDownloadOptionsDlg;
    DialogTemplate options;
    options.cx = 262;
    options.cy = 149;
    // The page is a child window without a frame, so that it can sit inside the download dialog.
    options.style = WS_CHILD;
    auto check = [](const char* text, UINT id, int x, int y, bool shown = true) {
      return DialogItem("Button", text, int(id), x, y, 96, 10, BS_AUTOCHECKBOX | WS_TABSTOP, 0, shown);
    };
    options.items = {
        DialogItem("Button", "下载内容", -1, 0, 0, 262, 146, BS_GROUPBOX),
        DialogItem("Button", "内地股市历史数据", -1, 8, 12, 246, 82, BS_GROUPBOX),
        check("除权数据", O::IDC_EXRIGHTS, 18, 26),
        check("增量下载数据", O::IDC_EXRIGHTS_INCREMENTAL, 140, 26),
        check("日K线数据", O::IDC_DAY_KLINE, 18, 40),
        check("增量下载数据", O::IDC_DAY_KLINE_INCREMENTAL, 140, 40),
        check("1分钟K线数据", O::IDC_MIN1_KLINE, 18, 54),
        check("增量下载数据", O::IDC_MIN1_KLINE_INCREMENTAL, 140, 54),
        check("15分钟K线数据", O::IDC_MIN15_KLINE, 18, 68),
        check("增量下载数据", O::IDC_MIN15_KLINE_INCREMENTAL, 140, 68),
        check("股票信息数据", O::IDC_STOCK_INFO, 18, 80, false),
        check("增量下载数据", O::IDC_STOCK_INFO_INCREMENTAL, 140, 80, false),
        DialogItem("Button", "Quill数据", -1, 8, 102, 246, 36, BS_GROUPBOX),
        check("QUILL特色数据", O::IDC_OWN_DATA, 18, 118),
        check("增量下载数据", O::IDC_OWN_DATA_INCREMENTAL, 140, 118),
    };
    wp::ui::RegisterDialog(nullptr, CDownloadOptionsDlg::IDD, options);

    DialogTemplate tasks;
    tasks.cx = 262;
    tasks.cy = 136;
    tasks.style = WS_CHILD;
    tasks.items = {DialogItem("SysListView32", "", CDownloadTaskListDlg::IDC_TASKS, 0, 0, 262, 136,
                              LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP)};
    wp::ui::RegisterDialog(nullptr, CDownloadTaskListDlg::IDD, tasks);
    return true;
  }();
  (void)registered;
}

void RegisterDownloadResources(const std::string& programFolder) {
  RegisterDownloadDialogs();
  // Must run before the task list page is initialised, since that is when the icons are loaded by
  // these IDs.
  for (const StateRow& s : kStates) wp::ui::RegisterImage(nullptr, s.icon, programFolder + "res/" + s.picture);
}

CWnd* CreateDownloadDialog(CWnd* frame) {
  auto* dlg = new CDownloadDlg(frame);
  // After a successful Create the dialog deletes itself with its window, so the caller must not
  // delete the pointer. Only a failed Create is cleaned up here.
  dlg->SetAutoDelete(TRUE);
  if (!dlg->Create(CDownloadDlg::IDD, frame)) {
    delete dlg;
    return nullptr;
  }
  return dlg;
}

// ---- the options page ---------------------------------------------------------

CDownloadOptionsDlg::CDownloadOptionsDlg() : CXFDialog(IDD, nullptr) {}

BOOL CDownloadOptionsDlg::OnInitDialog() {
  CXFDialog::OnInitDialog();
  // Every box starts ticked, the hidden ones included, so an untouched page asks for incremental
  // downloads.
  for (UINT id : {IDC_EXRIGHTS, IDC_EXRIGHTS_INCREMENTAL, IDC_DAY_KLINE, IDC_DAY_KLINE_INCREMENTAL, IDC_OWN_DATA,
                  IDC_OWN_DATA_INCREMENTAL, IDC_MIN1_KLINE, IDC_MIN1_KLINE_INCREMENTAL, IDC_MIN15_KLINE,
                  IDC_MIN15_KLINE_INCREMENTAL, IDC_STOCK_INFO, IDC_STOCK_INFO_INCREMENTAL})
    CheckDlgButton(int(id), BST_CHECKED);
  return TRUE;
}

// ---- the task list page -------------------------------------------------------

CDownloadTaskListDlg::CDownloadTaskListDlg() : CXFDialog(IDD, nullptr) {}

const char* CDownloadTaskListDlg::StateText(int state) {
  const int i = StateIndex(state);
  return i < 0 ? "" : kStates[i].text;
}

BOOL CDownloadTaskListDlg::OnInitDialog() {
  CXFDialog::OnInitDialog();
  list_.SubclassDlgItem(IDC_TASKS, this);
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  list_.SetBkColor(uiskin::kInputBack);
  list_.SetTextBkColor(uiskin::kInputBack);
  list_.SetTextColor(uiskin::kText);
  list_.InsertColumn(0, "下载任务", LVCFMT_LEFT, kNameWidth);
  list_.InsertColumn(1, "状态", LVCFMT_LEFT, 200);
  icons_.Create(16, 16, ILC_COLOR32 | ILC_MASK, int(std::size(kStates)), 0);
  for (size_t i = 0; i < std::size(kStates); ++i) {
    HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kStates[i].icon));
    // An icon that cannot be loaded leaves -1, and the rows of that state then show no picture.
    imageOf_[i] = icon ? icons_.Add(icon) : -1;
  }
  list_.SetImageList(&icons_, LVSIL_SMALL);
  CRect client;
  GetClientRect(&client);
  list_.MoveWindow(&client);
  FitColumns();
  return TRUE;
}

void CDownloadTaskListDlg::OnSize(UINT type, int cx, int cy) {
  CXFDialog::OnSize(type, cx, cy);
  // A size message can arrive before OnInitDialog has attached the list, hence the test.
  if (list_.m_hWnd) list_.MoveWindow(0, 0, cx, cy);
  FitColumns();
}

// The names keep their 200 pixels and the states take the rest of the
// list's width: no horizontal scroll bar, and room for a vertical one once
// the rows need it.
void CDownloadTaskListDlg::FitColumns() {
  if (!list_.m_hWnd) return;
  CRect client;
  list_.GetClientRect(&client);
  const int page = list_.GetCountPerPage();
  // The scroll bar's width is set aside as soon as there are more rows than fit: with 10 to a
  // page, the 11th row takes it from the state column.
  const bool scrolls = page > 0 && list_.GetItemCount() > page;
  const int width = std::max(client.Width() - (scrolls ? ::GetSystemMetrics(SM_CXVSCROLL) : 0), 0);
  // At a width of 500 the names get 200 and the states 300; at 150 the names take all 150 and the
  // states 0.
  const int names = std::min(kNameWidth, width);
  list_.SetColumnWidth(0, names);
  list_.SetColumnWidth(1, width - names);
}

int CDownloadTaskListDlg::AddTask(const char* name, int state) {
  if (!name || !*name || !list_.m_hWnd) return -1;
  const int row = list_.InsertItem(list_.GetItemCount(), name);
  if (row < 0) return -1;
  // SetTaskState accepts a row only if its item data equals its index, so this has to come before
  // the call below.
  list_.SetItemData(row, DWORD_PTR(row));
  SetTaskState(row, state);
  // Fitted again after the insertion, because the new row may be the one that needs the scroll
  // bar.
  FitColumns();
  return row;
}

void CDownloadTaskListDlg::SetTaskState(int row, int state, const char* text) {
  // Also catches the -1 of a task whose row could not be made, and rows that are gone since the
  // list was emptied.
  if (row < 0 || row >= list_.GetItemCount() || list_.GetItemData(row) != DWORD_PTR(row)) return;
  list_.SetItemText(row, 1, text ? text : StateText(state));
  LVITEM item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  const int i = StateIndex(state);
  item.iImage = i < 0 ? -1 : imageOf_[i];
  list_.SetItem(&item);
}

// ---- the dialog ---------------------------------------------------------------

CDownloadDlg::CDownloadDlg(CWnd* parent, INetAsyncRequest* request)
    : CXFDialog(IDD, parent), request_(request) {
  // The layouts have to be known before Create looks them up by ID.
  RegisterDownloadDialogs();
  // Registered messages get their number from the name, so sender and dialog agree as long as both
  // use the same string.
  MapMessage(RegisterWindowMessage(kStkReceiverBatchDataMessage),
             [this](WPARAM w, LPARAM l) { return OnBatchData(w, l); });
  MapMessage(RegisterWindowMessage("LittleFileReceived"),
             [this](WPARAM w, LPARAM l) { return OnLittleFileReceived(w, l); });
}

CDownloadDlg::~CDownloadDlg() = default;

// The terminal's request is looked up at each call and not stored, so a replacement takes effect
// at once.
INetAsyncRequest* CDownloadDlg::GetNetRequest() { return request_ ? request_ : ::GetNetRequest(); }

void CDownloadDlg::DoDataExchange(CDataExchange* dx) {
  CXFDialog::DoDataExchange(dx);
  DDX_Control(dx, IDOK, download_);
  DDX_Control(dx, IDCANCEL, close_);
  DDX_Control(dx, IDC_STATUS, status_);
  DDX_Control(dx, IDC_PROGRESS, bar_);
}

BOOL CDownloadDlg::OnInitDialog() {
  CXFDialog::OnInitDialog();
  bar_.SetRange32(0, 10000);
  bar_.SetPos(0);
  CRect place;
  GetDlgItem(int(IDC_PLACEHOLDER))->GetWindowRect(&place);
  // The placeholder's rectangle comes in screen coordinates, while child windows are placed in
  // those of the dialog's client area.
  ScreenToClient(&place);
  // The options page is 20 pixels taller than the placeholder, reaching towards the status line
  // and the bar, which are hidden whenever this page is shown.
  if (options_.Create(CDownloadOptionsDlg::IDD, this))
    options_.SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height() + 20, SWP_NOZORDER);
  if (taskList_.Create(CDownloadTaskListDlg::IDD, this))
    taskList_.SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(), SWP_NOZORDER);
  // Comes last, because it shows one page and hides the other and so needs both to exist.
  SetState(kIdle);
  return TRUE;
}

// Sets all that depends on the state in one place: button texts, the visible page, and the status
// line and bar. Closing is disabled while a download runs.
void CDownloadDlg::SetState(int state) {
  state_ = state;
  const UINT button = state == kDownloading ? IDS_CANCEL : state == kFinished ? IDS_BACK : IDS_DOWNLOAD;
  download_.SetWindowText(Text(button));
  close_.SetWindowText(Text(IDS_CLOSE));
  close_.EnableWindow(state != kDownloading);
  const int running = state == kDownloading ? SW_SHOW : SW_HIDE;
  status_.ShowWindow(running);
  bar_.ShowWindow(running);
  options_.ShowWindow(state == kIdle ? SW_SHOW : SW_HIDE);
  taskList_.ShowWindow(state == kIdle ? SW_HIDE : SW_SHOW);
  // An empty list makes the next download's rows count from 0 again, which keeps index and item
  // data equal.
  if (state == kIdle) taskList_.List().DeleteAllItems();
}

// The one button downloads, cancels or goes back, depending on the state. With nothing ticked, the
// dialog simply stays idle.
void CDownloadDlg::OnOK() {
  switch (state_) {
    case kIdle:
      if (CreateTasks()) {
        // The state is set before the queue starts: if no task can start, ProcessQueue sets
        // kFinished at once, and the reverse order would overwrite that with kDownloading.
        SetState(kDownloading);
        ProcessQueue();
      }
      break;
    case kDownloading:
      CancelAll();
      SetState(kIdle);
      break;
    default:
      SetState(kIdle);
      break;
  }
}

void CDownloadDlg::AddTask(std::unique_ptr<CDownloadTask> task) {
  // The row is added while the task is still owned here; the move below empties the pointer. Rows
  // and queue keep the same order.
  task->m_nRow = taskList_.AddTask(task->m_strName.c_str(), DOWNLOADSTATE_WAITING);
  queue_.push_back(std::move(task));
}

BOOL CDownloadDlg::CreateTasks() {
  using O = CDownloadOptionsDlg;
  const DWORD sh = AfxMarketFromText("SHHQ"), sz = AfxMarketFromText("SZHQ"), boards = AfxMarketFromText("BARD"),
              marketWide = AfxMarketFromText("Z_SA");
  struct Market {
    DWORD code;
    const char* label;
  };
  const Market exchanges[] = {{sh, "沪市"}, {sz, "深市"}};
  const Market withBoards[] = {{sh, "沪市"}, {sz, "深市"}, {boards, "板块"}};
  const Market ownBoards[] = {{marketWide, "Ostrel板块"}};
  // One task covers a kind of data for all of its markets. With every box ticked there are seven
  // tasks: one for rights, one for daily lines and five for the own data, which share a single
  // incremental flag.
  auto add = [&](int kind, const char* name, BOOL incremental, const Market* markets, size_t n) {
    auto task = std::make_unique<CMarketDownloadTask>(this, kind, name, incremental);
    for (size_t i = 0; i < n; ++i) task->AddMarket(markets[i].code, markets[i].label);
    AddTask(std::move(task));
  };
  if (options_.IsTicked(O::IDC_EXRIGHTS))
    add(DATAKIND_EXRIGHTS, "除权数据", options_.IsTicked(O::IDC_EXRIGHTS_INCREMENTAL), exchanges, 2);
  if (options_.IsTicked(O::IDC_DAY_KLINE))
    add(DATAKIND_KDATA, "日K线数据", options_.IsTicked(O::IDC_DAY_KLINE_INCREMENTAL), withBoards, 3);
  if (options_.IsTicked(O::IDC_OWN_DATA)) {
    const BOOL incremental = options_.IsTicked(O::IDC_OWN_DATA_INCREMENTAL);
    add(DATAKIND_KEYFINANCE, "财务数据", incremental, exchanges, 2);
    add(DATAKIND_PAIDDATA, "有偿数据", incremental, exchanges, 2);
    add(DATAKIND_SIMUKLINE, "大盘相关数据", incremental, ownBoards, 1);
    add(DATAKIND_FUNDACTION_DAY, "分类成交数据", incremental, withBoards, 3);
    add(DATAKIND_FUNDFLOW_DAY, "资金流向数据", incremental, withBoards, 3);
  }
  return queue_.empty() ? FALSE : TRUE;
}

void CDownloadDlg::ProcessQueue() {
  while (!queue_.empty()) {
    // A started task stays at the front and the function returns; the messages that arrive later
    // carry the queue on. If the first of three tasks cannot start, it is dropped, the second
    // starts and two remain queued.
    if (queue_.front()->Start()) return;
    // Nothing to fetch (its row stays waiting) or the request failed.
    queue_.pop_front();
  }
  ShowFinishedBox();
  SetState(kFinished);
}

BOOL CDownloadDlg::CancelAll() {
  // Only the front task can have a request running. It is cancelled before clear destroys it.
  if (!queue_.empty()) queue_.front()->Cancel();
  queue_.clear();
  return TRUE;
}

void CDownloadDlg::SetProgress(int low, int high, int position, int step) {
  // The range goes first, because the bar clamps a position to the range it has at that moment.
  bar_.SetRange32(low, high);
  bar_.SetStep(step);
  bar_.SetPos(position);
  bar_.ShowWindow(SW_SHOW);
}

void CDownloadDlg::SetStatusText(const char* text) {
  CString now;
  status_.GetWindowText(now);
  // An unchanged text is not set again, which spares the control a redraw.
  if (!(now == text)) status_.SetWindowText(text);
}

// The bar starts again and the text names what is asked for, rather than
// the last market's full count standing still while the next is made.
void CDownloadDlg::ShowAsking(const char* label) {
  SetProgress(0, 1, 0, 1);
  SetStatusText((std::string("下载 ") + (label ? label : "") + "... 请求中").c_str());
}

LRESULT CDownloadDlg::OnBatchData(WPARAM wParam, LPARAM lParam) {
  // Data may still arrive after a cancel has emptied the queue; it is dropped without looking at
  // the packet.
  if (queue_.empty()) return 0;
  const auto* packet = reinterpret_cast<const RcvDataPacket*>(wParam);
  // True means that the task is done. It is removed before ProcessQueue runs, which would
  // otherwise start the same task again.
  if (queue_.front()->OnData(packet, lParam == 1)) {
    queue_.pop_front();
    ProcessQueue();
  }
  return 0;
}

LRESULT CDownloadDlg::OnLittleFileReceived(WPARAM, LPARAM lParam) {
  // Any window may send this: the pointer is only compared with the tasks
  // of the queue, never followed unless it is one of them.
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (reinterpret_cast<LPARAM>(it->get()) != lParam) continue;
    taskList_.SetTaskState((*it)->m_nRow, DOWNLOADSTATE_DONE);
    // A waiting task just goes. The running one stops its request first,
    // and the next one starts: starting the queue again while the running
    // task stays would send its request a second time.
    const bool running = it == queue_.begin();
    if (running) (*it)->Cancel();
    queue_.erase(it);
    if (running) ProcessQueue();
    break;
  }
  return 0;
}

void CDownloadDlg::ShowFinishedBox() {
  // The user may have closed the earlier box, which deletes itself, so the kept handle is tested
  // before it is used. At most one box from this dialog is up at a time.
  if (::IsWindow(finishedBox_)) ::DestroyWindow(finishedBox_);
  CFinishedBox* box = CFinishedBox::Show("数据下载完成。");
  finishedBox_ = box ? box->m_hWnd : 0;
}
