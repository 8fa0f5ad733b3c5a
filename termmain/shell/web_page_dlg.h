// The modeless dialog that shows a page of the product's web service. A
// page may set the dialog's client size and caption through options in its
// first kilobyte ("width=", "height=", "notitle="), and a page that leads to
// the update hand-over address passes the person id of its account to the
// terminal, which then closes and starts the updater.
#pragma once

#include <string>

#include "dialog.h"
#include "web_browser.h"

struct WebPageOptions {
  long width = 0, height = 0;
  long notitle = -1;  // -1: not given
};
// The number after the first occurrence of each key, read as atol does.
WebPageOptions ParseWebPageOptions(const std::string& firstBytes);

// The text after "personid=" up to the next "&" (empty when missing).
std::string PersonIdOfHandOver(const std::string& address);

class CWebPageDlg : public CDialog {
 public:
  static constexpr UINT IDD = 102;
  static constexpr UINT IDC_BROWSER = 1556;

  // Creates the dialog window over parent; with a positive width and height
  // its client area gets that size and it is centred on the parent. The
  // slot, when given, holds the dialog until it is gone. Null on failure.
  static CWebPageDlg* CreatePopup(CWnd* parent, int width, int height, CWebPageDlg** slot);

  // Navigates the browser (first reading the page's own options when asked)
  // and shows the dialog.
  void Navigate(const std::string& address, BOOL readOptions);

  CWebBrowser2& Browser() { return browser_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void PostNcDestroy() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CWebPageDlg() = default;
  ~CWebPageDlg() override;
  void ApplyOptions(const WebPageOptions& options);
  void FitBrowser();

  CWebBrowser2 browser_;
  CWebPageDlg** slot_ = nullptr;
};

// Registers dialog 102 (done when the first dialog is made).
void RegisterWebPageDialog();
