/*
 * Five small modal dialogs are built here as in-memory layouts and run over pattern files and
 * parameter ranges. Two tables of control ids drive the condition dialogs: one row index picks
 * both the controls and the condition, for layout, data exchange and enabling alike.
 * RegisterPatternDialogs has to run before a dialog is constructed, because the constructors look
 * their layouts up. The manager opens the editor, the editor runs the name prompt for a new
 * pattern, and the manager alone writes and deletes the files.
 */
#include "pattern_dlgs.h"

#include "app.h"
#include "fund_flow_plugin.h"
#include "message_box.h"
#include "messages.h"
#include "paths.h"
#include "resources.h"

namespace {

// One condition row: its check box and its two range edits (0: none).
struct ConditionIds {
  // The code tests min alone to see whether a row has edits, so min and max must be both set or
  // both 0.
  int check;
  int min;
  int max;
  const char* label;
};

// Row i is exchanged with conditions[i], so the order must stay that of PatternConditionIndex;
// moving a row here would save its numbers in another condition's place in the file.
constexpr ConditionIds kPatternRows[kPatternConditionCount] = {
    {1000, 1001, 1002, "龙头指数（个股-行业）"}, {1003, 1004, 1005, "估值空间"}, {1006, 1007, 1008, "最新价"},
    {1009, 1010, 1011, "涨幅"},                {1022, 1023, 1024, "换手率"},   {1037, 1038, 1039, "成交量"},
    {1034, 1035, 1036, "振幅"},                {1012, 0, 0, "持仓提示"},
};

// Ids 1006 to 1011 occur in kPatternRows as well. They need to be unique only within one dialog,
// and each table serves a dialog of its own.
constexpr ConditionIds kParamRows[ZJLSParams::kCount] = {
    {1018, 1025, 1026, "主力资金"}, {1019, 1027, 1028, "供求资金"}, {1020, 1029, 1030, "15分钟涨停概率"},
    {1006, 1007, 1008, "现价"},     {1009, 1010, 1011, "涨跌幅"},
};

// Row i starts at 10 + 18 * i, so the fourth row (i = 3) lies at 64.
constexpr int kRowTop = 10;
constexpr int kRowStep = 18;

// The rows of a condition dialog: the check box, the min edit, "～" and the
// max edit on one line; the two buttons below them.
DialogTemplate ConditionLayout(const char* caption, const ConditionIds* rows, int count) {
  DialogTemplate t;
  t.caption = caption;
  t.cx = 250;
  // Eight rows give 10 + 144 + 30 = 184 and five give 130. The last 30 hold a gap of 8, the 15 of
  // the buttons and 7 below them.
  t.cy = kRowTop + count * kRowStep + 30;
  for (int i = 0; i < count; ++i) {
    const ConditionIds& r = rows[i];
    const int y = kRowTop + i * kRowStep;
    t.items.emplace_back("Button", r.label, r.check, 10, y, 105, 12, BS_AUTOCHECKBOX | WS_TABSTOP);
    if (r.min) {
      t.items.emplace_back("Edit", "", r.min, 120, y, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
      t.items.emplace_back("Static", "～", -1, 174, y + 2, 12, 10);
      t.items.emplace_back("Edit", "", r.max, 188, y, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
    }
  }
  const int y = kRowTop + count * kRowStep + 8;
  t.items.emplace_back("Button", "[&S]保存", IDOK, 120, y, 55, 15, BS_DEFPUSHBUTTON | WS_TABSTOP);
  t.items.emplace_back("Button", "[&C]关闭", IDCANCEL, 183, y, 55, 15, WS_TABSTOP);
  return t;
}

// Works in both directions, as dx says: from the controls on UpdateData(TRUE), to them on
// UpdateData(FALSE). Both arrays must hold at least count elements, matched by index.
void ExchangeConditions(CDataExchange* dx, const ConditionIds* rows, PatternCondition* conditions, int count) {
  for (int i = 0; i < count; ++i) {
    DDX_Check(dx, rows[i].check, conditions[i].enabled);
    if (!rows[i].min) continue;
    DDX_Text(dx, rows[i].min, conditions[i].min);
    DDX_Text(dx, rows[i].max, conditions[i].max);
  }
}

// Each range pair follows its check box.
void EnableRanges(CWnd* dialog, const ConditionIds* rows, const PatternCondition* conditions, int count) {
  // The state comes from the conditions and not from the check boxes, so after a click the caller
  // has to run UpdateData(TRUE) first.
  for (int i = 0; i < count; ++i) {
    if (!rows[i].min) continue;
    for (int id : {rows[i].min, rows[i].max})
      if (CWnd* edit = dialog->GetDlgItem(id)) edit->EnableWindow(conditions[i].enabled ? TRUE : FALSE);
  }
}

// Separates clicks on a condition's check box, which the dialogs handle themselves, from those on
// the buttons, which must go on to the base class.
bool IsCheckOf(const ConditionIds* rows, int count, UINT id) {
  for (int i = 0; i < count; ++i)
    if (UINT(rows[i].check) == id) return true;
  return false;
}

// The search uses the same module handle that RegisterPatternDialogs registers under. If nothing
// is found, the dialog keeps what its base constructor set up.
void UseFlowLayout(CDialog* dialog, UINT id) {
  if (const DialogTemplate* layout = wp::ui::FindDialogIn(FlowModule(), 0, id)) dialog->SetTemplate(*layout);
}

std::string FlowPatternFolder() { return PatternFolderOf(FlowPluginFolder()); }

}  // namespace

void RegisterPatternDialogs() {
  const HINSTANCE module = FlowModule();

  DialogTemplate manager;
  manager.caption = "定式编辑器";
  manager.cx = 200;
  manager.cy = 150;
  // The add and close buttons carry IDOK and IDCANCEL, so they arrive in OnOK and OnCancel, while
  // edit and delete have ids that OnCommand picks out. LBS_SORT lets a name added later fall into
  // its place.
  manager.items = {
      DialogItem("ListBox", "", CPatternManagerDlg::kNameList, 7, 7, 120, 136,
                 LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
      DialogItem("Button", "添加新定式", IDOK, 135, 7, 58, 15, WS_TABSTOP),
      DialogItem("Button", "编 辑", CPatternManagerDlg::kEdit, 135, 27, 58, 15, WS_TABSTOP),
      DialogItem("Button", "删 除", CPatternManagerDlg::kDelete, 135, 47, 58, 15, WS_TABSTOP),
      DialogItem("Button", "关 闭", IDCANCEL, 135, 128, 58, 15, WS_TABSTOP),
  };
  wp::ui::RegisterDialog(module, CPatternManagerDlg::kTemplateId, manager);

  wp::ui::RegisterDialog(module, CPatternEditDlg::kTemplateId,
                         ConditionLayout("定式编辑", kPatternRows, kPatternConditionCount));

  DialogTemplate name;
  name.caption = "请输入定式名称";
  name.cx = 190;
  name.cy = 55;
  name.items = {
      DialogItem("Static", "定式名称：", -1, 10, 12, 45, 10),
      DialogItem("Edit", "", CPatternNameDlg::kNameEdit, 58, 10, 122, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
      DialogItem("Button", "[&O]确定", IDOK, 62, 33, 55, 15, BS_DEFPUSHBUTTON | WS_TABSTOP),
      DialogItem("Button", "[&C]取消", IDCANCEL, 125, 33, 55, 15, WS_TABSTOP),
  };
  wp::ui::RegisterDialog(module, CPatternNameDlg::kTemplateId, name);

  DialogTemplate days;
  days.caption = "翻红天数";
  days.cx = 150;
  days.cy = 55;
  days.items = {
      DialogItem("Edit", "", CTurnRedDaysDlg::kDaysEdit, 15, 10, 50, 13,
                 ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
      DialogItem("Static", "日内翻红天数", -1, 70, 12, 65, 10),
      DialogItem("Button", "确定", IDOK, 20, 33, 50, 15, BS_DEFPUSHBUTTON | WS_TABSTOP),
      DialogItem("Button", "取消", IDCANCEL, 80, 33, 50, 15, WS_TABSTOP),
  };
  wp::ui::RegisterDialog(module, CTurnRedDaysDlg::kTemplateId, days);

  wp::ui::RegisterDialog(module, CZJLSParamDlg::kTemplateId,
                         ConditionLayout("参数设置", kParamRows, ZJLSParams::kCount));
}

// ---- the manager ----

CPatternManagerDlg::CPatternManagerDlg(CWnd* owner) : CDialog(kTemplateId, owner), owner_(owner) {
  UseFlowLayout(this, kTemplateId);
}

BOOL CPatternManagerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  FillList();
  return TRUE;
}

// Names are added without clearing the list, so a second call would show each of them twice.
void CPatternManagerDlg::FillList() {
  auto* list = static_cast<CListBox*>(GetDlgItem(kNameList));
  if (!list) return;
  for (const std::string& name : ListPatternNames(FlowPatternFolder())) list->AddString(name.c_str());
  // With the first name selected, edit and delete have a target as soon as the dialog opens.
  if (list->GetCount() > 0) list->SetCurSel(0);
}

// Empty when nothing is selected (GetCurSel is then negative) or the list is missing; the callers
// take an empty name as nothing to do.
CString CPatternManagerDlg::SelectedName() const {
  auto* list = static_cast<CListBox*>(GetDlgItem(kNameList));
  CString name;
  if (list && list->GetCurSel() >= 0) list->GetText(list->GetCurSel(), name);
  return name;
}

void CPatternManagerDlg::OnOK() { NewPattern(); }

void CPatternManagerDlg::OnCancel() {
  if (closed_) return;
  // Set before the post and EndDialog, so a further call while the dialog closes does neither
  // again.
  closed_ = true;
  // The system gives the same number for the same text in a session, so the owner can recognise
  // the message by registering "EditDone" itself.
  static const UINT editDone = RegisterWindowMessage("EditDone");
  if (owner_ && owner_->m_hWnd) owner_->PostMessage(editDone, 0, 0);
  // The result is IDOK for every way of closing: there is nothing to cancel, since the files
  // change at the moment of each action.
  EndDialog(IDOK);
}

BOOL CPatternManagerDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kEdit: EditPattern(); return TRUE;
      case kDelete: DeletePattern(); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CPatternManagerDlg::NewPattern() {
  CPatternEditDlg editor(this, FALSE);
  // IDOK means that the name prompt has accepted editor.m_name, so it is valid as a file name
  // here.
  if (editor.DoModal() != IDOK) return;
  const std::string folder = FlowPatternFolder();
  // Without a plug-in folder nothing is made (no "/HLPool" at the root);
  // a failed write is silent, and the name is listed all the same.
  if (MakeDirectoryChain(folder)) WritePatternFile(PatternPathOf(folder, editor.m_name.str()), editor.m_record);
  if (auto* list = static_cast<CListBox*>(GetDlgItem(kNameList))) list->AddString(editor.m_name);
}

void CPatternManagerDlg::EditPattern() {
  const CString name = SelectedName();
  if (name.IsEmpty()) return;
  const std::string path = PatternPathOf(FlowPatternFolder(), name.str());
  CPatternEditDlg editor(this, TRUE);
  // The record must be read before DoModal, as the editor shows it on opening. TRUE for existing
  // skips the name prompt, so the path found above still fits when the record is written back.
  if (!ReadPatternFile(path, &editor.m_record)) return;
  editor.m_name = name;
  if (editor.DoModal() == IDOK) WritePatternFile(path, editor.m_record);
}

void CPatternManagerDlg::DeletePattern() {
  auto* list = static_cast<CListBox*>(GetDlgItem(kNameList));
  const CString name = SelectedName();
  if (!list || name.IsEmpty()) return;
  const std::string path = PatternPathOf(FlowPatternFolder(), name.str());
  // The file goes first: if it can't be deleted, its name stays in the list.
  if (path.empty() || !DeleteFile(path.c_str())) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    CString item;
    list->GetText(i, item);
    // The entry is looked up by its text in any letter case; the loop ends at the deletion, which
    // shifts the later indexes.
    if (SamePatternName(item.str(), name.str())) {
      list->DeleteString(UINT(i));
      break;
    }
  }
  // With no selection left, pressing delete again does nothing until another name is picked.
  list->SetCurSel(-1);
}

// ---- the condition editor ----

CPatternEditDlg::CPatternEditDlg(CWnd* parent, BOOL existing) : CDialog(kTemplateId, parent), m_existing(existing) {
  UseFlowLayout(this, kTemplateId);
}

void CPatternEditDlg::DoDataExchange(CDataExchange* dx) {
  ExchangeConditions(dx, kPatternRows, m_record.conditions, kPatternConditionCount);
}

BOOL CPatternEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  EnableRanges(this, kPatternRows, m_record.conditions, kPatternConditionCount);
  // A new pattern has no name until it is saved, so the general title is shown for it.
  SetWindowText(m_name.IsEmpty() ? CString("定式编辑器") : m_name);
  return TRUE;
}

BOOL CPatternEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && IsCheckOf(kPatternRows, kPatternConditionCount, LOWORD(wParam))) {
    // Brings the new tick into m_record, and with it the numbers typed so far, before the edits
    // are enabled from the record.
    UpdateData(TRUE);
    EnableRanges(this, kPatternRows, m_record.conditions, kPatternConditionCount);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CPatternEditDlg::OnOK() {
  // Text that can't be read as a number keeps the editor open.
  if (!UpdateData(TRUE)) return;
  if (!m_existing) {
    CPatternNameDlg prompt(this);
    // Cancelling the prompt leads back to the editor with all entries kept, because the ranges are
    // cleared only after it.
    if (prompt.DoModal() != IDOK) return;
    m_name = prompt.m_name;
  }
  // A row left unchecked with 3 and 5 typed in is stored as 0 and 0, so old numbers don't reach
  // the file.
  for (PatternCondition& c : m_record.conditions)
    if (!c.enabled) c.min = c.max = 0;
  UpdateData(FALSE);
  EndDialog(IDOK);
}

// ---- the name prompt ----

CPatternNameDlg::CPatternNameDlg(CWnd* parent) : CDialog(kTemplateId, parent) { UseFlowLayout(this, kTemplateId); }

void CPatternNameDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, kNameEdit, m_name); }

