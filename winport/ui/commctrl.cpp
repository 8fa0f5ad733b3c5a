// Image lists, the tab strip, the progress bar, the spin buttons and tool
// tips.
#include "commctrl.h"

#include <QTimer>
#include <QToolTip>

#include "control_util.h"
#include "cursor_private.h"
#include "handle_table.h"
#include "resources.h"

namespace wp::ui {

// ---- image lists ----

struct ImageListData {
  // Every image is cut or scaled to this size. ImageList_Create refuses anything below 1, so
  // ImageList_AddMasked can divide by cx.
  int cx = 16, cy = 16;
  std::vector<QImage> images;
  // CLR_NONE leaves the see-through pixels of an image alone; any other colour is laid under the
  // image when it is drawn.
  COLORREF bk = CLR_NONE;
  // The list's own key in Lists(), kept so that ImageList_Destroy can take the entry out again.
  uintptr_t handle = 0;
  // The object FromHandle gave out for this list, or null. It is not owned here; ImageList_Destroy
  // clears its handle so that it does not point at a dead list.
  CImageList* wrapper = nullptr;
};

namespace {

// The table is allocated once and never freed. CImageList objects with static lifetime may
// therefore still look up and destroy their lists while the program shuts down.
HandleTable<ImageListData>& Lists() {
  static auto* t = new HandleTable<ImageListData>(0x50000000);
  return *t;
}

}  // namespace

ImageListData* LookupImageList(HIMAGELIST h) { return h ? Lists().Find(reinterpret_cast<uintptr_t>(h)) : nullptr; }

// A bad handle or an index outside the list gives a null QImage, which callers test with isNull().
QImage ImageListPicture(HIMAGELIST h, int index) {
  ImageListData* d = LookupImageList(h);
  if (!d || index < 0 || index >= int(d->images.size())) return QImage();
  return d->images[size_t(index)];
}

// An unknown list gives QSize(), whose width and height are -1 and not 0.
QSize ImageListSize(HIMAGELIST h) {
  ImageListData* d = LookupImageList(h);
  return d ? QSize(d->cx, d->cy) : QSize();
}

}  // namespace wp::ui

using namespace wp::ui;

// The flags and the two counts are ignored: the list starts empty and grows as images are added.
HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  auto* d = new ImageListData;
  d->cx = cx;
  d->cy = cy;
  d->handle = Lists().Add(d);
  return reinterpret_cast<HIMAGELIST>(d->handle);
}

// The table entry goes first, so the handle can't be looked up any more once the data is freed. A
// second call with the same handle then finds nothing and returns FALSE.
BOOL ImageList_Destroy(HIMAGELIST list) {
  ImageListData* d = LookupImageList(list);
  if (!d) return FALSE;
  Lists().Remove(d->handle);
  if (d->wrapper) d->wrapper->m_hImageList = nullptr;
  delete d;
  return TRUE;
}

// Cuts the bitmap into images of the list's size and returns the index of the first one added, or
// -1 for a bad list or bitmap. The caller finds the others at the indices that follow.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask) {
  ImageListData* d = LookupImageList(list);
  QImage strip = ImageOfBitmap(bitmap);
  if (!d || strip.isNull()) return -1;
  QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
  if (mask != CLR_NONE) {
    // Alpha is masked off here and in the comparison below, so only the colour decides. A matching
    // pixel becomes 0, which is fully transparent in ARGB32.
    QRgb key = ToQColor(mask).rgb() & 0xFFFFFF;
    for (int y = 0; y < argb.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
      for (int x = 0; x < argb.width(); ++x)
        if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
  }
  int first = int(d->images.size());
  // A strip 70 wide with cx 16 gives 4 images, and the last 6 columns are dropped. One narrower
  // than cx still gives one image, which copy() pads with transparent pixels.
  int count = std::max(1, argb.width() / d->cx);
  for (int i = 0; i < count; ++i) d->images.push_back(argb.copy(i * d->cx, 0, d->cx, d->cy));
  return first;
}

// Replaces the image at index, or appends when the index lies outside the list, as -1 does.
// Returns the index where the image now stands, or -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  ImageListData* d = LookupImageList(list);
  QImage img = IconImage(icon);
  if (!d || img.isNull()) return -1;
  // The icon is stretched to the list's size without keeping its proportions, so that all images
  // stay equal in size.
  img = img.convertToFormat(QImage::Format_ARGB32).scaled(d->cx, d->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (index < 0 || index >= int(d->images.size())) {
    d->images.push_back(img);
    return int(d->images.size()) - 1;
  }
  d->images[size_t(index)] = img;
  return index;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  ImageListData* d = LookupImageList(list);
  return d ? int(d->images.size()) : 0;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT) {
  DcImpl* dc = LookupDc(hdc);
  QImage img = ImageListPicture(list, index);
  if (!dc || img.isNull()) return FALSE;
  ImageListData* d = LookupImageList(list);
  // With a background colour set, the image is first composed over a filled picture of the same
  // size, so its transparent pixels show that colour and not what is already on the device.
  if (d && d->bk != CLR_NONE) {
    QImage back(img.size(), QImage::Format_ARGB32);
    back.fill(ToQColor(d->bk));
    QPainter p(&back);
    p.drawImage(0, 0, img);
    img = back;
  }
  return DrawImageAt(*dc, x, y, img) ? TRUE : FALSE;
}

// The object owns its list: destroying the object destroys the list and makes its handle invalid
// for everybody who still holds it.
CImageList::~CImageList() { DeleteImageList(); }

// Asking twice for the same live list gives the same object, since the list remembers its wrapper.
// Callers must not delete the result; it belongs to the vector below.
CImageList* CImageList::FromHandle(HIMAGELIST list) {
  ImageListData* d = LookupImageList(list);
  if (!d) return nullptr;
  if (!d->wrapper) {
    // Holding the objects through unique_ptr keeps their addresses fixed when the vector grows,
    // which d->wrapper and the callers rely on.
    static std::vector<std::unique_ptr<CImageList>> borrowed;
    borrowed.push_back(std::make_unique<CImageList>());
    d->wrapper = borrowed.back().get();
    d->wrapper->m_hImageList = list;
  }
  return d->wrapper;
}

// The former list is destroyed before the new one is made, so if creation fails the object is left
// with no list.
BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  DeleteImageList();
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList ? TRUE : FALSE;
}

// Builds the list from one strip: the bitmap's height becomes the image height and cx the width of
// each image. The bitmap is loaded first, so when that fails the former list stays in place.
BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  CBitmap bmp;
  if (!bmp.LoadBitmap(bitmapId)) return FALSE;
  CSize size = bmp.GetBitmapDimension();
  if (!Create(cx, size.cy, ILC_COLOR32 | ILC_MASK, 0, grow)) return FALSE;
  return Add(&bmp, mask) >= 0 ? TRUE : FALSE;
}

