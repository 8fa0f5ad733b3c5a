/*
 * Draws one star into the caller's context and returns the box it takes; the text colour stays
 * changed afterwards.
 */
#include "mine_marker.h"

#include "app_fonts.h"
#include "profile.h"

CRect DrawMineMarker(CDC* dc, const CRect& anchor, BOOL highlighted) {
  CFont* oldFont = SelectSimSunFont(dc, 8);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const UINT oldAlign = dc->SetTextAlign(TA_CENTER | TA_TOP);
  dc->SetTextColor(AfxGetProfile().GetColor(highlighted ? 24 : 25));
  dc->TextOut(anchor.left + anchor.Width() / 2, anchor.top + 1, "★", -1);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
  // An anchor 5 wide at left 100 gives a right edge of 107.
  const int right = anchor.Width() < 8 ? anchor.left + 7 : anchor.right;
  return CRect(anchor.left, anchor.top, right, anchor.top + 16);
}
