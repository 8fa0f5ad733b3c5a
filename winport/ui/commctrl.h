// The common controls the terminal uses: image lists, the report list,
// the tree, the tab strip, the progress bar, the spin buttons and tool
// tips, with the original's wrappers, records and notifications (WM_NOTIFY
// to the parent). The list and the tree are Qt views hosted in the window;
// the others draw themselves.
#pragma once

#include <memory>

#include "controls.h"

// Gives code written for the Win32 common controls and their MFC wrappers the message numbers,
// flags, records and classes it expects. The control classes derive from CWnd and add no data
// members, so a control's contents are reached through its window; CImageList stands apart and
// holds a handle that the ImageList_ functions also take. A control is made with Create, then
// filled through item records, whose mask says which fields count, or through shorter overloads.
// Items name their pictures by index, so the order within an image list matters to the controls
// that use it. Notification records begin with NMHDR, so a parent can read the header first and
// then cast to the full record.
class CDC;
class CBitmap;

// ---- image lists ----
using HIMAGELIST = struct HIMAGELIST__*;
// The colour values equal the bit depth: 0x18 is 24 and 0x20 is 32. ILC_MASK is a separate bit to
// be ORed in, so a 24-bit list with a mask is 0x19.
inline constexpr UINT ILC_MASK = 0x1;
inline constexpr UINT ILC_COLOR = 0x0;
inline constexpr UINT ILC_COLOR24 = 0x18;
inline constexpr UINT ILC_COLOR32 = 0x20;
inline constexpr UINT ILD_NORMAL = 0x0;
inline constexpr UINT ILD_TRANSPARENT = 0x1;

class WINPORT_UI_API CImageList {
 public:
  CImageList() = default;
  // Copying is barred because the handle is a raw pointer: two objects would hold the same list,
  // and deleting it through one would leave the other with a dangling handle.
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  ~CImageList();
  // Null until a list has been created. It is public, so code that assigns it directly must also
  // deal with the handle it overwrites.
  HIMAGELIST m_hImageList = nullptr;
  operator HIMAGELIST() const { return m_hImageList; }
  // Reads the member through this, so it may be called on an object with no list, giving null, but
  // not through a null CImageList pointer.
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  static CImageList* FromHandle(HIMAGELIST list);

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // A strip of images of width cx from a bitmap resource, mask the colour.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL DeleteImageList();
  // The bitmap is cut into images of the list's width; pixels of the mask
  // colour stay transparent. The index of the first image, -1 on failure.
  int Add(CBitmap* bitmap, COLORREF mask);
  int Add(HICON icon);
  BOOL Replace(int index, HICON icon);
  // As in Win32, later images move down by one, so removing image 2 makes the old image 3 the new
  // 2. Items that stored the old index must be updated.
  BOOL Remove(int index);
  int GetImageCount() const;
  BOOL GetImageSize(int* cx, int* cy) const;
  COLORREF SetBkColor(COLORREF color);
  BOOL Draw(CDC* dc, int index, POINT at, UINT style);
  HICON ExtractIcon(int index);
};

WINPORT_UI_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
// A list of images of width cx cut from a module's bitmap (type
// IMAGE_BITMAP); pixels of the mask colour stay transparent. Null when the
// module does not have the bitmap.
WINPORT_UI_API HIMAGELIST ImageList_LoadImage(HINSTANCE module, LPCSTR bitmap, int cx, int grow, COLORREF mask,
                                              UINT type, UINT flags);
WINPORT_UI_API BOOL ImageList_Destroy(HIMAGELIST list);
WINPORT_UI_API int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
// By the Win32 contract an index of -1 appends the icon instead of replacing one, and the result
// is the index used, or -1 on failure.
WINPORT_UI_API int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
WINPORT_UI_API int ImageList_GetImageCount(HIMAGELIST list);
WINPORT_UI_API BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

