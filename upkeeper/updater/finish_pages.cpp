// The wizard's last pages: the result with the shortcuts to make and the
// program to start, the rollback to a backup, and the sheet's installation.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "clock.h"
#include "controls.h"
#include "paths.h"
#include "process.h"
#include "profile_ini.h"
#include "text_codec.h"
#include "ui_resource.h"
#include "update_app.h"
#include "update_install.h"
#include "update_pages.h"
#include "update_paths.h"
#include "update_sheet.h"
#include "updater_message_box.h"

namespace fs = std::filesystem;

namespace {

// Gives an empty string while there is no UI resource, so callers need no check of their own.
std::string Text(UINT id) {
  std::string text;
  if (IUIResource* ui = GetUIResource()) ui->GetString(text, nullptr, id);
  return text;
}

std::string Utf8(const std::string& codePage) { return wp::FromCodePage(codePage, CP_GBK); }

// A value of the Desktop Entry format: backslashes and line ends escaped.
std::string EntryValue(const std::string& v) {
  // A raw line end in a name would start a new line of the entry, which a reader could take for
  // another key; escaped, the value stays on its own line.
  std::string out;
  for (char c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// The program of an Exec line, quoted as the format says.
std::string QuotedExec(const std::string& program) {
  std::string out = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The program an Exec line starts: its first word, unquoted.
std::string ExecProgram(const std::string& value) {
  std::string v;
  // Undoes EntryValue's layer first: a backslash is dropped and the character after it kept, so a
  // doubled backslash becomes one. What remains is the quoting of QuotedExec.
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) v += value[++i] == '\\' ? '\\' : value[i];
    else v += value[i];
  }
  std::string program;
  if (!v.empty() && v[0] == '"') {
    // Inside quotes a backslash makes the next character literal, so an escaped quote does not end
    // the program, and spaces belong to it.
    for (size_t i = 1; i < v.size() && v[i] != '"'; ++i) {
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      program += v[i];
    }
    return program;
  }
  // An unquoted program ends at the first space; without one, find gives npos and substr returns
  // the whole value.
  return v.substr(0, v.find(' '));
}

std::string DesktopFolder() { return CUpdateApp::UserDesktopFolder(); }

void WriteDesktopEntry(const std::string& path, const std::string& name, const std::string& target,
                       const std::string& folder, const std::string& icon) {
  std::ostringstream s;
  // The program is escaped twice, for the quoting and then for the value: a dollar sign gets one
  // backslash from QuotedExec, which EntryValue doubles, so the file holds two. ExecProgram takes
  // the layers off in the reverse order.
  s << "[Desktop Entry]\nType=Application\nName=" << EntryValue(name) << "\nExec=" << EntryValue(QuotedExec(target))
    << "\nPath=" << EntryValue(folder) << "\nIcon=" << EntryValue(icon) << "\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << s.str();
  // The execute bits matter because some desktops refuse to start an entry file that lacks them.
  chmod(path.c_str(), 0755);
}

// Old entries of the desktop that start "calvore.exe", other than the new one.
void RemoveOldEntries(const std::string& keep) {
  std::string desktop = DesktopFolder();
  EnsureDirectory(desktop.c_str());
  std::error_code ec;
  // An error from opening or advancing the iterator ends the loop quietly, so a desktop that
  // cannot be listed just keeps its old entries.
  for (fs::directory_iterator it(desktop, ec), end; !ec && it != end; it.increment(ec)) {
    std::string path = it->path().string();
    if (it->path().extension() != ".desktop" || strcasecmp(path.c_str(), keep.c_str()) == 0) continue;
    std::ifstream in(path);
    std::string line, program;
    while (std::getline(in, line))
      if (line.rfind("Exec=", 0) == 0) program = ExecProgram(line.substr(5));
    // The name is 11 characters long; the size test comes first so that the pointer to the last 11
    // stays inside the string. The folder before it does not matter, and neither does case.
    if (program.size() >= 11 && strcasecmp(program.c_str() + program.size() - 11, "calvore.exe") == 0)
      DeleteFile(path.c_str());
  }
}

}  // namespace

// ---- the finish page ----

BOOL CUpdatePage4::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  shortcutList.SubclassDlgItem(IDC_SHORTCUTS, this);
  shortcutList.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  shortcutList.InsertColumn(0, Text(61245).c_str(), LVCFMT_LEFT, 250);
  shortcutList.InsertColumn(1, Text(61246).c_str(), LVCFMT_LEFT, 250);
  // The notice is appended here because OnInitDialog runs once per created page; OnSetActive can
  // run again and would append it each time. The restart flag must therefore be set before the
  // page is created.
  if (restart == 1) {
    resultText += "  为了完成升级过程，系统需要重新启动！";
    ShowItem(IDC_RESTART, true);
    ShowItem(IDC_START, false);
  } else {
    ShowItem(IDC_RESTART, false);
  }
  SetItemText(IDC_RESULT, resultText);
  return TRUE;
}

