// The vocabulary of windows and drawing that the ported panels speak:
// message numbers, styles, notification records, drawing constants and the
// opaque handles of the window library. No Qt here: panels include this
// and stay quick to compile.
#pragma once

#include <cstdint>

#include "messages.h"
#include "message_box.h"
#include "win_types.h"

// ---- handles of the window library (opaque; looked up by the library) ----
struct HDC__;
// Pens, brushes, fonts, bitmaps, regions and palettes are all this one pointer type. The compiler
// therefore accepts a font where a pen is expected, and functions cannot be overloaded on the kind
// of object.
struct HGDIOBJ__;
struct HMENU__;
// HICON is an alias of HCURSOR, so icons and cursors also mix without a cast.
struct HCURSOR__;
struct HMONITOR__;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPALETTE = HGDIOBJ;
using HMENU = HMENU__*;
using HCURSOR = HCURSOR__*;
using HICON = HCURSOR;
using HMONITOR = HMONITOR__*;
using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using LPCSTR = const char*;
using LPSTR = char*;
using LPCTSTR = const char*;
using LPTSTR = char*;
using SHORT = int16_t;
using DWORD_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using USHORT = uint16_t;

// The members have no initial values: a local SIZE holds garbage until both are set or it is
// written as SIZE{}.
struct SIZE {
  LONG cx, cy;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

// Keeps bits 0 to 15 and drops the rest, so 0x00050003 gives 3. The result is unsigned: a packed
// -1 comes back as 65535.
constexpr WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
// Bits 16 to 31, so 0x00050003 gives 5. The mask after the shift matters for 64-bit arguments,
// whose upper half is discarded.
constexpr WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(uintptr_t v) { return BYTE(v & 0xFF); }
// Bits 8 to 15 of the whole value, so 0x1234 gives 0x12.
constexpr BYTE HIBYTE(uintptr_t v) { return BYTE((v >> 8) & 0xFF); }
// LOWORD and HIWORD undo this: lo 3 and hi 5 make 0x00050003. The high word is widened before the
// shift, because a bare WORD would be promoted to signed int and a value from 0x8000 up would be
// shifted into the sign bit.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return WPARAM(MAKELONG(lo, hi)); }
// The packed value is unsigned before it is widened, so where LPARAM has 64 bits the point (-1,
// -1) becomes 0x00000000FFFFFFFF and not -1. Read coordinates back with GET_X_LPARAM and
// GET_Y_LPARAM.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return LPARAM(MAKELONG(lo, hi)); }
// The cast through int16_t restores the sign that LOWORD loses: 0xFFF6 gives -10, not 65526.
// Negative coordinates are ordinary, for instance on a monitor to the left of the primary one.
constexpr int GET_X_LPARAM(LPARAM lp) { return int(int16_t(LOWORD(uintptr_t(lp)))); }
// The same for the upper half: 0xFFFB0010 holds x 16 and y -5.
constexpr int GET_Y_LPARAM(LPARAM lp) { return int(int16_t(HIWORD(uintptr_t(lp)))); }
// Signed, since the wheel turns both ways: a high word of 0xFF88 is -120, one notch backwards.
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return short(HIWORD(wp)); }
// A COLORREF keeps red in its lowest byte: 0x00FF8040 has red 0x40, green 0x80 and blue 0xFF. Qt's
// QRgb has red and blue the other way round, so a value copied over without conversion swaps the
// two.
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
// Packs a number into a string pointer. Only 16 bits survive, so 65537 becomes 1. The result
// points at no text and must not be dereferenced; test with IS_INTRESOURCE first.
constexpr LPCSTR MAKEINTRESOURCE(UINT id) { return reinterpret_cast<LPCSTR>(uintptr_t(WORD(id))); }
// True for pointer values below 0x10000. Null passes too, so a caller to whom null means "no name"
// has to check for that beforehand.
constexpr bool IS_INTRESOURCE(LPCSTR p) { return (uintptr_t(p) >> 16) == 0; }

// The same value as CLR_NONE, so only the context tells an error from "no colour". Its top byte is
// set, which no plain RGB colour has; taken apart regardless, it reads as white.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
// A marker as well, to be compared whole before the colour is used: the three Get functions would
// read it as black.
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// ---- window messages ----
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
// Lies outside the 0x0132 to 0x0138 block, so IsCtlColorMessage answers false for it.
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
// lParam carries a pointer to an NMHDR, which is often the head of a longer record. Added to
// WM_REFLECT_BASE the number makes 0xBC4E.
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_GETICON = 0x007F;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
// A range bound with the same value as WM_KEYDOWN. Using both as cases of one switch does not
// compile.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
// The upper bound of the key range, inclusive. It lies above WM_SYSCHAR, the highest key message
// named here, and below WM_INITDIALOG.
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
// First of seven consecutive numbers. IsCtlColorMessage tests only the two ends, WM_CTLCOLORMSGBOX
// and WM_CTLCOLORSTATIC, so nothing unrelated may be numbered between them.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Lower bound of the client mouse messages and equal to WM_MOUSEMOVE. The range up to WM_MOUSELAST
// takes in the wheel (0x020A), but not WM_MOUSEHOVER and WM_MOUSELEAVE at 0x02A1 and 0x02A3, nor
// the WM_NC mouse messages from 0x00A0.
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
// Each button has three consecutive numbers for down, up and double click: left from 0x0201, right
// from 0x0204, middle from 0x0207.
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_SIZING = 0x0214;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_MDICREATE = 0x0220;
inline constexpr UINT WM_MDIDESTROY = 0x0221;
inline constexpr UINT WM_MDIACTIVATE = 0x0222;
inline constexpr UINT WM_MDIRESTORE = 0x0223;
inline constexpr UINT WM_MDINEXT = 0x0224;
inline constexpr UINT WM_MDIMAXIMIZE = 0x0225;
inline constexpr UINT WM_MDITILE = 0x0226;
inline constexpr UINT WM_MDICASCADE = 0x0227;
inline constexpr UINT WM_MDIICONARRANGE = 0x0228;
inline constexpr UINT WM_MDIGETACTIVE = 0x0229;
inline constexpr UINT WM_MDISETMENU = 0x0230;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_MDIREFRESHMENU = 0x0234;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_PRINT = 0x0317;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;

