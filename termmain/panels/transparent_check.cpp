/*
 * Draws the background and caption of a check box or radio button in answer to its custom-draw
 * notices. The pre-erase stage moves the context's origin and has the parent paint beneath the
 * button; the pre-paint stage then writes the caption transparently on top.
 */
#include "transparent_check.h"

#include "dc.h"
#include "messages.h"

UINT EraseBkgndExMessage() {
  static const UINT id = ::RegisterWindowMessage("CALVORE_XTOOLBAR_ERASEBKGND_EX");
  return id;
}

namespace {
// Registers the message during static initialisation, before a button first needs it.
[[maybe_unused]] const UINT g_registeredAtStart = EraseBkgndExMessage();
}

void EraseParentBackground(CWnd* parent, CDC* dc, const RECT* rect, int dx, int dy) {
  if (!parent || !dc || !rect) return;
  const int saved = dc->SaveDC();
  // The context's origin has been moved to the parent's coordinates, and
  // clip rectangles are logical: the button's area is the rectangle itself.
  // (Taking dx and dy off it again would clip the whole background away.)
  (void)dx;
  (void)dy;
  dc->IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
  // A zero answer means the parent did not handle the registered message, so the standard erase
  // follows. The clip set above confines both to the button's area.
  if (parent->SendMessage(EraseBkgndExMessage(), WPARAM(dc->GetSafeHdc()), LPARAM(rect)) == 0)
    parent->SendMessage(WM_ERASEBKGND, WPARAM(dc->GetSafeHdc()), LPARAM(rect));
  dc->RestoreDC(saved);
}

POINT TransparentCheckTextPos(DWORD style, const RECT& item, SIZE text) {
  POINT p{};
  if (!(style & BS_PUSHLIKE))
    p.x = item.left + 16;  // beside the check mark
  else if (style & BS_LEFT)
    p.x = item.left + 2;
  else if (style & BS_RIGHT)
    p.x = item.right - text.cx - 2;
  else
    p.x = (item.left + item.right - text.cx) / 2;
  p.y = (item.top + item.bottom - text.cy) / 2;
  // Even heights move the text up one line: in 20 lines a 12 high text starts at 3 instead of 4,
  // in 21 lines it stays at 4. The test keeps it from rising above the item's top.
  if ((item.bottom - item.top) % 2 == 0 && p.y > item.top) p.y -= 1;
  return p;
}

BOOL CTransparentCheck::OnReflectedNotify(NMHDR* header, LRESULT* result) {
  if (!header || header->code != UINT(NM_CUSTOMDRAW)) return CButton::OnReflectedNotify(header, result);
  OnCustomDraw(reinterpret_cast<NMCUSTOMDRAW*>(header), result);
  return TRUE;
}

void CTransparentCheck::OnCustomDraw(NMCUSTOMDRAW* draw, LRESULT* result) {
  *result = CDRF_DODEFAULT;
  CDC* dc = CDC::FromHandle(draw->hdc);
  if (!dc) return;
  if (draw->dwDrawStage == CDDS_PREERASE) {
    CWnd* parent = GetParent();
    if (!parent) return;
    // The parent paints in its own coordinates through a moved origin.
    POINT origin{0, 0};
    MapWindowPoints(parent, &origin, 1);
    // For a button at (30, 40) in its parent, the parent's point (30, 40) now lands on the
    // button's top left corner.
    dc->OffsetWindowOrg(origin.x, origin.y);
    RECT r{draw->rc.left + origin.x, draw->rc.top + origin.y, draw->rc.right + origin.x, draw->rc.bottom + origin.y};
    EraseParentBackground(parent, dc, &r, origin.x, origin.y);
    // The context is used again for later stages, so the origin must go back.
    dc->OffsetWindowOrg(-origin.x, -origin.y);
    return;
  }
  if (draw->dwDrawStage != CDDS_PREPAINT) return;
  const DWORD style = GetStyle();
  const DWORD type = style & 0xF;
  // Other button types keep the default drawing.
  if (type != BS_CHECKBOX && type != BS_AUTOCHECKBOX && type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON) return;
  CString text;
  GetWindowText(text);
  if (!text.IsEmpty()) {
    const CSize size = dc->GetTextExtent(text);
    dc->SetBkMode(TRANSPARENT);
    const POINT p = TransparentCheckTextPos(style, draw->rc, size);
    dc->TextOut(p.x, p.y, text);
  }
  *result = CDRF_SKIPDEFAULT;
}
