// Internal: what the built-in controls share: their font, the colours their
// parent gives them, transparent backgrounds, notifications, and a paint
// context set up for them.
#pragma once

#include "controls.h"
#include "dc.h"
#include "wnd_private.h"

namespace wp::ui {

HFONT ControlFont(WindowImpl& w);
// Asks the parent for the control's colours (WM_CTLCOLOR...) with the
// context; the brush it answers (a default one when the parent has none).
HBRUSH AskCtlColor(WindowImpl& w, CDC& dc, UINT message);
// Fills the rectangle with the brush; a hollow or missing brush shows the
// parent's picture under the control instead.
void FillBackground(WindowImpl& w, CDC& dc, HBRUSH brush, const RECT& rect);
void CopyParentBackground(WindowImpl& w, CDC& dc, const RECT& rect);
void NotifyParent(WindowImpl& w, UINT code);
LRESULT NotifyParent(WindowImpl& w, NMHDR& header);
CRect ClientRect(WindowImpl& w);
void Repaint(WindowImpl& w, bool now = false);
CString TextOf(WindowImpl& w);
bool IsFocused(WindowImpl& w);
// The default of a painted control for the messages that only change what
// it shows (text, enabling, size): the general default, then a repaint.
LRESULT RepaintingDefault(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam);
// The text of a list item by the control's length and text messages.
void ItemTextInto(const CWnd& control, UINT lengthMessage, UINT textMessage, int index, CString& text);

// A paint context of a control: the invalid area as clip, the control's
// font selected; the drawn picture reaches the screen when it ends.
class ControlPaint {
 public:
  explicit ControlPaint(WindowImpl& w);
  ~ControlPaint();
  CDC dc;
  PAINTSTRUCT ps{};
};

}  // namespace wp::ui