HIMAGELIST ImageList_LoadImage(HINSTANCE module, LPCSTR bitmap, int cx, int grow, COLORREF mask, UINT type, UINT) {
  // Only bitmaps named by a resource number are taken; a real string, such as a file name, gives
  // null.
  if (type != IMAGE_BITMAP || !bitmap || !IS_INTRESOURCE(bitmap)) return nullptr;
  std::string path = wp::ui::FindImage(UINT(uintptr_t(bitmap)), module);
  CBitmap bmp;
  if (path.empty() || !bmp.LoadImageFile(path.c_str())) return nullptr;
  CSize size = bmp.GetBitmapDimension();
  // Without a width the images are square: a strip 64 by 16 with cx 0 becomes four images of 16 by
  // 16.
  HIMAGELIST list = ImageList_Create(cx > 0 ? cx : size.cy, size.cy, ILC_COLOR32 | ILC_MASK, 0, grow);
  if (list && ImageList_AddMasked(list, bmp.m_hObject, mask) < 0) {
    // The caller gets no handle on failure, so the list made just above has to be destroyed here.
    ImageList_Destroy(list);
    return nullptr;
  }
  return list;
}

// The object lets go of the handle and the list lets go of the object before the list is
// destroyed, so neither refers to the other afterwards. Without a list it returns FALSE, which
// makes repeated calls harmless.
BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  HIMAGELIST h = m_hImageList;
  m_hImageList = nullptr;
  if (ImageListData* d = LookupImageList(h); d && d->wrapper == this) d->wrapper = nullptr;
  return ImageList_Destroy(h);
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
  return bitmap ? ImageList_AddMasked(m_hImageList, bitmap->m_hObject, mask) : -1;
}
int CImageList::Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
BOOL CImageList::Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon) >= 0; }
// An index of -1 empties the list. Removing a single image moves the later ones down by one, so
// indices stored elsewhere, such as those of tabs, then name a different picture.
BOOL CImageList::Remove(int index) {
  ImageListData* d = LookupImageList(m_hImageList);
  if (!d) return FALSE;
  if (index == -1) {
    d->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= int(d->images.size())) return FALSE;
  d->images.erase(d->images.begin() + index);
  return TRUE;
}
int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
// Either pointer may be null when only the other measure is wanted.
BOOL CImageList::GetImageSize(int* cx, int* cy) const {
  ImageListData* d = LookupImageList(m_hImageList);
  if (!d) return FALSE;
  if (cx) *cx = d->cx;
  if (cy) *cy = d->cy;
  return TRUE;
}
COLORREF CImageList::SetBkColor(COLORREF color) {
  ImageListData* d = LookupImageList(m_hImageList);
  if (!d) return CLR_NONE;
  // The swap leaves the former colour in the parameter, which is then returned.
  std::swap(d->bk, color);
  return color;
}
BOOL CImageList::Draw(CDC* dc, int index, POINT at, UINT style) {
  return dc ? ImageList_Draw(m_hImageList, index, dc->m_hDC, at.x, at.y, style) : FALSE;
}
// The new icon carries its own QImage, so it stays usable after the list is changed or destroyed.
HICON CImageList::ExtractIcon(int index) {
  QImage img = ImageListPicture(m_hImageList, index);
  if (img.isNull()) return nullptr;
  return NewCursor(CursorData{QCursor(QPixmap::fromImage(img)), img, false, 0});
}

namespace wp::ui {
namespace {

// ---- the tab strip ----

struct Tab {
  std::string text;
  // Index into the strip's image list; a negative value means no icon.
  int image = -1;
  // The caller's own value, stored and handed back but not looked at by the strip.
  LPARAM param = 0;
};

struct TabData : ControlData {
  std::vector<Tab> tabs;
  // This is -1 exactly while the strip has no tabs; inserting the first tab selects it and
  // deleting moves the selection to a tab that remains.
  int current = -1;
  // Set by TCM_SETITEMSIZE; 0 means the size is worked out from the font, the text and the icon.
  int fixedWidth = 0, fixedHeight = 0;
  // Only the handle is kept. The strip doesn't destroy the list.
  HIMAGELIST images = nullptr;
};

// The data is made at the first access, so a message that arrives before any set-up finds the
// defaults. The cast is unchecked: call this only for windows of the tab class. The same holds for
// ProgressOf, SpinOf and TipsOf and their classes.
TabData& TabsOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<TabData>();
  return static_cast<TabData&>(*w.data);
}

// A fixed height wins; otherwise it is the height of the control's font plus 8 pixels. LayTabs and
// RowsHeight both build on it, so painting, hit tests and TCM_ADJUSTRECT agree.
int RowHeight(WindowImpl& w) {
  TabData& d = TabsOf(w);
  if (d.fixedHeight) return d.fixedHeight;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(CFont::FromHandle(ControlFont(w)));
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  return tm.tmHeight + 8;
}

// Where the tabs stand. A strip of one row lets tabs run past its right
// edge; a multi-line strip (TCS_MULTILINE) wraps them into rows as wide as
// the strip, stretches the tabs of each row to fill it when there is more
// than one, and puts the row of the selected tab next to the body.
struct TabLayout {
  // One rectangle for each tab, under the same index as in TabData::tabs, in client coordinates.
  std::vector<CRect> rects;
  int rows = 1;
};

// Works in three passes: measure each tab, break the widths into rows, then place the rows. The
// width is a parameter because TCM_ADJUSTRECT asks about strips of a size the window may not have
// yet.
TabLayout LayTabs(WindowImpl& w, int width) {
  TabData& d = TabsOf(w);
  TabLayout out;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(CFont::FromHandle(ControlFont(w)));
  const int h = RowHeight(w);
  const QSize icon = ImageListSize(d.images);
  std::vector<int> widths;
  // A text 40 pixels wide with a 16 pixel icon gives 40 + 12 + 16 + 3 = 71. A fixed width
  // overrides both parts.
  for (const Tab& t : d.tabs)
    widths.push_back(d.fixedWidth ? d.fixedWidth
                                  : dc.GetTextExtent(t.text.c_str(), -1).cx + 12 + (t.image >= 0 ? icon.width() + 3 : 0));
  // The first tab of each row.
  std::vector<size_t> starts{0};
  // Two pixels stay free at each end; the rows below start at x = 2 to match.
  const int room = width - 4;
  if (w.Style() & TCS_MULTILINE) {
    int x = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
      // With room 196 and three tabs of 80, the third would end at 240 and so opens a second row.
      // The test for x > 0 keeps a tab wider than the strip from leaving an empty row before it.
      if (x > 0 && x + widths[i] > room) {
        starts.push_back(i);
        x = 0;
      }
      x += widths[i];
    }
  }
  out.rows = int(starts.size());
  // A closing entry, so that row r always runs from starts[r] up to starts[r + 1]. With no tabs
  // there is one empty row, and the loops over its tabs, with their division by the row's count,
  // don't run.
  starts.push_back(widths.size());
  int selectedRow = 0;
  for (int r = 0; r < out.rows; ++r)
    if (d.current >= int(starts[size_t(r)]) && d.current < int(starts[size_t(r) + 1])) selectedRow = r;
  const bool bottom = w.Style() & TCS_BOTTOM;
  out.rects.resize(widths.size());
  for (int r = 0; r < out.rows; ++r) {
    const size_t first = starts[size_t(r)], end = starts[size_t(r) + 1];
    int used = 0;
    for (size_t i = first; i < end; ++i) used += widths[i];
    // Space left over in a row, shared out below. It is 0 for a single row, and also when one tab
    // is wider than the room.
    const int extra = out.rows > 1 ? std::max(0, room - used) : 0;
    // Counted from the body outwards: the selected tab's row first, then
    // the rows after it, round to the ones before it.
    const int fromBody = (r - selectedRow + out.rows) % out.rows;
    // With three rows of height 20 above the body, fromBody 0, 1 and 2 give tops of 40, 20 and 0,
    // so the selected row touches the body. At the bottom the order is mirrored, and fromBody 0 is
    // the topmost row.
    const int top = bottom ? w.ClientSize().height() - h * (out.rows - fromBody) : h * (out.rows - 1 - fromBody);
    int x = 2;
    for (size_t i = first; i < end; ++i) {
      // Each share is the difference of two running totals, so rounding loses no pixel: 10 spare
      // pixels over three tabs give 3, 3 and 4, and the row ends exactly at its edge.
      const int share = extra * int(i - first + 1) / int(end - first) - extra * int(i - first) / int(end - first);
      out.rects[i] = CRect(x, top, x + widths[i] + share, top + h);
      x += widths[i] + share;
    }
  }
  return out;
}

