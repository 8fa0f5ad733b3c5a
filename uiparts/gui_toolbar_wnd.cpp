/*
 * Paints a tool bar in dark colours or over a stretched picture, opens a button's own menu when
 * its arrow is pressed, and hands tool-bar images to menu items by command id. SetButtonDropDown
 * fills a map from command to menu which OnDropDown consults at an arrow press; a command not in
 * it goes to the base class. CCoolMenuManager cuts icons out of a tool-bar bitmap, registers them
 * in the library's table of command images and owns them until its destructor.
 */
#include "gui_toolbar_wnd.h"

#include "commctrl.h"
#include "control_skin.h"
#include "dc.h"
#include "frame.h"
#include "resources.h"
#include "skin_draw.h"

namespace {

// The dark look shared by the library's bars.
constexpr COLORREF kBarTop = RGB(40, 42, 48);
constexpr COLORREF kBarBottom = RGB(20, 21, 24);
constexpr COLORREF kHotEdge = RGB(0, 122, 204);
constexpr COLORREF kCheckedFill = RGB(60, 64, 72);

}  // namespace

IMPLEMENT_DYNAMIC(CGuiToolBarWnd, CToolBar)

CGuiToolBarWnd::CGuiToolBarWnd() = default;
CGuiToolBarWnd::~CGuiToolBarWnd() = default;

BOOL CGuiToolBarWnd::SetButtonDropDown(UINT id, UINT menuId) {
  int index = CommandToIndex(id);
  if (index < 0) return FALSE;
  // An arrow takes both the bar-wide extended style and the button's own TBSTYLE_DROPDOWN. Both
  // are or-ed in, so the styles set before stay.
  SetExtendedStyle(GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
  SetButtonStyle(index, GetButtonStyle(index) | TBSTYLE_DROPDOWN);
  if (menuId) dropMenus_[id] = menuId;
  else dropMenus_.erase(id);
  return TRUE;
}

void CGuiToolBarWnd::SetBackground(HBITMAP picture) {
  background_ = picture;
  if (m_hWnd) Invalidate();
}

void CGuiToolBarWnd::OnDropDown(int index) {
  UINT id = GetItemID(index);
  auto it = dropMenus_.find(id);
  if (it == dropMenus_.end()) {
    CToolBar::OnDropDown(index);
    return;
  }
  CMenu menu;
  if (!menu.LoadMenu(it->second)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  CRect r;
  GetItemRect(index, &r);
  ClientToScreen(&r);
  // A docked bar names its dock site as the menu's owner, so that the frame prepares the pop-up
  // and receives its command.
  CWnd* owner = m_pDockSite ? static_cast<CWnd*>(m_pDockSite) : GetOwner();
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, r.left, r.bottom + 1, owner);
}

void CGuiToolBarWnd::DrawBackground(CDC* dc, const CRect& rect) {
  if (background_) {
    uiparts::DrawStretched(dc, background_, rect);
    return;
  }
  CRect r = rect;
  dc->FillGradient(&r, kBarTop, kBarBottom, TRUE);
}

void CGuiToolBarWnd::DrawButton(CDC* dc, int index, const CRect& rect, bool hot, bool pressed) {
  const Button* b = ButtonAt(index);
  if (!b) return;
  if (b->style & TBBS_SEPARATOR) {
    if (Horizontal()) dc->FillSolidRect(rect.left + rect.Width() / 2, rect.top + 3, 1, rect.Height() - 6, RGB(80, 80, 88));
    else dc->FillSolidRect(rect.left + 3, rect.top + rect.Height() / 2, rect.Width() - 6, 1, RGB(80, 80, 88));
    return;
  }
  bool enabled = b->state & TBSTATE_ENABLED;
  // An indeterminate button is painted like a checked one.
  bool checked = b->state & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE);
  if (checked || (pressed && enabled)) dc->FillSolidRect(&rect, kCheckedFill);
  if ((hot && enabled) || checked) dc->Draw3dRect(&rect, kHotEdge, kHotEdge);
  // The base draws image, text and arrow; our edge goes over its own.
  CToolBar::DrawButton(dc, index, rect, false, pressed);
  if ((hot && enabled) || checked) dc->Draw3dRect(&rect, kHotEdge, kHotEdge);
}

// Light on the dark bar, as the menu bar's texts are.
COLORREF CGuiToolBarWnd::ButtonTextColor(bool enabled) const {
  return enabled ? uiskin::kText : uiskin::kTextDisabled;
}

// ---- CCoolMenuManager ----

CCoolMenuManager::CCoolMenuManager() = default;

CCoolMenuManager::~CCoolMenuManager() {
  for (auto& [id, icon] : icons_) {
    // A later registration may have replaced this icon for the same command. Only an entry that
    // still holds it is cleared, and before the icon is destroyed.
    if (wp::ui::MenuCommandImage(id) == icon) wp::ui::SetMenuCommandImage(id, nullptr);
    DestroyIcon(icon);
  }
}

BOOL CCoolMenuManager::LoadToolbar(UINT resourceId) {
  const ToolBarTemplate* layout = wp::ui::FindToolBar(resourceId);
  if (!layout) return FALSE;
  CImageList images;
  if (!images.Create(resourceId, layout->buttonWidth, 0, RGB(192, 192, 192))) return FALSE;
  int image = 0;
  for (UINT id : layout->ids) {
    // An id of 0 is a separator without a picture in the strip: ids a, 0, b take the images 0 and
    // 1.
    if (id == 0) continue;
    if (HICON icon = images.ExtractIcon(image)) {
      icons_.emplace_back(id, icon);
      wp::ui::SetMenuCommandImage(id, icon);
    }
    // Counted even when no icon came out, so that the commands after it keep their own pictures.
    ++image;
  }
  return TRUE;
}

void uiparts::DrawStretched(CDC* dc, HBITMAP picture, const CRect& rect) {
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap* bitmap = CBitmap::FromHandle(picture);
  BITMAP info{};
  bitmap->GetBitmap(&info);
  CBitmap* old = mem.SelectObject(bitmap);
  dc->StretchBlt(rect.left, rect.top, rect.Width(), rect.Height(), &mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  mem.SelectObject(old);
}
