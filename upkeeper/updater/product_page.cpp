// The product tree: the products of the update list with their modules, as
// check boxes and option buttons; Next marks the files to download.
#include <strings.h>

#include <algorithm>

#include "controls.h"
#include "paths.h"
#include "profile_ini.h"
#include "registry.h"
#include "text_codec.h"
#include "text_format.h"
#include "ui_resource.h"
#include "update_app.h"
#include "update_pages.h"
#include "update_paths.h"
#include "update_sheet.h"
#include "updater_message_box.h"

namespace {

// Gives an empty string when there is no resource object, so callers never have to test for one.
std::string Text(UINT id) {
  std::string text;
  if (IUIResource* ui = GetUIResource()) ui->GetString(text, nullptr, id);
  return text;
}

constexpr char kInstallKey[] = "software\\ostrel\\install";

}  // namespace

// An option button looks only at defaultOn; mandatory counts only for a check box that is on by
// default. So defaultOn with mandatory gives kFixed, while mandatory alone starts as kUnchecked
// and becomes kFixed once it is clicked.
int CUpdatePage2::InitialState(const UpdateModuleRecord& m) {
  if (m.option) return m.defaultOn ? kOptionOn : kOptionOff;
  if (m.defaultOn) return m.mandatory ? kFixed : kChecked;
  return kUnchecked;
}

// Flags of 0 mean a file for both versions, and so do both bits together. With
// kFileOnlyTestVersion alone the file is wanted only when testVersion is true. Any other leftover
// bit alone makes the file unwanted, which is why OnWizardNext clears kFileVersionSpare first.
bool CUpdatePage2::FileWanted(uint32_t flags, bool testVersion) {
  return flags == 0 || ((flags & kFileUnlessTestVersion) && !testVersion) ||
         ((flags & kFileOnlyTestVersion) && testVersion);
}

BOOL CUpdatePage2::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  tree.SubclassDlgItem(IDC_TREE, this);
  if (IUIResource* ui = GetUIResource())
    if (HIMAGELIST list = ui->LoadImageList(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDB_TREE_STATES), 16, 1,
                                            RGB(255, 0, 255))) {
      // The tree does not own the image list it is given, so images_ has to keep the handle valid
      // while the tree uses it.
      images_.m_hImageList = list;
      tree.SetImageList(&images_, TVSIL_NORMAL);
    }
  return TRUE;
}

// The image index of a row is its state and no other copy exists, so the order of the pictures in
// IDB_TREE_STATES must agree with the state constants.
int CUpdatePage2::StateOf(HTREEITEM item) const {
  int image = 0, selected = 0;
  tree.GetItemImage(item, image, selected);
  return image;
}

// The normal and the selected image are set alike; otherwise selecting a row would make it look
// like another state.
void CUpdatePage2::SetState(HTREEITEM item, int state) { tree.SetItemImage(item, state, state); }

