// Control bars: windows that a frame places along its edges around the
// view or MDI client (RecalcLayout), each with a fixed size across its
// side: the tool bar (buttons with command ids and images from a bitmap
// strip, separators, check and drop-down buttons), the status bar (panes
// by indicator id, the first one showing the prompts of commands) and the
// frame's menu strip. Their items are enabled, checked and retitled by the
// frame's command-UI update at idle time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "commctrl.h"
#include "menu.h"
#include "wnd.h"

class CFrameWnd;

// ---- framework ids and messages ----
inline constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;
inline constexpr UINT AFX_IDW_CONTROLBAR_LAST = 0xE8FF;
inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
inline constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
inline constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
inline constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
inline constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;
// The frame's own menu strip (a frame whose menu is shown by another bar
// has none).
inline constexpr UINT AFX_IDW_MENU_STRIP = 0xE8FE;
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
inline constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
inline constexpr UINT ID_SEPARATOR = 0;
inline constexpr UINT ID_VIEW_TOOLBAR = 0xE800;
inline constexpr UINT ID_VIEW_STATUS_BAR = 0xE801;
inline constexpr UINT AFX_IDS_APP_TITLE = 0xE000;
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;

inline constexpr UINT WM_SETMESSAGESTRING = 0x0362;  // wParam: string id, or lParam: the text
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;   // wParam: disable items without a handler
inline constexpr UINT WM_INITIALUPDATE = 0x0364;

// Control bar styles (the low word and the gripper bit of the style given
// to a bar's Create; they are kept apart from the window style).
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
inline constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
inline constexpr DWORD CBRS_BORDER_3D = 0x0080;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
inline constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
inline constexpr DWORD CBRS_FLOATING = 0x0001;
inline constexpr DWORD CBRS_GRIPPER = 0x00400000;
inline constexpr DWORD CBRS_ALL = 0x0040FFFF;
inline constexpr DWORD CBRS_NOALIGN = 0;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
inline constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
inline constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;

// ---- tool bar vocabulary ----
inline constexpr DWORD TBSTYLE_BUTTON = 0x00;
inline constexpr DWORD TBSTYLE_SEP = 0x01;
inline constexpr DWORD TBSTYLE_CHECK = 0x02;
inline constexpr DWORD TBSTYLE_GROUP = 0x04;
inline constexpr DWORD TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
inline constexpr DWORD TBSTYLE_DROPDOWN = 0x08;
inline constexpr DWORD TBSTYLE_AUTOSIZE = 0x10;
inline constexpr DWORD TBSTYLE_TOOLTIPS = 0x100;
inline constexpr DWORD TBSTYLE_WRAPABLE = 0x200;
inline constexpr DWORD TBSTYLE_FLAT = 0x800;
inline constexpr DWORD TBSTYLE_LIST = 0x1000;
inline constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
inline constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x1;
inline constexpr UINT TBBS_BUTTON = TBSTYLE_BUTTON;
inline constexpr UINT TBBS_SEPARATOR = TBSTYLE_SEP;
inline constexpr UINT TBBS_CHECKBOX = TBSTYLE_CHECK;
inline constexpr UINT TBBS_GROUP = TBSTYLE_GROUP;
inline constexpr UINT TBBS_CHECKGROUP = TBSTYLE_CHECKGROUP;
// Button states as GetButtonStyle carries them (the high word; disabled is
// the enabled state inverted).
inline constexpr UINT TBBS_CHECKED = 0x00010000;
inline constexpr UINT TBBS_PRESSED = 0x00020000;
inline constexpr UINT TBBS_DISABLED = 0x00040000;
inline constexpr UINT TBBS_HIDDEN = 0x00080000;
inline constexpr UINT TBBS_INDETERMINATE = 0x00100000;
inline constexpr BYTE TBSTATE_CHECKED = 0x01;
inline constexpr BYTE TBSTATE_PRESSED = 0x02;
inline constexpr BYTE TBSTATE_ENABLED = 0x04;
inline constexpr BYTE TBSTATE_HIDDEN = 0x08;
inline constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
inline constexpr LRESULT TBDDRET_DEFAULT = 0;
inline constexpr LRESULT TBDDRET_NODEFAULT = 1;

inline constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
inline constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
inline constexpr UINT TB_PRESSBUTTON = WM_USER + 3;
inline constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
inline constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
inline constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
inline constexpr UINT TB_SETSTATE = WM_USER + 17;
inline constexpr UINT TB_GETSTATE = WM_USER + 18;
inline constexpr UINT TB_GETBUTTON = WM_USER + 23;
inline constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
inline constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
inline constexpr UINT TB_GETITEMRECT = WM_USER + 29;
inline constexpr UINT TB_GETRECT = WM_USER + 51;
inline constexpr UINT TB_SETEXTENDEDSTYLE = WM_USER + 84;
inline constexpr UINT TB_GETEXTENDEDSTYLE = WM_USER + 85;

struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  DWORD_PTR dwData;
  INT_PTR iString;
};

struct NMTOOLBAR {
  NMHDR hdr;
  int iItem;
  TBBUTTON tbButton;
  int cchText;
  char* pszText;
  RECT rcButton;
};

// ---- status bar vocabulary ----
inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_NOBORDERS = 0x0100;
inline constexpr UINT SBPS_POPOUT = 0x0200;
inline constexpr UINT SBPS_OWNERDRAW = 0x1000;
inline constexpr UINT SBPS_DISABLED = 0x04000000;
inline constexpr UINT SBPS_STRETCH = 0x08000000;

class WINPORT_UI_API CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)

 public:
  CControlBar();
  ~CControlBar() override;

  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD style) { m_dwStyle = style & CBRS_ALL; }
  // The sides the bar may be docked at (CBRS_ALIGN_...).
  void EnableDocking(DWORD style) { m_dwDockStyle = style & CBRS_ALIGN_ANY; }
  BOOL IsVisible() const;
  BOOL IsFloating() const { return m_pFloatFrame != nullptr; }
  // Room kept around the items.
  void SetBorders(int left, int top, int right, int bottom);
  CRect GetBorders() const { return borders_; }

  // The bar's size: across a horizontal side its height (the length given
  // as the width), along a vertical one its width.
  virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
  // The items' states from the target's handlers.
  virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler);

  DWORD m_dwStyle = 0;
  DWORD m_dwDockStyle = 0;
  CFrameWnd* m_pDockSite = nullptr;
  CWnd* m_pFloatFrame = nullptr;  // the tool window of a floating bar

 protected:
  // Creates the bar window: the CBRS_ bits of style become the bar style.
  BOOL CreateBar(CWnd* parent, DWORD style, UINT id, const char* text = nullptr);
  // The bar's look: its background and the edges its style asks for.
  virtual void DrawBackground(CDC* dc, const CRect& rect);
  // Shows the text of a command id in the frame's status pane (0: idle).
  void ShowPrompt(UINT id);
  // Paints the background into dc and readies it for the items' texts;
  // the font to select back is returned.
  CFont* PrepareItemsPaint(CDC* dc);
  static CRect RectAt(const std::vector<CRect>& rects, int index);

  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CRect borders_{0, 0, 0, 0};
  UINT promptShown_ = 0;
};

class WINPORT_UI_API CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)

 public:
  CToolBar();
  ~CToolBar() override;

  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT,
                DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect borders = CRect(0, 0, 0, 0),
                UINT id = AFX_IDW_TOOLBAR);
  // The layout of the tool-bar resource and the bitmap of the same id.
  BOOL LoadToolBar(UINT resourceId);
  BOOL LoadBitmap(UINT resourceId);
  // A strip of images of the image size; the bar keeps its own copy.
  BOOL SetBitmap(HBITMAP bitmap);
  // One button per id (ID_SEPARATOR a separator), image indexes in order.
  BOOL SetButtons(const UINT* ids, int count);
  void SetSizes(SIZE button, SIZE image);
  CSize GetButtonSize() const { return buttonSize_; }
  CSize GetImageSize() const { return imageSize_; }

  int GetCount() const { return int(buttons_.size()); }
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT rect) const;
  // Style in the low word (TBBS_ kind), state bits (TBBS_CHECKED ...) above.
  UINT GetButtonStyle(int index) const;
  void SetButtonStyle(int index, UINT style);
  void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
  void SetButtonInfo(int index, UINT id, UINT style, int image);
  BOOL SetButtonText(int index, const char* text);
  CString GetButtonText(int index) const;
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const { return exStyle_; }
  DWORD GetControlStyle() const { return ctrlStyle_; }
  void SetControlStyle(DWORD style);
  // The button under a client point, -1 for none.
  int HitTest(CPoint point) const;

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

  // An arrow part was pressed: by default TBN_DROPDOWN goes to the owner.
  virtual void OnDropDown(int index);
  // Button texts: 0 hidden, 1 below the image, 2 right of it.
  void SetLabelMode(int mode);
  int GetLabelMode() const { return labelMode_; }

 protected:
  struct Button {
    UINT id = 0;
    UINT style = TBBS_BUTTON;  // kind bits and TBSTYLE_DROPDOWN
    BYTE state = TBSTATE_ENABLED;
    int image = -1;
    std::string text;
  };
  const Button* ButtonAt(int index) const;
  // The size of one button; subclasses with text labels grow it.
  virtual CSize ButtonExtent(int index) const;
  virtual void DrawButton(CDC* dc, int index, const CRect& rect, bool hot, bool pressed);
  // The colour of a button's text and drop-down arrow: the system's
  // button text, grey when disabled; a bar of another look gives its own.
  virtual COLORREF ButtonTextColor(bool enabled) const;
  // Draws image `index` of the strip at (x, y); greyed for disabled buttons.
  void DrawImage(CDC* dc, int image, int x, int y, bool disabled, CSize size = CSize(0, 0)) const;
  bool HasImages() const;
  // The rectangles of the buttons in client coordinates (laid out in one
  // row, or one column for a vertical bar).
  std::vector<CRect> Layout() const;
  void Relayout();
  bool Horizontal() const;
  int ArrowWidth() const { return 12; }

  void OnPaint() override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnCaptureChanged(CWnd* wnd) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  std::vector<Button> buttons_;
  CSize buttonSize_{23, 22};
  CSize imageSize_{16, 15};
  CSize imageDrawSize_{0, 0};  // the images drawn at another size (0: their own)
  DWORD ctrlStyle_ = TBSTYLE_FLAT;
  DWORD exStyle_ = 0;
  int hot_ = -1;
  int pressed_ = -1;
  int labelMode_ = 1;
  CPoint lastPoint_;
  bool pressedArrow_ = false;
  bool tracking_ = false;
  struct Images;
  std::unique_ptr<Images> images_;
  CToolTipCtrl tips_;
  void SyncTips();
};