// ---- the report list ----
inline constexpr UINT LVCF_FMT = 0x1;
inline constexpr UINT LVCF_WIDTH = 0x2;
inline constexpr UINT LVCF_TEXT = 0x4;
inline constexpr UINT LVCF_SUBITEM = 0x8;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr UINT LVIF_TEXT = 0x1;
inline constexpr UINT LVIF_IMAGE = 0x2;
inline constexpr UINT LVIF_PARAM = 0x4;
inline constexpr UINT LVIF_STATE = 0x8;
inline constexpr UINT LVIS_FOCUSED = 0x1;
inline constexpr UINT LVIS_SELECTED = 0x2;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
inline constexpr UINT LVNI_ALL = 0x0;
// The focused and selected search flags have the same values as LVIS_FOCUSED and LVIS_SELECTED;
// LVNI_ALL is zero, so it can't be tested with a bitwise and.
inline constexpr UINT LVNI_FOCUSED = 0x1;
inline constexpr UINT LVNI_SELECTED = 0x2;
inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;
// The automatic widths are negative so that they can't be mistaken for a width in pixels.
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
// A combination of three bits (0x2, 0x4 and 0x8). Test it with a bitwise and; comparing for
// equality misses a hit that sets just one of them.
inline constexpr UINT LVHT_ONITEM = 0xE;
// Puts a state image number into bits 12 to 15, the ones LVIS_STATEIMAGEMASK and
// TVIS_STATEIMAGEMASK cover. Number 2 becomes 0x2000, and shifting the masked state right by 12
// gives 2 back. The field holds 0 to 15; 16 would become 0x10000, outside the mask. In Win32, 0
// means no state image.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

// The LVCF_ bits in mask tell which fields are meaningful, so a field filled in without its bit is
// ignored under the Win32 contract.
struct LVCOLUMN {
  UINT mask;
  int fmt;
  int cx;
  char* pszText;
  int cchTextMax;
  int iSubItem;
};
// Used in both directions. For reading, the caller sets mask, iItem and iSubItem first, and for
// text also supplies pszText with its capacity in cchTextMax. The stateMask limits which bits of
// state take part.
struct LVITEM {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  char* pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
// A change shows in the difference between the two states: with old state 0 and new state 0x2, the
// exclusive or has LVIS_SELECTED set, so the item was just selected.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
// Repeats the fields of NMLISTVIEW in the same order and adds uKeyFlags at the end. Keep the
// common part in step, since handlers may read either record through the other's layout.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};
using PFNLVCOMPARE = int (*)(LPARAM a, LPARAM b, LPARAM sortParam);

class WINPORT_UI_API CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The default width of -1 is also the value of LVSCW_AUTOSIZE, so pass a width when a particular
  // size matters.
  int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  // A bare null as second argument is ambiguous between this overload and the one taking a
  // heading; cast it to the wanted pointer type.
  int InsertColumn(int column, const LVCOLUMN* column_);
  BOOL DeleteColumn(int column);
  int GetColumnWidth(int column) const;
  BOOL SetColumnWidth(int column, int width);
  int GetColumnCount() const;
  int InsertItem(int item, const char* text, int image = -1);
  int InsertItem(const LVITEM* item);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL SetItemText(int item, int subItem, const char* text);
  CString GetItemText(int item, int subItem) const;
  int GetItemText(int item, int subItem, char* buffer, int size) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  BOOL SetItem(const LVITEM* item);
  BOOL GetItem(LVITEM* item) const;
  // The mask selects the bits to change and state gives their new values. State 0 with mask
  // LVIS_SELECTED deselects an item and leaves its focus alone.
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  BOOL GetCheck(int item) const;
  BOOL SetCheck(int item, BOOL check = TRUE);
  // In Win32 the search begins after start, so -1 includes item 0, and -1 comes back when nothing
  // is left. To walk the selection, pass the last result back in as start.
  int GetNextItem(int start, UINT flags) const;
  int GetSelectedCount() const;
  int GetSelectionMark() const;
  BOOL EnsureVisible(int item, BOOL partialOk);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL GetItemRect(int item, RECT* rect, UINT code) const;
  int HitTest(CPoint point, UINT* flags = nullptr) const;
  int HitTest(LVHITTESTINFO* info) const;
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const;
  CImageList* SetImageList(CImageList* list, int kind);
  CImageList* GetImageList(int kind) const;
  BOOL SetBkColor(COLORREF color);
  BOOL SetTextColor(COLORREF color);
  BOOL SetTextBkColor(COLORREF color);
  // The comparison receives the two items' data values, not their indexes, with data as its third
  // argument. Set the item data before sorting, and return a negative, zero or positive number.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
  BOOL SetItemCount(int count);
  BOOL RedrawItems(int first, int last);
};