// Settles the install folders, checks the paths, then rebuilds the tree from the list's defaults
// and starts the page timer. The folders come first because the later steps and OnWizardNext work
// with them. FALSE refuses the activation, after the sheet has been told to fail or quit.
BOOL CUpdatePage2::OnSetActive() {
  CUpdateSheet* sheet = Sheet();
  CUpdateApp& app = sheet->app();
  UpdateList& list = sheet->list;
  // The last character is dropped, so installRoot is expected to end in a separator.
  std::string root = app.installRoot.substr(0, app.installRoot.size() - 1);
  for (UpdateProductRecord& p : list.products) {
    if (p.product == 999) {
      char folder[257] = {};
      // One byte less than the zeroed buffer: a registry value stored without a terminator still
      // ends in a zero.
      DWORD size = sizeof folder - 1;
      HKEY key = nullptr;
      if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        // The registry folder replaces the list's own only if it exists on disk; otherwise the
        // list's text stands and is expanded below.
        if (RegQueryValueEx(key, p.registryName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(folder), &size) ==
                ERROR_SUCCESS &&
            DirectoryExists(wp::FromCodePage(folder, CP_GBK).c_str()))
          p.installFolder = folder;
        RegCloseKey(key);
      }
      UpdatePathContext c = app.PathContext();
      p.installFolder = wp::ToCodePage(
          ExpandPersonId(ExpandPathMacros(wp::FromCodePage(p.installFolder, CP_GBK), c), c.userNumber), CP_GBK);
      if (p.installFolder.size() > 256) p.installFolder.resize(256);
    } else {
      p.installFolder = wp::ToCodePage(root, CP_GBK);
    }
  }
  // Every server-named path must stay where it belongs before anything is
  // fetched or deleted; the box says which one did not.
  std::string reason;
  if (!CheckListPaths(list, app.PathContext(), &reason)) {
    sheet->Fail(Text(61258) + "\r\n" + reason);
    return FALSE;
  }
  tree.SetRedraw(FALSE);
  tree.DeleteAllItems();
  // Product 3 gets a row only when this file is in the list, compared without regard to case.
  bool hasMainFile = std::any_of(list.files.begin(), list.files.end(),
                                 [](const UpdateFileRecord& f) { return strcasecmp(f.name.c_str(), "Calvore.dll") == 0; });
  int toolId = app.identity->GetToolId();
  for (UpdateProductRecord& p : list.products) {
    // Product 999 has no row and cannot be deselected; OnWizardNext adds it with all its modules.
    if (p.product == 999) continue;
    if (p.product == 3 && !hasMainFile) continue;
    // A tool id of 0 shows every remaining product. With the id 15 only product 15 gets a row.
    if (toolId != 0 && p.product != uint32_t(toolId)) continue;
    HTREEITEM product = tree.InsertItem(wp::FromCodePage(p.displayName, CP_GBK).c_str(), kChecked, kChecked);
    // Rows hold plain pointers into the sheet's list: a product record at the root, a module
    // record below it. The two vectors must not grow or be reordered while the tree stands, and a
    // root's data must not be read as a module.
    tree.SetItemData(product, DWORD_PTR(&p));
    HTREEITEM previous = product;
    std::string previousLevel;
    for (UpdateModuleRecord& m : list.modules) {
      // Relies on the modules being sorted by product in ascending order, as the walk stops at the
      // first higher number.
      if (m.product < p.product) continue;
      if (m.product > p.product) break;
      // Each depth takes three characters of level, and climb is the number of steps up from the
      // previous row to the new parent. After a level of 6 characters, one of 9 gives 0 (child of
      // the previous row), one of 6 gives 1 (sibling), and one of 3 gives 2.
      int climb = (int(previousLevel.size()) - int(m.level.size())) / 3 + 1;
      HTREEITEM parent = previous;
      // The climb stops at the product row, so an odd level cannot put a module outside its
      // product.
      for (int i = 0; i < climb && parent && parent != product; ++i) parent = tree.GetParentItem(parent);
      if (!parent) parent = product;
      // A level that jumps several depths down still hangs directly below the previous row.
      if (climb <= 0) parent = previous;
      int state = InitialState(m);
      HTREEITEM item = tree.InsertItem(wp::FromCodePage(m.name, CP_GBK).c_str(), state, state, parent);
      tree.SetItemData(item, DWORD_PTR(&m));
      previous = item;
      previousLevel = m.level;
    }
    tree.Expand(product, TVE_EXPAND);
  }
  tree.SetRedraw(TRUE);
  // No product fits this tool, so there is nothing to choose and the updater ends.
  if (!tree.GetRootItem()) {
    sheet->Quit(-1);
    return FALSE;
  }
  // The test version box appears only if the list has files for the test version alone; without
  // them testVersion is forced to 0, whatever was set before.
  bool testFiles = std::any_of(list.files.begin(), list.files.end(),
                               [](const UpdateFileRecord& f) { return (f.versionFlags & kFileOnlyTestVersion) != 0; });
  if (testFiles) {
    ShowItem(IDC_TEST, true);
    if (list.listOption) testVersion = 1;
    CheckDlgButton(IDC_TEST, testVersion ? BST_CHECKED : BST_UNCHECKED);
  } else {
    testVersion = 0;
    ShowItem(IDC_TEST, false);
    CheckDlgButton(IDC_TEST, BST_UNCHECKED);
  }
  CheckDlgButton(IDC_SMART, smartDownload ? BST_CHECKED : BST_UNCHECKED);
  ReadOptions();
  // In silent mode the first tick, after 50 ms, already moves on. Otherwise 120 ticks of 999 ms
  // count down and the next one ends the updater, about two minutes in all.
  if (app.switches.silent) {
    countdown = 0;
    SetTimer(kPageTimer, 50, nullptr);
    SetButtons(0);
  } else {
    countdown = 120;
    SetTimer(kPageTimer, 999, nullptr);
    SetButtons(PSWIZB_NEXT);
  }
  return CPropertyPage::OnSetActive();
}

BOOL CUpdatePage2::OnKillActive() {
  // The countdown belongs to this page: the sheet's caption comes back.
  KillTimer(kPageTimer);
  Sheet()->SetTitle(Sheet()->app().identity->GetToolName().c_str());
  return TRUE;
}

void CUpdatePage2::ReadOptions() {
  smartDownload = IsDlgButtonChecked(IDC_SMART) ? 1 : 0;
  testVersion = IsDlgButtonChecked(IDC_TEST) ? 1 : 0;
}