// Covers the per-control messages, both ends included: WM_CTLCOLORBTN (0x0135) is true,
// WM_CTLCOLOR (0x0019) is false.
constexpr bool IsCtlColorMessage(UINT m) { return m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC; }

// Where a child's notification comes back to the child itself.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// ---- window styles ----
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is zero and cannot be tested with &. A window is overlapped when neither WS_POPUP
// nor WS_CHILD is set.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER and WS_DLGFRAME together. Compare (style & WS_CAPTION) == WS_CAPTION; a
// plain nonzero test also accepts a window that has just a border.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
// Shares its bit with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. On a child control
// the bits mean group and tab stop, on a framed top-level window they mean caption buttons, so
// look at the kind of window before testing them.
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The sum of WS_CAPTION (0xC00000), WS_SYSMENU (0x80000), WS_THICKFRAME (0x40000), WS_MINIMIZEBOX
// (0x20000) and WS_MAXIMIZEBOX (0x10000).
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
// WS_POPUP, WS_BORDER and WS_SYSMENU. WS_DLGFRAME is not in it, so the window has no caption until
// WS_CAPTION is added.
inline constexpr DWORD WS_POPUPWINDOW = 0x80880000;
inline constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

// The extended styles live in a word of their own and reuse the numbers of the WS_ styles:
// WS_EX_CONTROLPARENT equals WS_TABSTOP, for example. Never mix the two words.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
// Never becomes the active window, neither when shown nor when clicked.
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;

// Class styles.
inline constexpr DWORD CS_VREDRAW = 0x0001;
// Class styles belong in WNDCLASS::style, not in the style of a single window.
inline constexpr DWORD CS_HREDRAW = 0x0002;
inline constexpr DWORD CS_DBLCLKS = 0x0008;
inline constexpr DWORD CS_OWNDC = 0x0020;
inline constexpr DWORD CS_CLASSDC = 0x0040;
inline constexpr DWORD CS_PARENTDC = 0x0080;
inline constexpr DWORD CS_NOCLOSE = 0x0200;
inline constexpr DWORD CS_SAVEBITS = 0x0800;
inline constexpr DWORD CS_GLOBALCLASS = 0x4000;

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_3DLOOK = 0x0004;

// ---- control styles ----
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
// The low 16 bits of a style word belong to the window's class, so the groups below overlap: 0x800
// is BS_BOTTOM on a button, ES_READONLY on an edit and LBS_EXTENDEDSEL on a list box.
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
// The button kinds up to BS_OWNERDRAW are numbers, not flags: 0x3 contains the bits of both
// BS_DEFPUSHBUTTON and BS_CHECKBOX. Mask with BS_TYPEMASK and compare for equality.
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD BS_LEFTTEXT = 0x20;
inline constexpr DWORD BS_BITMAP = 0x80;
inline constexpr DWORD BS_LEFT = 0x100;
inline constexpr DWORD BS_RIGHT = 0x200;
// BS_LEFT and BS_RIGHT together, and so also the mask of that field: left aligned means (style &
// BS_CENTER) == BS_LEFT. BS_VCENTER does the same for BS_TOP and BS_BOTTOM.
inline constexpr DWORD BS_CENTER = 0x300;
inline constexpr DWORD BS_TOP = 0x400;
inline constexpr DWORD BS_BOTTOM = 0x800;
inline constexpr DWORD BS_VCENTER = 0xC00;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr DWORD BS_NOTIFY = 0x4000;
inline constexpr DWORD BS_FLAT = 0x8000;

inline constexpr DWORD SS_LEFT = 0x0;
// Numbers again, this time under SS_TYPEMASK: SS_ETCHEDVERT (0x11) contains the bit of SS_CENTER
// without being centred text. The flags start at SS_NOPREFIX.
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_BLACKRECT = 0x4;
inline constexpr DWORD SS_GRAYRECT = 0x5;
inline constexpr DWORD SS_WHITERECT = 0x6;
inline constexpr DWORD SS_BLACKFRAME = 0x7;
inline constexpr DWORD SS_GRAYFRAME = 0x8;
inline constexpr DWORD SS_WHITEFRAME = 0x9;
inline constexpr DWORD SS_SIMPLE = 0xB;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
inline constexpr DWORD SS_OWNERDRAW = 0xD;
inline constexpr DWORD SS_BITMAP = 0xE;
inline constexpr DWORD SS_ETCHEDHORZ = 0x10;
inline constexpr DWORD SS_ETCHEDVERT = 0x11;
inline constexpr DWORD SS_ETCHEDFRAME = 0x12;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD SS_NOTIFY = 0x100;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
inline constexpr DWORD SS_SUNKEN = 0x1000;
inline constexpr DWORD SS_ENDELLIPSIS = 0x4000;

inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_CENTER = 0x1;
inline constexpr DWORD ES_RIGHT = 0x2;
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_UPPERCASE = 0x8;
inline constexpr DWORD ES_LOWERCASE = 0x10;
inline constexpr DWORD ES_PASSWORD = 0x20;
inline constexpr DWORD ES_AUTOVSCROLL = 0x40;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_NOHIDESEL = 0x100;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

inline constexpr DWORD CBS_SIMPLE = 0x1;
inline constexpr DWORD CBS_DROPDOWN = 0x2;
// Contains the bits of CBS_SIMPLE and CBS_DROPDOWN, so testing either bit is also true for a
// drop-down list. Compare both low bits at once.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x10;
inline constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x20;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x40;
inline constexpr DWORD CBS_SORT = 0x100;
inline constexpr DWORD CBS_HASSTRINGS = 0x200;