class WINPORT_UI_API CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)

 public:
  CStatusBar();
  ~CStatusBar() override;

  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  // One pane per id; a pane's text starts as the string resource of its
  // id (ID_SEPARATOR: empty). The first pane stretches.
  BOOL SetIndicators(const UINT* ids, int count);
  int GetCount() const { return int(panes_.size()); }
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT rect) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
  UINT GetPaneStyle(int index) const;
  void SetPaneStyle(int index, UINT style);
  BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
  CString GetPaneText(int index) const;

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

 protected:
  struct Pane {
    UINT id = 0;
    UINT style = SBPS_NORMAL;
    int width = 0;  // 0 with the text's width
    std::string text;
  };
  std::vector<CRect> Layout() const;
  virtual void DrawPane(CDC* dc, int index, const CRect& rect);
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  std::vector<Pane> panes_;
};

// The menu strip of a frame: the frame's menu as a row of titles; a click
// (or Alt with the title's marked letter, or F10) opens the title's pop-up
// with the frame as owner, so the frame prepares its items and receives
// the command. Left and right arrows in an open pop-up move to the
// neighbouring title.
class WINPORT_UI_API CFrameMenuBar : public CControlBar {
  DECLARE_DYNAMIC(CFrameMenuBar)

 public:
  CFrameMenuBar();
  ~CFrameMenuBar() override;

  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_MENU_STRIP);
  // The menu shown (not owned); null shows nothing.
  void SetMenu(HMENU menu);
  HMENU GetMenu() const { return menu_; }
  int GetCount() const;
  void GetItemRect(int index, LPRECT rect) const;
  int HitTest(CPoint point) const;
  // Opens the pop-up of a title (with its first item selected when asked);
  // returns when it closed.
  void OpenPopup(int index, bool selectFirst = false);
  // The title whose marked letter is ch (case-insensitive), -1 for none.
  int FindMnemonic(UINT ch) const;
  // The title open now, -1 for none.
  int OpenIndex() const { return open_; }

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override {}

 protected:
  std::vector<CRect> Layout() const;
  // The room left of the first title and right of the last (a caption or
  // buttons of a subclass).
  virtual int LeadingRoom() const { return 2; }
  virtual void DrawTitle(CDC* dc, int index, const CRect& rect, bool hot, bool open);
  void OnPaint() override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnLButtonDown(UINT flags, CPoint point) override;

  HMENU menu_ = nullptr;
  int hot_ = -1;
  int open_ = -1;
  int next_ = -1;  // the title to open after the current pop-up closes
};

namespace wp::ui {

// A menu title without its '&' marks (a doubled '&' stays one).
WINPORT_UI_API std::string StripMnemonic(const std::string& text);
// The letter after a single '&', 0 for none.
WINPORT_UI_API UINT MnemonicOf(const std::string& text);

}  // namespace wp::ui
