/*
 * Edits the live profile parameters through a tree and one child dialog. FillTree stores indicator
 * ids as item data; a selection change first passes StoreChild, then CloseChild ends the old child
 * and OnSelChangedTree builds the next one from the new item's id. OnOK goes through the same
 * check before it closes. m_pChild owns the open child, so there is at most one at a time.
 */
#include "tech_param_tree_dlg.h"

#include <cstring>

#include "app.h"
#include "names.h"
#include "profile.h"
#include "resources.h"
#include "tech_param_dlg.h"
#include "tech_parameters.h"

namespace {

CTechParameters& ProfileParameters() { return AfxGetProfile().GetTechParameters(); }

// The static's initializer runs the lambda on the first call and not again, so the constructor and
// RegisterTechParamResources can both call this, in either order.
void RegisterTreeTemplate() {
  static bool done = [] {
    DialogTemplate t;
    t.caption = "技术指标参数设置";
    t.cx = 358;
    t.cy = 235;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.fontFace = "宋体";
    t.fontPointSize = 9;
    t.items = {
        DialogItem("Static", "选择技术指标：", -1, 7, 7, 100, 9),
        DialogItem("SysTreeView32", "", CTechParamTreeDlg::IDC_TECH_TREE, 7, 18, 132, 175,
                   WS_BORDER | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS),
        DialogItem("Static", "", -1, 7, 203, 344, 1, SS_ETCHEDHORZ),
        DialogItem("Button", "全部默认", CTechParamTreeDlg::IDC_RESET_ALL, 236, 212, 55, 15, WS_TABSTOP),
        DialogItem("Button", "完成", IDOK, 296, 212, 55, 15, BS_DEFPUSHBUTTON | WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CTechParamTreeDlg::IDD, t);
    wp::ui::RegisterStrings(nullptr, {{CTechParamTreeDlg::IDS_PARAM_INVALID, "您设定的参数不正确，请重新设定。"}});
    return true;
  }();
  (void)done;
}

}  // namespace

CTechParamTreeDlg::CTechParamTreeDlg(CWnd* pParent) : CXFDialog(IDD, pParent) {
  RegisterTreeTemplate();
  MapCommand(IDC_RESET_ALL, [this] { OnResetAll(); });
  // A nonzero result vetoes the move in TVN_SELCHANGING, so this handler needs the result pointer.
  MapNotify(IDC_TECH_TREE, int(TVN_SELCHANGING), [this](NMHDR*, LRESULT* result) { OnSelChangingTree(result); });
  MapNotify(IDC_TECH_TREE, int(TVN_SELCHANGED), [this](NMHDR*, LRESULT* result) {
    OnSelChangedTree();
    *result = 0;
  });
}

// Defined here because the header only forward-declares CTechParamDlg, and unique_ptr needs the
// complete type to delete it.
CTechParamTreeDlg::~CTechParamTreeDlg() { m_pChild.reset(); }

void CTechParamTreeDlg::DoDataExchange(CDataExchange* dx) {
  CXFDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_RESET_ALL, m_btnResetAll);
  DDX_Control(dx, IDOK, m_btnOK);
  DDX_Control(dx, IDC_TECH_TREE, m_tree);
}

void CTechParamTreeDlg::InitTechFilter() {
  m_offered.clear();
  auto range = [this](UINT first, UINT last) {
    for (UINT id = first; id <= last; ++id) m_offered.insert(id);
  };
  range(1, 19);
  range(24, 27);
  range(29, 31);
  range(33, 33);
  range(57, 62);
  range(66, 80);
  range(83, 85);
}

BOOL CTechParamTreeDlg::OnInitDialog() {
  CXFDialog::OnInitDialog();
  // FillTree uses picture 0 for classes and 1 for indicators; pure green is the mask colour. If
  // the bitmap can't be loaded, the tree is left without pictures.
  if (m_images.Create(IDB_TECH_TREE, 16, 1, RGB(0, 255, 0))) m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  InitTechFilter();
  FillTree();
  return TRUE;
}

