// The parameter dialogs of the indicators: one small child dialog per
// indicator that the parameter tree dialog shows on its right-hand side.
// Each edits its indicator's object inside the profile's CTechParameters
// in place: it loads on creation, validates and stores on a save exchange,
// resets on its 默认 button and ignores Cancel (Escape), so only the tree
// dialog decides when it goes.
//
// The standard dialogs share one class driven by a table of rows (one row
// per indicator: its template, its member, its fields and the signal
// values written on every save); the cost moving average, the leader and
// the 供求资金 indicator have dialogs of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui_button.h"
#include "tech_records.h"
#include "win_string.h"
#include "xf_dialog.h"

class CTechParameters;
class CTechnique;
struct TechParamRow;

enum : UINT {
  IDC_TECH_DEFAULT = 1139,  // 默认
  IDC_TECH_TITLE = 1178,
};

class CTechParamDlg : public CXFDialog {
 public:
  CTechParamDlg(UINT templateId, CWnd* parent);

  // With bSave FALSE, fills the controls from the parameter object; with
  // bSave TRUE, checks the controls and writes them into it. TRUE when the
  // stored parameters are acceptable.
  virtual BOOL ExchangeParameters(BOOL bSave) = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

  // The defaults back into the parameter object; FALSE when there is none.
  virtual BOOL ResetParameters() = 0;
  void OnDefault();

  CGuiButton m_btnDefault;
};

// The standard dialogs: the fields of one row of the table.
class CTechStdParamDlg : public CTechParamDlg {
 public:
  CTechStdParamDlg(const TechParamRow& row, CWnd* parent, CTechnique* param);
  ~CTechStdParamDlg() override;

  BOOL ExchangeParameters(BOOL bSave) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL ResetParameters() override;

 private:
  const TechParamRow& row_;
  CTechnique* m_pParam;
  CStatic m_title;
  // One buffer per field part, in field order.
  std::vector<int> ints_;
  std::vector<CString> texts_;
  std::vector<int> checks_;
};

// The dialogs of the system's own parameter records: a plain record that
// SetDefaultParameters resets; without a record every exchange fails and
// the default button does nothing.
template <class Para>
class CTechRecordParamDlg : public CTechParamDlg {
 protected:
  CTechRecordParamDlg(UINT templateId, CWnd* parent, Para* param) : CTechParamDlg(templateId, parent), m_pParam(param) {}
  BOOL ResetParameters() override {
    if (!m_pParam) return FALSE;
    m_pParam->SetDefaultParameters();
    return TRUE;
  }
  Para* m_pParam;
};

// 成本均线: four unsigned day counts.
class CCYCParamDlg : public CTechRecordParamDlg<CCYCPara> {
 public:
  enum { IDD = 430 };
  CCYCParamDlg(CWnd* parent, CCYCPara* param);
  BOOL ExchangeParameters(BOOL bSave) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

 private:
  UINT m_nDays[4] = {0, 0, 0, 0};
};

// 龙头 (ids 57 and 58 share the one record): the smoothing day count.
class CLTZSParamDlg : public CTechRecordParamDlg<CLTZSPara> {
 public:
  enum { IDD = 432 };
  CLTZSParamDlg(CWnd* parent, CLTZSPara* param);
  BOOL ExchangeParameters(BOOL bSave) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  int m_nDays = 0;
};

// 供求资金: the six behaviour weights (0 to 1) and the line chart's MA days.
class CGQZJParamDlg : public CTechRecordParamDlg<CGQZJPara> {
 public:
  enum { IDD = 431 };
  CGQZJParamDlg(CWnd* parent, CGQZJPara* param);
  BOOL ExchangeParameters(BOOL bSave) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  float m_fWeights[6] = {0, 0, 0, 0, 0, 0};
  int m_nMADays = 0;
};

// The dialog of an indicator id with its member of params, and the template
// to create it from; null for ids without a dialog.
struct TechParamDlgMade {
  std::unique_ptr<CTechParamDlg> dialog;
  UINT templateId = 0;
};
TechParamDlgMade MakeTechParamDlg(int id, CTechParameters& params);

// Registers the templates of every parameter dialog (once).
void RegisterTechParamTemplates();