// Each tick either shows the remaining count in the caption or, at zero, acts once: silent mode
// goes on to the download, while an unattended dialog is closed with a message.
void CUpdatePage2::OnTimer(UINT_PTR id) {
  if (id != kPageTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  if (countdown > 0) {
    --countdown;
    Sheet()->SetTitle(FormatTableText(Text(61239), "d", {double(countdown)}).c_str());
    return;
  }
  // Stopped before the message box opens, because the box runs its own message loop and further
  // ticks would open more boxes.
  KillTimer(kPageTimer);
  if (Sheet()->app().switches.silent) {
    // Called directly, OnWizardNext does not make the sheet turn the page, so that is done here,
    // unless it returned -1 or the sheet is quitting.
    if (OnWizardNext() != -1 && !Sheet()->Quitting()) Sheet()->SetActivePage(&Sheet()->downloadPage);
    return;
  }
  UpdaterMessageBox(Text(61240).c_str(), MB_OK | MB_ICONEXCLAMATION);
  Sheet()->Quit(-1);
}

// Root rows carry product records, so they are turned away before the cast to a module.
bool CUpdatePage2::Mandatory(HTREEITEM item) const {
  if (!tree.GetParentItem(item)) return false;
  auto* m = reinterpret_cast<const UpdateModuleRecord*>(tree.GetItemData(item));
  return m && m->mandatory;
}

// Returns everything below to the list's defaults, dropping the user's earlier picks there. A
// default-on row below an unchecked one shows as on, but CollectModules does not reach it.
void CUpdatePage2::ResetDescendants(HTREEITEM item) {
  for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c)) {
    if (auto* m = reinterpret_cast<const UpdateModuleRecord*>(tree.GetItemData(c))) SetState(c, InitialState(*m));
    ResetDescendants(c);
  }
}

// Each row keeps its kind: options go to kOptionOff, and check boxes, fixed ones included, to
// kUnchecked.
void CUpdatePage2::ClearDescendants(HTREEITEM item) {
  for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c)) {
    int s = StateOf(c);
    SetState(c, s == kOptionOff || s == kOptionOn ? kOptionOff : kUnchecked);
    ClearDescendants(c);
  }
}

// Writes kOptionOff without looking at the old state, so the rows sharing a parent with an option
// must all be options.
void CUpdatePage2::ClearSiblings(HTREEITEM item) {
  HTREEITEM parent = tree.GetParentItem(item);
  for (HTREEITEM c = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); c; c = tree.GetNextSiblingItem(c)) {
    if (c == item) continue;
    SetState(c, kOptionOff);
    ClearDescendants(c);
  }
}

// A module counts only if every row above it is on, so the whole chain is switched on. An option
// turned on this way also switches off its rivals and what lies below them.
void CUpdatePage2::CheckAncestors(HTREEITEM item) {
  for (HTREEITEM a = tree.GetParentItem(item); a; a = tree.GetParentItem(a)) {
    int s = StateOf(a);
    if (s == kUnchecked) {
      SetState(a, tree.GetParentItem(a) && Mandatory(a) ? kFixed : kChecked);
    } else if (s == kOptionOff) {
      SetState(a, kOptionOn);
      ClearSiblings(a);
    }
  }
}

// A click on a kFixed row does nothing, and a mandatory option that is on stays on; such rows go
// off only through a row above them or, for options, a rival.
void CUpdatePage2::ClickItem(HTREEITEM item) {
  switch (StateOf(item)) {
    case kUnchecked:
      SetState(item, tree.GetParentItem(item) && Mandatory(item) ? kFixed : kChecked);
      CheckAncestors(item);
      ResetDescendants(item);
      break;
    case kChecked:
      SetState(item, kUnchecked);
      ClearDescendants(item);
      break;
    case kOptionOff:
      SetState(item, kOptionOn);
      CheckAncestors(item);
      ResetDescendants(item);
      ClearSiblings(item);
      break;
    case kOptionOn:
      if (Mandatory(item)) break;
      SetState(item, kOptionOff);
      ClearDescendants(item);
      break;
    default: break;
  }
}

BOOL CUpdatePage2::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm && nm->idFrom == IDC_TREE && nm->code == NM_CLICK) {
    CPoint at;
    // NM_CLICK carries no position, so the cursor is read and converted. Only a hit on the icon
    // changes the state; a click on the text just selects.
    GetCursorPos(&at);
    tree.ScreenToClient(&at);
    UINT flags = 0;
    HTREEITEM item = tree.HitTest(at, &flags);
    if (item && (flags & TVHT_ONITEMICON)) ClickItem(item);
    *result = 0;
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

// Gathers depth first and skips the whole subtree of a row that is off, whatever states its
// children show.
void CUpdatePage2::CollectModules(HTREEITEM item, std::vector<uint32_t>& modules) const {
  for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c)) {
    int s = StateOf(c);
    if (s != kChecked && s != kFixed && s != kOptionOn) continue;
    if (auto* m = reinterpret_cast<const UpdateModuleRecord*>(tree.GetItemData(c))) modules.push_back(m->module);
    CollectModules(c, modules);
  }
}

