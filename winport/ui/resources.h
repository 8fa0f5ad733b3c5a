// Resources of a deliverable, looked up by the ids the code uses: string
// tables, menus, dialog layouts and tool-bar layouts are tables written in
// C++ and registered at start-up; bitmaps, icons and cursors are images of
// the Qt resource system (or files) registered by id. No resource compiler.
//
// Every table belongs to a module (the program, or a plug-in passing its
// own handle); a look-up with module null searches the current resource
// module first, then every other one.
//
// Strings, dialog layouts, dialog-init data and menus are registered in a
// language (2052 Simplified Chinese, 1028 Traditional Chinese, 0 neutral,
// the default). The plain look-ups find any language of an id, the neutral
// one first, then the user's, then the lowest; the look-ups ...In find one
// language of one module only (a null module there is the program's).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "ui_types.h"
#include "winport_ui_export.h"

// One control of a dialog layout. Positions and sizes are dialog units
// (converted to pixels by the dialog's font, in one place: MapDialogRect).
struct DialogItem {
  std::string className;  // "Button", "Edit", "Static", "ComboBox", "ListBox", "ScrollBar",
                          // "SysListView32", "SysTreeView32", "SysTabControl32",
                          // "msctls_progress32", "msctls_updown32", "msctls_trackbar32",
                          // "SysDateTimePick32", or a registered class
  std::string text;
  int id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;  // WS_CHILD is implied; WS_DISABLED, WS_TABSTOP, WS_GROUP as written
  DWORD exStyle = 0;
  bool visible = true;  // false: created without WS_VISIBLE

  DialogItem() = default;
  DialogItem(std::string cls, std::string caption, int itemId, int ix, int iy, int icx, int icy, DWORD itemStyle = 0,
             DWORD itemExStyle = 0, bool shown = true)
      : className(std::move(cls)), text(std::move(caption)), id(itemId), x(ix), y(iy), cx(icx), cy(icy),
        style(itemStyle), exStyle(itemExStyle), visible(shown) {}
};

struct DialogTemplate {
  std::string caption;
  int cx = 0, cy = 0;  // dialog units
  int x = 0, y = 0;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  DWORD exStyle = 0;
  // Empty: the layout names no font and the dialog has the system's.
  std::string fontFace = "宋体";
  int fontPointSize = 9;
  std::vector<DialogItem> items;
};

// One entry of a dialog's initialisation data: the message sent to the
// control while the dialog is made, with the text as its lParam (the items
// of a combo box or a list box: CB_ADDSTRING, LB_ADDSTRING).
struct DialogInitEntry {
  int controlId = 0;
  UINT message = 0;
  std::string text;
};
using DialogInitData = std::vector<DialogInitEntry>;

struct MenuItemTemplate {
  std::string text;  // empty with id 0: a separator
  UINT id = 0;
  UINT flags = 0;    // MF_GRAYED, MF_CHECKED, MF_POPUP (children used)
  std::vector<MenuItemTemplate> children;

  MenuItemTemplate() = default;
  MenuItemTemplate(std::string caption, UINT itemId = 0, UINT itemFlags = 0,
                   std::vector<MenuItemTemplate> items = {})
      : text(std::move(caption)), id(itemId), flags(itemFlags), children(std::move(items)) {}
};

// One key of an accelerator table: with FVIRTKEY the key is a virtual key
// (with FSHIFT, FCONTROL, FALT as the modifiers that must be down),
// otherwise a character.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct ToolBarTemplate {
  int buttonWidth = 16;
  int buttonHeight = 15;
  std::vector<UINT> ids;  // 0 = separator
};

// Language ids of the resource tables.
inline constexpr WORD LANG_ID_NEUTRAL = 0;
inline constexpr WORD LANG_ID_TRADITIONAL_CHINESE = 1028;
inline constexpr WORD LANG_ID_SIMPLIFIED_CHINESE = 2052;

