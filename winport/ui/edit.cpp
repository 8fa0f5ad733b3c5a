// The edit control: a Qt text field hosted in the window. Its text, the
// selection, the limit, read-only and password modes, digits-only input and
// the modified flag answer the original's messages; keys pass the window's
// messages first (a subclass may eat them); EN_CHANGE, EN_SETFOCUS and
// EN_KILLFOCUS reach the parent; the parent's WM_CTLCOLOREDIT (or
// WM_CTLCOLORSTATIC when read-only or disabled) colours it.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "control_util.h"
#include "host_private.h"

namespace wp::ui {
namespace {

// Create sets either line or multi; before that both are null, so the code tests them. settingText
// is true while the program writes text, which keeps textChanged from marking a user's edit.
// lastText and lastBack are the colours last put in the palette.
struct EditData : ControlData {
  QLineEdit* line = nullptr;
  QPlainTextEdit* multi = nullptr;
  bool modified = false;
  bool settingText = false;
  UINT limit = 30000;
  WORD leftMargin = 0, rightMargin = 0;
  COLORREF lastText = CLR_INVALID, lastBack = CLR_INVALID;
};

// Makes the data on first use. The cast relies on w.data holding nothing but an EditData for a
// window of this class.
EditData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<EditData>();
  return static_cast<EditData&>(*w.data);
}

QWidget* Editor(EditData& d) { return d.line ? static_cast<QWidget*>(d.line) : d.multi; }

QString TextNow(EditData& d) {
  if (d.line) return d.line->text();
  if (d.multi) return d.multi->toPlainText();
  return QString();
}

// The parent's colours, asked when the field is about to paint.
class ColourFilter : public QObject {
 public:
  ColourFilter(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}
  // Only prepares the palette: returning false lets the editor go on to paint itself with it.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    WindowImpl* w = WindowImpl::From(hwnd_);
    if (!w) return false;
    EditData& d = DataOf(*w);
    // A memory DC for the parent to set its colours in; nothing is drawn on it here.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    bool grey = (w->Style() & ES_READONLY) || !IsWindowEnabled(hwnd_);
    HBRUSH b = AskCtlColor(*w, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    COLORREF text = dc.GetTextColor();
    COLORREF back = dc.GetBkColor();
    // A solid brush from the parent decides the background over the DC's background colour.
    if (GdiData* g = Lookup(b, GdiKind::Brush); g && g->brush.lbStyle == BS_SOLID) back = g->brush.lbColor;
    // Setting a palette makes the widget repaint, so doing it without a change would have each
    // paint ask for the next.
    if (text != d.lastText || back != d.lastBack) {
      d.lastText = text;
      d.lastBack = back;
      QWidget* widget = Editor(d);
      QPalette pal = widget->palette();
      pal.setColor(QPalette::Text, ToQColor(text));
      pal.setColor(QPalette::Base, ToQColor(back));
      widget->setPalette(pal);
    }
    return false;
  }

