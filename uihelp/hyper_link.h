// A static text that opens an address when clicked: drawn underlined over
// whatever its parent shows beneath it, in the link colour, the hover
// colour under the mouse and the visited colour once opened, with the hand
// cursor. The address opens with the desktop's handler; a link without an
// address of its own shows and opens its text.
#pragma once

#include "control_skin.h"
#include "controls.h"
#include "uihelp_export.h"

class UIHELP_API CHyperLink : public uiskin::HoverLit<CStatic> {
 public:
  CHyperLink();

  void SetURL(const CString& url);
  CString GetURL() const { return url_; }
  void SetColours(COLORREF link, COLORREF visited, COLORREF hover);
  COLORREF GetLinkColour() const { return linkColour_; }
  COLORREF GetVisitedColour() const { return visitedColour_; }
  COLORREF GetHoverColour() const { return hoverColour_; }
  void SetVisited(BOOL visited = TRUE);
  BOOL GetVisited() const { return isVisited_; }
  // Opens the address (the text when no address is set); TRUE when the
  // desktop took it, and the link counts as visited.
  BOOL GotoURL();

  void PreSubclassWindow() override;
  HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;
  BOOL OnReflectedCommand(UINT notifyCode) override;

 protected:
  // The one place an address leaves the program.
  virtual BOOL OpenURL(const CString& url);
  int OnCreate(LPCREATESTRUCT cs) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnSetFont(CFont* font, BOOL redraw) override;

 private:
  void Prepare();
  void Underline(CFont* font);

  CString url_;
  COLORREF linkColour_;
  COLORREF visitedColour_;
  COLORREF hoverColour_;
  BOOL isVisited_ = FALSE;
  CFont underlined_;
};
