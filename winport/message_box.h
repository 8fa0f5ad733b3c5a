// The message box of code without windows: the text goes to the log and
// the default button is the answer. The window library installs a hook
// that shows a real box.
#pragma once

#include <string>

#include "win_types.h"
#include "winport_export.h"

enum : UINT {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONSTOP = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONHAND = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

using MessageBoxHook = int (*)(HWND owner, const char* text, const char* caption, UINT type);

// Texts are UTF-8. Returns the button pressed.
WINPORT_API int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// Caption: the application name.
WINPORT_API int AfxMessageBox(const char* text, UINT type = MB_OK);

namespace wp {

// Null restores the logging stand-in.
WINPORT_API void SetMessageBoxHook(MessageBoxHook hook);
WINPORT_API void SetApplicationName(const std::string& name);
WINPORT_API std::string ApplicationName();
// From now on the name is read from *slot whenever it is not null there
// (the application object's name member, which its code may reassign);
// null unbinds.
WINPORT_API void BindApplicationName(const char* const* slot);
// The button a box of this type answers with when nobody presses one.
WINPORT_API int DefaultButton(UINT type);

}  // namespace wp