inline constexpr DWORD LBS_NOTIFY = 0x1;
inline constexpr DWORD LBS_SORT = 0x2;
inline constexpr DWORD LBS_MULTIPLESEL = 0x8;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x10;
inline constexpr DWORD LBS_HASSTRINGS = 0x40;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x100;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x800;
// LBS_NOTIFY and LBS_SORT plus two window styles, WS_BORDER (0x800000) and WS_VSCROLL (0x200000).
// It is the one LBS_ value here that reaches beyond the low 16 bits.
inline constexpr DWORD LBS_STANDARD = 0xA00003;

inline constexpr DWORD SBS_HORZ = 0x0;
inline constexpr DWORD SBS_VERT = 0x1;

inline constexpr DWORD LVS_ICON = 0x0;
inline constexpr DWORD LVS_REPORT = 0x1;
inline constexpr DWORD LVS_SMALLICON = 0x2;
// The view is the number in the low two bits, 0 to 3, so LVS_LIST includes the bits of LVS_REPORT
// and LVS_SMALLICON. The flags begin with LVS_SINGLESEL.
inline constexpr DWORD LVS_LIST = 0x3;
inline constexpr DWORD LVS_SINGLESEL = 0x4;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;
inline constexpr DWORD LVS_OWNERDATA = 0x1000;

// A separate word from the LVS_ styles: 0x1 there is LVS_REPORT, and the 0x4 of LVS_EX_CHECKBOXES
// is LVS_SINGLESEL.
inline constexpr DWORD LVS_EX_GRIDLINES = 0x1;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;

inline constexpr DWORD TVS_HASBUTTONS = 0x1;
inline constexpr DWORD TVS_HASLINES = 0x2;
inline constexpr DWORD TVS_LINESATROOT = 0x4;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x20;
inline constexpr DWORD TVS_CHECKBOXES = 0x100;

inline constexpr DWORD TCS_BOTTOM = 0x2;
inline constexpr DWORD TCS_BUTTONS = 0x100;
inline constexpr DWORD TCS_MULTILINE = 0x200;
inline constexpr DWORD TCS_FIXEDWIDTH = 0x400;

inline constexpr DWORD PBS_SMOOTH = 0x1;
inline constexpr DWORD PBS_VERTICAL = 0x4;

inline constexpr DWORD UDS_WRAP = 0x1;
inline constexpr DWORD UDS_SETBUDDYINT = 0x2;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x4;
inline constexpr DWORD UDS_ALIGNLEFT = 0x8;
inline constexpr DWORD UDS_AUTOBUDDY = 0x10;
inline constexpr DWORD UDS_ARROWKEYS = 0x20;
inline constexpr DWORD UDS_HORZ = 0x40;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x80;

// ---- control messages and notifications ----
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BM_SETIMAGE = 0x00F7;
inline constexpr UINT BST_UNCHECKED = 0x0;
inline constexpr UINT BST_CHECKED = 0x1;
// The check state is a number from 0 to 2 in the low two bits; BST_PUSHED and BST_FOCUS are flags
// above it. A state of 0x9 is checked with the focus, so mask with 0x3 before comparing.
inline constexpr UINT BST_INDETERMINATE = 0x2;
inline constexpr UINT BST_PUSHED = 0x4;
inline constexpr UINT BST_FOCUS = 0x8;
// Zero, like STN_CLICKED. The code alone does not say what kind of control was clicked, so
// handlers have to go by the control's id or handle.
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT BN_DOUBLECLICKED = 5;
inline constexpr UINT BN_SETFOCUS = 6;
inline constexpr UINT BN_KILLFOCUS = 7;

inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_SETMARGINS = 0x00D3;  // wParam EC_ bits, lParam MAKELONG(left, right)
inline constexpr UINT EM_GETMARGINS = 0x00D4;
// Says which half of lParam counts. With both bits set, wParam is 0x3 and margins of 4 and 6
// travel as MAKELONG(4, 6) = 0x00060004.
inline constexpr WPARAM EC_LEFTMARGIN = 0x1;
inline constexpr WPARAM EC_RIGHTMARGIN = 0x2;
// Control notification codes fill the high word of WM_COMMAND's wParam and the control id the low
// word: EN_CHANGE from control 1001 is 0x030003E9.
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EN_UPDATE = 0x0400;
inline constexpr UINT EN_MAXTEXT = 0x0501;

inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;
inline constexpr UINT STN_CLICKED = 0;
inline constexpr UINT STN_DBLCLK = 1;

// 0xFFFFFFFF as a UINT. Where LRESULT is 64 bits wide, a returned -1 does not compare equal to it,
// because the constant widens to 4294967295. Convert the result to int or UINT first; LB_ERR needs
// the same care.
inline constexpr UINT CB_ERR = UINT(-1);
inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DBLCLK = 2;
inline constexpr UINT CBN_SETFOCUS = 3;
// The same number as LBN_SETFOCUS. The combo box and list box codes agree for SELCHANGE and DBLCLK
// and then diverge, so a handler cannot be shared between the two without looking at the sender.
inline constexpr UINT CBN_KILLFOCUS = 4;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_EDITUPDATE = 6;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
inline constexpr UINT CBN_SELENDOK = 9;
inline constexpr UINT CBN_SELENDCANCEL = 10;

inline constexpr UINT LB_ERR = UINT(-1);
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
inline constexpr UINT LB_GETSELITEMS = 0x0191;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
inline constexpr UINT LBN_SELCANCEL = 3;
inline constexpr UINT LBN_SETFOCUS = 4;
inline constexpr UINT LBN_KILLFOCUS = 5;

inline constexpr UINT SBM_SETPOS = 0x00E0;
inline constexpr UINT SBM_GETPOS = 0x00E1;
inline constexpr UINT SBM_SETRANGE = 0x00E2;
inline constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
inline constexpr UINT SBM_GETRANGE = 0x00E3;
inline constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// WM_USER numbers are private to a window class. Sent to anything but a dialog, DM_GETDEFID and
// DM_SETDEFID may mean something quite different.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;

