// The web browser control on Qt WebEngine: a window that shows a page,
// created by CWnd::CreateControl with the browser's class id (this library
// registers it) or by CWebBrowser2::Create. Its events reach the parent as
// WM_NOTIFY from the control's id with an NMWEBBROWSER, the codes being the
// events' dispatch ids, so an event-sink entry (control id, dispatch id)
// becomes MapNotify(id, dispatch id, handler).
#pragma once

#include "com_base.h"
#include "wnd.h"

#define WINPORT_WEB_API __attribute__((visibility("default")))

// The browser's automation object. Only its identity matters here: a
// new-window request is answered with the application object of the
// browser that is to show the new window.
struct IDispatch : IUnknown {
 protected:
  ~IDispatch() = default;
};
constexpr IID IID_IDispatch = wp::MakeGuid("{00020400-0000-0000-C000-000000000046}");

// The optional arguments of Navigate are accepted and not used.
struct VARIANT;

inline constexpr const char* kWebBrowserClassId = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

// Event codes (WM_NOTIFY codes from the control).
inline constexpr UINT WBN_TITLECHANGE = 113;
inline constexpr UINT WBN_BEFORENAVIGATE2 = 250;
inline constexpr UINT WBN_NEWWINDOW2 = 251;
inline constexpr UINT WBN_NAVIGATECOMPLETE2 = 252;
inline constexpr UINT WBN_DOCUMENTCOMPLETE = 259;
inline constexpr UINT WBN_WINDOWCLOSING = 263;

struct NMWEBBROWSER {
  NMHDR hdr;
  // The address (navigation events) or the title (title change), UTF-8.
  const char* url;
  const char* title;
  // The load succeeded (document complete).
  BOOL ok;
  // New window: the handler stores the application object of the browser
  // that shows the window (with a reference the control releases).
  IDispatch** ppDisp;
  // Before navigation, new window, window closing: TRUE stops it.
  BOOL cancel;
};

class WINPORT_WEB_API CWebBrowser2 : public CWnd {
 public:
  // Dynamic creation under the run-time class name "CWebBrowser2".
  static CWnd* CreateObject();
  static const char* RuntimeClassName() { return "CWebBrowser2"; }

  // The class name and the context are not used.
  BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              CCreateContext* context = nullptr) override;

  // Loads the address (typed addresses without a scheme get one).
  void Navigate(const char* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData, VARIANT* headers);
  void Refresh();
  // With a reference for the caller; null without a window.
  IDispatch* GetApplication();
  void SetVisible(BOOL visible);
  // The address of the page shown now.
  CString GetLocationURL() const;
  // The title of the page shown now.
  CString GetLocationName() const;
};

namespace wp::web {

// Makes sure the browser class is registered (it is at load time; this is
// for programs that link the library statically or call it first).
WINPORT_WEB_API void RegisterWebBrowser();

// Starts the web engine (once), so that the first browser made after that
// finds it running: a program calls it while it waits for the user (a
// sign-on), which takes the engine's start off the way to its first page.
WINPORT_WEB_API void StartWebEngine();

}  // namespace wp::web