// Turns the ticks into downloadNeeded marks, check lists and folders. It returns 0 to go on and -1
// to stay when no file is wanted.
LRESULT CUpdatePage2::OnWizardNext() {
  CUpdateSheet* sheet = Sheet();
  CUpdateApp& app = sheet->app();
  UpdateList& list = sheet->list;
  ReadOptions();
  KillTimer(kPageTimer);
  WritePrivateProfileString("Common", "IsTestVer", testVersion ? "1" : "0", app.ModuleIniPath().c_str());
  sheet->chosenProducts.clear();
  sheet->checkLists.clear();
  std::vector<uint32_t> modules;
  for (HTREEITEM p = tree.GetRootItem(); p; p = tree.GetNextSiblingItem(p)) {
    if (StateOf(p) != kChecked) continue;
    auto* product = reinterpret_cast<const UpdateProductRecord*>(tree.GetItemData(p));
    if (!product) continue;
    sheet->chosenProducts.push_back(product->product);
    CollectModules(p, modules);
    // Creates an empty check list even if no file follows. Product 999 gets none, so its files
    // with checkFlag are not recorded for checking.
    sheet->checkLists[product->product];
  }
  if (std::any_of(list.products.begin(), list.products.end(), [](const UpdateProductRecord& p) { return p.product == 999; })) {
    sheet->chosenProducts.push_back(999);
    for (const UpdateModuleRecord& m : list.modules)
      if (m.product == 999) modules.push_back(m.module);
  }
  int count = 0;
  for (UpdateFileRecord& f : list.files) {
    // Cleared for every file, so marks from an earlier pass through this page do not survive.
    f.downloadNeeded = 0;
    f.versionFlags &= ~kFileVersionSpare;
    if (std::find(modules.begin(), modules.end(), f.module) == modules.end()) continue;
    if (!FileWanted(f.versionFlags, testVersion != 0)) continue;
    f.downloadNeeded = 1;
    ++count;
    if (f.checkFlag) {
      auto it = sheet->checkLists.find(sheet->GetProductOfModule(f.module));
      if (it != sheet->checkLists.end()) it->second.push_back({f.fileId, f.package, f.folder, f.name.substr(0, 50)});
    }
  }
  if (count == 0) {
    UpdaterEndingMessageBox(Text(61238).c_str(), Text(32871).c_str(), MB_OK | MB_ICONHAND);
    return -1;
  }
  sheet->totalCount = count;
  for (uint32_t product : sheet->chosenProducts) {
    std::string folder = sheet->GetProductRoot(product);
    EnsureDirectory(folder.c_str());
    if (product == 999)
      for (const UpdateProductRecord& p : list.products)
        if (p.product == 999) {
          HKEY key = nullptr;
          if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
              ERROR_SUCCESS) {
            // Stores the expanded folder, with its terminator, where OnSetActive looks for it on
            // the next run.
            RegSetValueEx(key, p.registryName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(p.installFolder.c_str()),
                          DWORD(p.installFolder.size() + 1));
            RegCloseKey(key);
          }
        }
  }
  sheet->CollectCleanup();
  sheet->ReuseDownloadedPackages();
  SetButtons(0);
  return 0;
}

// ---- the download page ----

BOOL CUpdatePage3::OnSetActive() {
  CPropertyPage::OnSetActive();
  SetBar(IDC_FILE_PROGRESS, 0);
  SetBar(IDC_TOTAL_PROGRESS, 0);
  SetTimer(kPageTimer, 1000, nullptr);
  SetButtons(0);
  return TRUE;
}

// Takes a percentage of 0 to 100 and sends the range each time, so the bar needs no other setup.
// Without a window it does nothing.
void CUpdatePage3::SetBar(int id, int percent) {
  if (!m_hWnd) return;
  if (CWnd* bar = GetDlgItem(id)) {
    bar->SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    bar->SendMessage(PBM_SETPOS, WPARAM(percent), 0);
  }
}

void CUpdatePage3::OnTimer(UINT_PTR id) {
  if (id != kPageTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // The timer fires once: the first package is requested a second after activation, from index 0,
  // and a second tick would start the sequence again.
  KillTimer(kPageTimer);
  Sheet()->fileIndex = 0;
  Sheet()->RequestNextPackage();
}
