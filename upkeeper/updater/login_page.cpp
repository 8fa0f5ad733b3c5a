// The wizard's first page: where to update from, who logs in, and the start
// of the self-update exchange.
#include <cstdlib>
#include <ctime>

#include "controls.h"
#include "paths.h"
#include "process.h"
#include "profile_ini.h"
#include "self_update_records.h"
#include "text_codec.h"
#include "ui_resource.h"
#include "update_app.h"
#include "update_install.h"
#include "update_pages.h"
#include "update_sheet.h"
#include "updater_message_box.h"

namespace {

std::string Text(UINT id) {
  std::string text;
  if (IUIResource* ui = GetUIResource()) ui->GetString(text, nullptr, id);
  return text;
}

// Greyed by DisableInputs once an exchange or the closing countdown has begun, so the values
// already read can no longer be edited here.
constexpr int kInputs[] = {CUpdatePage1::IDC_SERVER,      CUpdatePage1::IDC_SIGN_PORT,  CUpdatePage1::IDC_LANGUAGE,
                           CUpdatePage1::IDC_TYPE_NUMBER, CUpdatePage1::IDC_TYPE_EMAIL, CUpdatePage1::IDC_TYPE_MOBILE,
                           CUpdatePage1::IDC_TYPE_ALIAS,  CUpdatePage1::IDC_USER_NUMBER, CUpdatePage1::IDC_EMAIL,
                           CUpdatePage1::IDC_MOBILE,      CUpdatePage1::IDC_ALIAS,      CUpdatePage1::IDC_PASSWORD,
                           CUpdatePage1::IDC_PROXY};

}  // namespace

// ---- what every page shares ----

CUpdateSheet* CUpdatePageBase::Sheet() const { return static_cast<CUpdateSheet*>(GetSheet()); }

// Posted rather than sent, so the sheet handles it after the message now in progress, such as a
// page activation. Flags of 0 leave neither Back nor Next usable.
void CUpdatePageBase::SetButtons(DWORD flags) {
  if (CUpdateSheet* s = Sheet(); s && s->m_hWnd) s->PostMessage(PSM_SETWIZBUTTONS, 0, LPARAM(flags));
}

void CUpdatePageBase::SetItemText(int id, const std::string& text) {
  if (m_hWnd)
    if (CWnd* w = GetDlgItem(id)) w->SetWindowText(text.c_str());
}

