// The standard controls: buttons, statics, edits, combo boxes and list
// boxes. Each is a window class whose behaviour (painting, mouse, keys,
// notifications to the parent) answers the original's messages; the
// classes below are the thin wrappers that send those messages, and the
// base of owner-drawn and subclassed controls.
#pragma once

#include "wnd.h"

class CBitmap;
class CDC;

// The class adds no fields, so check state, style and image have to live with the window itself.
// Two wrappers attached to the same handle therefore see the same button.
class WINPORT_UI_API CButton : public CWnd {
 public:
  // The id comes back in the low word of WM_COMMAND, so only its lower 16 bits can tell controls
  // apart there.
  BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  void SetState(BOOL highlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  // As with BM_SETIMAGE, the result is the handle that was set before, so that the caller can put
  // it back or free it.
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON icon);
  // Owner-drawn buttons paint here (reached by reflection of WM_DRAWITEM).
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  BOOL OnReflectedDrawItem(LPDRAWITEMSTRUCT item) override;
};

class WINPORT_UI_API CStatic : public CWnd {
 public:
  // The default id is -1 cut to 16 bits. Statics created with it share one id and cannot be told
  // apart by it, so give a static its own id if it must be found later.
  BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  BOOL OnReflectedDrawItem(LPDRAWITEMSTRUCT item) override;
};

class WINPORT_UI_API CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // By the EM_SETSEL convention, 0 and -1 select the whole text, and a start of -1 removes the
  // selection.
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  // Packs the start into the low word and the end into the high word, so positions above 65535 do
  // not fit; the form with two references has no such limit.
  DWORD GetSel() const;
  void ReplaceSel(const char* text, BOOL canUndo = FALSE);
  void SetLimitText(UINT max);
  // The value is passed on unchecked: -1 becomes 4294967295. Zero does not forbid typing, since
  // EM_LIMITTEXT takes it as the largest limit.
  void LimitText(int max = 0) { SetLimitText(UINT(max)); }
  UINT GetLimitText() const;
  BOOL GetModify() const;
  void SetModify(BOOL modified = TRUE);
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  void SetPasswordChar(char ch);
  int GetLineCount() const;
  void Clear();
  void Copy();
  void Cut();
  void Paste();
  BOOL Undo();
};

class WINPORT_UI_API CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(const char* text);
  int InsertString(int index, const char* text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  // No buffer size is passed, so the caller must provide GetLBTextLen(index) + 1 bytes: a text of
  // 5 characters needs 6. The CString form spares the caller this.
  int GetLBText(int index, char* buffer) const;
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const;
  // Wide enough for a pointer. The error answer is -1, so a stored -1 cannot be told from a
  // failure.
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  // Matches a prefix, beginning with the item after startAfter and wrapping round to the top; -1
  // searches from the first item. FindStringExact compares the whole text.
  int FindString(int startAfter, const char* text) const;
  int FindStringExact(int startAfter, const char* text) const;
  int SelectString(int startAfter, const char* text);
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  DWORD GetEditSel() const;
  BOOL SetEditSel(int start, int end);
  BOOL LimitText(int max);
  // Index -1 addresses the selection field rather than a list item.
  int SetItemHeight(int index, UINT height);
  int GetItemHeight(int index) const;
  // An override must check itemID before using it as an index, because it is UINT(-1) when there
  // is no item to draw.
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT item);
  BOOL OnReflectedDrawItem(LPDRAWITEMSTRUCT item) override;
  BOOL OnReflectedMeasureItem(LPMEASUREITEMSTRUCT item) override;
};

class WINPORT_UI_API CListBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(const char* text);
  int InsertString(int index, const char* text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  // Asks about one item and is meant for lists with multiple selection; in a single-selection list
  // GetCurSel names the chosen item.
  int GetSel(int index) const;
  int SetSel(int index, BOOL select = TRUE);
  int GetSelCount() const;
  // At most max indices are written, so items needs room for max ints; GetSelCount gives the
  // number to allocate.
  int GetSelItems(int max, int* items) const;
  int GetText(int index, char* buffer) const;
  void GetText(int index, CString& text) const;
  int GetTextLen(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  int FindString(int startAfter, const char* text) const;
  int FindStringExact(int startAfter, const char* text) const;
  int SelectString(int startAfter, const char* text);
  int GetTopIndex() const;
  int SetTopIndex(int index);
  int SetItemHeight(int index, UINT height);
  int GetItemHeight(int index) const;
  int GetItemRect(int index, RECT* rect) const;
  // When the point lies on no item, the nearest item is answered and outside is set, so test
  // outside before treating the result as a hit.
  UINT ItemFromPoint(CPoint point, BOOL& outside) const;
  int SetCaretIndex(int index, BOOL scroll = TRUE);
  int GetCaretIndex() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT item);
  BOOL OnReflectedDrawItem(LPDRAWITEMSTRUCT item) override;
  BOOL OnReflectedMeasureItem(LPMEASUREITEMSTRUCT item) override;
};

// Image kinds of BM_SETIMAGE and STM_SETIMAGE.
inline constexpr int IMAGE_BITMAP = 0;
// LoadImage in cursors.cpp switches on the literal numbers 0, 1 and 2, so these values and its
// cases have to change together.
inline constexpr int IMAGE_ICON = 1;
inline constexpr int IMAGE_CURSOR = 2;
// The DLGC_ values are separate bits that a control combines in its answer to WM_GETDLGCODE: 0x10
// with 0x8 gives 0x18.
inline constexpr UINT DLGC_DEFPUSHBUTTON = 0x10;
inline constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x20;
inline constexpr UINT DLGC_RADIOBUTTON = 0x40;
inline constexpr UINT DLGC_HASSETSEL = 0x8;
inline constexpr UINT WM_STYLECHANGING = 0x007C;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_SETCARETINDEX = 0x019E;
inline constexpr UINT LB_GETCARETINDEX = 0x019F;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
inline constexpr UINT BM_GETIMAGE = 0x00F6;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// Travels by pointer in the lParam of WM_STYLECHANGING, where a handler may alter styleNew before
// the style is applied.
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

namespace wp::ui {

// Paints into the context what the control's parent shows under the
// rectangle (client coordinates of the control): the look of a control
// without a background of its own, for controls that paint themselves.
WINPORT_UI_API void PaintParentBackground(const CWnd* control, CDC* dc, const RECT& rect);

}  // namespace wp::ui
