// 技术指标参数设置: the modal dialog in which the user sets the parameters of
// every technical indicator. A tree of indicator classes and indicators on
// the left; the selected indicator's parameter dialog as a child on the
// right, asked to store its values when the selection moves or on 完成.
// The profile's parameters change in place, so what was stored stays
// stored after Cancel.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "commctrl.h"
#include "gui_button.h"
#include "xf_dialog.h"

class CTechParamDlg;

class CTechParamTreeDlg : public CXFDialog {
 public:
  enum { IDD = 195 };
  enum : UINT { IDC_RESET_ALL = 1175, IDC_TECH_TREE = 1201, IDB_TECH_TREE = 196 };
  enum : UINT { IDS_PARAM_INVALID = 45800 };  // "您设定的参数不正确，请重新设定。"
  // Where the parameter dialogs sit, in pixels of the client area.
  static constexpr int kChildX = 215, kChildY = 23;

  explicit CTechParamTreeDlg(CWnd* pParent = nullptr);
  ~CTechParamTreeDlg() override;

  // The indicator to select when the dialog opens (0: none).
  void SetInitialTech(UINT id) { m_nInitialTech = id; }

  CTreeCtrl& GetTree() { return m_tree; }
  // The parameter dialog shown now, or null.
  CTechParamDlg* GetOpenChild() const { return m_pChild.get(); }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void InitTechFilter();
  void FillTree();
  // Stores the open child's values; FALSE (after the message) when it
  // refuses them, and the child stays.
  BOOL StoreChild();
  void CloseChild();
  void OnSelChangingTree(LRESULT* result);
  void OnSelChangedTree();
  void OnResetAll();

  CGuiButton m_btnResetAll;
  CGuiButton m_btnOK;
  CTreeCtrl m_tree;
  CImageList m_images;
  std::unique_ptr<CTechParamDlg> m_pChild;
  UINT m_nInitialTech = 0;
  std::set<UINT> m_offered;
};

// Opens the dialog as the charts open it: no parent, the indicator
// preselected (67 to 69 show the 供求资金 weights of 66; 0 none), run
// modally. The caller reloads the charts' parameters afterwards, whatever
// the result.
INT_PTR RunTechParamTreeDlg(UINT initialTech = 0);

// The dialog's template, strings and tree pictures (programFolder holds res/).
void RegisterTechParamResources(const std::string& programFolder);