void CUpdatePageBase::ShowItem(int id, bool show) {
  if (m_hWnd)
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CUpdatePageBase::EnableItem(int id, bool enable) {
  if (m_hWnd)
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

// Gives an empty text when the page or the control does not exist, which looks the same as an
// empty field; ReadControls therefore tests the window itself before it overwrites any setting.
std::string CUpdatePageBase::ItemText(int id) {
  CString text;
  if (m_hWnd)
    if (CWnd* w = GetDlgItem(id)) w->GetWindowText(text);
  return text.str();
}

// ---- the log-in page ----

BOOL CUpdatePage1::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  CUpdateApp& app = Sheet()->app();
  SetItemText(IDC_SIGN_UP_TEXT, "如果您没有" + app.identity->GetShortBrand() + "用户号，您可以");
  auto* language = static_cast<CComboBox*>(GetDlgItem(IDC_LANGUAGE));
  if (language) {
    int at = language->AddString(Text(61242).c_str());
    language->SetItemData(at, 2052);
    // Any language other than 0 or 2052 leaves the box without a selection. ReadControls turns
    // that into 0, and OnWizardNext then refuses to go on.
    language->SetCurSel(app.settings.languageId == 0 || app.settings.languageId == 2052 ? at : -1);
  }
  SetItemText(IDC_SERVER, app.settings.updateServer);
  SetItemText(IDC_SIGN_PORT, app.settings.signPort);
  const UpdateSwitches& s = app.switches;
  // A number of 0 means none was given and shows as an empty field; ReadControls turns the empty
  // field back into 0.
  SetItemText(IDC_USER_NUMBER, s.userNumber ? std::to_string(s.userNumber) : std::string());
  SetItemText(IDC_EMAIL, s.email);
  SetItemText(IDC_MOBILE, s.mobile);
  SetItemText(IDC_ALIAS, s.alias);
  // For a broker account the credential is the branch code joined to the account number, not a
  // password, so it is kept out of this field.
  SetItemText(IDC_PASSWORD, s.loginType == kLoginBrokerAccount ? std::string() : s.credential);
  SetItemText(IDC_ACCOUNT, s.accountNo);
  // The broker's fields show only in broker mode, the status and the bar
  // only once used.
  for (int id : {IDC_ACCOUNT, IDC_ACCOUNT_LABEL, IDC_BRANCH_LABEL, IDC_BRANCH, IDC_STATUS, IDC_PROGRESS})
    ShowItem(id, false);
  // The fields have to be filled by now: OnLoginType begins by copying the controls back into the
  // settings and switches, and empty controls would wipe them. FirstSetUp goes first because it
  // checks the radio button that OnLoginType then reads.
  FirstSetUp();
  OnLoginType();
  if (CWnd* p = GetDlgItem(IDC_PASSWORD)) p->SetFocus();
  if (CWnd* bar = GetDlgItem(IDC_PROGRESS)) bar->SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  if (auto* server = static_cast<CComboBox*>(GetDlgItem(IDC_SERVER)))
    for (UINT id : {61299u, 61300u, 61301u}) server->AddString(Text(id).c_str());
  if (ListBackupFolders(app.installRoot).empty()) ShowItem(IDC_ROLLBACK, false);
  // FALSE tells the dialog manager that the page has set the focus itself.
  return FALSE;
}

void CUpdatePage1::FirstSetUp() {
  // Without a window the flag stays clear, so a later call can still do the work; once done, it is
  // not repeated and the user's choice of radio button stands.
  if (setUp_ || !m_hWnd) return;
  setUp_ = true;
  CUpdateApp& app = Sheet()->app();
  Sheet()->SetTitle(app.identity->GetToolName().c_str());
  const UpdateSwitches& s = app.switches;
  int focus = IDC_PASSWORD;
  // CheckRadioButton clears the other buttons between the two ids, so the four type ids have to
  // stay consecutive.
  auto check = [&](int radio, int field, bool empty) {
    CheckRadioButton(IDC_TYPE_NUMBER, IDC_TYPE_ALIAS, radio);
    if (empty) focus = field;
  };
  switch (s.loginType) {
    case kLoginUserNumber: check(IDC_TYPE_NUMBER, IDC_USER_NUMBER, s.userNumber == 0); break;
    case kLoginEmail: check(IDC_TYPE_EMAIL, IDC_EMAIL, s.email.empty()); break;
    case kLoginMobile: check(IDC_TYPE_MOBILE, IDC_MOBILE, s.mobile.empty()); break;
    case kLoginAlias: check(IDC_TYPE_ALIAS, IDC_ALIAS, s.alias.empty()); break;
    case kLoginBrokerAccount:
      if (s.accountNo.empty()) focus = IDC_ACCOUNT;
      break;
    default: break;
  }
  if (CWnd* w = GetDlgItem(focus)) w->SetFocus();
}

// Copies the controls into the application's settings and switches, which the rest of the page
// works from. It runs before each change of login type and at the start of OnWizardNext, so what
// was typed last counts.
void CUpdatePage1::ReadControls() {
  if (!m_hWnd) return;
  CUpdateApp& app = Sheet()->app();
  UpdateSwitches& s = app.switches;
  app.settings.updateServer = ItemText(IDC_SERVER);
  app.settings.signPort = ItemText(IDC_SIGN_PORT);
  if (auto* language = static_cast<CComboBox*>(GetDlgItem(IDC_LANGUAGE))) {
    int at = language->GetCurSel();
    app.settings.languageId = at < 0 ? 0 : int(language->GetItemData(at));
  }
  // Parsing stops at the first character that is not a digit: "12a" gives 12 and an empty field
  // gives 0.
  s.userNumber = uint32_t(std::strtoul(ItemText(IDC_USER_NUMBER).c_str(), nullptr, 10));
  s.email = ItemText(IDC_EMAIL);
  s.mobile = ItemText(IDC_MOBILE);
  s.alias = ItemText(IDC_ALIAS);
  // In broker mode the password field is hidden and OnWizardNext builds the credential, so the
  // field must not replace it.
  if (!s.brokerMode) s.credential = ItemText(IDC_PASSWORD);
  else s.accountNo = ItemText(IDC_ACCOUNT);
}

// Brings the visible and enabled fields in line with the way of logging in. Broker mode overrides
// the radio buttons and swaps in the account and branch fields; otherwise the checked button
// decides, with the user number as the fallback, and just its own field is enabled.
void CUpdatePage1::OnLoginType() {
  ReadControls();
  UpdateSwitches& s = Sheet()->app().switches;
  if (s.brokerMode) {
    s.loginType = kLoginBrokerAccount;
    SetItemText(IDC_LOGIN_GROUP, "请选择营业部，并输入您的资金帐号，然后点击“下一步”");
    for (int id : {IDC_ACCOUNT, IDC_ACCOUNT_LABEL, IDC_BRANCH_LABEL, IDC_BRANCH}) ShowItem(id, true);
    FillBranches();
    for (int id : {IDC_TYPE_NUMBER, IDC_TYPE_EMAIL, IDC_TYPE_MOBILE, IDC_TYPE_ALIAS, IDC_USER_NUMBER, IDC_EMAIL,
                   IDC_MOBILE, IDC_ALIAS, IDC_PASSWORD_LABEL, IDC_PASSWORD, IDC_SIGN_UP_TEXT, IDC_SIGN_UP})
      ShowItem(id, false);
    return;
  }
  s.loginType = IsDlgButtonChecked(IDC_TYPE_EMAIL)    ? kLoginEmail
                : IsDlgButtonChecked(IDC_TYPE_MOBILE) ? kLoginMobile
                : IsDlgButtonChecked(IDC_TYPE_ALIAS)  ? kLoginAlias
                                                      : kLoginUserNumber;
  EnableItem(IDC_USER_NUMBER, s.loginType == kLoginUserNumber);
  EnableItem(IDC_EMAIL, s.loginType == kLoginEmail);
  EnableItem(IDC_MOBILE, s.loginType == kLoginMobile);
  EnableItem(IDC_ALIAS, s.loginType == kLoginAlias);
}

// Rebuilds the branch vector and the box from the ini file, whose sections are named "1" up to the
// count. A missing file gives a count of 0 and leaves both empty.
void CUpdatePage1::FillBranches() {
  CUpdateApp& app = Sheet()->app();
  std::string ini = app.installRoot + "Trade/Cfg/BranchList.ini";
  int count = GetPrivateProfileInt("items", "count", 0, ini.c_str());
  branches.clear();
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_BRANCH));
  if (list) list->ResetContent();
  int selected = 0;
  for (int i = 1; i <= count; ++i) {
    char number[256] = {}, name[256] = {};
    std::string section = std::to_string(i);
    GetPrivateProfileString(section.c_str(), "Branchno", "", number, sizeof number, ini.c_str());
    GetPrivateProfileString(section.c_str(), "Branchname", "", name, sizeof name, ini.c_str());
    // Padded with zeros to three characters, so "7" becomes "007" while "1234" stays. The padded
    // form is compared with branchCode and later becomes the front of the credential.
    std::string n = number;
    while (n.size() < 3) n = "0" + n;
    branches.emplace_back(n, name);
    if (list) {
      int at = list->AddString(name);
      // The item carries its index in the vector, so the lookup in OnWizardNext does not depend on
      // the box showing the items in file order.
      list->SetItemData(at, DWORD_PTR(branches.size() - 1));
      if (n == app.switches.branchCode) selected = at;
    }
  }
  if (list) list->SetCurSel(selected);
}