// WM_NOTIFY codes.
inline constexpr UINT NM_CLICK = 0u - 2u;
// The codes count down from zero. Unsigned subtraction wraps by definition, so this one is
// 0xFFFFFFFD, which fits the unsigned NMHDR::code without a sign mismatch and stays clear of the
// small WM_COMMAND codes.
inline constexpr UINT NM_DBLCLK = 0u - 3u;
inline constexpr UINT NM_RETURN = 0u - 4u;
inline constexpr UINT NM_RCLICK = 0u - 5u;
inline constexpr UINT NM_RDBLCLK = 0u - 6u;
inline constexpr UINT NM_SETFOCUS = 0u - 7u;
inline constexpr UINT NM_KILLFOCUS = 0u - 8u;
inline constexpr UINT NM_CUSTOMDRAW = 0u - 12u;
inline constexpr UINT LVN_ITEMCHANGING = 0u - 100u;
// 0xFFFFFF9B, which a debugger shows as -101 when the code is viewed as a signed int.
inline constexpr UINT LVN_ITEMCHANGED = 0u - 101u;
inline constexpr UINT LVN_INSERTITEM = 0u - 102u;
inline constexpr UINT LVN_DELETEITEM = 0u - 103u;
inline constexpr UINT LVN_DELETEALLITEMS = 0u - 104u;
inline constexpr UINT LVN_COLUMNCLICK = 0u - 108u;
inline constexpr UINT LVN_KEYDOWN = 0u - 155u;
inline constexpr UINT TVN_SELCHANGING = 0u - 401u;
inline constexpr UINT TVN_SELCHANGED = 0u - 402u;
inline constexpr UINT TVN_ITEMEXPANDING = 0u - 405u;
inline constexpr UINT TVN_ITEMEXPANDED = 0u - 406u;
inline constexpr UINT TVN_KEYDOWN = 0u - 412u;
inline constexpr UINT TCN_KEYDOWN = 0u - 550u;
inline constexpr UINT TCN_SELCHANGE = 0u - 551u;
inline constexpr UINT TCN_SELCHANGING = 0u - 552u;
inline constexpr UINT UDN_DELTAPOS = 0u - 722u;
inline constexpr UINT TTN_NEEDTEXTA = 0u - 520u;
inline constexpr UINT TBN_DROPDOWN = 0u - 710u;
inline constexpr UINT HDN_ITEMCLICK = 0u - 302u;
inline constexpr UINT HDN_ENDTRACK = 0u - 307u;

// Larger notification records start with this one. A handler reads code first and only then casts
// the pointer to the longer type, which works only while the header stays the first member.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;

// Custom draw (the buttons offer its stages to their parent).
inline constexpr DWORD CDDS_PREPAINT = 0x1;
inline constexpr DWORD CDDS_POSTPAINT = 0x2;
// The stages are numbers, and 0x3 has the bits of both CDDS_PREPAINT and CDDS_POSTPAINT. Compare
// the whole dwDrawStage for equality; CDDS_ITEM is the flag that turns a stage into its per-item
// form, as in 0x10001.
inline constexpr DWORD CDDS_PREERASE = 0x3;
inline constexpr DWORD CDDS_POSTERASE = 0x4;
inline constexpr DWORD CDDS_ITEM = 0x10000;
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
// The CDRF_ values are the handler's answer. Zero asks for nothing special, the others combine:
// 0x30 requests the item stages and the stage after painting.
inline constexpr DWORD CDRF_DODEFAULT = 0x0;
inline constexpr DWORD CDRF_NEWFONT = 0x2;
inline constexpr DWORD CDRF_SKIPDEFAULT = 0x4;
inline constexpr DWORD CDRF_NOTIFYPOSTPAINT = 0x10;
inline constexpr DWORD CDRF_NOTIFYITEMDRAW = 0x20;
inline constexpr DWORD CDRF_NOTIFYPOSTERASE = 0x40;
inline constexpr DWORD CDIS_SELECTED = 0x1;
inline constexpr DWORD CDIS_DISABLED = 0x4;
inline constexpr DWORD CDIS_CHECKED = 0x8;
inline constexpr DWORD CDIS_FOCUS = 0x10;
inline constexpr DWORD CDIS_HOT = 0x40;
// hdr has to stay first, since the record arrives as an NMHDR pointer. uItemState takes the CDIS_
// bits.
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  UINT_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};