std::vector<CRect> TabRects(WindowImpl& w) { return LayTabs(w, w.ClientSize().width()).rects; }

// The height of the tab rows of a strip of this width.
int RowsHeight(WindowImpl& w, int width) { return RowHeight(w) * LayTabs(w, width).rows; }

// Paints from back to front: the background, the edge of the body, then the tabs over it.
void PaintTabs(WindowImpl& w) {
  TabData& d = TabsOf(w);
  ControlPaint paint(w);
  CDC& dc = paint.dc;
  CRect rc = ClientRect(w);
  HBRUSH brush = AskCtlColor(w, dc, WM_CTLCOLORDLG);
  dc.FillRect(&rc, CBrush::FromHandle(brush));
  int h = RowsHeight(w, rc.Width());
  bool bottom = w.Style() & TCS_BOTTOM;
  // The body reaches one pixel into the tab rows. The tabs painted later cover that line of its
  // edge, so they look joined to the body.
  CRect body = bottom ? CRect(rc.left, rc.top, rc.right, rc.bottom - h + 1) : CRect(rc.left, rc.top + h - 1, rc.right, rc.bottom);
  if (!(w.Style() & TCS_BUTTONS)) dc.DrawEdge(&body, EDGE_RAISED, BF_RECT);
  std::vector<CRect> rects = TabRects(w);
  dc.SetBkMode(TRANSPARENT);
  for (size_t i = 0; i < rects.size(); ++i) {
    CRect r = rects[i];
    bool sel = int(i) == d.current;
    // The other tabs are 2 pixels shorter on the side away from the body and the selected one is 2
    // pixels wider at each side, which makes it stand out.
    if (!sel) r.DeflateRect(0, bottom ? 0 : 2, 0, bottom ? 2 : 0);
    else r.InflateRect(2, 0);
    dc.FillSolidRect(&r, sel ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_3DLIGHT));
    if (w.Style() & TCS_BUTTONS) dc.DrawEdge(&r, sel ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    else dc.DrawEdge(&r, EDGE_RAISED, bottom ? (BF_LEFT | BF_RIGHT | BF_BOTTOM) : (BF_LEFT | BF_TOP | BF_RIGHT));
    CRect t = r;
    if (d.tabs[i].image >= 0 && d.images) {
      QSize icon = ImageListSize(d.images);
      ImageList_Draw(d.images, d.tabs[i].image, dc.m_hDC, t.left + 5, t.top + (t.Height() - icon.height()) / 2, 0);
      // The text is centred in what is left beside the icon, so the rectangle is narrowed before
      // it is drawn.
      t.left += icon.width() + 3;
    }
    dc.SetTextColor(IsWindowEnabled(w.Handle()) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    dc.DrawText(d.tabs[i].text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    if (sel && IsFocused(w)) {
      CRect f(t);
      f.DeflateRect(3, 3);
      dc.DrawFocusRect(&f);
    }
  }
}

// The one path for a change of tab that can tell the parent. It returns false, and sends nothing,
// for an index outside the strip or the tab already selected; this check lets the arrow keys pass
// current - 1 or current + 1 untested.
bool SelectTab(WindowImpl& w, int index, bool notify) {
  TabData& d = TabsOf(w);
  if (index < 0 || index >= int(d.tabs.size()) || index == d.current) return false;
  if (notify) {
    NMHDR nm{};
    // Sent while the old tab is still current, so the parent can read it and store its page. A
    // non-zero answer refuses the change.
    nm.code = TCN_SELCHANGING;
    if (NotifyParent(w, nm)) return false;
  }
  d.current = index;
  Repaint(w);
  if (notify) {
    NMHDR nm{};
    // Sent after the new index is stored, so a parent that asks for the selection here gets the
    // new tab.
    nm.code = TCN_SELCHANGE;
    NotifyParent(w, nm);
  }
  return true;
}

// Fills only the fields named in the mask. Text is cut to fit and always terminated: a buffer of 4
// receives "Gen" from "General".
void CopyTab(const Tab& t, TCITEM* out) {
  if (!out) return;
  if (out->mask & TCIF_TEXT && out->pszText && out->cchTextMax > 0) {
    size_t n = std::min(t.text.size(), size_t(out->cchTextMax - 1));
    std::memcpy(out->pszText, t.text.data(), n);
    out->pszText[n] = 0;
  }
  if (out->mask & TCIF_IMAGE) out->iImage = t.image;
  if (out->mask & TCIF_PARAM) out->lParam = t.param;
}

// Fields not named in the mask keep their value. A null text pointer with TCIF_TEXT set clears the
// text.
void ApplyTab(Tab& t, const TCITEM* in) {
  if (!in) return;
  if (in->mask & TCIF_TEXT) t.text = in->pszText ? in->pszText : "";
  if (in->mask & TCIF_IMAGE) t.image = in->iImage;
  if (in->mask & TCIF_PARAM) t.param = in->lParam;
}

LRESULT TabProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  TabData& d = TabsOf(w);
  HWND h = w.Handle();
  int n = int(d.tabs.size());
  switch (message) {
    case WM_PAINT: PaintTabs(w); return 0;
    // Claims the background as erased, since WM_PAINT fills the whole client area itself; erasing
    // as well would flicker. The progress bar and the spin buttons do the same.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
      std::vector<CRect> rects = TabRects(w);
      for (int i = 0; i < int(rects.size()); ++i)
        if (rects[size_t(i)].PtInRect(CPoint(lParam))) {
          SelectTab(w, i, true);
          break;
        }
      return 0;
    }
    case WM_RBUTTONUP: {
      NMHDR nm{};
      nm.code = NM_RCLICK;
      NotifyParent(w, nm);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_LEFT) SelectTab(w, d.current - 1, true);
      else if (wParam == VK_RIGHT) SelectTab(w, d.current + 1, true);
      return 0;
    // Asks the dialog to leave the arrow keys to the strip, which WM_KEYDOWN above needs, rather
    // than move the focus with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SIZE: Repaint(w); return 0;
    case TCM_GETITEMCOUNT: return n;
    case TCM_INSERTITEM: {
      // An index beyond the end appends: 99 with three tabs becomes 3, and that real position is
      // returned.
      int at = std::clamp(int(wParam), 0, n);
      Tab t;
      ApplyTab(t, reinterpret_cast<const TCITEM*>(lParam));
      d.tabs.insert(d.tabs.begin() + at, t);
      // Keeps the selection on the same tab when one is put in before it. The first tab of an
      // empty strip becomes current, without a notification.
      if (d.current >= at) ++d.current;
      if (d.current < 0) d.current = 0;
      Repaint(w);
      return at;
    }
    case TCM_DELETEITEM: {
      int i = int(wParam);
      if (i < 0 || i >= n) return FALSE;
      d.tabs.erase(d.tabs.begin() + i);
      // Deleting the current tab selects the one that moved into its place, or the new last one:
      // with three tabs and the last selected, 2 becomes 1. The parent is not notified.
      if (d.current == i) d.current = d.tabs.empty() ? -1 : std::min(i, int(d.tabs.size()) - 1);
      else if (d.current > i) --d.current;
      Repaint(w);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      d.tabs.clear();
      d.current = -1;
      Repaint(w);
      return TRUE;
    case TCM_GETITEM:
      if (int(wParam) < 0 || int(wParam) >= n) return FALSE;
      CopyTab(d.tabs[wParam], reinterpret_cast<TCITEM*>(lParam));
      return TRUE;
    case TCM_SETITEM:
      if (int(wParam) < 0 || int(wParam) >= n) return FALSE;
      ApplyTab(d.tabs[wParam], reinterpret_cast<const TCITEM*>(lParam));
      Repaint(w);
      return TRUE;
    case TCM_GETCURSEL: return d.current;
    // Selects without any notification, unlike TCM_SETCURFOCUS, and returns the former index. A
    // bad index gives -1 and changes nothing.
    case TCM_SETCURSEL: {
      int old = d.current;
      int i = int(intptr_t(wParam));
      if (i < 0 || i >= n) return -1;
      d.current = i;
      Repaint(w);
      return old;
    }
    case TCM_SETCURFOCUS: SelectTab(w, int(wParam), true); return 0;
    case TCM_GETITEMRECT: {
      std::vector<CRect> rects = TabRects(w);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || int(wParam) < 0 || int(wParam) >= int(rects.size())) return FALSE;
      *r = rects[wParam];
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      std::vector<CRect> rects = TabRects(w);
      for (int i = 0; i < int(rects.size()); ++i)
        if (rects[size_t(i)].PtInRect(info->pt)) return i;
      return -1;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      bool bottom = w.Style() & TCS_BOTTOM;
      CRect c(r);
      // The rows of a strip as wide as the window the rectangle stands for.
      const int rh = RowsHeight(w, wParam ? c.Width() + 4 : c.Width());
      // Non-zero turns a body rectangle into the window around it, zero does the reverse. With one
      // top row of 20, a body top of 40 gives 40 - 2 - 20 = 18, and from 18 the way back gives 18
      // + 2 + 20 = 40.
      if (wParam) {
        c.InflateRect(2, 2);
        if (bottom) c.bottom += rh;
        else c.top -= rh;
      } else {
        c.DeflateRect(2, 2);
        if (bottom) c.bottom -= rh;
        else c.top += rh;
      }
      *r = c;
      return 0;
    }
    case TCM_SETITEMSIZE: {
      LRESULT old = MAKELONG(WORD(d.fixedWidth), WORD(d.fixedHeight));
      // Width is in the low word and height in the high word; a 0 in either goes back to the
      // measured size.
      d.fixedWidth = LOWORD(lParam);
      d.fixedHeight = HIWORD(lParam);
      Repaint(w);
      return old;
    }
    case 0x1303 /* TCM_SETIMAGELIST */: {
      HIMAGELIST old = d.images;
      d.images = reinterpret_cast<HIMAGELIST>(lParam);
      Repaint(w);
      return reinterpret_cast<LRESULT>(old);
    }
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

// ---- the progress bar ----

struct ProgressData : ControlData {
  // lower may be greater than upper. The position is then still held between the two, but nothing
  // is painted.
  int lower = 0, upper = 100, pos = 0, step = 10;
  // CLR_DEFAULT stands for the system colour, looked up at each paint.
  COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;
};

ProgressData& ProgressOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<ProgressData>();
  return static_cast<ProgressData&>(*w.data);
}

void PaintProgress(WindowImpl& w) {
  ProgressData& d = ProgressOf(w);
  ControlPaint paint(w);
  CDC& dc = paint.dc;
  CRect rc = ClientRect(w);
  dc.FillSolidRect(&rc, d.back == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : d.back);
  CRect in(rc);
  dc.DrawEdge(&in, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  in.DeflateRect(1, 1);
  // An empty range (lower equal to upper) shows nothing rather than dividing
  // by it.
  long long span = (long long)d.upper - d.lower;
  if (span <= 0 || in.IsRectEmpty()) return;
  // The differences are taken in long long, as a range across all ints would overflow an int.
  // Position 50 in 0 to 200 gives 0.25, and an inner width of 100 then fills 25 pixels; the 0.5
  // added below rounds to the nearest one.
  double f = std::clamp(double((long long)d.pos - d.lower) / double(span), 0.0, 1.0);
  bool vertical = w.Style() & PBS_VERTICAL;
  CRect fill(in);
  if (vertical) fill.top = in.bottom - int(in.Height() * f + 0.5);
  else fill.right = in.left + int(in.Width() * f + 0.5);
  COLORREF bar = d.bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : d.bar;
  if (w.Style() & PBS_SMOOTH) {
    dc.FillSolidRect(&fill, bar);
    return;
  }
  // A block is two thirds as long as the bar is thick, at least 2, with gaps of 2. An inner height
  // of 15 gives blocks of 10.
  int block = std::max(2, (vertical ? in.Width() : in.Height()) * 2 / 3);
  if (vertical) {
    // Blocks are stacked upwards from the bottom, and the last is cut off at the top of the filled
    // part.
    for (int y = in.bottom; y > fill.top; y -= block + 2) dc.FillSolidRect(in.left, std::max(fill.top, y - block), in.Width(), std::min(block, y - fill.top), bar);
  } else {
    // The last block is trimmed to the filled part: with 25 pixels filled and blocks of 10, they
    // cover 0 to 10, 12 to 22 and 24 to 25.
    for (int x = in.left; x < fill.right; x += block + 2) dc.FillSolidRect(x, in.top, std::min(block, fill.right - x), in.Height(), bar);
  }
}

LRESULT ProgressProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  ProgressData& d = ProgressOf(w);
  HWND h = w.Handle();
  // Returns the former position, as the messages using it must. The bounds are sorted first
  // because std::clamp needs the smaller one first, and the range may run backwards.
  auto setPos = [&](int pos) {
    int old = d.pos;
    d.pos = std::clamp(pos, std::min(d.lower, d.upper), std::max(d.lower, d.upper));
    if (old != d.pos) Repaint(w);
    return old;
  };
  // The position is fitted to the new range: 80 becomes 50 when the range shrinks to 0 to 50. It
  // repaints even if the position stays, since the same position now fills a different part. The
  // returned old range holds only 16 bits of each end.
  auto setRange = [&](int lower, int upper) {
    LRESULT old = MAKELONG(WORD(d.lower), WORD(d.upper));
    d.lower = lower;
    d.upper = upper;
    setPos(d.pos);
    Repaint(w);
    return old;
  };
  switch (message) {
    case WM_PAINT: PaintProgress(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: Repaint(w); return 0;
    case PBM_SETRANGE: return setRange(LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32: return setRange(int(wParam), int(lParam));
    case PBM_GETRANGE: {
      struct Range {
        int low, high;
      };
      if (auto* r = reinterpret_cast<Range*>(lParam)) *r = Range{d.lower, d.upper};
      // The return value carries one end only: lower for a non-zero wParam, upper for zero. The
      // structure, if given, receives both.
      return wParam ? d.lower : d.upper;
    }
    case PBM_SETPOS: return setPos(int(wParam));
    case PBM_GETPOS: return d.pos;
    case PBM_DELTAPOS: return setPos(d.pos + int(wParam));
    case PBM_SETSTEP: {
      int old = d.step;
      d.step = int(wParam);
      return old;
    }
    case PBM_STEPIT: {
      int old = d.pos;
      int next = d.pos + d.step;
      // In 0 to 100, a step of 10 from 95 reaches 105 and goes on at 5. Landing exactly on 100
      // does not wrap, so a full bar can be seen.
      if (next > d.upper) next = d.lower + (next - d.upper);  // the bar wraps, as the original's
      d.pos = next;
      Repaint(w);
      return old;
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = d.bar;
      d.bar = COLORREF(lParam);
      Repaint(w);
      return LRESULT(old);
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = d.back;
      d.back = COLORREF(lParam);
      Repaint(w);
      return LRESULT(old);
    }
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

// ---- the spin buttons ----

struct SpinData : ControlData {
  // Until a range is set it runs backwards, from 100 to 0, so the arrow toward upper makes the
  // number smaller.
  int lower = 100, upper = 0, pos = 0;
  // The window that shows the number. It is read and written only with UDS_SETBUDDYINT, but can be
  // placed beside the control without it.
  HWND buddy = 0;
  int pressed = 0;  // +1 the arrow toward upper, -1 the other one
};

SpinData& SpinOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<SpinData>();
  return static_cast<SpinData&>(*w.data);
}

bool Horizontal(WindowImpl& w) { return w.Style() & UDS_HORZ; }

void PaintSpin(WindowImpl& w) {
  SpinData& d = SpinOf(w);
  ControlPaint paint(w);
  CDC& dc = paint.dc;
  CRect rc = ClientRect(w);
  bool horz = Horizontal(w);
  // An odd size gives the spare pixel to the second button, which starts where the first one ends,
  // so no gap is left.
  CRect first = horz ? CRect(rc.left, rc.top, rc.left + rc.Width() / 2, rc.bottom)
                     : CRect(rc.left, rc.top, rc.right, rc.top + rc.Height() / 2);
  CRect second = horz ? CRect(first.right, rc.top, rc.right, rc.bottom) : CRect(rc.left, first.bottom, rc.right, rc.bottom);
  UINT off = IsWindowEnabled(w.Handle()) ? 0 : DFCS_INACTIVE;
  dc.DrawFrameControl(&first, DFC_SCROLL, (horz ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | off | (d.pressed == 1 ? DFCS_PUSHED : 0));
  dc.DrawFrameControl(&second, DFC_SCROLL,
                      (horz ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | off | (d.pressed == -1 ? DFCS_PUSHED : 0));
}

// Goes from the last digit to the first and puts a comma in front of every fourth, seventh and so
// on: 1234567 becomes 1,234,567. The sign isn't counted, so -123456 becomes -123,456 with no comma
// after the minus.
CString FormatBuddy(int value, bool thousands) {
  CString s;
  s.Format("%d", value);
  if (!thousands) return s;
  CString out;
  int digits = 0;
  for (int i = s.GetLength() - 1; i >= 0; --i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      if (digits && digits % 3 == 0) out.Insert(0, ',');
      ++digits;
    }
    out.Insert(0, c);
  }
  return out;
}

void ShowInBuddy(WindowImpl& w) {
  SpinData& d = SpinOf(w);
  if (d.buddy && (w.Style() & UDS_SETBUDDYINT))
    ::SetWindowText(d.buddy, FormatBuddy(d.pos, !(w.Style() & UDS_NOTHOUSANDS)));
}

// The buddy's text counts before the stored position, since the user may have typed there. When it
// isn't a number, ok is false and the stored position is returned.
int ReadBuddy(WindowImpl& w, bool& ok) {
  SpinData& d = SpinOf(w);
  ok = true;
  if (!d.buddy || !(w.Style() & UDS_SETBUDDYINT)) return d.pos;
  char buf[64];
  ::GetWindowText(d.buddy, buf, sizeof buf);
  CString s(buf);
  // Undoes the grouping of FormatBuddy, so "1,250" is read as 1250.
  s.Remove(',');
  s.Trim();
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  // strtol stops at the first character it can't use, so anything left over, as in "12a", makes
  // the text invalid; an empty text needs its own test.
  if (s.IsEmpty() || (end && *end)) {
    ok = false;
    return d.pos;
  }
  return int(v);
}

// One step in the direction of the pressed arrow: the parent may refuse it
// (UDN_DELTAPOS), then it is applied, shown in the buddy and reported.
void Step(WindowImpl& w, int toward) {
  SpinData& d = SpinOf(w);
  HWND h = w.Handle();
  bool ok;
  // Steps from what the buddy shows now, so a number typed by the user is not lost.
  d.pos = ReadBuddy(w, ok);
  // In a backwards range such as 100 to 0, moving toward upper means subtracting: toward 1 gives a
  // delta of -1.
  int delta = d.upper >= d.lower ? toward : -toward;
  NMUPDOWN nm{};
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = d.pos;
  nm.iDelta = delta;
  if (NotifyParent(w, nm.hdr)) return;
  // The parent's handler may have destroyed this control, and d with it, so nothing of either may
  // be touched before this test.
  if (!::IsWindow(h)) return;
  int lo = std::min(d.lower, d.upper), hi = std::max(d.lower, d.upper);
  // iDelta is read back from the structure, so the parent can change the size of the step as well
  // as refuse it.
  int next = d.pos + nm.iDelta;
  // In 0 to 10, a step up from 10 gives 11, which becomes 0 with UDS_WRAP and stays 10 without it.
  if (next > hi) next = (w.Style() & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (w.Style() & UDS_WRAP) ? hi : lo;
  // At the end of a range that doesn't wrap nothing changes, so the parent gets no scroll message.
  if (next == d.pos) return;
  d.pos = next;
  ShowInBuddy(w);
  HWND target = w.parent;
  // The position in the message has only 16 bits; a parent with a larger range must ask with
  // UDM_GETPOS32.
  if (target)
    ::SendMessage(target, Horizontal(w) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(short(d.pos))),
                  LPARAM(h));
}

// Handles a press from start to end: one step at once, then repeated steps in a message loop of
// its own until the button is released. It returns only after that, and the control may be gone by
// then.
void TrackSpin(WindowImpl& w, CPoint at) {
  SpinData& d = SpinOf(w);
  HWND h = w.Handle();
  CRect rc = ClientRect(w);
  bool horz = Horizontal(w);
  // The upper half of a vertical control steps toward upper, and so does the right half of a
  // horizontal one.
  int toward = horz ? (at.x < rc.Width() / 2 ? -1 : 1) : (at.y < rc.Height() / 2 ? 1 : -1);
  d.pressed = toward;
  Repaint(w, true);
  Step(w, toward);
  if (!::IsWindow(h)) return;
  ::SetCapture(h);
  ::SetTimer(h, 0xFEF1, 400, nullptr);
  CaptureLoop loop(h);
  MSG msg;
  while (loop.Next(msg)) {
    if (msg.hwnd == h && msg.message == WM_LBUTTONUP) break;
    // The first repeat comes after 400 ms; setting the timer again under the same id shortens the
    // next waits to 80 ms.
    if (msg.hwnd == h && msg.message == WM_TIMER && msg.wParam == 0xFEF1) {
      ::SetTimer(h, 0xFEF1, 80, nullptr);
      Step(w, toward);
      continue;
    }
    // Moves over the control are dropped, so the direction stays as it was at the press. Other
    // messages are dispatched, which keeps the rest of the program painting.
    if (msg.hwnd == h && msg.message == WM_MOUSEMOVE) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  // Step and the dispatched messages run foreign code that may destroy the control; w and d may be
  // used only if it still exists.
  if (!::IsWindow(h)) return;
  ::KillTimer(h, 0xFEF1);
  // Something else may have taken the capture meanwhile; only our own is released.
  if (::GetCapture() == h) ::ReleaseCapture();
  d.pressed = 0;
  Repaint(w);
  // Tells the parent that the scrolling is over. It comes last because the handler may destroy the
  // control, and nothing of it is used afterwards.
  if (w.parent)
    ::SendMessage(w.parent, horz ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, WORD(short(d.pos))), LPARAM(h));
}

// Remembers the buddy and, with an alignment style, takes the control's width out of it. A buddy
// at x 10, 100 wide, with a control of 16 shrinks to 84, and the control is placed at 94 for
// UDS_ALIGNRIGHT.
void AttachBuddy(WindowImpl& w, HWND buddy) {
  SpinData& d = SpinOf(w);
  d.buddy = buddy;
  WindowImpl* b = WindowImpl::From(buddy);
  if (!b || !(w.Style() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  QRect g = b->WindowRectInParent();
  int width = w.WindowRectInParent().width();
  // A control created without a width gets that of a vertical scroll bar.
  if (width <= 0) width = GetSystemMetrics(SM_CXVSCROLL);
  if (w.Style() & UDS_ALIGNRIGHT) {
    ::MoveWindow(buddy, g.x(), g.y(), std::max(0, g.width() - width), g.height(), TRUE);
    ::MoveWindow(w.Handle(), g.x() + g.width() - width, g.y(), width, g.height(), TRUE);
  } else {
    ::MoveWindow(buddy, g.x() + width, g.y(), std::max(0, g.width() - width), g.height(), TRUE);
    ::MoveWindow(w.Handle(), g.x(), g.y(), width, g.height(), TRUE);
  }
}

LRESULT SpinProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  SpinData& d = SpinOf(w);
  HWND h = w.Handle();
  switch (message) {
    case WM_CREATE:
      // The buddy is the sibling just before this control in the parent's list, so it must be
      // created first. The first child has none before it, hence the test against begin().
      if (w.Style() & UDS_AUTOBUDDY)
        if (WindowImpl* p = WindowImpl::From(w.parent)) {
          auto& kids = p->children;
          auto it = std::find(kids.begin(), kids.end(), h);
          if (it != kids.begin() && it != kids.end()) AttachBuddy(w, *(it - 1));
        }
      return 0;
    case WM_PAINT: PaintSpin(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: TrackSpin(w, CPoint(lParam)); return 0;
    case WM_SIZE: Repaint(w); return 0;
    case UDM_SETRANGE:
      // Lower comes in the high word and upper in the low one. The cast to short restores the
      // sign, so 0xFFFF means -1.
      d.lower = short(HIWORD(lParam));
      d.upper = short(LOWORD(lParam));
      return 0;
    case UDM_SETRANGE32:
      d.lower = int(wParam);
      d.upper = int(lParam);
      return 0;
    case UDM_GETRANGE: return MAKELONG(WORD(d.upper), WORD(d.lower));
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = d.lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = d.upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = d.pos;
      // UDM_SETPOS carries a signed 16-bit value in the low word, UDM_SETPOS32 a whole int; both
      // are then held within the range.
      int v = message == UDM_SETPOS ? short(LOWORD(lParam)) : int(lParam);
      d.pos = std::clamp(v, std::min(d.lower, d.upper), std::max(d.lower, d.upper));
      ShowInBuddy(w);
      return old;
    }
    case UDM_GETPOS: {
      bool ok;
      int v = ReadBuddy(w, ok);
      // The high word is 1 when the buddy's text could not be read as a number; the low word then
      // holds the stored position.
      return MAKELONG(WORD(short(v)), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      bool ok;
      int v = ReadBuddy(w, ok);
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
      return v;
    }
    case UDM_SETBUDDY: {
      HWND old = d.buddy;
      AttachBuddy(w, HWND(wParam));
      return LRESULT(old);
    }
    case UDM_GETBUDDY: return LRESULT(d.buddy);
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

// ---- tool tips ----

struct Tool {
  // The window and the id together name a tool in DelTool, UpdateTipText and SetToolRect.
  HWND hwnd = 0;
  UINT_PTR id = 0;
  // The client area is looked up at each mouse move, so the tool follows a window that changes
  // size; rect is then unused.
  bool wholeWindow = false;
  CRect rect;
  std::string text;
  // The text is asked of the tool's window each time the tip is about to appear.
  bool callback = false;
};

struct TipData : ControlData {
  std::vector<Tool> tools;
  // While false, Relay ignores every message.
  bool active = true;
  // Index of the tool under the pointer, or -1. It is set as soon as the pointer enters, before
  // the tip is shown.
  int current = -1;
  // The text now on the screen; empty means this control is showing no tip.
  std::string shown;
  QTimer* timer = nullptr;
  int delay = 500;
  QPoint pointer;
};

TipData& TipsOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<TipData>();
  return static_cast<TipData&>(*w.data);
}

// Handles of the existing tip windows, entered at WM_CREATE and removed at WM_DESTROY, so that
// mouse messages can be handed to each of them.
std::vector<HWND>& TipWindows() {
  static auto* list = new std::vector<HWND>;
  return *list;
}

// A callback tool sends TTN_NEEDTEXTA to its own window. The answer may be a pointer in lpszText
// or characters put straight into szText.
std::string ToolText(WindowImpl& w, const Tool& t) {
  if (!t.callback) return t.text;
  NMTTDISPINFO info{};
  info.hdr.hwndFrom = w.Handle();
  info.hdr.idFrom = t.id;
  info.hdr.code = TTN_NEEDTEXTA;
  ::SendMessage(t.hwnd, WM_NOTIFY, WPARAM(t.id), reinterpret_cast<LPARAM>(&info));
  if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) return info.lpszText;
  // szText may be filled to its last character without a terminator, so the length is limited to
  // the array.
  return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
}

// Cancels a waiting tip as well as a visible one. QToolTip is shared by the whole program, so it
// is hidden only if this control has shown something.
void HideTip(WindowImpl& w) {
  TipData& d = TipsOf(w);
  d.current = -1;
  if (d.timer) d.timer->stop();
  if (!d.shown.empty()) QToolTip::hideText();
  d.shown.clear();
}

// Finds the tool under the pointer and starts the delay when it differs from the last one. The tip
// itself is shown later, from the timer.
void Relay(WindowImpl& w, const MSG& msg) {
  TipData& d = TipsOf(w);
  if (!d.active) return;
  if (msg.message != WM_MOUSEMOVE) {
    // A press, release or double click of the left, right or middle button takes the tip away. It
    // also resets current, so the next move over the tool starts the delay again.
    if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK) HideTip(w);
    return;
  }
  CPoint p(msg.lParam);
  int hit = -1;
  // Where tools overlap, the one added first wins.
  for (size_t i = 0; i < d.tools.size(); ++i) {
    const Tool& t = d.tools[i];
    if (t.hwnd != msg.hwnd) continue;
    CRect area = t.rect;
    if (t.wholeWindow) ::GetClientRect(t.hwnd, &area);
    if (area.PtInRect(p)) {
      hit = int(i);
      break;
    }
  }
  // Moving about inside one tool changes nothing, so the delay isn't restarted and a visible tip
  // stays.
  if (hit == d.current) return;
  HideTip(w);
  d.current = hit;
  if (hit < 0) return;
  POINT screen = p;
  ::ClientToScreen(msg.hwnd, &screen);
  // 20 pixels below the pointer, so that the tip isn't hidden under it. The point is that of the
  // entry into the tool, not where the pointer is when the delay ends.
  d.pointer = QPoint(screen.x, screen.y + 20);
  HWND h = w.Handle();
  if (!d.timer) {
    // Made once and then reused. The widget is its parent, so Qt deletes the timer along with it.
    d.timer = new QTimer(w.widget);
    d.timer->setSingleShot(true);
    // The handler keeps the handle and not a pointer, and looks the window up when it fires, as
    // the window may be gone by then.
    QObject::connect(d.timer, &QTimer::timeout, [h] {
      WindowImpl* tw = WindowImpl::From(h);
      if (!tw) return;
      TipData& td = TipsOf(*tw);
      // Tools may have been removed during the delay, so the index is tested again.
      if (td.current < 0 || td.current >= int(td.tools.size())) return;
      td.shown = ToolText(*tw, td.tools[size_t(td.current)]);
      if (!td.shown.empty()) QToolTip::showText(td.pointer, QString::fromUtf8(td.shown));
    });
  }
  d.timer->start(d.delay);
}

LRESULT TipProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND h = w.Handle();
  switch (message) {
    case WM_CREATE: TipWindows().push_back(h); return 0;
    case WM_DESTROY: {
      auto& list = TipWindows();
      list.erase(std::remove(list.begin(), list.end(), h), list.end());
      HideTip(w);
      return 0;
    }
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

}  // namespace

// Relays every mouse message to the tool tips whose tools lie in its window.
void RelayToToolTips(const MSG& msg) {
  // Works on a copy, so the list may change while messages are being relayed.
  std::vector<HWND> tips = TipWindows();
  for (HWND t : tips)
    if (WindowImpl* w = WindowImpl::From(t))
      for (const Tool& tool : TipsOf(*w).tools)
        if (tool.hwnd == msg.hwnd) {
          // One call is enough: Relay goes through all the tools of the control itself, so the
          // search stops at the first that belongs to the window.
          Relay(*w, msg);
          break;
        }
}

// Ties the class names to the procedures above. It has to run before a Create of the wrappers
// below, which refer to the same names.
void RegisterCommonControlClasses() {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  RegisterBuiltinClass("SysTabControl32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, &TabProc, arrow, -1);
  RegisterBuiltinClass("msctls_progress32", CS_HREDRAW | CS_VREDRAW, &ProgressProc, arrow, -1);
  RegisterBuiltinClass("msctls_updown32", CS_HREDRAW | CS_VREDRAW, &SpinProc, arrow, -1);
  RegisterBuiltinClass("tooltips_class32", CS_SAVEBITS, &TipProc, arrow, -1);
}

// The tool tips' side of CToolTipCtrl.
TipData* TipDataOf(HWND h) {
  // Null for a handle without a window. Every tool tip method tests for this, so calls before
  // Create do nothing.
  WindowImpl* w = WindowImpl::From(h);
  return w ? &TipsOf(*w) : nullptr;
}

}  // namespace wp::ui

// ---- wrappers ----

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("SysTabControl32", "", style | WS_CHILD, rect, parent, id);
}
LONG CTabCtrl::InsertItem(int item, const char* text) {
  // The cast drops const only to fit the structure; TCM_INSERTITEM copies the text and doesn't
  // write to it.
  TCITEM t{TCIF_TEXT, 0, 0, const_cast<char*>(text), 0, -1, 0};
  return InsertItem(item, &t);
}
LONG CTabCtrl::InsertItem(int item, const TCITEM* tab) {
  return LONG(SendMessage(TCM_INSERTITEM, WPARAM(item), reinterpret_cast<LPARAM>(tab)));
}
BOOL CTabCtrl::DeleteItem(int item) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(item))); }
BOOL CTabCtrl::DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
BOOL CTabCtrl::GetItem(int item, TCITEM* tab) const {
  return BOOL(SendMessage(TCM_GETITEM, WPARAM(item), reinterpret_cast<LPARAM>(tab)));
}
BOOL CTabCtrl::SetItem(int item, const TCITEM* tab) {
  return BOOL(SendMessage(TCM_SETITEM, WPARAM(item), reinterpret_cast<LPARAM>(tab)));
}
int CTabCtrl::GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
int CTabCtrl::GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
int CTabCtrl::SetCurSel(int item) { return int(SendMessage(TCM_SETCURSEL, WPARAM(item))); }
BOOL CTabCtrl::GetItemRect(int item, RECT* rect) const {
  return BOOL(SendMessage(TCM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(rect)));
}
int CTabCtrl::HitTest(TCHITTESTINFO* info) const { return int(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
void CTabCtrl::AdjustRect(BOOL larger, RECT* rect) { SendMessage(TCM_ADJUSTRECT, WPARAM(larger), reinterpret_cast<LPARAM>(rect)); }
CImageList* CTabCtrl::SetImageList(CImageList* list) {
  // Returns the object for the strip's former list, or null if it had none.
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      SendMessage(0x1303, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr))));
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("msctls_progress32", "", style | WS_CHILD, rect, parent, id);
}
void CProgressCtrl::SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(WORD(lower), WORD(upper))); }
void CProgressCtrl::SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, WPARAM(lower), LPARAM(upper)); }
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  // Asks once for each end, since the return value holds only one.
  lower = int(SendMessage(PBM_GETRANGE, TRUE));
  upper = int(SendMessage(PBM_GETRANGE, FALSE));
}
int CProgressCtrl::GetPos() const { return int(SendMessage(PBM_GETPOS)); }
int CProgressCtrl::SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos))); }
int CProgressCtrl::OffsetPos(int delta) { return int(SendMessage(PBM_DELTAPOS, WPARAM(delta))); }
int CProgressCtrl::SetStep(int step) { return int(SendMessage(PBM_SETSTEP, WPARAM(step))); }
int CProgressCtrl::StepIt() { return int(SendMessage(PBM_STEPIT)); }
COLORREF CProgressCtrl::SetBarColor(COLORREF color) { return COLORREF(SendMessage(PBM_SETBARCOLOR, 0, LPARAM(color))); }
COLORREF CProgressCtrl::SetBkColor(COLORREF color) { return COLORREF(SendMessage(PBM_SETBKCOLOR, 0, LPARAM(color))); }

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("msctls_updown32", "", style | WS_CHILD, rect, parent, id);
}
void CSpinButtonCtrl::SetRange(short lower, short upper) {
  // Upper goes into the low word, the order UDM_SETRANGE expects, and the reverse of the progress
  // bar's SetRange.
  SendMessage(UDM_SETRANGE, 0, MAKELPARAM(WORD(upper), WORD(lower)));
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, WPARAM(lower), LPARAM(upper)); }
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}
// Carries 16 bits only; larger positions need SetPos32.
int CSpinButtonCtrl::SetPos(int pos) { return int(SendMessage(UDM_SETPOS, 0, MAKELPARAM(WORD(short(pos)), 0))); }
int CSpinButtonCtrl::GetPos() const { return int(SendMessage(UDM_GETPOS)); }
int CSpinButtonCtrl::SetPos32(int pos) { return int(SendMessage(UDM_SETPOS32, 0, LPARAM(pos))); }
int CSpinButtonCtrl::GetPos32(BOOL* error) const {
  return int(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  // Returns the former buddy, and a null argument detaches it.
  return CWnd::FromHandle(HWND(SendMessage(UDM_SETBUDDY, WPARAM(buddy ? buddy->m_hWnd : 0))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(HWND(SendMessage(UDM_GETBUDDY))); }

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  // The window has no size because it only holds the tools and receives messages; the visible tip
  // is drawn by QToolTip.
  return CreateEx(WS_EX_TOPMOST, "tooltips_class32", "", WS_POPUP | style, CRect(0, 0, 0, 0), parent, 0);
}

// Without a rectangle the tool covers the whole client area of wnd. Tools aren't checked for
// duplicates: a second one with the same window, id and area is stored, but the first is the one
// found.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, const char* text, const RECT* rect, UINT_PTR id) {
  TipData* d = TipDataOf(m_hWnd);
  if (!d || !wnd) return FALSE;
  Tool t;
  t.hwnd = wnd->m_hWnd;
  t.id = id;
  t.wholeWindow = rect == nullptr;
  if (rect) t.rect = *rect;
  // The callback value is a marker compared as a pointer; it must not be read as a string, so the
  // text is copied only in the other case.
  t.callback = text == LPSTR_TEXTCALLBACK;
  if (!t.callback && text) t.text = text;
  d->tools.push_back(t);
  return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, const RECT* rect, UINT_PTR id) {
  CString s;
  s.LoadString(textId);
  // The text is copied into the tool, so the local string may go away.
  return AddTool(wnd, s.GetString(), rect, id);
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  TipData* d = TipDataOf(m_hWnd);
  if (!d || !wnd) return;
  auto& tools = d->tools;
  tools.erase(std::remove_if(tools.begin(), tools.end(),
                             [&](const Tool& t) { return t.hwnd == wnd->m_hWnd && t.id == id; }),
              tools.end());
  // Removing tools shifts the indices, so the old one no longer fits. With -1 a delay still
  // running ends without showing anything.
  d->current = -1;
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* wnd, UINT_PTR id) {
  TipData* d = TipDataOf(m_hWnd);
  if (!d || !wnd) return;
  for (Tool& t : d->tools)
    if (t.hwnd == wnd->m_hWnd && t.id == id) {
      // Changes the stored text only; a tip already visible keeps the old text until it is shown
      // anew.
      t.callback = text == LPSTR_TEXTCALLBACK;
      t.text = t.callback || !text ? "" : text;
    }
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, const RECT* rect) {
  TipData* d = TipDataOf(m_hWnd);
  if (!d || !wnd || !rect) return;
  for (Tool& t : d->tools)
    if (t.hwnd == wnd->m_hWnd && t.id == id) {
      t.rect = *rect;
      // A tool that covered the whole window is confined to the rectangle from now on.
      t.wholeWindow = false;
    }
}

void CToolTipCtrl::RelayEvent(MSG* msg) {
  // Mouse messages reach the tips of their window by themselves; a relay
  // adds nothing, as the original's tips with TTF_SUBCLASS.
  (void)msg;
}

void CToolTipCtrl::Activate(BOOL active) {
  TipData* d = TipDataOf(m_hWnd);
  if (!d) return;
  d->active = active != FALSE;
  // Switching off also takes down a visible or waiting tip. Switching on shows nothing by itself;
  // the next mouse move does the rest.
  if (!active)
    if (WindowImpl* w = WindowImpl::From(m_hWnd)) HideTip(*w);
}

void CToolTipCtrl::Pop() {
  // The tools stay active, so the tip returns after the delay at the next move over the tool.
  if (WindowImpl* w = WindowImpl::From(m_hWnd)) HideTip(*w);
}

int CToolTipCtrl::GetToolCount() const {
  TipData* d = TipDataOf(m_hWnd);
  return d ? int(d->tools.size()) : 0;
}

CString CToolTipCtrl::CurrentText() const {
  TipData* d = TipDataOf(m_hWnd);
  return d ? CString(d->shown) : CString();
}

void CToolTipCtrl::SetDelayTime(UINT ms) {
  // At least 1 ms. A delay already running keeps its old length, as the value is read when the
  // timer starts.
  if (TipData* d = TipDataOf(m_hWnd)) d->delay = int(std::max<UINT>(1, ms));
}

void CToolTipCtrl::SetMaxTipWidth(int) {}
