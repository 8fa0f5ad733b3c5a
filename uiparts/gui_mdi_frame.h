// The frame base of uiparts: an MDI frame whose menu is shown by a menu
// bar of the library (in the dark look, with the frame's caption and the
// close box of a maximised child), and a row of tabs above the client with
// one tab per child frame.
#pragma once

#include <vector>

#include "frame.h"
#include "uiparts_export.h"

// The default id of the menu bar.
inline constexpr UINT AFX_IDW_MENUBAR = 0xE8F0;

class UIPARTS_API CMenuBar : public CFrameMenuBar {
  DECLARE_DYNAMIC(CMenuBar)

 public:
  CMenuBar();
  ~CMenuBar() override;

  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_MENUBAR);
  // A picture behind the titles (null: the plain look); with showTitle the
  // frame's caption is drawn in the room right of the titles.
  void SetBackAndTitle(HBITMAP background, BOOL showTitle = TRUE);
  // The caption buttons of a frame whose title bar this is: a picture of
  // the minimise, maximise, restore and close buttons side by side, each
  // as shown above as under the mouse; and the picture of the close box of
  // a maximised child (null: the drawn one). Not owned.
  void SetCaptionButtons(HBITMAP buttons, HBITMAP childClose);
  // Repaints the caption (after the frame's text changed).
  void InvalidateCaption();
  // The caption's and the child close box's rectangles (empty: none).
  CRect CaptionRect() const;
  CRect ChildCloseRect() const;
  // The caption buttons, left to right.
  enum CaptionButton { kMinimise, kMaximise, kClose, kCaptionButtons };
  CRect CaptionButtonRect(int button) const;
  // The caption button at a client point, -1 for none.
  int CaptionButtonAt(CPoint point) const;

 protected:
  void DrawBackground(CDC* dc, const CRect& rect) override;
  void DrawTitle(CDC* dc, int index, const CRect& rect, bool hot, bool open) override;
  void DrawCaptionButtons(CDC* dc);
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT OnNcHitTest(CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnCaptureChanged(CWnd* wnd) override;
  // The maximised active child of the frame, or null.
  CWnd* MaximisedChild() const;
  // The room right of the titles that the caption may take.
  int CaptionRight() const;

  HBITMAP background_ = nullptr;
  bool showTitle_ = false;
  HBITMAP buttons_ = nullptr;
  HBITMAP childClose_ = nullptr;
  int hotButton_ = -1;      // under the mouse as the bar saw it last
  int pressedButton_ = -1;  // pressed, until the button comes up
};

// The tabs of the child frames: one per visible child in the order they
// came, the active one marked; a click activates its child.
class UIPARTS_API CGuiMDITabbed : public CWnd {
  DECLARE_DYNAMIC(CGuiMDITabbed)

 public:
  CGuiMDITabbed();
  ~CGuiMDITabbed() override;

  BOOL Create(CMDIFrameWnd* frame);
  // Takes the children, their titles and the active one again.
  void UpdateWindows();
  int GetCount() const { return int(tabs_.size()); }
  HWND GetTabWindow(int index) const;
  CString GetTabText(int index) const;
  int GetActiveTab() const;
  void GetTabRect(int index, LPRECT rect) const;
  int Height() const;

 protected:
  struct Tab {
    HWND child = 0;
    std::string text;
  };
  std::vector<CRect> Layout() const;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CMDIFrameWnd* frame_ = nullptr;
  std::vector<Tab> tabs_;
  HWND active_ = 0;
};

class UIPARTS_API CGuiMDIFrame : public CMDIFrameWnd {
  DECLARE_DYNAMIC(CGuiMDIFrame)

 public:
  CGuiMDIFrame();
  ~CGuiMDIFrame() override;

  // Loads the menu and shows it in the menu bar (the frame's own strip
  // goes): 0, or -1 when the menu or the bar cannot be made.
  virtual int InitMenu(UINT menuId);
  void EnableDocking(DWORD style) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL DestroyWindow() override;
  // Lays the bars out, then the tabs above the client.
  void RecalcLayout(BOOL notify = TRUE) override;

  CMenuBar m_wndMenuBar;
  CGuiMDITabbed m_MdiTabbed;

 protected:
  CFrameMenuBar* KeyboardMenuBar() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
};
