// What the session library's waiting forms use of the popup text window
// while a blocking operation runs. The window is the run-time class the
// updater registers as "CInfoWnd", so the library makes it without linking
// window code:
//
//   const CRuntimeClass* cls = CRuntimeClass::FromName("CInfoWnd");
//   CObject* object = cls ? cls->CreateObject() : nullptr;
//   IInfoPopup* popup = dynamic_cast<IInfoPopup*>(object);
//   popup->CreatePopup(owner);  popup->SetText(text);
//   ...
//   DestroyWindow(popup->PopupWindow());  // frees the object too
#pragma once

#include "win_types.h"

class IInfoPopup {
 public:
  // Shown, centred over its owner and not activated; 0 when it could not
  // be made (the object is then the caller's to delete).
  virtual BOOL CreatePopup(HWND owner) = 0;
  // One line of text (UTF-8); the window fits itself to it about its centre.
  virtual void SetText(const char* text) = 0;
  virtual HWND PopupWindow() const = 0;

 protected:
  ~IInfoPopup() = default;
};
