// The HTML view: a view whose client area is a web browser control. It
// navigates the browser for its owner and turns the browser's events into
// virtual functions a derived view overrides.
#pragma once

#include "doc_view.h"
#include "web_browser.h"

class WINPORT_WEB_API CHtmlView : public CView {
  DECLARE_DYNAMIC(CHtmlView)

 public:
  CHtmlView();
  ~CHtmlView() override;

  // Loads the address. Flags, target frame, headers and post data are
  // accepted and not used, as the browser control does.
  virtual void Navigate(const char* url, DWORD flags = 0, const char* targetFrame = nullptr,
                        const char* headers = nullptr, const void* postData = nullptr, DWORD postDataLength = 0);
  void Refresh();
  // The address and the title of the page shown now.
  CString GetLocationURL() const;
  CString GetLocationName() const;
  CWebBrowser2& Browser() { return browser_; }

  // The browser paints the whole client area.
  void OnDraw(CDC* dc) override {}

 protected:
  // A page is about to be opened in the main frame: *cancel = TRUE stops it.
  virtual void OnBeforeNavigate2(const char* url, BOOL* cancel) {}
  virtual void OnNavigateComplete2(const char* url) {}
  // The page has loaded (ok FALSE: it could not be loaded).
  virtual void OnDocumentComplete(const char* url, BOOL ok) {}
  virtual void OnTitleChange(const char* title) {}

  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSetFocus(CWnd* old) override;
  BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  static constexpr UINT kBrowserId = 100;
  CWebBrowser2 browser_;
};
