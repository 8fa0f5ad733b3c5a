/*
 * Moves indicator parameters between dialog controls and the parameter objects, which are edited
 * in place. MakeTechParamDlg picks a dialog by indicator id and gives it a pointer into the
 * caller's CTechParameters, which must therefore outlive the dialog. Values pass through member
 * buffers: a load copies object to buffers and calls UpdateData(FALSE), a save calls
 * UpdateData(TRUE) and copies the buffers back. Creation loads, OK saves, and the default button
 * resets the object and loads again.
 */
#include "tech_param_dlg.h"

#include <cstdlib>

#include "is_number.h"
#include "names.h"
#include "tech_param_rows.h"
#include "tech_parameters.h"

// ---- the base ---------------------------------------------------------------

CTechParamDlg::CTechParamDlg(UINT templateId, CWnd* parent) : CXFDialog(templateId, parent) {
  // The template must be registered before the dialog can be created from it; repeated calls cost
  // nothing, as the registration runs once.
  RegisterTechParamTemplates();
  MapCommand(IDC_TECH_DEFAULT, [this] { OnDefault(); });
}

void CTechParamDlg::DoDataExchange(CDataExchange* dx) {
  CXFDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_TECH_DEFAULT, m_btnDefault);
}

BOOL CTechParamDlg::OnInitDialog() {
  // The base call comes first, so that the controls exist and are attached before the load fills
  // them.
  CXFDialog::OnInitDialog();
  ExchangeParameters(FALSE);
  return TRUE;
}

// A save that fails does not keep the dialog open here: the object gets its defaults back and the
// dialog still ends with OK.
void CTechParamDlg::OnOK() {
  if (!ExchangeParameters(TRUE)) ResetParameters();
  CXFDialog::OnOK();
}

// The tree dialog alone decides when a parameter dialog goes.
void CTechParamDlg::OnCancel() {}

BOOL CTechParamDlg::PreTranslateMessage(MSG* msg) {
  // Escape would otherwise reach the tree dialog and close it.
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_hWnd &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
    OnCancel();
    // TRUE marks the key as handled, so it is not dispatched further. The test above includes
    // child windows because the focus is normally in an edit.
    return TRUE;
  }
  return CXFDialog::PreTranslateMessage(msg);
}

// A default button left plain keeps the plain button's colours: the
// skin's light text is meant for its own buttons' dark faces.
HBRUSH CTechParamDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  // m_btnDefault has no window when a derived DoDataExchange skips the base one, as the leader and
  // fund dialogs do. Calling CDialog directly passes over the skin's colours.
  if (wnd && wnd->GetDlgCtrlID() == int(IDC_TECH_DEFAULT) && !m_btnDefault.m_hWnd)
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
  return CXFDialog::OnCtlColor(dc, wnd, ctlColor);
}

// The defaults go into the parameter object at once, not just into the controls, and Cancel does
// not bring the old values back.
void CTechParamDlg::OnDefault() {
  if (ResetParameters()) ExchangeParameters(FALSE);
}

// ---- the standard dialogs -----------------------------------------------------

CTechStdParamDlg::CTechStdParamDlg(const TechParamRow& row, CWnd* parent, CTechnique* param)
    : CTechParamDlg(row.templateId, parent), row_(row), m_pParam(param) {
  // Buffers are sized before any exchange, since DDX works on references to their elements. MA,
  // with a radio pair and four day lines, gets 4 ints, 0 texts and 4 checks.
  for (const TechParamField& f : row_.fields) {
    ints_.resize(ints_.size() + size_t(f.IntBuffers()), 0);
    texts_.resize(texts_.size() + size_t(f.TextBuffers()));
    checks_.resize(checks_.size() + size_t(f.CheckBuffers()), 0);
  }
}

CTechStdParamDlg::~CTechStdParamDlg() = default;

void CTechStdParamDlg::DoDataExchange(CDataExchange* dx) {
  CTechParamDlg::DoDataExchange(dx);
  // A row without a title has no such control in its template, so there is nothing to attach.
  if (row_.title) DDX_Control(dx, IDC_TECH_TITLE, m_title);
  // Three cursors walk the buffers in field order. ExchangeParameters walks them the same way, so
  // a field kind must advance the same cursors by the same amounts in both methods, or values land
  // in the wrong member.
  size_t i = 0, t = 0, c = 0;
  for (const TechParamField& f : row_.fields) {
    switch (f.kind) {
      case TechParamField::kWhole: DDX_Text(dx, f.control, ints_[i++]); break;
      case TechParamField::kDecimal: DDX_Text(dx, f.control, texts_[t++]); break;
      case TechParamField::kRadio: break;  // read and set by the exchange itself
      case TechParamField::kDayLines:
        for (int n = 0; n < kDayLineCount; ++n) {
          DDX_Check(dx, kDayLineChecks[n], checks_[c++]);
          DDX_Text(dx, kDayLineEdits[n], ints_[i++]);
        }
        break;
      case TechParamField::kDayEdits:
        for (int n = 0; n < kDayEditCount; ++n) DDX_Text(dx, kDayLineEdits[n], ints_[i++]);
        break;
    }
  }
}

