// The 定式 dialogs of the 行业龙头 tool (the manager 定式编辑器, the
// condition editor 定式编辑 and the name prompt), and two small dialogs of
// other tools: 翻红天数 (资金流向) and 参数设置 (资金流速计). All are modal,
// from the plug-in's own layouts.
#pragma once

#include "dialog.h"
#include "pattern_file.h"

// Registers the five layouts under the plug-in's module.
void RegisterPatternDialogs();

// The manager: the names of the HLPool folder's patterns, with buttons to
// add, edit and delete them. However it closes, it posts "EditDone" (0, 0)
// to its owner once, so the owner reads the pattern set again.
class CPatternManagerDlg : public CDialog {
 public:
  static constexpr UINT kTemplateId = 1031;
  static constexpr int kNameList = 1014;
  static constexpr int kEdit = 1015;
  static constexpr int kDelete = 1016;

  explicit CPatternManagerDlg(CWnd* owner);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;      // button 1, 添加新定式: the manager stays open
  void OnCancel() override;  // button 2, Esc and the close box
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void FillList();
  void NewPattern();
  void EditPattern();
  void DeletePattern();
  CString SelectedName() const;

  CWnd* owner_;
  bool closed_ = false;
};

// The condition editor: the caller fills name and record, runs it, and
// reads the record; a new pattern (existing false) asks for its name on
// 保存. A condition that is not checked is saved as 0, 0.
class CPatternEditDlg : public CDialog {
 public:
  static constexpr UINT kTemplateId = 1001;

  CPatternEditDlg(CWnd* parent, BOOL existing);

  CString m_name;  // UTF-8
  PatternRecord m_record{};
  BOOL m_existing;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// The name prompt: ends with IDOK only for a name that is a plain file name
// and that no pattern has yet (in any letter case).
class CPatternNameDlg : public CDialog {
 public:
  static constexpr UINT kTemplateId = 1002;
  static constexpr int kNameEdit = 1005;
  static constexpr char kDuplicateText[] = "已存在同名定式，请重新输入！";

  explicit CPatternNameDlg(CWnd* parent);

  CString m_name;  // UTF-8

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
};

// 翻红天数: the day count, 20 unless the tool sets it.
class CTurnRedDaysDlg : public CDialog {
 public:
  static constexpr UINT kTemplateId = 1033;
  static constexpr int kDaysEdit = 1017;

  explicit CTurnRedDaysDlg(CWnd* parent);

  UINT m_days = 20;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

// 参数设置 of the 资金流速计 chart: five conditions, each a range.
class CZJLSParamDlg : public CDialog {
 public:
  static constexpr UINT kTemplateId = 1040;

  explicit CZJLSParamDlg(CWnd* parent);

  ZJLSParams m_params{};

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