void CTechParamTreeDlg::FillTree() {
  CSPString previousClass;
  HTREEITEM classNode = nullptr, mainClass = nullptr, initial = nullptr;
  for (UINT id = 1; id <= 85; ++id) {
    // An id must pass these ranges and the m_offered set: 57 passes both, while 71 is in the set
    // but outside the ranges and gets no row.
    const bool inRange = (id >= 1 && id <= 33) || (id >= 45 && id <= 70);
    if (!inRange || !m_offered.count(id) || (id >= 20 && id <= 23)) continue;
    const CSPString className = AfxGetSTTClassName(id);
    // A class that comes back after another one gets a node of its own.
    if (!className.IsEmpty() && std::strcmp(className, previousClass) != 0) {
      classNode = m_tree.InsertItem(className, 0, 0, TVI_ROOT, TVI_LAST);
      // Zero marks a class node: OnSelChangedTree opens a child for 1 to 85 only.
      m_tree.SetItemData(classNode, 0);
      if (id <= 8) mainClass = classNode;
    }
    previousClass = className;
    const CSPString fullName = AfxGetSTTFullName(id);
    if (fullName.IsEmpty() || !AfxGetSTTNeedParam(id)) continue;
    HTREEITEM item = m_tree.InsertItem(fullName, 1, 1, classNode ? classNode : TVI_ROOT, TVI_LAST);
    m_tree.SetItemData(item, id);
    if (id == m_nInitialTech) initial = item;
  }
  // initial stays null when the wanted id is 0 or got no row; then the first indicator under the
  // last class begun within ids 1 to 8 is selected instead.
  if (initial) {
    if (HTREEITEM parent = m_tree.GetParentItem(initial)) m_tree.Expand(parent, TVE_EXPAND);
    m_tree.SelectItem(initial);
  } else if (mainClass) {
    m_tree.Expand(mainClass, TVE_EXPAND);
    if (HTREEITEM first = m_tree.GetChildItem(mainClass)) m_tree.SelectItem(first);
  }
}

BOOL CTechParamTreeDlg::StoreChild() {
  if (!m_pChild || !::IsWindow(m_pChild->m_hWnd)) return TRUE;
  if (m_pChild->ExchangeParameters(TRUE)) return TRUE;
  AfxMessageBox(IDS_PARAM_INVALID, MB_ICONINFORMATION);
  return FALSE;
}

void CTechParamTreeDlg::CloseChild() {
  if (!m_pChild) return;
  // SendMessage returns after the child has handled its own OK, so the object is still alive for
  // that. The result is ignored here; refusing values is StoreChild's job.
  if (::IsWindow(m_pChild->m_hWnd)) m_pChild->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  m_pChild.reset();
}

void CTechParamTreeDlg::OnSelChangingTree(LRESULT* result) {
  if (!StoreChild()) {
    *result = 1;  // the selection and the child stay for correction
    return;
  }
  CloseChild();
  *result = 0;
}

void CTechParamTreeDlg::OnSelChangedTree() {
  HTREEITEM item = m_tree.GetSelectedItem();
  if (!item) return;
  // A move the tree made without asking first still stores the last child.
  CloseChild();
  const DWORD_PTR id = m_tree.GetItemData(item);
  if (id >= 1 && id <= 85) {
    TechParamDlgMade made = MakeTechParamDlg(int(id), ProfileParameters());
    // The child is kept only if its window was made; otherwise made still owns it and deletes it
    // at the end of the block.
    if (made.dialog && made.dialog->Create(made.templateId, this)) m_pChild = std::move(made.dialog);
  }
  if (m_pChild && ::IsWindow(m_pChild->m_hWnd))
    m_pChild->SetWindowPos(nullptr, kChildX, kChildY, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  m_tree.SetFocus();
}

void CTechParamTreeDlg::OnResetAll() {
  ProfileParameters().SetDefaultParametersAll();
  // Reloads the open child; if it kept its old values, the next StoreChild would write them over
  // the defaults.
  if (m_pChild && ::IsWindow(m_pChild->m_hWnd)) m_pChild->ExchangeParameters(FALSE);
}

void CTechParamTreeDlg::OnOK() {
  if (!StoreChild()) return;
  CloseChild();
  CXFDialog::OnOK();
}

void CTechParamTreeDlg::OnCancel() {
  // Values a child stored but its indicator refuses would stay in the
  // profile for the charts to compute with; only those go back to their
  // defaults, what was accepted stays.
  ProfileParameters().ResetInvalidParameters();
  CXFDialog::OnCancel();
}

INT_PTR RunTechParamTreeDlg(UINT initialTech) {
  if (initialTech >= 67 && initialTech <= 69) initialTech = 66;
  CTechParamTreeDlg dlg(nullptr);
  if (initialTech) dlg.SetInitialTech(initialTech);
  return dlg.DoModal();
}

void RegisterTechParamResources(const std::string& programFolder) {
  RegisterTreeTemplate();
  RegisterTechParamTemplates();
  // The path is joined without a separator, so programFolder must end in a slash unless it is
  // empty.
  wp::ui::RegisterImage(nullptr, CTechParamTreeDlg::IDB_TECH_TREE, programFolder + "res/tech_tree.bmp");
}
