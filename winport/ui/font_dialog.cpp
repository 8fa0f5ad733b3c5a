#include "font_dialog.h"

#include <cmath>

#include <QFontDialog>

#include "gdi_private.h"
#include "text_codec.h"
#include "ui_qt.h"
#include "wnd.h"

namespace {

wp::ui::FontDialogHook g_hook = nullptr;

// The chosen font as a LOGFONT; what a Qt font does not say (character set,
// quality) stays as it was.
LOGFONT LogFontOf(const QFont& font, LOGFONT lf) {
  wp::CopyToField(lf.lfFaceName, sizeof lf.lfFaceName, font.family().toUtf8().constData(), CP_UTF8);
  int pixels = font.pixelSize();
  // Point sizes count at the 96 dots per inch the drawing code assumes.
  if (pixels <= 0) pixels = int(std::lround(font.pointSizeF() * 96.0 / 72.0));
  lf.lfHeight = -std::max(1, pixels);
  lf.lfWidth = 0;
  lf.lfWeight = LONG(font.weight());
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfUnderline = font.underline() ? 1 : 0;
  lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
  return lf;
}

}  // namespace

namespace wp::ui {

void SetFontDialogHook(FontDialogHook hook) { g_hook = hook; }

}  // namespace wp::ui

CFontDialog::CFontDialog(const LOGFONT* initial, DWORD flags, CDC*, CWnd* parent)
    : m_lf(initial ? *initial : wp::ui::DefaultGuiLogFont()), m_nFlags(flags), parent_(parent) {}

INT_PTR CFontDialog::DoModal() {
  if (g_hook) return g_hook(parent_, m_lf) ? IDOK : IDCANCEL;
  wp::ui::EnsureApplication();
  QWidget* owner = parent_ ? wp::ui::WidgetOf(parent_->m_hWnd) : nullptr;
  QFontDialog dialog(wp::ui::FontFromLogFont(m_lf), owner);
  dialog.setWindowTitle(QString::fromUtf8("字体"));
  if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
  m_lf = LogFontOf(dialog.selectedFont(), m_lf);
  return IDOK;
}

void CFontDialog::GetCurrentFont(LOGFONT* font) const {
  if (font) *font = m_lf;
}
