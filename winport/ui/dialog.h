// Dialogs built from layouts in code (resources.h): modal (DoModal, with the
// owner disabled meanwhile) and modeless (Create), dialog units converted
// to pixels by the dialog's font in MapDialogRect alone, the keyboard
// interface (Tab, Enter for the default button, Escape for IDCANCEL, arrows
// in radio groups), and the data exchange of the framework: DDX_ moves
// values between members and controls, DDV_ checks them, and a failed field
// shows its message, takes the focus and stops the exchange, so the fields
// after it keep their values.
#pragma once

#include <functional>

#include "controls.h"
#include "resources.h"

class CDataExchange;

class WINPORT_UI_API CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(const char* templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // A layout of its own instead of the resource tables' one, and the
  // initialisation data that goes with it (without it, a dialog of the
  // tables takes the data registered for its id).
  void SetTemplate(DialogTemplate layout);
  BOOL InitModalIndirect(const DialogTemplate* layout, CWnd* parent = nullptr,
                         const DialogInitData* initData = nullptr);

  virtual INT_PTR DoModal();
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(const char* templateName, CWnd* parent = nullptr);
  BOOL CreateIndirect(const DialogTemplate& layout, CWnd* parent = nullptr, const DialogInitData* initData = nullptr);
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* dx);
  // FALSE when a field failed (its message was shown).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  void MapDialogRect(RECT* rect) const;
  void GotoDlgCtrl(CWnd* control);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void SetDefID(UINT id);
  DWORD GetDefID() const;

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDHelp = 0;
  UINT m_lpszTemplateName = 0;  // the template id
  CWnd* m_pParentWnd = nullptr;
  int m_nModalResult = -1;

 protected:
  bool modal_ = false;
  void PostNcDestroy() override;

 private:
  friend struct DialogAccess;
  HWND CreateFromTemplate(const DialogTemplate& t, HWND parent, bool modal);
  const DialogTemplate* Layout() const;
  void ExecuteDlgInit(HWND dialog) const;
  std::unique_ptr<DialogTemplate> own_;
  std::unique_ptr<DialogInitData> ownInit_;
  HGDIOBJ font_ = nullptr;
};

class CUserException {};

class WINPORT_UI_API CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate);
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Gives the failed control the focus (selecting an edit's text) and ends
  // the exchange.
  [[noreturn]] void Fail();
};

WINPORT_UI_API void DDX_Text(CDataExchange* dx, int id, CString& value);
WINPORT_UI_API void DDX_Text(CDataExchange* dx, int id, int& value);
WINPORT_UI_API void DDX_Text(CDataExchange* dx, int id, UINT& value);
WINPORT_UI_API void DDX_Text(CDataExchange* dx, int id, long& value);
WINPORT_UI_API void DDX_Text(CDataExchange* dx, int id, unsigned long& value);
WINPORT_UI_API void DDX_Text(CDataExchange* dx, int id, short& value);
WINPORT_UI_API void DDX_Text(CDataExchange* dx, int id, BYTE& value);
WINPORT_UI_API void DDX_Text(CDataExchange* dx, int id, double& value);
WINPORT_UI_API void DDX_Text(CDataExchange* dx, int id, float& value);
WINPORT_UI_API void DDX_Text(CDataExchange* dx, int id, char* buffer, int size);
WINPORT_UI_API void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button of the group that starts at id (-1 none).
WINPORT_UI_API void DDX_Radio(CDataExchange* dx, int id, int& value);
WINPORT_UI_API void DDX_CBIndex(CDataExchange* dx, int id, int& index);
WINPORT_UI_API void DDX_CBString(CDataExchange* dx, int id, CString& value);
WINPORT_UI_API void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
WINPORT_UI_API void DDX_LBIndex(CDataExchange* dx, int id, int& index);
WINPORT_UI_API void DDX_LBString(CDataExchange* dx, int id, CString& value);
WINPORT_UI_API void DDX_Scroll(CDataExchange* dx, int id, int& value);
// Attaches the object to the control the first time (subclassing it).
WINPORT_UI_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);

WINPORT_UI_API void DDV_MaxChars(CDataExchange* dx, const CString& value, int max);
WINPORT_UI_API void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);
WINPORT_UI_API void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max);
WINPORT_UI_API void DDV_MinMaxLong(CDataExchange* dx, long value, long min, long max);
WINPORT_UI_API void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD min, DWORD max);
WINPORT_UI_API void DDV_MinMaxShort(CDataExchange* dx, short value, short min, short max);
WINPORT_UI_API void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE min, BYTE max);
WINPORT_UI_API void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max);
WINPORT_UI_API void DDV_MinMaxFloat(CDataExchange* dx, float value, float min, float max);

WINPORT_UI_API BOOL EndDialog(HWND dialog, INT_PTR result);
WINPORT_UI_API BOOL MapDialogRect(HWND dialog, RECT* rect);
WINPORT_UI_API LONG GetDialogBaseUnits();

namespace wp::ui {

// The dialog-unit rule in one place: pixels of a dialog-unit rectangle for
// a dialog font of face and points.
WINPORT_UI_API CRect DialogUnitsToPixels(const RECT& units, const char* face, int points);

}  // namespace wp::ui
