/*
 * Paints a check box or radio button whole in OnPaint: parent background, box, mark, caption. The
 * check value is read from the standard button at each paint, and BoxRect places the box that the
 * caption is then fitted beside.
 */
#include "gui_check_box.h"

namespace {

constexpr int kBox = 13;
constexpr int kGap = 4;

bool IsRadio(DWORD style) {
  // The button types are numbers, not single flags, so they are masked out and compared.
  UINT type = style & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

}  // namespace

CRect CGuiCheckBox::BoxRect(const RECT& client, DWORD style) {
  CRect rc(client);
  // In a client 20 high the 13 pixel box starts at (20 - 13) / 2 = 3 and ends at 16.
  int top = rc.top + (rc.Height() - kBox) / 2;
  if (style & BS_LEFTTEXT) return CRect(rc.right - kBox, top, rc.right, top + kBox);
  return CRect(rc.left, top, rc.left + kBox, top + kBox);
}

void CGuiCheckBox::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  // OnEraseBkgnd paints nothing, so what lies behind the caption has to be drawn first.
  wp::ui::PaintParentBackground(this, &dc, rc);
  const DWORD style = GetStyle();
  const bool enabled = IsWindowEnabled();
  const bool focused = CWnd::GetFocus() == this;
  const UINT state = GetState();
  // The two low bits of the button state hold the check value, 0 to 2.
  const int check = int(state & 3);
  CRect box = BoxRect(rc, style);
  COLORREF frame = !enabled ? uiskin::kBorderDisabled : (hover_.IsIn() || focused) ? uiskin::kAccent : uiskin::kBorder;
  COLORREF fill = (state & BST_PUSHED) ? uiskin::kFacePressed : uiskin::kInputBack;
  COLORREF mark = enabled ? uiskin::kAccent : uiskin::kTextDisabled;
  if (IsRadio(style)) {
    CBrush brush(fill);
    CPen pen(PS_SOLID, 1, frame);
    CBrush* oldBrush = dc.SelectObject(&brush);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.Ellipse(&box);
    if (check == BST_CHECKED) {
      CBrush dot(mark);
      CPen dotPen(PS_SOLID, 1, mark);
      dc.SelectObject(&dot);
      dc.SelectObject(&dotPen);
      CRect in(box);
      in.DeflateRect(4, 4);
      dc.Ellipse(&in);
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
  } else {
    dc.FillSolidRect(&box, fill);
    dc.Draw3dRect(&box, frame, frame);
    if (check == BST_CHECKED) {
      uiskin::DrawCheckMark(&dc, box, mark);
    } else if (check == BST_INDETERMINATE) {
      CRect in(box);
      // Four pixels off each side of the 13 pixel box leave a 5 by 5 square.
      in.DeflateRect(4, 4);
      dc.FillSolidRect(&in, mark);
    }
  }
  CString text = GetWindowTextString();
  if (text.IsEmpty()) return;
  CRect label(rc);
  if (style & BS_LEFTTEXT) label.right = box.left - kGap;
  else label.left = box.right + kGap;
  CFont* old = dc.SelectObject(uiskin::ControlFont(this));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(enabled ? uiskin::kText : uiskin::kTextDisabled);
  dc.DrawText(text, &label, DT_VCENTER | DT_SINGLELINE | ((style & BS_LEFTTEXT) ? DT_RIGHT : DT_LEFT));
  dc.SelectObject(old);
}