// Owner draw.
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODA_DRAWENTIRE = 0x1;
inline constexpr UINT ODA_SELECT = 0x2;
inline constexpr UINT ODA_FOCUS = 0x4;
inline constexpr UINT ODS_SELECTED = 0x1;
inline constexpr UINT ODS_GRAYED = 0x2;
inline constexpr UINT ODS_DISABLED = 0x4;
inline constexpr UINT ODS_CHECKED = 0x8;
inline constexpr UINT ODS_FOCUS = 0x10;
inline constexpr UINT ODS_DEFAULT = 0x20;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;
inline constexpr UINT ODS_HOTLIGHT = 0x40;
// itemAction holds ODA_ bits and itemState ODS_ bits, and the numbers overlap: 0x4 is ODA_FOCUS in
// one and ODS_DISABLED in the other. itemID is unsigned, so a -1 stored in it reads as 0xFFFFFFFF.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  UINT_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
// The receiver fills in itemWidth and itemHeight; the remaining members tell it what to measure.
// There is no window handle or device context here, so text has to be measured with a context
// obtained elsewhere.
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  UINT_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// Creation record of WM_CREATE.
struct CREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // Height comes before width and y before x, the reverse of WINDOWPOS. An initialiser that lists
  // values by position must follow this order, or it swaps them without any compiler error.
  int cy;
  int cx;
  int y;
  int x;
  // Signed, unlike the DWORD style constants. WS_POPUP is the top bit of a 32-bit word, so a
  // popup's style is negative here; convert to DWORD before comparing or shifting right.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  // hIcon and hCursor have the same type, so exchanging them in a positional initialiser goes
  // unnoticed by the compiler.
  HICON hIcon;
  HCURSOR hCursor;
  // By Windows convention this may also hold a system colour index plus one, cast to a brush:
  // COLOR_WINDOW gives 6. The one is added so that COLOR_SCROLLBAR, index 0, does not look like a
  // null brush.
  HBRUSH hbrBackground;
  // May be a number made by MAKEINTRESOURCE, so test it with IS_INTRESOURCE before reading it as
  // text.
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// The SWP_ flags switch parts off: SWP_NOMOVE makes x and y meaningless, SWP_NOSIZE cx and cy,
// SWP_NOZORDER hwndInsertAfter. A record with flags 0 therefore applies everything, and one zeroed
// throughout asks for an empty window at the origin.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x, y, cx, cy;
  UINT flags;
};

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] comes as the window's new
// rectangle and goes back as its client rectangle (parent coordinates, the
// screen for a top-level window); rgrc[1] and rgrc[2] are the window's and
// the client's rectangles before the change. With wParam FALSE lParam is
// only the RECT of rgrc[0].
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  // Present only when wParam is TRUE. In the other form lParam addresses a single RECT, and
  // reading this member would run past its end.
  WINDOWPOS* lppos;
};

// ---- scroll bars ----
inline constexpr UINT SB_HORZ = 0;
// The bar names and the scroll requests below are separate lists with the same numbers: 1 is
// SB_VERT as a bar, but SB_LINEDOWN or SB_LINERIGHT as a request.
inline constexpr UINT SB_VERT = 1;
inline constexpr UINT SB_CTL = 2;
inline constexpr UINT SB_BOTH = 3;
inline constexpr UINT SB_LINEUP = 0;
inline constexpr UINT SB_LINELEFT = 0;
inline constexpr UINT SB_LINEDOWN = 1;
inline constexpr UINT SB_LINERIGHT = 1;
inline constexpr UINT SB_PAGEUP = 2;
inline constexpr UINT SB_PAGELEFT = 2;
inline constexpr UINT SB_PAGEDOWN = 3;
inline constexpr UINT SB_PAGERIGHT = 3;
// In the scroll messages the thumb position shares wParam with the request and has only 16 bits:
// 70000 arrives as 4464. For long ranges take the position from SCROLLINFO, whose fields are full
// ints.
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_TOP = 6;
inline constexpr UINT SB_LEFT = 6;
inline constexpr UINT SB_BOTTOM = 7;
inline constexpr UINT SB_RIGHT = 7;
inline constexpr UINT SB_ENDSCROLL = 8;
inline constexpr UINT SIF_RANGE = 0x1;
inline constexpr UINT SIF_PAGE = 0x2;
inline constexpr UINT SIF_POS = 0x4;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x8;
inline constexpr UINT SIF_TRACKPOS = 0x10;
// SIF_RANGE, SIF_PAGE, SIF_POS and SIF_TRACKPOS. SIF_DISABLENOSCROLL (0x8) is an option rather
// than a field and has to be added separately.
inline constexpr UINT SIF_ALL = 0x17;
inline constexpr UINT ESB_ENABLE_BOTH = 0;
inline constexpr UINT ESB_DISABLE_BOTH = 3;
// fMask says which members count. With a page set, the last position that can be reached is nMax -
// nPage + 1: a range of 0 to 99 with a page of 10 ends at 90. nPage is unsigned, so convert it to
// int first; with nMax 5 and nPage 10 the unsigned result would be 4294967292 instead of -4.
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;

// ---- showing, placing, redrawing ----
inline constexpr int SW_HIDE = 0;
// Equal to 1, as SW_HIDE is to 0, so a BOOL passed as the show command hides or shows normally. It
// does not give SW_SHOW, which is 5.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
// Not merely the absence of RDW_INVALIDATE: each action and its opposite have their own bits, and
// leaving out both leaves that state as it was.
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;
inline constexpr UINT SIZE_RESTORED = 0;
inline constexpr UINT SIZE_MINIMIZED = 1;
inline constexpr UINT SIZE_MAXIMIZED = 2;
// Special insert-after values of SetWindowPos.
constexpr HWND HWND_TOP = 0;
// HWND is initialised from plain integers here, so 0, 1, -1 and -2 are reserved meanings when
// given as an insert-after window. HWND_TOP is the same as a null handle.
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = HWND(-1);
constexpr HWND HWND_NOTOPMOST = HWND(-2);

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// Hit test answers of WM_NCHITTEST.
inline constexpr int HTERROR = -2;
// Hit test answers must be kept signed: run through LOWORD, HTTRANSPARENT becomes 65535 and
// HTERROR 65534, and neither matches its constant any more.
inline constexpr int HTTRANSPARENT = -1;
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTSYSMENU = 3;
inline constexpr int HTHSCROLL = 6;
inline constexpr int HTVSCROLL = 7;
inline constexpr int HTMINBUTTON = 8;
inline constexpr int HTMAXBUTTON = 9;
// The eight sizing edges and corners run without a gap from 10 to HTBOTTOMRIGHT (17), so a range
// test finds them. HTBORDER (18) is outside it.
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;
inline constexpr int HTBORDER = 18;
inline constexpr int HTCLOSE = 20;