void CUpdatePage1::DisableInputs() {
  for (int id : kInputs) EnableItem(id, false);
}

void CUpdatePage1::ShowConnecting(const std::string& status) {
  SetItemText(IDC_STATUS, status);
  ShowItem(IDC_STATUS, true);
  ShowItem(IDC_PROGRESS, true);
}

void CUpdatePage1::SetProgress(int percent) {
  if (!m_hWnd) return;
  if (CWnd* bar = GetDlgItem(IDC_PROGRESS)) bar->SendMessage(PBM_SETPOS, WPARAM(percent), 0);
}

void CUpdatePage1::SetPassword(const std::string& password) { SetItemText(IDC_PASSWORD, password); }

// Chooses how the page starts. A running copy only counts down and quits, an automatic start
// removes the executable of the same name from the temp folder and goes on at once, and otherwise
// the page waits for Next unless it is silent and already has a credential.
BOOL CUpdatePage1::OnSetActive() {
  CUpdateApp& app = Sheet()->app();
  if (app.switches.runningAsCopy) {
    ShowConnecting(Text(61231));
    SetProgress(0);
    SetButtons(0);
    countdown = 5;
    SetTimer(kPageTimer, 999, nullptr);
    DisableInputs();
  } else if (app.switches.autoStart) {
    DeleteFile((app.tempFolder + app.exeFileName).c_str());
    OnWizardNext();
  } else {
    SetButtons(PSWIZB_NEXT);
    if (!app.switches.credential.empty() && app.switches.silent) OnWizardNext();
  }
  return CPropertyPage::OnSetActive();
}