namespace wp::ui {

// The module the running program's own resources belong to.
WINPORT_UI_API HINSTANCE ProgramModule();
WINPORT_UI_API void SetResourceModule(HINSTANCE module);
WINPORT_UI_API HINSTANCE ResourceModule();

WINPORT_UI_API void RegisterStrings(HINSTANCE module,
                                    std::initializer_list<std::pair<UINT, const char*>> table);
WINPORT_UI_API void RegisterStrings(HINSTANCE module, WORD language,
                                    std::initializer_list<std::pair<UINT, const char*>> table);
WINPORT_UI_API void RegisterString(HINSTANCE module, UINT id, const std::string& text, WORD language = 0);
// Null when no module has the string. The text stays valid until exit.
WINPORT_UI_API const char* FindString(UINT id, HINSTANCE module = nullptr);
WINPORT_UI_API const char* FindStringIn(HINSTANCE module, WORD language, UINT id);

// A string id given a second, different text in one module and language:
// the later registration replaced the earlier one, so whoever registered
// first finds the other's text. Every such replacement since start, in order.
struct StringClash {
  HINSTANCE module;
  UINT id;
  WORD language;
  std::string before, after;
};
WINPORT_UI_API std::vector<StringClash> StringClashes();

WINPORT_UI_API void RegisterDialog(HINSTANCE module, UINT id, DialogTemplate layout, WORD language = 0);
WINPORT_UI_API const DialogTemplate* FindDialog(UINT id, HINSTANCE module = nullptr);
WINPORT_UI_API const DialogTemplate* FindDialogIn(HINSTANCE module, WORD language, UINT id);
// The initialisation data of the dialog layout of the same id and language.
WINPORT_UI_API void RegisterDialogInit(HINSTANCE module, UINT id, DialogInitData entries, WORD language = 0);
WINPORT_UI_API const DialogInitData* FindDialogInit(UINT id, HINSTANCE module = nullptr);
WINPORT_UI_API const DialogInitData* FindDialogInitIn(HINSTANCE module, WORD language, UINT id);

WINPORT_UI_API void RegisterMenu(HINSTANCE module, UINT id, std::vector<MenuItemTemplate> items, WORD language = 0);
WINPORT_UI_API const std::vector<MenuItemTemplate>* FindMenu(UINT id, HINSTANCE module = nullptr);
WINPORT_UI_API const std::vector<MenuItemTemplate>* FindMenuIn(HINSTANCE module, WORD language, UINT id);

// Bytes of a module's "BINARY" resource by id; null when it has none. The
// bytes stay valid until the module is forgotten.
WINPORT_UI_API void RegisterBinary(HINSTANCE module, UINT id, std::string bytes);
WINPORT_UI_API const std::string* FindBinary(UINT id, HINSTANCE module = nullptr);

WINPORT_UI_API void RegisterToolBar(HINSTANCE module, UINT id, ToolBarTemplate layout);
WINPORT_UI_API const ToolBarTemplate* FindToolBar(UINT id, HINSTANCE module = nullptr);

WINPORT_UI_API void RegisterAccelerators(HINSTANCE module, UINT id, std::vector<ACCEL> table);
WINPORT_UI_API const std::vector<ACCEL>* FindAccelerators(UINT id, HINSTANCE module = nullptr);

// An image (bitmap or icon) by id: a Qt resource path (":/...") or a file.
WINPORT_UI_API void RegisterImage(HINSTANCE module, UINT id, const std::string& path);
WINPORT_UI_API std::string FindImage(UINT id, HINSTANCE module = nullptr);

// A cursor by id: an image path and its hot spot.
WINPORT_UI_API void RegisterCursor(HINSTANCE module, UINT id, const std::string& path, int hotX, int hotY);

// Drops every table of a module: a library calls it when it unloads, so
// that a later library given the same handle starts without them.
WINPORT_UI_API void ForgetModule(HINSTANCE module);

}  // namespace wp::ui

WINPORT_UI_API HINSTANCE AfxGetInstanceHandle();
WINPORT_UI_API HINSTANCE AfxGetResourceHandle();
WINPORT_UI_API void AfxSetResourceHandle(HINSTANCE module);
WINPORT_UI_API int LoadString(HINSTANCE module, UINT id, char* buffer, int size);