inline constexpr UINT MA_ACTIVATE = 1;
inline constexpr UINT MA_ACTIVATEANDEAT = 2;
inline constexpr UINT MA_NOACTIVATE = 3;
inline constexpr UINT MA_NOACTIVATEANDEAT = 4;
inline constexpr UINT WA_INACTIVE = 0;
// A click activates with WA_CLICKACTIVE, so code asking whether the window became active should
// test for anything other than WA_INACTIVE.
inline constexpr UINT WA_ACTIVE = 1;
inline constexpr UINT WA_CLICKACTIVE = 2;
inline constexpr UINT DLGC_WANTARROWS = 0x1;
inline constexpr UINT DLGC_WANTTAB = 0x2;
inline constexpr UINT DLGC_WANTALLKEYS = 0x4;
inline constexpr UINT DLGC_WANTCHARS = 0x80;
inline constexpr UINT DLGC_BUTTON = 0x2000;
inline constexpr UINT DLGC_STATIC = 0x100;
// The low four bits of the SC_ commands are zero because Windows uses them internally in
// WM_SYSCOMMAND. Mask wParam with 0xFFF0 before comparing: 0xF012 is still SC_MOVE.
inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;

// ---- mouse and keys ----
inline constexpr UINT MK_LBUTTON = 0x1;
inline constexpr UINT MK_RBUTTON = 0x2;
inline constexpr UINT MK_SHIFT = 0x4;
inline constexpr UINT MK_CONTROL = 0x8;
inline constexpr UINT MK_MBUTTON = 0x10;
// Unsigned, while the delta is signed. Dividing a delta of -120 by it directly converts the delta
// and yields 35791393 instead of -1; write int(WHEEL_DELTA).
inline constexpr UINT WHEEL_DELTA = 120;
inline constexpr UINT TME_HOVER = 0x1;
inline constexpr UINT TME_LEAVE = 0x2;
// Combined with the kind of tracking to be stopped: TME_CANCEL | TME_LEAVE is 0x80000002.
inline constexpr UINT TME_CANCEL = 0x80000000;
inline constexpr UINT HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
// Key codes are not characters: 0x25 is '%' in a WM_CHAR, and VK_DELETE (0x2E) is '.'. Compare VK_
// names with key messages only, apart from those such as VK_RETURN whose code is also the control
// character.
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
inline constexpr int VK_APPS = 0x5D;  // the menu key
// The ten digits are consecutive, so vk - VK_NUMPAD0 is the digit: 0x65 gives 5.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
// Consecutive up to VK_F12, so the number of the key is vk - VK_F1 + 1: 0x74 is F5.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// The sided codes are different numbers from VK_SHIFT, VK_CONTROL and VK_MENU. A comparison with
// the general code does not match them.
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;

// System cursors, by their numbers.
inline constexpr UINT IDC_ARROW_ID = 32512;
inline constexpr UINT IDC_IBEAM_ID = 32513;
inline constexpr UINT IDC_WAIT_ID = 32514;
inline constexpr UINT IDC_CROSS_ID = 32515;
inline constexpr UINT IDC_UPARROW_ID = 32516;
inline constexpr UINT IDC_SIZENWSE_ID = 32642;
inline constexpr UINT IDC_SIZENESW_ID = 32643;
inline constexpr UINT IDC_SIZEWE_ID = 32644;
inline constexpr UINT IDC_SIZENS_ID = 32645;
inline constexpr UINT IDC_SIZEALL_ID = 32646;
inline constexpr UINT IDC_NO_ID = 32648;
inline constexpr UINT IDC_HAND_ID = 32649;
inline constexpr UINT IDC_APPSTARTING_ID = 32650;
inline constexpr UINT IDC_HELP_ID = 32651;
// These expand to numbers dressed as string pointers; IDC_HAND is the address 0x7F89. Hand them
// only to functions that check IS_INTRESOURCE, never to anything that reads text.
#define IDC_ARROW MAKEINTRESOURCE(IDC_ARROW_ID)
#define IDC_IBEAM MAKEINTRESOURCE(IDC_IBEAM_ID)
#define IDC_WAIT MAKEINTRESOURCE(IDC_WAIT_ID)
#define IDC_CROSS MAKEINTRESOURCE(IDC_CROSS_ID)
#define IDC_UPARROW MAKEINTRESOURCE(IDC_UPARROW_ID)
#define IDC_SIZENWSE MAKEINTRESOURCE(IDC_SIZENWSE_ID)
#define IDC_SIZENESW MAKEINTRESOURCE(IDC_SIZENESW_ID)
#define IDC_SIZEWE MAKEINTRESOURCE(IDC_SIZEWE_ID)
#define IDC_SIZENS MAKEINTRESOURCE(IDC_SIZENS_ID)
#define IDC_SIZEALL MAKEINTRESOURCE(IDC_SIZEALL_ID)
#define IDC_NO MAKEINTRESOURCE(IDC_NO_ID)
#define IDC_HAND MAKEINTRESOURCE(IDC_HAND_ID)
#define IDC_APPSTARTING MAKEINTRESOURCE(IDC_APPSTARTING_ID)
#define IDC_HELP MAKEINTRESOURCE(IDC_HELP_ID)

// ---- system colours and metrics ----
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
// Several colours have two or three names for one index, here 15. A switch can list only one name
// of each.
inline constexpr int COLOR_3DFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHILIGHT = 20;
inline constexpr int COLOR_3DHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
// A bound for tables indexed by colour, not a colour. It exceeds COLOR_HOTLIGHT + 1, so such a
// table has entries without a name here: 25 and 27 to 30.
inline constexpr int COLOR_COUNT_ = 31;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
// The width of a vertical bar, with SM_CYHSCROLL as the height of a horizontal one. SM_CYVSCROLL
// and SM_CXHSCROLL (20 and 21) are the lengths of their arrow buttons and easily confused with
// these.
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;

inline constexpr UINT SPI_GETWORKAREA = 0x30;
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x29;
inline constexpr UINT SPI_GETWHEELSCROLLLINES = 0x68;

// The metrics of window frames and the fonts of captions, menus, the status
// bar and message boxes (SPI_GETNONCLIENTMETRICS), in the narrow layout.
struct NONCLIENTMETRICS {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONT lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONT lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONT lfMenuFont;
  LOGFONT lfStatusFont;
  LOGFONT lfMessageFont;
};
// Ten 4-byte numbers and five LOGFONT records of 60 bytes: 40 + 300 = 340. It fails to compile if
// LOGFONT changes its size, for instance through wide characters in the face name.
static_assert(sizeof(NONCLIENTMETRICS) == 340);