BOOL CTechStdParamDlg::ResetParameters() {
  if (!m_pParam) return FALSE;
  m_pParam->SetDefaultParameters();
  return TRUE;
}

BOOL CTechStdParamDlg::ExchangeParameters(BOOL bSave) {
  if (!m_pParam) return FALSE;
  CTechnique& p = *m_pParam;
  // Runs for both directions: an invalid object is replaced by its defaults before it is shown,
  // and also before a save writes over it.
  if (!p.IsValidParameters()) p.SetDefaultParameters();

  if (!bSave) {
    if (row_.title && ::IsWindow(m_title.m_hWnd)) m_title.SetWindowText(AfxGetSTTFullName(DWORD(row_.id)));
    size_t i = 0, t = 0, c = 0;
    for (const TechParamField& f : row_.fields) {
      switch (f.kind) {
        case TechParamField::kWhole: ints_[i++] = *f.whole(p); break;
        // The buffer holds the rounded text, and a later save stores that: with "%.2f" a value of
        // 1.234 comes back as 1.23.
        case TechParamField::kDecimal: texts_[t++].Format(row_.decimalFormat, *f.decimal(p)); break;
        case TechParamField::kRadio: {
          const int v = *f.whole(p);
          const bool chosen = f.nonzeroChooses ? v != 0 : v == f.chosen;
          // The other button is whichever of the pair is not chosenControl. For KDJ, chosenControl
          // is 1289, the second button, so other is 1288.
          const int other = f.chosenControl == f.control ? f.control2 : f.control;
          CheckRadioButton(f.control, f.control2, chosen ? f.chosenControl : other);
          break;
        }
        case TechParamField::kDayLines: {
          const CSPDWordArray& days = *f.days(p);
          for (int n = 0; n < kDayLineCount; ++n, ++i, ++c) {
            checks_[c] = days.GetSize() > n ? 1 : 0;
            // Lines beyond the list are only unticked; their edit keeps the buffer's earlier
            // number. A list of 5 and 10 ticks lines one and two and leaves the last two numbers
            // alone.
            if (checks_[c]) ints_[i] = int(days[n]);
          }
          break;
        }
        case TechParamField::kDayEdits: {
          const CSPDWordArray& days = *f.days(p);
          for (int n = 0; n < kDayEditCount; ++n) ints_[i++] = days.GetSize() > n ? int(days[n]) : 0;
          break;
        }
      }
    }
    UpdateData(FALSE);
    return TRUE;
  }

  // A field that does not parse has shown its message: nothing is written,
  // so the caller keeps the dialog for correction.
  if (!UpdateData(TRUE)) return FALSE;
  // Decimals travel as text, so DDX does not check them as numbers. They are tested together
  // before the first field is written, so that one bad text cannot leave half of the fields
  // stored.
  for (const CString& text : texts_)
    if (!IsNumber(text, 0)) return FALSE;
  size_t i = 0, t = 0, c = 0;
  for (const TechParamField& f : row_.fields) {
    switch (f.kind) {
      case TechParamField::kWhole: *f.whole(p) = ints_[i++]; break;
      case TechParamField::kDecimal: *f.decimal(p) = std::atof(texts_[t++]); break;
      // Stores one of two fixed values, so an odd member value is normalised: a SAR flag of 7
      // loads as chosen and is saved as 1.
      case TechParamField::kRadio:
        *f.whole(p) = IsDlgButtonChecked(f.chosenControl) ? f.chosen : f.otherwise;
        break;
      case TechParamField::kDayLines: {
        CSPDWordArray& days = *f.days(p);
        days.RemoveAll();
        // The list has no gaps for unticked lines: ticking lines one and three with 5 and 20
        // stores 5, 20, which the next load shows on lines one and two.
        for (int n = 0; n < kDayLineCount; ++n, ++i, ++c)
          if (checks_[c]) days.Add(DWORD(ints_[i]));
        break;
      }
      case TechParamField::kDayEdits: {
        CSPDWordArray& days = *f.days(p);
        days.RemoveAll();
        // A zero drops out of the list, so 0 and 12 are stored as 12 alone and load again as 12
        // and 0.
        for (int n = 0; n < kDayEditCount; ++n, ++i)
          if (ints_[i] > 0) days.Add(DWORD(ints_[i]));
        break;
      }
    }
  }
  if (row_.fixed) row_.fixed(p);
  // Validity is judged after writing, so FALSE here means the object already holds the rejected
  // values; OnOK then resets it.
  return p.IsValidParameters();
}

// ---- 成本均线 ---------------------------------------------------------------

namespace {
// These ids must equal those given to the edits in RegisterTechParamTemplates; the four day counts
// and the weights use consecutive ids from 1513.
constexpr int kFirstSpecialEdit = 1513;
constexpr int kLeaderEdit = 1195;
constexpr int kFundMAEdit = 1519;
}  // namespace

CCYCParamDlg::CCYCParamDlg(CWnd* parent, CCYCPara* param) : CTechRecordParamDlg(IDD, parent, param) {}

