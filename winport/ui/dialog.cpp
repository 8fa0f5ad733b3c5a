/*
 * Runs dialog windows and moves data between their controls and program variables.
 * CreateFromTemplate turns a layout into a window with controls, then sends WM_INITDIALOG, which
 * reaches OnInitDialog and fills the controls through UpdateData(FALSE). Keys pass through
 * HandleDialogKey before normal dispatch, and Enter or Escape becomes a WM_COMMAND that OnCommand
 * routes to OnOK or OnCancel. OnOK reads the controls back with UpdateData(TRUE) and closes the
 * dialog through EndDialog if that succeeds. During an exchange, CDataExchange remembers the
 * control prepared last, so a check must come directly after the transfer it belongs to.
 */
#include "dialog.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "control_util.h"
#include "text_codec.h"
#include "ui_log.h"

namespace wp::ui {

namespace {

// Placed in the high word of a DM_GETDEFID reply to tell a real id in the low word from a plain 0
// answer.
constexpr WORD kHasDefId = 0x534B;

// Per-window state kept in WindowImpl::data, shared by the window procedure and the key handling.
struct DialogData : ControlData {
  UINT defId = 0;
  // The child that had the focus when the dialog was deactivated. It may be destroyed in the
  // meantime, so users test it with IsWindow first.
  HWND lastFocus = 0;
  UINT eatChar = 0;  // the WM_CHAR after a key the dialog used itself
};

// Creates the state on first use. The cast is unchecked, so the data slot of w must be empty or
// already hold a DialogData.
DialogData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<DialogData>();
  return static_cast<DialogData&>(*w.data);
}

// Computes a * b / c rounded to nearest, halves away from zero, for a positive c. 7 * 6 / 4 gives
// (42 + 2) / 4 = 11, and -7 * 6 / 4 gives -11. The product is formed in 64 bits, so it cannot
// overflow before the division.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return 0;
  long long p = (long long)a * b;
  return int(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

bool IsEditClass(HWND h) {
  char cls[32];
  return ::GetClassName(h, cls, sizeof cls) && CString(cls).CompareNoCase("Edit") == 0;
}

HWND FirstTabStop(HWND dialog) {
  CWnd* d = CWnd::FromHandle(dialog);
  CWnd* c = d ? d->GetNextDlgTabItem(nullptr) : nullptr;
  return c ? c->m_hWnd : 0;
}

void FocusControl(HWND ctl) {
  if (!ctl) return;
  ::SetFocus(ctl);
  // Selecting the whole text lets typing replace the old contents.
  if (IsEditClass(ctl)) ::SendMessage(ctl, EM_SETSEL, 0, -1);
}

// Asks by message, so a dialog can override the answer. Without the mark in the high word the
// result is IDOK, which lets Enter confirm a dialog that has no default button.
UINT DefaultButton(HWND dialog) {
  LRESULT r = ::SendMessage(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(r) == kHasDefId ? UINT(LOWORD(r)) : UINT(IDOK);
}

LRESULT DialogProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogData& d = DataOf(w);
  HWND h = w.Handle();
  switch (message) {
    case WM_ERASEBKGND: {
      CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
      if (!dc) return 0;
      // The dialog is asked for its own background first, so a handler of WM_CTLCOLORDLG can
      // change the colour; a null answer falls back to the system face colour.
      HBRUSH b = reinterpret_cast<HBRUSH>(::SendMessage(h, WM_CTLCOLORDLG, wParam, LPARAM(h)));
      CRect r = ClientRect(w);
      if (!b) b = GetSysColorBrush(COLOR_BTNFACE);
      dc->FillRect(&r, CBrush::FromHandle(b));
      return 1;
    }
    case WM_CLOSE: {
      // Closing is turned into the cancel command, and the window is not destroyed here. A
      // disabled cancel button therefore blocks closing, while a dialog without such a button
      // still gets the command, with a null control handle.
      HWND cancel = ::GetDlgItem(h, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
      return 0;
    }
    case WM_INITDIALOG: return TRUE;
    case DM_GETDEFID: {
      // An id set by DM_SETDEFID wins; otherwise the first child button with the default style and
      // a positive id is used.
      if (d.defId) return MAKELONG(WORD(d.defId), kHasDefId);
      for (HWND c : w.children)
        if ((wp::GetWindowStyle(c) & BS_TYPEMASK) == BS_DEFPUSHBUTTON && ::GetDlgCtrlID(c) > 0) {
          char cls[16];
          // Other classes give the same low style bits their own meaning, so the style alone does
          // not prove that the child is a button.
          if (::GetClassName(c, cls, sizeof cls) && CString(cls).CompareNoCase("Button") == 0)
            return MAKELONG(WORD(::GetDlgCtrlID(c)), kHasDefId);
        }
      return 0;
    }
    case DM_SETDEFID: {
      // The previously recorded button loses its default look before the new one gets it, so the
      // two are not drawn as default together.
      HWND old = d.defId ? ::GetDlgItem(h, int(d.defId)) : 0;
      if (old) ::SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      d.defId = UINT(wParam);
      if (HWND now = ::GetDlgItem(h, int(wParam))) ::SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      CWnd* dlg = CWnd::FromHandle(h);
      if (!dlg) return 0;
      // A nonzero low word of lParam means wParam is the handle to focus. Otherwise wParam is a
      // direction: 0 for the next tab stop, nonzero for the previous one.
      if (LOWORD(lParam)) FocusControl(HWND(wParam));
      else if (CWnd* next = dlg->GetNextDlgTabItem(CWnd::FromHandle(::GetFocus()), wParam != 0)) FocusControl(next->m_hWnd);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND f = ::GetFocus(); f && ::IsChild(h, f)) d.lastFocus = f;
      } else if (!::IsChild(h, ::GetFocus())) {
        // Reached when the focus is outside the dialog on activation: it returns to where the user
        // left it, or goes to the first tab stop.
        HWND target = d.lastFocus && ::IsWindow(d.lastFocus) ? d.lastFocus : FirstTabStop(h);
        if (target) ::SetFocus(target);
      }
      return 0;
    case WM_SETFOCUS: {
      // The dialog window does not keep the focus itself; it hands it to a control so that typing
      // has a target.
      HWND target = d.lastFocus && ::IsWindow(d.lastFocus) ? d.lastFocus : FirstTabStop(h);
      if (target) ::SetFocus(target);
      return 0;
    }
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

}  // namespace

// Returns true when the message was used up and must not be dispatched further. Messages for
// windows outside the dialog are refused.
bool HandleDialogKey(HWND dialog, MSG* msg) {
  WindowImpl* w = WindowImpl::From(dialog);
  if (!w || !msg || (msg->hwnd != dialog && !::IsChild(dialog, msg->hwnd))) return false;
  DialogData& d = DataOf(*w);
  if (msg->message == WM_CHAR) {
    // Swallows, once, the character belonging to a key press already handled. Without this the tab
    // or return would also arrive at the control that now has the focus.
    if (d.eatChar && msg->wParam == d.eatChar) {
      d.eatChar = 0;
      return true;
    }
    return false;
  }
  if (msg->message != WM_KEYDOWN) return false;
  // A new key press cancels a pending character, so a leftover value cannot swallow unrelated
  // input later.
  d.eatChar = 0;
  // The target control says which keys it needs for itself. Those are left to it: a control that
  // wants tabs, for example, answers with DLGC_WANTTAB and receives them.
  UINT code = UINT(::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
  CWnd* dlg = CWnd::FromHandle(dialog);
  CWnd* focus = CWnd::FromHandle(::GetFocus());
  bool child = w->IsChildWindow();
  // Enter and Escape act on the top-level window, so a dialog embedded as a child does not close
  // alone. Tab and the arrows stay within the given dialog.
  HWND top = dialog;
  if (child)
    if (CWnd* t = dlg->GetTopLevelParent()) top = t->m_hWnd;
  switch (msg->wParam) {
    case VK_TAB: {
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
      // If the focus lies outside this dialog the search starts from its beginning. A negative key
      // state means Shift is held, which reverses the direction.
      CWnd* next = dlg->GetNextDlgTabItem(focus && ::IsChild(dialog, focus->m_hWnd) ? focus : nullptr,
                                          GetKeyState(VK_SHIFT) < 0);
      if (next) FocusControl(next->m_hWnd);
      d.eatChar = '\t';
      return true;
    }
    case VK_RETURN: {
      if (code & DLGC_WANTALLKEYS) return false;
      UINT id = DefaultButton(top);
      // A focused push button takes Enter for itself, ahead of the default button.
      if (focus && (::SendMessage(focus->m_hWnd, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        id = UINT(focus->GetDlgCtrlID());
      HWND ctl = ::GetDlgItem(top, int(id));
      // The focused button may sit in the child dialog rather than in the top-level window, so
      // both are searched. The command goes to the top-level window either way.
      if (!ctl) ctl = ::GetDlgItem(dialog, int(id));
      // Noted before the command: a modeless dialog may destroy itself in it.
      d.eatChar = '\r';
      // A disabled button suppresses the command, yet the key still counts as used.
      if (!ctl || IsWindowEnabled(ctl)) ::SendMessage(top, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(ctl));
      return true;
    }
    case VK_ESCAPE: {
      if (code & DLGC_WANTALLKEYS) return false;
      HWND ctl = ::GetDlgItem(top, IDCANCEL);
      d.eatChar = 27;
      if (!ctl || IsWindowEnabled(ctl))
        ::SendMessage(top, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(ctl));
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return false;
      if (!focus || !::IsChild(dialog, focus->m_hWnd)) return false;
      bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
      CWnd* next = dlg->GetNextDlgGroupItem(focus, back);
      // With no other member in the group the key is still consumed, and the focus stays put.
      if (!next || next == focus) return true;
      ::SetFocus(next->m_hWnd);
      // For radio buttons the selection follows the focus. A real click is sent, so the dialog
      // also gets the usual notification.
      if (::SendMessage(next->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
        ::SendMessage(next->m_hWnd, BM_CLICK, 0, 0);
      return true;
    }
    default: return false;
  }
}

void RegisterDialogClass() {
  RegisterBuiltinClass("#32770", CS_DBLCLKS | CS_SAVEBITS, &DialogProc, LoadCursor(nullptr, IDC_ARROW), COLOR_BTNFACE);
}

// The font of a layout: the one it names, or, for a layout that names
// none, the system font of the systems the layouts were made for: 宋体 of
// 16 pixels, 8 by 16 dialog base units.
void CreateLayoutFont(CFont& f, const char* face, int points) {
  // CreatePointFont counts in tenths of a point, so 9 points are passed as 90.
  if (face && *face) {
    f.CreatePointFont(points * 10, face);
    return;
  }
  LOGFONT lf{};
  // A negative height asks for the character height without internal leading; a positive one would
  // mean the cell height and give smaller glyphs.
  lf.lfHeight = -16;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  wp::CopyToField(lf.lfFaceName, sizeof lf.lfFaceName, "宋体", CP_UTF8);
  f.CreateFontIndirect(&lf);
}

// A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
// height. With a base of 8 by 16, a size of 100 by 50 units becomes 200 by 100 pixels. Edges are
// rounded separately, so rectangles sharing an edge in units still share it in pixels.
CRect DialogUnitsToPixels(const RECT& u, const char* face, int points) {
  CFont f;
  CreateLayoutFont(f, face, points);
  QSize base = DialogBaseUnits(f.m_hObject);
  return CRect(MulDivRound(u.left, base.width(), 4), MulDivRound(u.top, base.height(), 8),
               MulDivRound(u.right, base.width(), 4), MulDivRound(u.bottom, base.height(), 8));
}

}  // namespace wp::ui

using namespace wp::ui;

// ---- CDialog ----

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_lpszTemplateName(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(const char* templateName, CWnd* parent) : m_pParentWnd(parent) {
  // Accepts an integer id packed into the pointer. For a real string the template id keeps its
  // initial 0.
  if (IS_INTRESOURCE(templateName)) m_lpszTemplateName = UINT(uintptr_t(templateName));
}

CDialog::~CDialog() {
  // By now the derived part of the object is gone, so messages sent during this destruction no
  // longer reach its overrides. The font is released after the window that uses it.
  if (m_hWnd) DestroyWindow();
  if (font_) ::DeleteObject(font_);
}

void CDialog::SetTemplate(DialogTemplate layout) { own_ = std::make_unique<DialogTemplate>(std::move(layout)); }

// Layout and initialisation data are copied, so the caller may discard both before DoModal.
// Passing no data also clears what an earlier call stored.
BOOL CDialog::InitModalIndirect(const DialogTemplate* layout, CWnd* parent, const DialogInitData* initData) {
  if (!layout) return FALSE;
  SetTemplate(*layout);
  ownInit_ = initData ? std::make_unique<DialogInitData>(*initData) : nullptr;
  m_pParentWnd = parent;
  return TRUE;
}

void CDialog::ExecuteDlgInit(HWND dialog) const {
  // Data given with a layout comes first. A private layout without data gets none, since entries
  // registered for the template id would not belong to its controls.
  const DialogInitData* init = ownInit_ ? ownInit_.get() : own_ ? nullptr : FindDialogInit(m_lpszTemplateName);
  if (!init) return;
  for (const DialogInitEntry& e : *init)
    if (HWND control = ::GetDlgItem(dialog, e.controlId))
      ::SendMessage(control, e.message, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
}

// A private layout takes precedence over the template id. The pointer may refer to own_, which
// SetTemplate replaces, so the callers copy the layout before creating windows.
const DialogTemplate* CDialog::Layout() const {
  if (own_) return own_.get();
  return FindDialog(m_lpszTemplateName);
}

// Measures with font_, which CreateFromTemplate sets up before its first conversion. A null
// rectangle is ignored.
void CDialog::MapDialogRect(RECT* rect) const {
  if (!rect) return;
  QSize base = DialogBaseUnits(font_);
  *rect = RECT{MulDivRound(rect->left, base.width(), 4), MulDivRound(rect->top, base.height(), 8),
               MulDivRound(rect->right, base.width(), 4), MulDivRound(rect->bottom, base.height(), 8)};
}

// Builds the window, its controls and their initial data, then runs the initialisation handler.
// Returns 0 if the window could not be created or was destroyed along the way.
HWND CDialog::CreateFromTemplate(const DialogTemplate& t, HWND parent, bool modal) {
  EnsureApplication();
  // The font has to exist before the size is mapped, because the units depend on it. It is kept
  // for later creations by the same object.
  if (!font_) {
    CFont f;
    CreateLayoutFont(f, t.fontFace.c_str(), t.fontPointSize);
    font_ = f.Detach();
  }
  CRect size(0, 0, t.cx, t.cy);
  MapDialogRect(&size);
  CRect at(t.x, t.y, t.x, t.y);
  MapDialogRect(&at);
  // Visibility is held back until the controls exist and are initialised, so the user does not see
  // a half-built dialog.
  DWORD style = t.style & ~WS_VISIBLE;
  bool child = style & WS_CHILD;
  int x = at.left, y = at.top;
  if (!child) {
    if (WindowImpl* o = WindowImpl::From(parent)) {
      // The position in a layout is relative to the owner's client area, but a top-level window is
      // placed in screen coordinates. A child keeps its parent-relative position.
      QPoint origin = o->ScreenOfClient(QPoint(0, 0));
      x += origin.x();
      y += origin.y();
    }
  }
  if (!CreateWindowFor(this, t.exStyle, "#32770", t.caption.c_str(), style, x, y, size.Width(), size.Height(), parent,
                       nullptr, AfxGetInstanceHandle(), nullptr))
    return 0;
  HWND h = m_hWnd;
  WindowImpl* w = WindowImpl::From(h);
  // A child dialog with a frame grows by it, so that its client area is the
  // layout's size.
  if (w && !w->NcMargins().isNull()) {
    // With a client size of 200 by 100 and margins of 2 on every side, the window becomes 204 by
    // 104.
    QMargins m = w->NcMargins();
    ::SetWindowPos(h, 0, 0, 0, size.Width() + m.left() + m.right(), size.Height() + m.top() + m.bottom(),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  std::vector<HWND> groupBoxes;
  for (const DialogItem& item : t.items) {
    CRect r(item.x, item.y, item.x + item.cx, item.y + item.cy);
    MapDialogRect(&r);
    DWORD s = item.style | WS_CHILD | (item.visible ? WS_VISIBLE : 0);
    HWND c = CreateWindowFor(nullptr, item.exStyle, item.className.c_str(), item.text.c_str(), s, r.left, r.top,
                             r.Width(), r.Height(), h, reinterpret_cast<HMENU>(uintptr_t(UINT(item.id))),
                             AfxGetInstanceHandle(), nullptr);
    // One failed control is logged and skipped; the rest of the dialog is still built.
    if (!c) {
      qCWarning(lcUiDlg) << "control" << item.id << "of class" << item.className.c_str() << "not created";
      continue;
    }
    ::SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (CString(item.className.c_str()).CompareNoCase("Button") == 0 && (item.style & BS_TYPEMASK) == BS_GROUPBOX)
      groupBoxes.push_back(c);
  }
  // Frames of groups lie under the controls they frame.
  for (HWND g : groupBoxes)
    if (QWidget* gw = WidgetOf(g)) gw->lower();
  // Messages sent to the window can run handlers that destroy it, so the handle is tested again
  // after such steps.
  if (!::IsWindow(h)) return 0;
  ExecuteDlgInit(h);
  if (!::IsWindow(h)) return 0;
  HWND first = FirstTabStop(h);
  // A zero result means the handler has placed the focus itself, and the first tab stop is then
  // left alone.
  BOOL focusFirst = BOOL(::SendMessage(h, WM_INITDIALOG, WPARAM(first), 0));
  if (!::IsWindow(h)) return 0;
  // Centring comes after initialisation, so a size changed by the handler is taken into account. A
  // layout at 0, 0 counts as having no position of its own.
  if (!child && (t.style & DS_CENTER || (t.x == 0 && t.y == 0))) CenterWindow(m_pParentWnd);
  if (!modal && (t.style & WS_VISIBLE)) ShowWindow(SW_SHOW);
  if (focusFirst && first && ::IsWindow(first)) FocusControl(first);
  return h;
}

// Returns the value given to EndDialog, or -1 when there is no layout or the window could not be
// built.
INT_PTR CDialog::DoModal() {
  const DialogTemplate* t = Layout();
  if (!t) {
    qCWarning(lcUiDlg) << "no dialog layout" << m_lpszTemplateName;
    return -1;
  }
  // The copy can have its style changed, and it stays valid if the private layout is replaced
  // while the dialog runs.
  DialogTemplate layout = *t;
  HWND owner = 0;
  if (m_pParentWnd && m_pParentWnd->m_hWnd) {
    // The top-level window is disabled rather than the child passed as parent, which blocks input
    // to the whole window.
    CWnd* top = m_pParentWnd->GetTopLevelParent();
    owner = top ? top->m_hWnd : m_pParentWnd->m_hWnd;
  } else if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd && main->IsWindowVisible()) {
    owner = main->m_hWnd;
  }
  // An owner that was already disabled, for instance by another modal dialog, must not be enabled
  // when this one ends.
  bool disabled = owner && ::IsWindowEnabled(owner);
  if (disabled) ::EnableWindow(owner, FALSE);
  modal_ = true;
  m_nModalResult = -1;
  // Set before creation because the initialisation handler may already end the dialog. The test
  // after creation then skips showing the window and running the loop.
  m_inModal = true;
  layout.style &= ~WS_CHILD;
  HWND h = CreateFromTemplate(layout, owner, true);
  if (h && m_inModal) {
    ShowWindow(SW_SHOW);
    // A focus chosen during initialisation is kept if it lies inside the dialog.
    FocusControl(::GetFocus() && ::IsChild(h, ::GetFocus()) ? ::GetFocus() : FirstTabStop(h));
    RunModalLoop();
  }
  // The owner is enabled before the dialog disappears. If it were still disabled at that moment,
  // the system could activate another application's window instead.
  if (disabled && ::IsWindow(owner)) {
    ::EnableWindow(owner, TRUE);
    if (CWnd* o = CWnd::FromHandle(owner)) o->SetActiveWindow();
  }
  if (h && ::IsWindow(h)) {
    ::ShowWindow(h, SW_HIDE);
    ::DestroyWindow(h);
  }
  modal_ = false;
  m_inModal = false;
  return h ? m_nModalResult : -1;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  // The id is stored, but a private layout set earlier still wins in Layout.
  m_lpszTemplateName = templateId;
  m_pParentWnd = parent;
  const DialogTemplate* t = Layout();
  if (!t) {
    qCWarning(lcUiDlg) << "no dialog layout" << templateId;
    return FALSE;
  }
  DialogTemplate copy = *t;
  return CreateFromTemplate(copy, parent ? parent->m_hWnd : 0, false) ? TRUE : FALSE;
}

BOOL CDialog::Create(const char* templateName, CWnd* parent) {
  return IS_INTRESOURCE(templateName) ? Create(UINT(uintptr_t(templateName)), parent) : FALSE;
}

BOOL CDialog::CreateIndirect(const DialogTemplate& layout, CWnd* parent, const DialogInitData* initData) {
  SetTemplate(layout);
  ownInit_ = initData ? std::make_unique<DialogInitData>(*initData) : nullptr;
  m_pParentWnd = parent;
  return CreateFromTemplate(layout, parent ? parent->m_hWnd : 0, false) ? TRUE : FALSE;
}

// Ends the loop of a modal dialog, whose window DoModal then destroys. A modeless dialog is merely
// hidden, and destroying it remains the program's job.
void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  if (modal_) EndModalLoop(result);
  else if (m_hWnd) ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
  // Loads the controls from the members. An override that skips the base call also skips this
  // load.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed check keeps the dialog open with the focus on the field concerned.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

// Runs one exchange in the given direction. CDataExchange::Fail leaves DoDataExchange by
// exception, which is turned into FALSE here. Fields transferred before the failure already hold
// their new values.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control) SendMessage(WM_NEXTDLGCTL, WPARAM(control->m_hWnd), TRUE);
}

void CDialog::NextDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 0, FALSE); }
void CDialog::PrevDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 1, FALSE); }
void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
DWORD CDialog::GetDefID() const { return DWORD(SendMessage(DM_GETDEFID)); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (m_hWnd && HandleDialogKey(m_hWnd, msg)) return TRUE;
  return CWnd::PreTranslateMessage(msg);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT code = HIWORD(wParam);
  // Other notification codes from a control with one of these ids, such as focus changes, must not
  // close the dialog.
  if (code == BN_CLICKED || (code == 0 && lParam == 0)) {
    switch (LOWORD(wParam)) {
      case IDOK: OnOK(); return TRUE;
      case IDCANCEL: OnCancel(); return TRUE;
      default: break;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled ahead of the base class, so the return value of OnInitDialog gets back to
  // CreateFromTemplate and decides about the focus.
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

// Does not delete the object, which may live on the stack around DoModal. A heap-allocated
// modeless dialog needs its own override or another owner.
void CDialog::PostNcDestroy() {}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  // Works for windows backed by a CDialog object; for others the cast yields null and the call
  // returns FALSE.
  auto* d = dynamic_cast<CDialog*>(CWnd::FromHandle(dialog));
  if (!d) return FALSE;
  d->EndDialog(int(result));
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  auto* d = dynamic_cast<CDialog*>(CWnd::FromHandle(dialog));
  if (!d || !rect) return FALSE;
  d->MapDialogRect(rect);
  return TRUE;
}

// Those of the system font, as a layout that names no font has them.
LONG GetDialogBaseUnits() {
  CFont f;
  CreateLayoutFont(f, "", 0);
  QSize b = DialogBaseUnits(f.m_hObject);
  // Packs the width into the low word and the height into the high word.
  return LONG(MAKELONG(WORD(b.width()), WORD(b.height())));
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) { return HandleDialogKey(dialog, msg) ? TRUE : FALSE; }

// ---- data exchange ----

namespace {

void Complain(const CString& text) { AfxMessageBox(text, MB_ICONWARNING | MB_OK); }

CString FormatRange(const char* pattern, const CString& a, const CString& b) {
  CString s(pattern);
  s.Replace("%1", a);
  s.Replace("%2", b);
  return s;
}

// Accepts a decimal number that fills the whole trimmed text and fits T; on failure out is
// unchanged. For a BYTE, "255" passes, while "300" exceeds the maximum and "12a" leaves unread
// text at end.
template <class T>
bool ParseInteger(const CString& text, T& out) {
  CString t(text);
  t.Trim();
  if (t.IsEmpty()) return false;
  errno = 0;
  char* end = nullptr;
  if constexpr (std::is_signed_v<T>) {
    long long v = std::strtoll(t, &end, 10);
    if (*end || errno == ERANGE || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
    out = T(v);
  } else {
    // strtoull accepts a minus sign and wraps the value, so "-1" would turn into the largest
    // unsigned number without this test.
    if (t[0] == '-') return false;
    unsigned long long v = std::strtoull(t, &end, 10);
    if (*end || errno == ERANGE || v > std::numeric_limits<T>::max()) return false;
    out = T(v);
  }
  return true;
}

// Shared by the integer overloads of DDX_Text. When saving, the text is parsed into a temporary,
// and because Fail throws, value keeps its old content if the input is bad.
template <class T>
void TextInteger(CDataExchange* dx, int id, T& value) {
  HWND ctl = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    CString text;
    dx->m_pDlgWnd->GetDlgItemText(id, text);
    T v{};
    if (!ParseInteger(text, v)) {
      Complain("请输入一个整数。");
      dx->Fail();
    }
    value = v;
  } else {
    CString s;
    if constexpr (std::is_signed_v<T>) s.Format("%lld", (long long)value);
    else s.Format("%llu", (unsigned long long)value);
    ::SetWindowText(ctl, s);
  }
}

template <class T>
void TextFloating(CDataExchange* dx, int id, T& value, int digits) {
  HWND ctl = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    CString text;
    dx->m_pDlgWnd->GetDlgItemText(id, text);
    text.Trim();
    char* end = nullptr;
    double v = text.IsEmpty() ? 0 : std::strtod(text, &end);
    // Empty text is not parsed and leaves end null, so it is tested separately. strtod also
    // accepts "inf" and "nan", and overflows to infinity for "1e999"; isfinite turns these away.
    if (text.IsEmpty() || (end && *end) || !std::isfinite(v)) {
      Complain("请输入一个数字。");
      dx->Fail();
    }
    value = T(v);
  } else {
    CString s;
    s.Format("%.*g", digits, double(value));
    ::SetWindowText(ctl, s);
  }
}

// Both bounds are inclusive, and nothing is checked while loading controls. The type of T selects
// the message and the number format.
template <class T>
void MinMax(CDataExchange* dx, T value, T min, T max, const char* integerText, const char* numberText) {
  if (!dx->m_bSaveAndValidate) return;
  if (value >= min && value <= max) return;
  CString a, b;
  if constexpr (std::is_floating_point_v<T>) {
    a.Format("%g", double(min));
    b.Format("%g", double(max));
    Complain(FormatRange(numberText, a, b));
  } else {
    a.Format("%lld", (long long)min);
    b.Format("%lld", (long long)max);
    Complain(FormatRange(integerText, a, b));
  }
  dx->Fail();
}

constexpr const char* kIntRange = "请输入一个介于 %1 和 %2 之间的整数。";
constexpr const char* kNumberRange = "请输入一个介于 %1 和 %2 之间的数字。";

}  // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

HWND CDataExchange::PrepareCtrl(int id) {
  HWND h = m_pDlgWnd ? m_pDlgWnd->GetDlgItemHwnd(id) : 0;
  if (!h) qCWarning(lcUiDlg) << "data exchange with the missing control" << id;
  // Recorded even when the control is missing, so Fail and the DDV functions do not act on a
  // control from an earlier transfer.
  m_idLastControl = h;
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  // Set after PrepareCtrl, which clears the flag.
  m_bEditLastControl = TRUE;
  return h;
}

// Callers show their message first; this then moves the focus and throws, in that order because
// nothing after the throw runs.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_idLastControl && ::IsWindow(m_idLastControl)) {
    ::SetFocus(m_idLastControl);
    if (m_bEditLastControl) ::SendMessage(m_idLastControl, EM_SETSEL, 0, -1);
  }
  throw CUserException();
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND ctl = dx->PrepareEditCtrl(id);
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) dx->m_pDlgWnd->GetDlgItemText(id, value);
  else ::SetWindowText(ctl, value);
}

// The size counts the terminating zero: a buffer of 8 takes up to 7 bytes of text. A null buffer
// or a size below 1 transfers nothing.
void DDX_Text(CDataExchange* dx, int id, char* buffer, int size) {
  HWND ctl = dx->PrepareEditCtrl(id);
  if (!ctl || !buffer || size <= 0) return;
  if (dx->m_bSaveAndValidate) {
    CString s;
    dx->m_pDlgWnd->GetDlgItemText(id, s);
    std::string cut = wp::TruncateBytes(s.view(), size_t(size - 1), CP_UTF8);
    std::memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = 0;
  } else {
    ::SetWindowText(ctl, buffer);
  }
}

void DDX_Text(CDataExchange* dx, int id, int& value) { TextInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { TextInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, long& value) { TextInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, unsigned long& value) { TextInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, short& value) { TextInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, BYTE& value) { TextInteger(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, double& value) { TextFloating(dx, id, value, DBL_DIG); }
// Shows the digits a float can reliably hold, so 0.1f appears as 0.1 and not as 0.100000001.
void DDX_Text(CDataExchange* dx, int id, float& value) { TextFloating(dx, id, value, FLT_DIG); }

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND ctl = dx->PrepareCtrl(id);
  if (!ctl) return;
  // The button state is stored as it is, so a three-state box can also yield 2.
  if (dx->m_bSaveAndValidate) value = int(::SendMessage(ctl, BM_GETCHECK, 0, 0));
  else ::SendMessage(ctl, BM_SETCHECK, WPARAM(value), 0);
}

// Walks the children in creation order from the first button to the next group. The value counts
// radio buttons alone, starting at 0; when loading, -1 unchecks them all.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND first = dx->PrepareCtrl(id);
  if (!first) return;
  WindowImpl* parent = WindowImpl::From(::GetParent(first));
  if (!parent) return;
  auto& kids = parent->children;
  auto it = std::find(kids.begin(), kids.end(), first);
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (; it != kids.end(); ++it, ++index) {
    // The first button normally carries WS_GROUP itself, so the style ends the walk only from the
    // second child on.
    if (it != std::find(kids.begin(), kids.end(), first) && (wp::GetWindowStyle(*it) & WS_GROUP)) break;
    UINT code = UINT(::SendMessage(*it, WM_GETDLGCODE, 0, 0));
    if (!(code & DLGC_RADIOBUTTON)) {
      // Cancels the increment of the loop, so other controls take no index. In the order radio,
      // label, radio, the second radio button gets 1.
      --index;
      continue;
    }
    if (dx->m_bSaveAndValidate) {
      if (::SendMessage(*it, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessage(*it, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND ctl = dx->PrepareCtrl(id);
  if (!ctl) return;
  // With nothing selected the control answers CB_ERR, so the index becomes -1; loading -1 clears
  // the selection again.
  if (dx->m_bSaveAndValidate) index = int(::SendMessage(ctl, CB_GETCURSEL, 0, 0));
  else ::SendMessage(ctl, CB_SETCURSEL, WPARAM(index), 0);
}

namespace {

// Saving takes the text shown in the box. Loading selects a matching entry: a prefix is enough for
// CB_SELECTSTRING, while the exact variant needs the whole string.
void ComboString(CDataExchange* dx, int id, CString& value, bool exact) {
  HWND ctl = dx->PrepareCtrl(id);
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) {
    dx->m_pDlgWnd->GetDlgItemText(id, value);
    return;
  }
  LRESULT i = ::SendMessage(ctl, exact ? CB_FINDSTRINGEXACT : CB_SELECTSTRING, WPARAM(-1),
                            reinterpret_cast<LPARAM>(value.GetString()));
  // CB_FINDSTRINGEXACT just reports the position, so the entry still has to be selected;
  // CB_SELECTSTRING has already done that.
  if (exact && i != LRESULT(CB_ERR)) ::SendMessage(ctl, CB_SETCURSEL, WPARAM(i), 0);
  // A value missing from the list is shown as plain text where the box has an editable field.
  if (i == LRESULT(CB_ERR)) ::SetWindowText(ctl, value);
}

}  // namespace

void DDX_CBString(CDataExchange* dx, int id, CString& value) { ComboString(dx, id, value, false); }
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) { ComboString(dx, id, value, true); }

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  HWND ctl = dx->PrepareCtrl(id);
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) index = int(::SendMessage(ctl, LB_GETCURSEL, 0, 0));
  else ::SendMessage(ctl, LB_SETCURSEL, WPARAM(index), 0);
}

void DDX_LBString(CDataExchange* dx, int id, CString& value) {
  HWND ctl = dx->PrepareCtrl(id);
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) {
    int i = int(::SendMessage(ctl, LB_GETCURSEL, 0, 0));
    // Cleared first, so a list without a selection yields an empty string.
    value.Empty();
    if (i < 0) return;
    int n = int(::SendMessage(ctl, LB_GETTEXTLEN, WPARAM(i), 0));
    // LB_GETTEXT also writes a terminating zero, hence one byte more than the text; ReleaseBuffer
    // then sets the length back to n.
    char* buf = value.GetBufferSetLength(n + 1);
    ::SendMessage(ctl, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
    value.ReleaseBuffer(n);
  } else {
    ::SendMessage(ctl, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString()));
  }
}

void DDX_Scroll(CDataExchange* dx, int id, int& value) {
  HWND ctl = dx->PrepareCtrl(id);
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) value = int(::SendMessage(ctl, SBM_GETPOS, 0, 0));
  else ::SendMessage(ctl, SBM_SETPOS, WPARAM(value), TRUE);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // Later exchanges find the object attached and leave at once, so the control is not subclassed
  // twice.
  if (control.m_hWnd) return;
  HWND ctl = dx->PrepareCtrl(id);
  if (ctl && !control.SubclassWindow(ctl)) qCWarning(lcUiDlg) << "control" << id << "could not be attached";
}

// Must directly follow the DDX_Text of the same field: when loading, it sets the typing limit on
// the edit control prepared last.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int max) {
  if (dx->m_bSaveAndValidate) {
    // Characters, as the user counts them, not bytes.
    int chars = int(QString::fromUtf8(value.GetString()).size());
    // The count is in UTF-16 units, so 宋体 counts as 2 although it takes 6 bytes in UTF-8. Exactly
    // max is still accepted.
    if (chars > max) {
      CString n;
      n.Format("%d", max);
      CString text("请输入不超过 %1 个字符。");
      text.Replace("%1", n);
      Complain(text);
      dx->Fail();
    }
  } else if (dx->m_idLastControl && dx->m_bEditLastControl) {
    ::SendMessage(dx->m_idLastControl, EM_LIMITTEXT, WPARAM(max), 0);
  }
}

// These wrappers fix the type for MinMax and hand over both messages; it uses the integer text
// here and the number text for double and float.
void DDV_MinMaxInt(CDataExchange* dx, int v, int a, int b) { MinMax(dx, v, a, b, kIntRange, kNumberRange); }
void DDV_MinMaxUInt(CDataExchange* dx, UINT v, UINT a, UINT b) { MinMax(dx, v, a, b, kIntRange, kNumberRange); }
void DDV_MinMaxLong(CDataExchange* dx, long v, long a, long b) { MinMax(dx, v, a, b, kIntRange, kNumberRange); }
void DDV_MinMaxDWord(CDataExchange* dx, DWORD v, DWORD a, DWORD b) { MinMax(dx, v, a, b, kIntRange, kNumberRange); }
void DDV_MinMaxShort(CDataExchange* dx, short v, short a, short b) { MinMax(dx, v, a, b, kIntRange, kNumberRange); }
void DDV_MinMaxByte(CDataExchange* dx, BYTE v, BYTE a, BYTE b) { MinMax(dx, v, a, b, kIntRange, kNumberRange); }
void DDV_MinMaxDouble(CDataExchange* dx, double v, double a, double b) {
  MinMax(dx, v, a, b, kIntRange, kNumberRange);
}
void DDV_MinMaxFloat(CDataExchange* dx, float v, float a, float b) { MinMax(dx, v, a, b, kIntRange, kNumberRange); }
