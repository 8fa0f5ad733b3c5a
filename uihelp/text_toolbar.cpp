/*
 * Builds a tool bar from a resource and labels its buttons from the string table. Creation sets
 * the label mode, makes the window, loads the resource and sets the labels, and then ApplyIconSize
 * picks the image strip and sizes for big or small icons. SetBigIconShow works before creation
 * too: it stores the choice, which creation applies.
 */
#include "text_toolbar.h"

#include <cstring>

#include "resources.h"

namespace {

// TEXTLABEL_BELOW (2) becomes 1; TEXTLABEL_RIGHT (3) and unknown values become 2.
int ModeOf(int labelMode) {
  switch (labelMode) {
    case TEXTLABEL_NONE: return 0;
    case TEXTLABEL_BELOW: return 1;
    default: return 2;
  }
}

}  // namespace

IMPLEMENT_DYNAMIC(CTextToolBar, CGuiToolBarWnd)

CTextToolBar::CTextToolBar() = default;
CTextToolBar::~CTextToolBar() = default;

BOOL CTextToolBar::CreateTextToolBar(CWnd* parent, UINT id, UINT resourceId, int bigBitmap, int smallBitmap,
                                     int labelMode, DWORD ctrlStyle, DWORD style) {
  labelMode_ = ModeOf(labelMode);
  if (!CreateEx(parent, ctrlStyle, style, CRect(0, 0, 0, 0), id)) return FALSE;
  if (!LoadToolBar(resourceId)) return FALSE;
  resourceId_ = resourceId;
  // Kept because ApplyIconSize overwrites imageSize_.
  resourceImage_ = imageSize_;
  bigBitmap_ = bigBitmap;
  smallBitmap_ = smallBitmap;
  for (int i = 0; i < GetCount(); ++i) {
    UINT cmd = GetItemID(i);
    const char* text = cmd ? wp::ui::FindString(cmd) : nullptr;
    if (!text) continue;
    const char* nl = std::strrchr(text, '\n');
    SetButtonText(i, nl ? nl + 1 : text);
  }
  ApplyIconSize();
  return TRUE;
}

void CTextToolBar::SetBigIconShow(BOOL big) {
  big_ = big != FALSE;
  if (m_hWnd && resourceId_) ApplyIconSize();
}

void CTextToolBar::ApplyIconSize() {
  int strip = big_ ? bigBitmap_ : smallBitmap_;
  if (strip >= 0) LoadBitmap(UINT(strip));
  else LoadBitmap(resourceId_);
  // Small images are capped at 16 a side: 24 by 22 becomes 16 by 16, while 16 by 15 stays.
  CSize shown = big_ ? resourceImage_ : CSize(std::min<int>(16, resourceImage_.cx), std::min<int>(16, resourceImage_.cy));
  // A strip of its own for the size is drawn as it is; the resource's is
  // scaled.
  imageSize_ = strip >= 0 ? shown : resourceImage_;
  imageDrawSize_ = shown;
  SetSizes(CSize(shown.cx + 7, shown.cy + 7), imageSize_);
}

void CTextToolBar::ToggleTextLabel(int labelMode) {
  // TEXTLABEL_NONE would show nothing, so hidden labels then come back in mode 2.
  SetLabelMode(IsTextLabelVisible() ? 0 : (ModeOf(labelMode) == 0 ? 2 : ModeOf(labelMode)));
}