// ---- monitors ----
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
// rcWork is rcMonitor without the space taken by task bars. Both are in virtual screen
// coordinates, so left and top can be negative on a secondary monitor.
struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};

// ---- drawing ----
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
// Pen styles are numbers, so mask and compare: PS_DASHDOT (3) contains the bits of PS_DASH and
// PS_DOT.
inline constexpr int PS_STYLE_MASK = 0xF;

inline constexpr int BS_SOLID = 0;
// Brush styles share the BS_ prefix with the buttons but not their meaning: 1 is also
// BS_DEFPUSHBUTTON. These go into LOGBRUSH::lbStyle.
inline constexpr int BS_NULL = 1;
inline constexpr int BS_HOLLOW = 1;
inline constexpr int BS_HATCHED = 2;
inline constexpr int BS_PATTERN = 3;

inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Less one, each R2_ value is a truth table: bit 0 is the result for pen 0 and screen 0, bit 1 for
// pen 0 and screen 1, bit 2 for pen 1 and screen 0, bit 3 for both 1. R2_XORPEN gives 6, binary
// 0110, set where the two differ; R2_COPYPEN gives 12, binary 1100, the pen alone.
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// The rules differ where an outline overlaps itself. An area enclosed twice in the same direction
// has an even crossing count and stays empty with ALTERNATE, but is filled with WINDING.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
// Sits among the font numbers, so a range test from 10 to 17 for stock fonts has to leave out 15.
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;
inline constexpr int DC_BRUSH = 18;
inline constexpr int DC_PEN = 19;

// Region results and combinations.
inline constexpr int ERROR = 0;
// An empty region is a successful result of 1; only ERROR is zero. Compare with NULLREGION to find
// out whether anything is left.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
// The only combination here that depends on the order of two regions: it keeps what is in the
// first and not in the second.
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Device capabilities.
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
// Pixels per logical inch, used to turn points into pixels: 10 points at 96 are 10 * 96 / 72,
// about 13.
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
// The distance from the paper's edge to the printable area, where device coordinates begin. A mark
// wanted 600 units from the edge with an offset of 150 is drawn at 450.
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int RC_BITBLT = 0x1;
inline constexpr int RC_PALETTE = 0x100;
inline constexpr int RC_STRETCHBLT = 0x800;

// Font weights, character sets, qualities, pitches.
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_HEAVY = 900;
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int SYMBOL_CHARSET = 2;
inline constexpr int GB2312_CHARSET = 134;
inline constexpr int CHINESEBIG5_CHARSET = 136;
inline constexpr int OEM_CHARSET = 255;
inline constexpr int DEFAULT_QUALITY = 0;
inline constexpr int DRAFT_QUALITY = 1;
inline constexpr int PROOF_QUALITY = 2;
inline constexpr int NONANTIALIASED_QUALITY = 3;
inline constexpr int ANTIALIASED_QUALITY = 4;
inline constexpr int CLEARTYPE_QUALITY = 5;
inline constexpr int DEFAULT_PITCH = 0;
// The pitch occupies the low bits and the FF_ family the high four, so they combine into one byte:
// FIXED_PITCH | FF_MODERN is 0x31.
inline constexpr int FIXED_PITCH = 1;
inline constexpr int VARIABLE_PITCH = 2;
inline constexpr int FF_DONTCARE = 0;
inline constexpr int FF_ROMAN = 0x10;
inline constexpr int FF_SWISS = 0x20;
inline constexpr int FF_MODERN = 0x30;
inline constexpr int OUT_DEFAULT_PRECIS = 0;
inline constexpr int CLIP_DEFAULT_PRECIS = 0;

// Text alignment (SetTextAlign) and ExtTextOut options.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Includes the bit of TA_RIGHT, as TA_BASELINE includes that of TA_BOTTOM. Mask with TA_CENTER or
// TA_BASELINE and compare for equality.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT ETO_OPAQUE = 0x2;
inline constexpr UINT ETO_CLIPPED = 0x4;

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0;
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
// Takes effect only together with DT_SINGLELINE; a label centred both ways uses 0x25.
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_EXPANDTABS = 0x40;
inline constexpr UINT DT_TABSTOP = 0x80;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_EXTERNALLEADING = 0x200;
// Measures instead of drawing: the caller's rectangle is changed to fit the text, so pass a copy
// if the original is still needed.
inline constexpr UINT DT_CALCRECT = 0x400;
// Without it an ampersand marks the next letter: "R&D" shows as "RD" with the D underlined. Set it
// for text that comes from data.
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_INTERNAL = 0x1000;
inline constexpr UINT DT_EDITCONTROL = 0x2000;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr UINT DT_MODIFYSTRING = 0x10000;
inline constexpr UINT DT_RTLREADING = 0x20000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x40000;
inline constexpr UINT DT_HIDEPREFIX = 0x100000;

// Raster operations of BitBlt, StretchBlt and PatBlt.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 are a truth table built from pattern 0xF0, source 0xCC and destination 0xAA.
// SRCPAINT is 0xCC | 0xAA = 0xEE, SRCAND is 0xCC & 0xAA = 0x88, SRCINVERT is 0xCC ^ 0xAA = 0x66.
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
// The same table with an inverted source: 0xF0 | 0x33 | 0xAA = 0xFB.
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// DrawEdge.
inline constexpr UINT BDR_RAISEDOUTER = 0x1;
inline constexpr UINT BDR_SUNKENOUTER = 0x2;
inline constexpr UINT BDR_RAISEDINNER = 0x4;
inline constexpr UINT BDR_SUNKENINNER = 0x8;
inline constexpr UINT BDR_OUTER = 0x3;
inline constexpr UINT BDR_INNER = 0xC;
// An edge pairs one outer with one inner line: raised is 0x5, sunken 0xA, etched 0x6 and bump 0x9.
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x1;
inline constexpr UINT BF_TOP = 0x2;
inline constexpr UINT BF_RIGHT = 0x4;
inline constexpr UINT BF_BOTTOM = 0x8;
inline constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
inline constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_DIAGONAL = 0x10;
inline constexpr UINT BF_MIDDLE = 0x800;
inline constexpr UINT BF_SOFT = 0x1000;
inline constexpr UINT BF_ADJUST = 0x2000;
inline constexpr UINT BF_FLAT = 0x4000;
inline constexpr UINT BF_MONO = 0x8000;