// ---- the tree ----
using HTREEITEM = struct HTREEITEM__*;
// These markers are small negative numbers widened to pointer size, so they differ from null and
// must never be dereferenced. They are const and not constexpr because reinterpret_cast is not
// allowed in a constant expression.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(uintptr_t(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(uintptr_t(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(uintptr_t(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(uintptr_t(-0x0FFFD));
inline constexpr UINT TVIF_TEXT = 0x1;
inline constexpr UINT TVIF_IMAGE = 0x2;
inline constexpr UINT TVIF_PARAM = 0x4;
inline constexpr UINT TVIF_STATE = 0x8;
inline constexpr UINT TVIF_HANDLE = 0x10;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x20;
inline constexpr UINT TVIF_CHILDREN = 0x40;
inline constexpr UINT TVIS_SELECTED = 0x2;
inline constexpr UINT TVIS_EXPANDED = 0x20;
inline constexpr UINT TVIS_BOLD = 0x10;
inline constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
inline constexpr UINT TVE_COLLAPSE = 0x1;
inline constexpr UINT TVE_EXPAND = 0x2;
// Equals TVE_COLLAPSE and TVE_EXPAND together, so compare the whole action code; testing the
// expand bit alone also matches a toggle.
inline constexpr UINT TVE_TOGGLE = 0x3;
inline constexpr UINT TVGN_ROOT = 0x0;
inline constexpr UINT TVGN_NEXT = 0x1;
inline constexpr UINT TVGN_PREVIOUS = 0x2;
inline constexpr UINT TVGN_PARENT = 0x3;
inline constexpr UINT TVGN_CHILD = 0x4;
inline constexpr UINT TVGN_CARET = 0x9;
inline constexpr UINT TVSIL_NORMAL = 0;
inline constexpr UINT TVSIL_STATE = 2;
inline constexpr UINT TVC_UNKNOWN = 0x0;
inline constexpr UINT TVC_BYMOUSE = 0x1;
inline constexpr UINT TVC_BYKEYBOARD = 0x2;
inline constexpr UINT TVHT_ONITEMICON = 0x02;
inline constexpr UINT TVHT_ONITEMLABEL = 0x04;
// Holds the icon bit 0x02, the label bit 0x04 and a further bit 0x40. Use a bitwise and to learn
// whether a point lies on an item.
inline constexpr UINT TVHT_ONITEM = 0x46;

struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  char* pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
// The place for a new item is given apart from its contents: hInsertAfter takes a sibling or one
// of TVI_FIRST, TVI_LAST and TVI_SORT.
struct TVINSERTSTRUCT {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEM item;
};
// For a selection change in Win32, itemOld is the item left and itemNew the one entered, while
// action holds a TVC_ value telling mouse from keyboard.
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
};

class WINPORT_UI_API CTreeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  // The images come before the parent here, and both are required. A call with just a text and a
  // literal 0 picks the shorter overload, where 0 is a null parent and not an image.
  HTREEITEM InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(const TVINSERTSTRUCT* insert);
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  HTREEITEM GetSelectedItem() const;
  BOOL SelectItem(HTREEITEM item);
  BOOL ItemHasChildren(HTREEITEM item) const;
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, const char* text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  BOOL GetCheck(HTREEITEM item) const;
  BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL EnsureVisible(HTREEITEM item);
  UINT GetCount() const;
  HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
  BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
  CImageList* SetImageList(CImageList* list, int kind);
  BOOL SortChildren(HTREEITEM item);
};

// ---- the tab strip ----
inline constexpr UINT TCIF_TEXT = 0x1;
inline constexpr UINT TCIF_IMAGE = 0x2;
// This bit is 0x8, while the list and the tree use 0x4 for their parameter field, so the flag
// families can't be interchanged.
inline constexpr UINT TCIF_PARAM = 0x8;
inline constexpr UINT TCM_GETITEMCOUNT = 0x1304;
inline constexpr UINT TCM_GETITEM = 0x1305;
inline constexpr UINT TCM_SETITEM = 0x1306;
inline constexpr UINT TCM_INSERTITEM = 0x1307;
inline constexpr UINT TCM_DELETEITEM = 0x1308;
inline constexpr UINT TCM_DELETEALLITEMS = 0x1309;
inline constexpr UINT TCM_GETITEMRECT = 0x130A;
inline constexpr UINT TCM_GETCURSEL = 0x130B;
inline constexpr UINT TCM_SETCURSEL = 0x130C;
inline constexpr UINT TCM_HITTEST = 0x130D;
inline constexpr UINT TCM_ADJUSTRECT = 0x1328;
inline constexpr UINT TCM_SETITEMSIZE = 0x1329;
inline constexpr UINT TCM_SETCURFOCUS = 0x1330;

