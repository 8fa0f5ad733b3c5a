// The rich edit control: a hosted QTextEdit that shows plain text (its
// lines end in CR LF to the program, as the text it is given may). The
// paragraph format set with EM_SETPARAFORMAT holds for every paragraph of
// the text, of the text set later too; a text area the user may scroll and
// select in, and type into only without ES_READONLY.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "control_util.h"
#include "dc.h"
#include "host_private.h"
#include "richedit.h"
#include "ui_qt.h"

namespace wp::ui {

int TwipsToPixels(int twips) {
  static const int dpi = [] {
    HDC screen = ::GetDC(0);
    const int d = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ::ReleaseDC(0, screen);
    return d > 0 ? d : 96;
  }();
  // The product is widened so that a large length cannot overflow, and the division cuts toward
  // zero: at 96 dpi, 300 twips give 20 pixels and 100 twips give 6. The resolution is read once,
  // at the first call.
  return int((long long)(twips)*dpi / 1440);
}

namespace {

// view is null until WM_CREATE has run, so code that may be reached earlier has to test it.
// format.dwMask gathers the fields set so far, and settingText marks a text set by the program,
// which is not reported as EN_CHANGE.
struct RichEditData : ControlData {
  QTextEdit* view = nullptr;
  PARAFORMAT2 format{};
  bool settingText = false;
};

RichEditData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<RichEditData>();
  return static_cast<RichEditData&>(*w.data);
}

// Merges only the properties named in the mask; the others keep their values in every paragraph.
void ApplyFormat(RichEditData& d) {
  if (!d.view || !d.format.dwMask) return;
  QTextBlockFormat block;
  if (d.format.dwMask & PFM_SPACEBEFORE) block.setTopMargin(TwipsToPixels(d.format.dySpaceBefore));
  if (d.format.dwMask & PFM_SPACEAFTER) block.setBottomMargin(TwipsToPixels(d.format.dySpaceAfter));
  if (d.format.dwMask & PFM_LINESPACING) {
    const int twips = int(d.format.dyLineSpacing);
    switch (d.format.bLineSpacingRule) {
      case 1: block.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
      case 2: block.setLineHeight(200, QTextBlockFormat::ProportionalHeight); break;
      case 3: block.setLineHeight(TwipsToPixels(twips), QTextBlockFormat::MinimumHeight); break;
      case 4: block.setLineHeight(TwipsToPixels(twips), QTextBlockFormat::FixedHeight); break;
      // dyLineSpacing counts twentieths of a line here, so times 5 makes a percentage: 30 gives
      // 150, one and a half lines.
      case 5: block.setLineHeight(twips * 5, QTextBlockFormat::ProportionalHeight); break;
      default: block.setLineHeight(100, QTextBlockFormat::ProportionalHeight); break;
    }
  }
  QTextCursor all(d.view->document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(block);
}

// WM_GETTEXT and WM_GETTEXTLENGTH both go through here, so the length counts a line break as the
// same two bytes that are copied.
QString PlainText(RichEditData& d) {
  return d.view ? d.view->toPlainText().replace(QChar('\n'), QStringLiteral("\r\n")) : QString();
}

void SetText(RichEditData& d, const char* utf8) {
  if (!d.view) return;
  d.settingText = true;
  // A line break is CR LF, or a lone CR or LF.
  QString text = QString::fromUtf8(utf8 ? utf8 : "");
  // Pairs go first: were a lone CR replaced before them, each CR LF would become two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  d.view->setPlainText(text);
  // The new paragraphs need the stored format again. Merging it also emits textChanged, so this
  // has to stay before the flag is cleared.
  ApplyFormat(d);
  d.settingText = false;
}

void Create(WindowImpl& w) {
  RichEditData& d = DataOf(w);
  HWND h = w.Handle();
  d.view = new QTextEdit;
  d.view->setAcceptRichText(false);
  d.view->setFrameShape(QFrame::NoFrame);
  d.view->setReadOnly(w.Style() & ES_READONLY);
  // setReadOnly chooses interaction flags of its own, so these must be set after it; they keep
  // selection by mouse and keyboard in a read-only text.
  d.view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                  ((w.Style() & ES_READONLY) ? Qt::NoTextInteraction : Qt::TextEditable));
  d.view->setFont(QtFontOf(ControlFont(w)));
  HostWidget(h, d.view);
  // The handler holds the handle and looks the window up at each signal, so a signal that comes
  // after the window is gone does nothing. It is connected before the first SetText, whose flag
  // keeps the initial text from being reported.
  QObject::connect(d.view, &QTextEdit::textChanged, [h] {
    WindowImpl* rw = WindowImpl::From(h);
    if (rw && !DataOf(*rw).settingText) NotifyParent(*rw, EN_CHANGE);
  });
  SetText(d, w.text.c_str());
}

LRESULT RichEditProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  RichEditData& d = DataOf(w);
  HWND h = w.Handle();
  switch (message) {
    case WM_CREATE: Create(w); return 0;
    case WM_SETTEXT:
      ::DefWindowProc(h, message, wParam, lParam);
      SetText(d, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0 || !d.view) return 0;
      const QByteArray utf8 = PlainText(d).toUtf8();
      // wParam is the size of the buffer with its terminator: a text of 4 bytes read into a buffer
      // of 4 gives 3 bytes and a zero, and returns 3.
      const size_t n = std::min(size_t(utf8.size()), size_t(wParam) - 1);
      std::memcpy(out, utf8.constData(), n);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return d.view ? LRESULT(PlainText(d).toUtf8().size()) : 0;
    case EM_SETPARAFORMAT: {
      const auto* f = reinterpret_cast<const PARAFORMAT2*>(lParam);
      if (!f) return FALSE;
      // Fields set earlier and not named by the new format survive: with 0x0C0 stored and 0x100
      // sent, keep is 0x0C0 and the stored mask ends as 0x1C0.
      const DWORD keep = d.format.dwMask & ~f->dwMask;
      const PARAFORMAT2 old = d.format;
      d.format = *f;
      if (keep & PFM_SPACEBEFORE) d.format.dySpaceBefore = old.dySpaceBefore;
      if (keep & PFM_SPACEAFTER) d.format.dySpaceAfter = old.dySpaceAfter;
      if (keep & PFM_LINESPACING) {
        d.format.dyLineSpacing = old.dyLineSpacing;
        d.format.bLineSpacingRule = old.bLineSpacingRule;
      }
      d.format.dwMask |= keep;
      ApplyFormat(d);
      return TRUE;
    }
    case EM_GETPARAFORMAT: {
      auto* f = reinterpret_cast<PARAFORMAT2*>(lParam);
      if (!f) return 0;
      *f = d.format;
      return LRESULT(d.format.dwMask);
    }
    // Counts paragraphs, so a long line wrapped by the view counts once; an empty document has
    // one.
    case EM_GETLINECOUNT: return d.view ? d.view->document()->blockCount() : 1;
    case EM_SETREADONLY: {
      const DWORD s = w.Style();
      w.SetStyle(wParam ? (s | ES_READONLY) : (s & ~ES_READONLY));
      if (d.view) {
        d.view->setReadOnly(wParam != 0);
        d.view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                        (wParam ? Qt::NoTextInteraction : Qt::TextEditable));
      }
      return TRUE;
    }
    case WM_SETFONT:
      w.font = reinterpret_cast<HFONT>(wParam);
      if (d.view) d.view->setFont(QtFontOf(ControlFont(w)));
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      ReplayKey(h, message, wParam);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_HASSETSEL;
    default: return HostedDefault(w, d.view, message, wParam, lParam);
  }
}

}  // namespace

void RegisterRichEditClass() {
  RegisterBuiltinClass("RICHEDIT", CS_DBLCLKS, &RichEditProc, LoadCursor(nullptr, IDC_IBEAM), COLOR_WINDOW);
}

}  // namespace wp::ui

BOOL AfxInitRichEdit() { return TRUE; }

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("RICHEDIT", "", style | WS_CHILD, rect, parent, id);
}
BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT2& format) {
  return BOOL(SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)));
}
// The whole structure is overwritten, whatever mask the caller put in it; the result is the mask
// of the fields set so far.
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT2& format) const {
  return DWORD(SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)));
}
int CRichEditCtrl::GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
void CRichEditCtrl::SetReadOnly(BOOL readOnly) { SendMessage(EM_SETREADONLY, WPARAM(readOnly)); }