// DrawFrameControl.
inline constexpr UINT DFC_CAPTION = 1;
inline constexpr UINT DFC_MENU = 2;
inline constexpr UINT DFC_SCROLL = 3;
inline constexpr UINT DFC_BUTTON = 4;
// The low values depend on the DFC_ kind passed with them: 0 is a close button, an up arrow or a
// check box. The state bits from DFCS_INACTIVE upwards lie clear of them.
inline constexpr UINT DFCS_CAPTIONCLOSE = 0x0;
inline constexpr UINT DFCS_CAPTIONMIN = 0x1;
inline constexpr UINT DFCS_CAPTIONMAX = 0x2;
inline constexpr UINT DFCS_CAPTIONRESTORE = 0x3;
inline constexpr UINT DFCS_SCROLLUP = 0x0;
inline constexpr UINT DFCS_SCROLLDOWN = 0x1;
inline constexpr UINT DFCS_SCROLLLEFT = 0x2;
inline constexpr UINT DFCS_SCROLLRIGHT = 0x3;
inline constexpr UINT DFCS_SCROLLCOMBOBOX = 0x5;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0;
inline constexpr UINT DFCS_BUTTONRADIO = 0x4;
inline constexpr UINT DFCS_BUTTONPUSH = 0x10;
inline constexpr UINT DFCS_INACTIVE = 0x100;
inline constexpr UINT DFCS_PUSHED = 0x200;
inline constexpr UINT DFCS_CHECKED = 0x400;
inline constexpr UINT DFCS_FLAT = 0x4000;
inline constexpr UINT DFCS_MONO = 0x8000;

struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  char tmFirstChar;
  char tmLastChar;
  char tmDefaultChar;
  char tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  // On Windows the lowest bit is set for a variable pitch font, the opposite of what FIXED_PITCH
  // suggests.
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct LOGPEN {
  UINT lopnStyle;
  // A POINT although a pen has one width: x holds it and y is not used.
  POINT lopnWidth;
  COLORREF lopnColor;
};
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Wide enough for a handle, because its meaning follows lbStyle: an HS_ number for BS_HATCHED, a
  // bitmap for BS_PATTERN.
  UINT_PTR lbHatch;
};
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Step from row to row with this, not with width times depth. GDI rounds rows up to an even
  // length: 3 pixels at 24 bits are 9 bytes stored in 10.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

// ---- menus ----
inline constexpr UINT MF_INSERT = 0x0;
// The operation flags reuse bits of the item flags: 0x80 is MF_HILITE, 0x100 MF_OWNERDRAW, 0x200
// MF_RADIOCHECK and 0x1000 MF_DEFAULT. The call they are given to decides which is meant.
inline constexpr UINT MF_CHANGE = 0x80;
inline constexpr UINT MF_APPEND = 0x100;
inline constexpr UINT MF_DELETE = 0x200;
inline constexpr UINT MF_REMOVE = 0x1000;
inline constexpr UINT MF_BYCOMMAND = 0x0;
inline constexpr UINT MF_BYPOSITION = 0x400;
inline constexpr UINT MF_SEPARATOR = 0x800;
// Zero, so it cannot be tested with &. An item is enabled when neither MF_GRAYED nor MF_DISABLED
// is set.
inline constexpr UINT MF_ENABLED = 0x0;
inline constexpr UINT MF_GRAYED = 0x1;
inline constexpr UINT MF_DISABLED = 0x2;
inline constexpr UINT MF_UNCHECKED = 0x0;
inline constexpr UINT MF_CHECKED = 0x8;
inline constexpr UINT MF_STRING = 0x0;
inline constexpr UINT MF_BITMAP = 0x4;
inline constexpr UINT MF_OWNERDRAW = 0x100;
inline constexpr UINT MF_POPUP = 0x10;
inline constexpr UINT MF_MENUBARBREAK = 0x20;
inline constexpr UINT MF_MENUBREAK = 0x40;
inline constexpr UINT MF_HILITE = 0x80;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT MF_RADIOCHECK = 0x200;
inline constexpr UINT TPM_LEFTBUTTON = 0x0;
inline constexpr UINT TPM_RIGHTBUTTON = 0x2;
inline constexpr UINT TPM_LEFTALIGN = 0x0;
inline constexpr UINT TPM_CENTERALIGN = 0x4;
inline constexpr UINT TPM_RIGHTALIGN = 0x8;
inline constexpr UINT TPM_TOPALIGN = 0x0;
inline constexpr UINT TPM_VCENTERALIGN = 0x10;
inline constexpr UINT TPM_BOTTOMALIGN = 0x20;
inline constexpr UINT TPM_NONOTIFY = 0x80;
// Makes the chosen command the return value, with 0 for a dismissed menu, so no item may have the
// id 0.
inline constexpr UINT TPM_RETURNCMD = 0x100;

// Common dialog results and control ids.
inline constexpr int IDCLOSE = 8;
inline constexpr int IDHELP = 9;
// Shared by labels nobody needs to address, so it cannot single out a control. In a WM_COMMAND low
// word it reads as 65535.
inline constexpr int IDC_STATIC = -1;

// Shell.
inline constexpr int SE_ERR_NOASSOC = 31;