struct TCITEM {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  char* pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};

class WINPORT_UI_API CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  LONG InsertItem(int item, const char* text);
  // As with list columns, a bare null second argument can't choose between text and record and
  // needs a cast.
  LONG InsertItem(int item, const TCITEM* tab);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  BOOL GetItem(int item, TCITEM* tab) const;
  BOOL SetItem(int item, const TCITEM* tab);
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int item);
  BOOL GetItemRect(int item, RECT* rect) const;
  int HitTest(TCHITTESTINFO* info) const;
  // The display area of a window rectangle (or the reverse with larger).
  void AdjustRect(BOOL larger, RECT* rect);
  CImageList* SetImageList(CImageList* list);
};

// ---- the progress bar ----
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;
inline constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
inline constexpr UINT PBM_SETBKCOLOR = 0x2001;

class WINPORT_UI_API CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The bounds are limited to -32768 to 32767; an upper bound of 40000 needs SetRange32.
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int GetPos() const;
  int SetPos(int pos);
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();
  COLORREF SetBarColor(COLORREF color);
  COLORREF SetBkColor(COLORREF color);
};

// ---- the spin buttons ----
inline constexpr UINT UDM_SETRANGE = WM_USER + 101;
inline constexpr UINT UDM_GETRANGE = WM_USER + 102;
inline constexpr UINT UDM_SETPOS = WM_USER + 103;
inline constexpr UINT UDM_GETPOS = WM_USER + 104;
inline constexpr UINT UDM_SETBUDDY = WM_USER + 105;
inline constexpr UINT UDM_GETBUDDY = WM_USER + 106;
inline constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
inline constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
inline constexpr UINT UDM_SETPOS32 = WM_USER + 113;
inline constexpr UINT UDM_GETPOS32 = WM_USER + 114;

// In Win32 this arrives before the position changes: iPos 5 with iDelta -1 proposes 4, and the
// parent may alter the step or refuse it.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};

class WINPORT_UI_API CSpinButtonCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);
  int GetPos() const;
  int SetPos32(int pos);
  // The optional error flag exists because the returned number can't itself show failure: 0 may be
  // a genuine position.
  int GetPos32(BOOL* error = nullptr) const;
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
};

// ---- tool tips ----
inline constexpr UINT TTF_IDISHWND = 0x1;
inline constexpr UINT TTF_SUBCLASS = 0x10;
// A marker with the bit pattern of -1, not a string. Compare the pointer with it before reading
// any characters.
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(intptr_t(-1));

struct TOOLINFO {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  char* lpszText;
  LPARAM lParam;
};
// In Win32 a handler may copy a short text into szText, which has room for 79 characters and the
// terminator, or point lpszText at its own storage, which must then outlive the handler.
struct NMTTDISPINFO {
  NMHDR hdr;
  char* lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};

class WINPORT_UI_API CToolTipCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, DWORD style = 0);
  // A tool: a rectangle of a window (id) or the whole window, with a text
  // (LPSTR_TEXTCALLBACK asks the window with TTN_NEEDTEXT).
  BOOL AddTool(CWnd* wnd, const char* text, const RECT* rect = nullptr, UINT_PTR id = 0);
  // A literal 0 as text is ambiguous between this overload and the string one; nullptr selects the
  // string.
  BOOL AddTool(CWnd* wnd, UINT textId, const RECT* rect = nullptr, UINT_PTR id = 0);
  // Window and id together name a tool, so pass the id used in AddTool. Note that UpdateTipText
  // takes the text before the window.
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  void UpdateTipText(const char* text, CWnd* wnd, UINT_PTR id = 0);
  void SetToolRect(CWnd* wnd, UINT_PTR id, const RECT* rect);
  void RelayEvent(MSG* msg);
  void Activate(BOOL active);
  void Pop();
  int GetToolCount() const;
  // The text shown now ("" when no tip is up): for the tests.
  CString CurrentText() const;
  void SetDelayTime(UINT ms);
  void SetMaxTipWidth(int width);
};