void CUpdatePage1::OnTimer(UINT_PTR id) {
  if (id != kPageTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  if (countdown > 0) {
    // The countdown from 5 to 1 gives 20, 40, 60, 80 and 100 percent. The sixth tick finds 0,
    // stops the timer and quits, so the full bar stays visible for about a second.
    SetProgress(120 - 20 * countdown);
    --countdown;
    return;
  }
  KillTimer(kPageTimer);
  Sheet()->Quit(0);
}

// Checks the input and starts the exchange through the sheet. Every path returns -1, which keeps
// the wizard on this page whether the input was refused or the connection has just begun.
LRESULT CUpdatePage1::OnWizardNext() {
  CUpdateSheet* sheet = Sheet();
  CUpdateApp& app = sheet->app();
  UpdateSwitches& s = app.switches;
  ReadControls();
  std::string error = Text(32871);
  if (s.brokerMode) {
    s.loginType = kLoginBrokerAccount;
    // A silent run skips these questions and uses the branch code and account number as they
    // stand.
    if (!s.silent) {
      if (s.accountNo.empty()) {
        UpdaterEndingMessageBox("请输入您的资金帐号", error.c_str(), MB_OK | MB_ICONHAND);
        return -1;
      }
      auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_BRANCH));
      int at = list ? list->GetCurSel() : -1;
      // No selection is mapped to an index just past the end, so it fails the same range test as a
      // bad one.
      size_t index = at < 0 ? branches.size() : size_t(list->GetItemData(at));
      if (index >= branches.size()) {
        UpdaterEndingMessageBox("请选择您的营业部", error.c_str(), MB_OK | MB_ICONHAND);
        return -1;
      }
      s.branchCode = branches[index].first;
    }
    // Branch "007" and account "12345" give "00712345".
    s.credential = s.branchCode + s.accountNo;
  } else {
    s.loginType = IsDlgButtonChecked(IDC_TYPE_EMAIL)    ? kLoginEmail
                  : IsDlgButtonChecked(IDC_TYPE_MOBILE) ? kLoginMobile
                  : IsDlgButtonChecked(IDC_TYPE_ALIAS)  ? kLoginAlias
                                                        : kLoginUserNumber;
  }
  if (app.settings.languageId == 0) {
    UpdaterEndingMessageBox(Text(61233).c_str(), error.c_str(), MB_OK | MB_ICONHAND);
    return -1;
  }
  // An automatic start opens the update session directly; any other start goes through the
  // self-update exchange first.
  if (s.autoStart) {
    sheet->OpenUpdateSession();
  } else {
    // The ids 61299 to 61301 are the texts OnInitDialog put in the server box, so the two places
    // have to stay in step.
    SelfUpdateChoiceTexts texts{Text(61226), Text(61227), Text(61299), Text(61300), Text(61301), Text(61230)};
    std::srand(unsigned(std::time(nullptr)));
    SelfUpdateEndpoint e = ChooseSelfUpdateEndpoint(app.settings.updateServer, texts, app.SelfUpdateHosts(), std::rand());
    sheet->StartSelfUpdate(e.host, e.port);
    // Starting the exchange can already have made the sheet quit, and then the page is not
    // switched to its connecting state.
    if (sheet->Quitting()) return -1;
  }
  // With the buttons off, a second click on Next cannot start another exchange while this one
  // runs.
  SetButtons(0);
  ShowConnecting(Text(61237));
  DisableInputs();
  return -1;
}

void CUpdatePage1::OpenSignUp() {
  CUpdateApp& app = Sheet()->app();
  std::string address = app.SignUpAddress();
  // The prefix marks an address that takes the product id: "window:abc?" with ProductId 7 becomes
  // "abc?pid=7". A prefix with nothing behind it leaves the address empty and so leads to the
  // default below.
  if (address.rfind("window:", 0) == 0) {
    address = address.substr(7);
    if (!address.empty()) {
      std::string dfg = app.installRoot + "Plugins/dfg.ini";
      address += "pid=" + std::to_string(GetPrivateProfileInt("OEM", "ProductId", 0, dfg.c_str()));
    }
  }
  if (address.empty()) address = app.DefaultSignUpAddress();
  wp::OpenWithDesktop(address);
}

BOOL CUpdatePage1::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (id) {
      case IDC_TYPE_NUMBER:
      case IDC_TYPE_EMAIL:
      case IDC_TYPE_MOBILE:
      case IDC_TYPE_ALIAS: OnLoginType(); return TRUE;
      case IDC_PROXY: Sheet()->EditProxy(); return TRUE;
      case IDC_SIGN_UP: OpenSignUp(); return TRUE;
      case IDC_ROLLBACK: Sheet()->SetActivePage(&Sheet()->rollbackPage); return TRUE;
      default: break;
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}