BOOL CUpdatePage4::OnSetActive() {
  CUpdateSheet* sheet = Sheet();
  CUpdateApp& app = sheet->app();
  SetButtons(PSWIZB_FINISH);
  if (CWnd* cancel = sheet->GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
  SetItemText(IDC_RESULT, resultText);
  // Everything below is built anew at each activation, so the label, the rows and the chosen
  // program are reset first; otherwise a second visit would add to the first.
  startLabel = "启动 ";
  shortcutList.DeleteAllItems();
  rows_.clear();
  startShortcut = -1;
  programPath.clear();
  UpdatePathContext c = app.PathContext();
  auto addRow = [&](Row row) {
    int at = shortcutList.InsertItem(shortcutList.GetItemCount(), row.folder.c_str());
    shortcutList.SetItemText(at, 1, row.name.c_str());
    // The item carries its index in rows_, which is the size before the push_back below.
    // OnWizardFinish uses it to get from a ticked item back to its row.
    shortcutList.SetItemData(at, DWORD_PTR(rows_.size()));
    shortcutList.SetCheck(at, TRUE);
    rows_.push_back(std::move(row));
  };
  if (app.switches.mode == kModeInstall) {
    // The records come from a file of a folder the user may write: each
    // must still name a shortcut of the desktop or menu folder.
    const auto& records = sheet->installInfo.shortcuts();
    for (size_t i = 0; i < records.size(); ++i) {
      const ShortcutInfoRecord& r = records[i];
      if ((!PathIsInside(r.folder, c.desktop) && !PathIsInside(r.folder, c.programs)) || !IsPlainName(r.name))
        continue;
      // The target goes into the shortcut and may also become the program to start, so it must lie
      // inside the install folder; an empty one is let through.
      if (!r.target.empty() && !PathIsInside(r.target, app.installRoot)) continue;
      if (r.option && programPath.empty()) {
        startLabel += r.name;
        programPath = r.target;
      }
      addRow({i, r.folder, r.name, r.target, r.workFolder, r.icon, r.product});
    }
  } else {
    for (size_t i = 0; i < sheet->list.shortcuts.size(); ++i) {
      const UpdateShortcutRecord& s = sheet->list.shortcuts[i];
      uint32_t product = sheet->GetProductOfFile(s.targetFileId);
      // A shortcut belongs to the product of the file it starts, and is offered only if that
      // product was chosen for this run.
      if (std::find(sheet->chosenProducts.begin(), sheet->chosenProducts.end(), product) ==
          sheet->chosenProducts.end())
        continue;
      std::string name = Utf8(s.name);
      // The first shortcut with the option set wins. Its index is that of the list's shortcuts,
      // not of rows_, because skipped shortcuts make the two differ.
      if (s.option && startShortcut < 0) {
        startLabel += name;
        startShortcut = int(i);
        programPath = sheet->GetFilePathById(s.targetFileId);
      }
      addRow({i, sheet->ExpandShortcutFolder(s.folder), name, sheet->GetFilePathById(s.targetFileId),
              sheet->GetProductRoot(product), sheet->GetFilePathById(s.iconFileId), product});
    }
  }
  // No shortcut named a program to start, so the main program and the brand take its place.
  if (programPath.empty()) {
    startLabel += app.identity->GetDisplayBrand();
    programPath = app.installRoot + app.identity->GetMainProgramFile();
  }
  SetItemText(IDC_START, startLabel);
  CheckDlgButton(IDC_START, startProgram ? BST_CHECKED : BST_UNCHECKED);
  CPropertyPage::OnSetActive();
  if (app.switches.silent && app.identity->GetToolId() != 0 && restart == 0) {
    // A silent run finishes by itself and always ends with -1; what went
    // wrong is in the log, and so is the page's result. The terminal does
    // not read the code: it has started the install at its exit and is
    // gone.
    qCInfo(lcUpdater).noquote() << resultText.c_str();
    // Called directly, it reads the controls as they were just filled: each row is ticked, so each
    // shortcut is made. This has to stay after the rows and the start box are set.
    OnWizardFinish();
    sheet->Quit(-1);
  }
  return TRUE;
}

// Makes the ticked shortcuts, then leaves the program to start, its folder and its arguments in
// the app object; nothing is started here.
BOOL CUpdatePage4::OnWizardFinish() {
  CUpdateSheet* sheet = Sheet();
  CUpdateApp& app = sheet->app();
  startProgram = IsDlgButtonChecked(IDC_START) ? 1 : 0;
  for (int at = 0; at < shortcutList.GetItemCount(); ++at) {
    if (!shortcutList.GetCheck(at)) continue;
    size_t index = size_t(shortcutList.GetItemData(at));
    if (index >= rows_.size()) continue;
    const Row& r = rows_[index];
    EnsureDirectory(r.folder.c_str());
    std::string link = ResolveExistingCase(r.folder + "/" + r.name + ".desktop");
    // Removing the old entry first makes the write create a new file; opening a symbolic link left
    // there would overwrite the file it points to.
    DeleteFile(link.c_str());
    WriteDesktopEntry(link, r.name, r.target, r.workFolder, r.icon);
    // Runs after the new entry is written and passes its path, so that the clean-up spares it.
    if (r.product == 3) RemoveOldEntries(link);
  }
  // With a restart pending the shortcuts are still made, but no program is handed on to be
  // started.
  if (restart) return TRUE;
  if (startProgram) {
    std::string program = programPath;
    // In install mode startShortcut stays -1 and the path from the record is used. Otherwise the
    // path is looked up again from the list, with the index checked against its size.
    if (app.switches.mode != kModeInstall && startShortcut >= 0 &&
        size_t(startShortcut) < sheet->list.shortcuts.size())
      program = sheet->GetFilePathById(sheet->list.shortcuts[size_t(startShortcut)].targetFileId);
    if (!program.empty()) {
      app.afterUpdateFile = program;
      app.afterUpdateFolder = app.installRoot;
      const UpdateSwitches& s = app.switches;
      std::string user;
      bool known = true;
      switch (s.loginType) {
        case kLoginUserNumber: user = std::to_string(s.userNumber); break;
        case kLoginEmail: user = s.email; break;
        case kLoginMobile: user = s.mobile; break;
        case kLoginAlias: user = s.alias; break;
        case kLoginBrokerAccount: user = FormatBrokerAccount(s); break;
        default: known = false; break;
      }
      // Each argument is quoted on its own. A user number of 12345 gives /User=12345 after the
      // login type; a login type not listed above leaves the parameters empty.
      app.afterUpdateParams =
          known ? wp::QuoteArgument("/LoginType=" + std::to_string(s.loginType)) + " " + wp::QuoteArgument("/User=" + user)
                : std::string();
    }
  }
  return TRUE;
}

// ---- the rollback page ----

void CPageRollback::Refresh() {
  // Reads the backups anew, since a restore can change them, and puts the selection back on the
  // first. The three radio buttons have consecutive ids: with two backups the first two show their
  // dates and the third is hidden.
  CUpdateApp& app = Sheet()->app();
  backups = ListBackupFolders(app.installRoot);
  for (int i = 0; i < 3; ++i) {
    bool shown = size_t(i) < backups.size();
    if (shown) SetItemText(IDC_FIRST + i, FormatBackupDate(backups[size_t(i)]));
    ShowItem(IDC_FIRST + i, shown);
  }
  backupLabel = backups.empty() ? "没有可用的旧版本" : "恢复到旧版本：";
  selectedBackup = 0;
  SetItemText(IDC_LABEL, backupLabel);
  SetItemText(IDC_RESULT, resultText);
  CheckRadioButton(IDC_FIRST, IDC_FIRST + 2, IDC_FIRST);
}

BOOL CPageRollback::OnSetActive() {
  Refresh();
  // Without a backup there is nothing to restore, so Finish replaces Next. Back leads to the login
  // page and is left out when the run was started for a rollback.
  DWORD buttons = backups.empty() ? PSWIZB_FINISH : PSWIZB_NEXT;
  if (Sheet()->app().switches.mode != kModeRollback) buttons |= PSWIZB_BACK;
  SetButtons(buttons);
  return CPropertyPage::OnSetActive();
}

LRESULT CPageRollback::OnWizardBack() {
  Sheet()->SetActivePage(&Sheet()->loginPage);
  // -1 tells the wizard not to change the page itself, as SetActivePage has already done so.
  return -1;
}

LRESULT CPageRollback::OnWizardNext() {
  CUpdateSheet* sheet = Sheet();
  CUpdateApp& app = sheet->app();
  selectedBackup = -1;
  for (int i = 0; i < 3; ++i)
    if (IsDlgButtonChecked(IDC_FIRST + i)) selectedBackup = i;
  if (selectedBackup < 0 || size_t(selectedBackup) >= backups.size()) return 0;
  std::string name = backups[size_t(selectedBackup)];
  std::string folder = GetBackupRoot(app.installRoot) + name + "/";
  bool left = false;
  bool ok = RestoreBackup({app.installRoot, app.identity->GetMainProgramFile()}, folder, &left);
  // The restore worked but its backup folder could not be removed; the user is told, and the
  // result still counts as a success.
  if (ok && left) {
    char text[1024];
    std::snprintf(text, sizeof text, "删除备份目录\"%s\"失败，您可以稍后手工删除。", folder.c_str());
    UpdaterMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
  char text[512];
  std::string date = FormatBackupDate(name);
  if (ok) std::snprintf(text, sizeof text, "成功恢复到版本：%s。", date.c_str());
  else std::snprintf(text, sizeof text, "没有正确恢复到版本：%s!\r\n请稍后再试!", date.c_str());
  resultText = text;
  // Refresh displays resultText, so the text has to be set before it; the buttons come after, as a
  // finished restore allows only Finish.
  Refresh();
  SetButtons(PSWIZB_FINISH);
  // The finish page reads its text and start flag in OnSetActive, so both are set before it is
  // activated. In rollback mode the start box is ticked only if the restore succeeded and
  // startMain is set; in other modes it is ticked either way.
  sheet->finishPage.resultText = resultText;
  sheet->finishPage.startProgram = app.switches.mode != kModeRollback || (ok && app.switches.startMain);
  sheet->SetActivePage(&sheet->finishPage);
  return -1;
}

// ---- the sheet's installation ----

void InstallPackages(CUpdateSheet& sheet) {
  // Gathers what the installation needs from the app and the sheet into one job, with callbacks
  // for texts, boxes and log, so that RunInstall is handed no sheet.
  CUpdateApp& app = sheet.app();
  InstallJob job;
  job.set = {app.installRoot, app.identity->GetMainProgramFile()};
  job.tempFolder = app.tempFolder;
  job.installInfoPath = app.installInfoPath;
  job.runningUpdater = app.installRoot + app.exeFileName;
  job.packages = sheet.installInfo.packages();
  job.deletePaths = sheet.installInfo.deletePaths();
  job.languageId = app.settings.languageId;
  job.unixSeconds = wp::CurrentClock().UnixSeconds();
  job.chosenProducts = sheet.chosenProducts;
  for (const UpdateProductRecord& p : sheet.list.products) {
    job.productRoots[p.product] = sheet.GetProductRoot(p.product);
    job.productNames[p.product] = Utf8(p.displayName);
  }
  // Files name a module, not a product; the sheet resolves this here, so the job can go straight
  // from file id to product.
  for (const UpdateFileRecord& f : sheet.list.files) job.productOfFile[f.fileId] = sheet.GetProductOfModule(f.module);
  for (const auto& [product, entries] : sheet.checkLists)
    for (const CheckEntry& e : entries) job.checkLists[product].push_back({e.fileId, e.package, e.folder, e.name});
  std::memcpy(job.listBlock, sheet.list.listBlock, kListBlockSize);
  job.toolbarProductName = app.ToolbarProductName();
  HWND owner = sheet.m_hWnd;
  job.text = [](UINT id) { return Text(id); };
  // The sheet's own boxes; in a quiet run (the install at the terminal's
  // exit) nobody could answer them, so they go to the log.
  job.quiet = IsQuietMode();
  // The window handle is captured by value, so the box does not depend on this function's locals.
  job.box = [owner](const std::string& text, UINT type) {
    return ::MessageBox(owner, text.c_str(), Text(32871).c_str(), type);
  };
  job.quietBox = [](const std::string& text, UINT type) { return UpdaterMessageBox(text.c_str(), type); };
  job.log = [](const std::string& line) { qCWarning(lcUpdater).noquote() << line.c_str(); };
  InstallResult result = RunInstall(job);
  // If the installation did not run, the finish page keeps the text it already has.
  if (result.ran) sheet.finishPage.resultText = result.resultText;
}
