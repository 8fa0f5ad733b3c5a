// Menus: items with ids, states and sub-menus behind menu handles, loaded
// from the resource tables or built in code, and shown as Qt pop-up menus.
// TrackPopupMenu asks the owner to prepare each pop-up (WM_INITMENUPOPUP)
// and then returns the chosen command (TPM_RETURNCMD) or posts it to the
// owner as WM_COMMAND.
#pragma once

#include <vector>

#include "geometry.h"
#include "resources.h"
#include "win_string.h"
#include "winport_ui_export.h"

class CWnd;

class WINPORT_UI_API CMenu {
 public:
  CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  // Destroys a menu this object made or attached.
  virtual ~CMenu();

  HMENU m_hMenu = nullptr;
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }
  // The permanent wrapper of a handle (it never destroys the menu).
  static CMenu* FromHandle(HMENU menu);
  // The system menu of a window (its close item can be greyed).
  static CMenu* SystemMenuOf(HWND hwnd);

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(UINT id);
  BOOL DestroyMenu();
  BOOL Attach(HMENU menu);
  HMENU Detach();

  // Popups are given by handle in idOrPopup with MF_POPUP.
  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const char* text = nullptr);
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, const char* text = nullptr);
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, const char* text = nullptr);
  BOOL RemoveMenu(UINT position, UINT flags);
  BOOL DeleteMenu(UINT position, UINT flags);
  // The previous state (MF_ENABLED/MF_GRAYED/MF_DISABLED or MF_CHECKED), or
  // -1 (0xFFFFFFFF) when no such item.
  UINT EnableMenuItem(UINT item, UINT flags);
  UINT CheckMenuItem(UINT item, UINT flags);
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);
  BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE);
  int GetMenuItemCount() const;
  // 0 for a separator, -1 for a pop-up.
  UINT GetMenuItemID(int position) const;
  UINT GetMenuState(UINT item, UINT flags) const;
  int GetMenuString(UINT item, char* buffer, int size, UINT flags) const;
  int GetMenuString(UINT item, CString& text, UINT flags) const;
  CMenu* GetSubMenu(int position) const;
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* exclude = nullptr);

 private:
  bool owned_ = true;
};

WINPORT_UI_API HMENU CreateMenu();
WINPORT_UI_API HMENU CreatePopupMenu();
WINPORT_UI_API HMENU LoadMenu(HINSTANCE module, LPCSTR name);
// A menu made from a template in memory.
WINPORT_UI_API HMENU LoadMenuIndirect(const std::vector<MenuItemTemplate>& items);
WINPORT_UI_API BOOL DestroyMenu(HMENU menu);
WINPORT_UI_API BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text);
WINPORT_UI_API BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text);
WINPORT_UI_API BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text);
WINPORT_UI_API BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
WINPORT_UI_API BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
WINPORT_UI_API UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
WINPORT_UI_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
WINPORT_UI_API int GetMenuItemCount(HMENU menu);
WINPORT_UI_API UINT GetMenuItemID(HMENU menu, int position);
WINPORT_UI_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
WINPORT_UI_API HMENU GetSubMenu(HMENU menu, int position);
WINPORT_UI_API BOOL IsMenu(HMENU menu);
WINPORT_UI_API HMENU GetMenu(HWND hwnd);
WINPORT_UI_API HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// With TPM_RETURNCMD the chosen command (0 when none); otherwise nonzero,
// the command having been posted to the owner.
WINPORT_UI_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                   const RECT* exclude);

namespace wp::ui {

// The picture shown beside every menu item of a command id (null: none);
// the menus keep the icon handle, the caller keeps it alive.
WINPORT_UI_API void SetMenuCommandImage(UINT id, HICON icon);
WINPORT_UI_API HICON MenuCommandImage(UINT id);

// Fills a menu from a layout of the resource tables.
WINPORT_UI_API void AppendTemplate(HMENU menu, const std::vector<MenuItemTemplate>& items);

}  // namespace wp::ui