void CCYCParamDlg::DoDataExchange(CDataExchange* dx) {
  CTechParamDlg::DoDataExchange(dx);
  for (int n = 0; n < 4; ++n) DDX_Text(dx, kFirstSpecialEdit + n, m_nDays[n]);
}

BOOL CCYCParamDlg::ExchangeParameters(BOOL bSave) {
  if (!m_pParam) return FALSE;
  // Pointers in control order let one loop serve each direction; the first belongs to edit 1513,
  // the last to 1516.
  UINT* members[4] = {&m_pParam->m_nDays1, &m_pParam->m_nDays2, &m_pParam->m_nDays3, &m_pParam->m_nDays4};
  if (!bSave) {
    for (int n = 0; n < 4; ++n) m_nDays[n] = *members[n];
    UpdateData(FALSE);
    return TRUE;
  }
  if (!UpdateData(TRUE)) return FALSE;
  for (int n = 0; n < 4; ++n) *members[n] = m_nDays[n];
  return TRUE;
}

// Falls back to its own day counts instead of ResetParameters, and calls CXFDialog::OnOK directly
// because CTechParamDlg::OnOK would run the save a second time.
void CCYCParamDlg::OnOK() {
  if (!ExchangeParameters(TRUE) && m_pParam) {
    m_pParam->m_nDays1 = 5;
    m_pParam->m_nDays2 = 13;
    m_pParam->m_nDays3 = 34;
    m_pParam->m_nDays4 = 0;
  }
  CXFDialog::OnOK();
}

// ---- 龙头 -------------------------------------------------------------------

CLTZSParamDlg::CLTZSParamDlg(CWnd* parent, CLTZSPara* param) : CTechRecordParamDlg(IDD, parent, param) {}

// The default button stays a plain button here.
void CLTZSParamDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, kLeaderEdit, m_nDays); }

BOOL CLTZSParamDlg::ExchangeParameters(BOOL bSave) {
  if (!m_pParam) return FALSE;
  if (!bSave) {
    m_nDays = m_pParam->m_nDays;
    UpdateData(FALSE);
    return TRUE;
  }
  // A text that does not parse ends the save before the record is touched.
  if (!UpdateData(TRUE)) return FALSE;
  m_pParam->m_nDays = m_nDays;
  return TRUE;
}

// ---- 供求资金 ---------------------------------------------------------------

CGQZJParamDlg::CGQZJParamDlg(CWnd* parent, CGQZJPara* param) : CTechRecordParamDlg(IDD, parent, param) {}

// The default button stays a plain button here.
void CGQZJParamDlg::DoDataExchange(CDataExchange* dx) {
  for (int n = 0; n < CGQZJPara::weightCount; ++n) {
    DDX_Text(dx, kFirstSpecialEdit + n, m_fWeights[n]);
    // A DDV check belongs directly after the DDX of its control, so that a failure puts the focus
    // on the right edit. 1.0 passes, 1.5 makes UpdateData fail and nothing is stored.
    DDV_MinMaxFloat(dx, m_fWeights[n], 0.0f, 1.0f);
  }
  DDX_Text(dx, kFundMAEdit, m_nMADays);
  DDV_MinMaxInt(dx, m_nMADays, 0, 1000);
}

BOOL CGQZJParamDlg::ExchangeParameters(BOOL bSave) {
  if (!m_pParam) return FALSE;
  if (!bSave) {
    for (int n = 0; n < CGQZJPara::weightCount; ++n) m_fWeights[n] = m_pParam->m_afWeights[n];
    m_nMADays = m_pParam->m_nMADays;
    UpdateData(FALSE);
    return TRUE;
  }
  if (!UpdateData(TRUE)) return FALSE;
  for (int n = 0; n < CGQZJPara::weightCount; ++n) m_pParam->m_afWeights[n] = m_fWeights[n];
  m_pParam->m_nMADays = m_nMADays;
  return TRUE;
}

// ---- making them ------------------------------------------------------------

TechParamDlgMade MakeTechParamDlg(int id, CTechParameters& params) {
  // The table is asked first, then the ids with their own classes. For an unknown id the dialog
  // stays null and templateId 0, so the caller must test before creating.
  TechParamDlgMade made;
  if (const TechParamRow* row = FindTechParamRow(id)) {
    // The dialog keeps a reference to the row, which holds because the table is a static that is
    // not changed after it is built.
    made.dialog = std::make_unique<CTechStdParamDlg>(*row, nullptr, &row->member(params));
    made.templateId = row->templateId;
  } else if (id == quill::tech::kIdCostMA) {
    made.dialog = std::make_unique<CCYCParamDlg>(nullptr, &params.m_cyc);
    made.templateId = CCYCParamDlg::IDD;
  } else if (id == quill::tech::kIdLeader || id == quill::tech::kIdLeaderAll) {
    made.dialog = std::make_unique<CLTZSParamDlg>(nullptr, &params.m_ltzs);
    made.templateId = CLTZSParamDlg::IDD;
  } else if (id == quill::tech::kIdFundSupply) {
    made.dialog = std::make_unique<CGQZJParamDlg>(nullptr, &params.m_gqzj);
    made.templateId = CGQZJParamDlg::IDD;
  }
  return made;
}