 private:
  HWND hwnd_;
};

// Brings the editor in line with the window's style bits. They are the record of these modes, so
// it has to run after a style change.
void ApplyStyle(WindowImpl& w) {
  EditData& d = DataOf(w);
  DWORD style = w.Style();
  if (d.line) {
    d.line->setReadOnly(style & ES_READONLY);
    d.line->setEchoMode((style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
    Qt::Alignment a = Qt::AlignLeft;
    if (style & ES_CENTER) a = Qt::AlignHCenter;
    else if (style & ES_RIGHT) a = Qt::AlignRight;
    d.line->setAlignment(a | Qt::AlignVCenter);
  } else if (d.multi) {
    d.multi->setReadOnly(style & ES_READONLY);
    d.multi->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    d.multi->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // A field that scrolls sideways does not wrap; otherwise lines wrap at the widget's width.
    d.multi->setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap
                                                                      : QPlainTextEdit::WidgetWidth);
  }
}

// The signal handlers capture the window handle and look the window up on each call. A signal that
// comes after the window is gone then finds null and does nothing.
void Create(WindowImpl& w) {
  EditData& d = DataOf(w);
  HWND h = w.Handle();
  DWORD style = w.Style();
  QWidget* editor;
  if (style & ES_MULTILINE) {
    d.multi = new QPlainTextEdit;
    d.multi->setFrameShape(QFrame::NoFrame);
    // Without ES_WANTRETURN the Tab key moves to the next control; with it, Tab is typed into the
    // text.
    d.multi->setTabChangesFocus(!(style & ES_WANTRETURN));
    editor = d.multi;
    QObject::connect(d.multi, &QPlainTextEdit::textChanged, [h] {
      WindowImpl* w = WindowImpl::From(h);
      if (!w) return;
      EditData& d = DataOf(*w);
      // A text area signals textChanged for the program's changes too, so settingText has to tell
      // them apart. The single-line field has textEdited for the user's edits.
      if (!d.settingText) d.modified = true;
      NotifyParent(*w, EN_UPDATE);
      NotifyParent(*w, EN_CHANGE);
    });
  } else {
    d.line = new QLineEdit;
    d.line->setFrame(false);
    editor = d.line;
    QObject::connect(d.line, &QLineEdit::textEdited, [h](const QString& text) {
      WindowImpl* w = WindowImpl::From(h);
      if (!w) return;
      EditData& d = DataOf(*w);
      d.modified = true;
      DWORD style = w->Style();
      // setText does not raise textEdited, so the handler does not call itself. It moves the
      // cursor to the end, hence the saved position: a "b" typed inside "AC" gives "AbC", then
      // "ABC" with the cursor still at 2.
      if (style & (ES_UPPERCASE | ES_LOWERCASE)) {
        QString changed = (style & ES_UPPERCASE) ? text.toUpper() : text.toLower();
        if (changed != text) {
          int at = d.line->cursorPosition();
          d.line->setText(changed);
          d.line->setCursorPosition(at);
        }
      }
    });
    QObject::connect(d.line, &QLineEdit::textChanged, [h](const QString&) {
      WindowImpl* w = WindowImpl::From(h);
      if (!w) return;
      NotifyParent(*w, EN_UPDATE);
      NotifyParent(*w, EN_CHANGE);
    });
  }
  editor->setFont(QtFontOf(ControlFont(w)));
  // The editor is the filter's parent and deletes it when it goes.
  editor->installEventFilter(new ColourFilter(h, editor));
  // A text area paints in its viewport: the colours are asked there.
  if (d.multi) d.multi->viewport()->installEventFilter(new ColourFilter(h, d.multi));
  HostWidget(h, editor);
  // Text the window had before the editor existed is put in as program text, so the field starts
  // unmodified.
  if (!w.text.empty()) {
    d.settingText = true;
    if (d.line) d.line->setText(QString::fromStdString(w.text));
    else d.multi->setPlainText(QString::fromStdString(w.text));
    d.settingText = false;
  }
  ApplyStyle(w);
}

// Turns a message value into a position from 0 to the text's length, where negative or too large
// means the end: with 5 characters, 3 stays 3, while -1 and 9 both give 5.
int Position(EditData& d, WPARAM value) {
  int n = int(TextNow(d).size());
  int v = int(intptr_t(value));
  return v < 0 || v > n ? n : v;
}

LRESULT EditProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  EditData& d = DataOf(w);
  HWND h = w.Handle();
  switch (message) {
    case WM_CREATE: Create(w); return 0;
    case WM_SETTEXT: {
      ::DefWindowProc(h, message, wParam, lParam);
      QString text = QString::fromUtf8(lParam ? reinterpret_cast<const char*>(lParam) : "");
      // The parent still gets EN_CHANGE for this text, but the modified flag ends up clear.
      d.settingText = true;
      if (d.line) d.line->setText(text);
      else if (d.multi) d.multi->setPlainText(text);
      d.settingText = false;
      d.modified = false;
      return TRUE;
    }
    // wParam is the buffer size in UTF-8 bytes with the terminator: for "abcdef" and a size of 4,
    // "abc" is copied and 3 returned.
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      QByteArray utf8 = TextNow(d).toUtf8();
      size_t n = std::min(size_t(utf8.size()), size_t(wParam) - 1);
      std::memcpy(out, utf8.constData(), n);
      out[n] = 0;
      return LRESULT(n);
    }
    // Counts bytes without the terminator, as WM_GETTEXT does. Selection positions count QString
    // units instead: "中" is three bytes here but one position in EM_SETSEL.
    case WM_GETTEXTLENGTH: return LRESULT(TextNow(d).toUtf8().size());
    case WM_SETFONT:
      w.font = reinterpret_cast<HFONT>(wParam);
      if (QWidget* e = Editor(d)) e->setFont(QtFontOf(ControlFont(w)));
      return 0;
    // With 5 characters, 0 and -1 become 0 and 5 and select the whole text.
    case EM_SETSEL: {
      int a = Position(d, wParam), b = Position(d, WPARAM(lParam));
      // A start of -1 selects nothing and puts the cursor at the end.
      if (int(intptr_t(wParam)) == -1) {
        a = b = Position(d, WPARAM(-1));
      }
      // The single-line field takes a start and a length, so the direction is lost; a text area
      // keeps a as the anchor and b as the cursor.
      if (d.line) d.line->setSelection(std::min(a, b), std::abs(b - a));
      else if (d.multi) {
        QTextCursor c = d.multi->textCursor();
        c.setPosition(a);
        c.setPosition(b, QTextCursor::KeepAnchor);
        d.multi->setTextCursor(c);
      }
      return 0;
    }
    // Without a selection both ends are the cursor position. The return value has 16 bits for each
    // end, so positions above 65535 come back whole only through the pointers.
    case EM_GETSEL: {
      int a = 0, b = 0;
      if (d.line) {
        a = d.line->hasSelectedText() ? d.line->selectionStart() : d.line->cursorPosition();
        b = d.line->hasSelectedText() ? a + int(d.line->selectedText().size()) : a;
      } else if (d.multi) {
        QTextCursor c = d.multi->textCursor();
        a = c.selectionStart();
        b = c.selectionEnd();
      }
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(a);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(b);
      return MAKELONG(WORD(a), WORD(b));
    }
    // Unlike WM_SETTEXT this marks the field modified, even for an empty text. wParam, the undo
    // choice, is not read.
    case EM_REPLACESEL: {
      QString text = QString::fromUtf8(lParam ? reinterpret_cast<const char*>(lParam) : "");
      if (d.line) d.line->insert(text);
      else if (d.multi) d.multi->insertPlainText(text);
      d.modified = true;
      return 0;
    }
    // Only stores the number, which WM_CHAR checks; text already there is not cut. Zero stands for
    // the largest limit.
    case EM_LIMITTEXT:
      d.limit = wParam ? UINT(wParam) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT: return LRESULT(d.limit);
    case EM_GETMODIFY: return d.modified ? TRUE : FALSE;
    case EM_SETMODIFY: d.modified = wParam != 0; return 0;
    // The style bit is the one record of this mode: ColourFilter reads it too, to choose the
    // message it asks the parent with.
    case EM_SETREADONLY: {
      DWORD s = w.Style();
      w.SetStyle(wParam ? (s | ES_READONLY) : (s & ~ES_READONLY));
      ApplyStyle(w);
      return TRUE;
    }
    // Only zero or non-zero counts. The character itself is not kept; Qt shows its own mask.
    case EM_SETPASSWORDCHAR: {
      DWORD s = w.Style();
      w.SetStyle(wParam ? (s | ES_PASSWORD) : (s & ~ES_PASSWORD));
      ApplyStyle(w);
      return 0;
    }
    // The left margin is in the low word, the right one in the high word. A side whose flag is
    // missing keeps its earlier value.
    case EM_SETMARGINS:
      if (wParam & EC_LEFTMARGIN) d.leftMargin = LOWORD(DWORD(lParam));
      if (wParam & EC_RIGHTMARGIN) d.rightMargin = HIWORD(DWORD(lParam));
      // A text document keeps one margin all round: the larger of the two.
      if (d.line) d.line->setTextMargins(d.leftMargin, 0, d.rightMargin, 0);
      else if (d.multi) d.multi->document()->setDocumentMargin(qreal(std::max(d.leftMargin, d.rightMargin)));
      return 0;
    case EM_GETMARGINS: return MAKELONG(d.leftMargin, d.rightMargin);
    // Counts paragraphs, not wrapped rows: "a\nb" gives 2 at any width.
    case EM_GETLINECOUNT: return d.multi ? d.multi->document()->blockCount() : 1;
    case EM_CANUNDO: return d.line ? d.line->isUndoAvailable() : d.multi && d.multi->document()->isUndoAvailable();
    case EM_UNDO:
    case WM_UNDO:
      if (d.line) d.line->undo();
      else if (d.multi) d.multi->undo();
      return TRUE;
    case WM_CUT:
      if (d.line) d.line->cut();
      else if (d.multi) d.multi->cut();
      return 0;
    case WM_COPY:
      if (d.line) d.line->copy();
      else if (d.multi) d.multi->copy();
      return 0;
    case WM_PASTE:
      if (d.line) d.line->paste();
      else if (d.multi) d.multi->paste();
      return 0;
    case WM_CLEAR:
      if (d.line) d.line->del();
      else if (d.multi) d.multi->textCursor().removeSelectedText();
      return 0;
    case WM_STYLECHANGED: ApplyStyle(w); return 0;
    case WM_CHAR:
      // Digits-only fields refuse other characters as they are typed; what
      // is there already stays.
      if ((w.Style() & ES_NUMBER) && wParam >= 0x20 && !(wParam >= '0' && wParam <= '9')) {
        MessageBeep(0);
        return 0;
      }
      // The limit holds for typing only; text set by the program may be longer.
      if (wParam >= 0x20 && d.line && !d.line->hasSelectedText() && UINT(d.line->text().size()) >= d.limit) {
        MessageBeep(0);
        return 0;
      }
      ReplayKey(h, message, wParam);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      ReplayKey(h, message, wParam);
      return 0;
    case WM_SETFOCUS:
      if (QWidget* e = Editor(d); e && !e->hasFocus()) e->setFocus(Qt::OtherFocusReason);
      NotifyParent(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // After this EM_GETSEL reports only the cursor position for a single-line field.
      if (d.line) d.line->deselect();
      NotifyParent(w, EN_KILLFOCUS);
      return 0;
    // DLGC_WANTALLKEYS makes a dialog leave Enter and Tab to the field instead of acting on them.
    case WM_GETDLGCODE: {
      UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if ((w.Style() & ES_MULTILINE) && (w.Style() & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    // Enabling changes which colour message the parent is asked with; the repaint makes
    // ColourFilter ask again.
    case WM_ENABLE:
      if (QWidget* e = Editor(d)) e->update();
      return 0;
    case WM_SETCURSOR: SetCursor(LoadCursor(nullptr, IDC_IBEAM)); return TRUE;
    default: return HostedDefault(w, Editor(d), message, wParam, lParam);
  }
}

}  // namespace

// Must run before a CEdit is created, since CEdit::Create asks for the class by this name.
void RegisterEditClass() {
  RegisterBuiltinClass("Edit", CS_DBLCLKS, &EditProc, LoadCursor(nullptr, IDC_IBEAM), COLOR_WINDOW);
}

}  // namespace wp::ui

// The object holds no editing state: the methods below send messages to the window, so they need
// it to exist.
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("Edit", "", style | WS_CHILD, rect, parent, id);
}
void CEdit::SetSel(int start, int end, BOOL) { SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end)); }
// Uses the pointers rather than the packed result, so positions above 65535 arrive uncut.
void CEdit::GetSel(int& start, int& end) const {
  DWORD a = 0, b = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  start = int(a);
  end = int(b);
}
DWORD CEdit::GetSel() const { return DWORD(SendMessage(EM_GETSEL)); }
void CEdit::ReplaceSel(const char* text, BOOL canUndo) {
  SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
}
void CEdit::SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
UINT CEdit::GetLimitText() const { return UINT(SendMessage(EM_GETLIMITTEXT)); }
BOOL CEdit::GetModify() const { return BOOL(SendMessage(EM_GETMODIFY)); }
void CEdit::SetModify(BOOL modified) { SendMessage(EM_SETMODIFY, WPARAM(modified)); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return BOOL(SendMessage(EM_SETREADONLY, WPARAM(readOnly))); }
// The cast to BYTE keeps a negative char from being sign-extended. A zero shows the text plainly
// again.
void CEdit::SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, WPARAM(BYTE(ch))); }
int CEdit::GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
void CEdit::Clear() { SendMessage(WM_CLEAR); }
void CEdit::Copy() { SendMessage(WM_COPY); }
void CEdit::Cut() { SendMessage(WM_CUT); }
void CEdit::Paste() { SendMessage(WM_PASTE); }
BOOL CEdit::Undo() { return BOOL(SendMessage(EM_UNDO)); }
