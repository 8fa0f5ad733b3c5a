// The command tool bars of uiparts: the library's tool bar in its dark
// look, with drop-down buttons that can open their own menu, and the menu
// manager that gives menu items the images of tool-bar buttons.
#pragma once

#include <map>
#include <vector>

#include "control_bar.h"
#include "uiparts_export.h"

class UIPARTS_API CGuiToolBarWnd : public CToolBar {
  DECLARE_DYNAMIC(CGuiToolBarWnd)

 public:
  CGuiToolBarWnd();
  ~CGuiToolBarWnd() override;

  // Gives the button of id a drop-down arrow. With a menu id the bar opens
  // that menu's first pop-up itself under the button (its frame prepares
  // and receives it); without one the arrow sends TBN_DROPDOWN to the
  // frame.
  BOOL SetButtonDropDown(UINT id, UINT menuId = 0);
  // A picture drawn (stretched) behind the buttons; null: the plain look.
  void SetBackground(HBITMAP picture);

  void OnDropDown(int index) override;

 protected:
  void DrawBackground(CDC* dc, const CRect& rect) override;
  void DrawButton(CDC* dc, int index, const CRect& rect, bool hot, bool pressed) override;
  COLORREF ButtonTextColor(bool enabled) const override;

  std::map<UINT, UINT> dropMenus_;
  HBITMAP background_ = nullptr;
};

// Menus of the frame show the images of tool-bar buttons beside the items
// of the same command.
class UIPARTS_API CCoolMenuManager {
 public:
  CCoolMenuManager();
  ~CCoolMenuManager();
  CCoolMenuManager(const CCoolMenuManager&) = delete;
  CCoolMenuManager& operator=(const CCoolMenuManager&) = delete;

  void Install(CWnd* frame) { frame_ = frame; }
  // Takes the images of the tool-bar resource's buttons (its layout and
  // the bitmap of the same id); FALSE when either is missing.
  BOOL LoadToolbar(UINT resourceId);
  int GetImageCount() const { return int(icons_.size()); }

 private:
  CWnd* frame_ = nullptr;
  std::vector<std::pair<UINT, HICON>> icons_;
};