void CPatternNameDlg::OnOK() {
  // An empty name leaves the prompt open without a message.
  if (!UpdateData(TRUE) || m_name.IsEmpty()) return;
  const std::string name = m_name.str();
  const char* refusal = nullptr;
  // The name becomes a file name: a path in it would write elsewhere.
  if (!IsValidPatternName(name)) refusal = kBadPatternNameText;
  // The folder is read again on each attempt. A name already refused as invalid keeps that
  // message, since refusal is then set.
  for (const std::string& other : ListPatternNames(FlowPatternFolder()))
    if (!refusal && SamePatternName(other, name)) refusal = kDuplicateText;
  if (refusal) {
    MessageBox(m_hWnd, refusal, AfxGetAppName(), MB_OK);
    GotoDlgCtrl(GetDlgItem(kNameEdit));
    return;
  }
  EndDialog(IDOK);
}

// ---- 翻红天数 and 参数设置 ----

CTurnRedDaysDlg::CTurnRedDaysDlg(CWnd* parent) : CDialog(kTemplateId, parent) { UseFlowLayout(this, kTemplateId); }

void CTurnRedDaysDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, kDaysEdit, m_days); }

CZJLSParamDlg::CZJLSParamDlg(CWnd* parent) : CDialog(kTemplateId, parent) { UseFlowLayout(this, kTemplateId); }

// All five rows have edits. Nothing here zeroes an unchecked range, so unlike the pattern editor
// this dialog keeps its numbers.
void CZJLSParamDlg::DoDataExchange(CDataExchange* dx) {
  ExchangeConditions(dx, kParamRows, m_params.conditions, ZJLSParams::kCount);
}

BOOL CZJLSParamDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  EnableRanges(this, kParamRows, m_params.conditions, ZJLSParams::kCount);
  return TRUE;
}

BOOL CZJLSParamDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && IsCheckOf(kParamRows, ZJLSParams::kCount, LOWORD(wParam))) {
    // Each such click writes the form to m_params, which may therefore have changed even when the
    // dialog is cancelled; the caller has to go by the result of DoModal.
    UpdateData(TRUE);
    EnableRanges(this, kParamRows, m_params.conditions, ZJLSParams::kCount);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}
