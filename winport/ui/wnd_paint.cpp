// Painting of windows: each window draws on a surface image the size of the
// window; invalid areas are painted with WM_ERASEBKGND and WM_PAINT when Qt
// paints the widget (or at once by UpdateWindow), and the surface is copied
// to the screen once a frame. Also the window contexts, the frames and the
// windows' own scroll bars.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "scroll_bar.h"
#include "ui_log.h"
#include "wnd_private.h"

namespace wp::ui {
namespace {

QRect ClientRectOf(const WindowImpl& w) { return QRect(QPoint(0, 0), w.ClientSize()); }

// Colour a new surface starts with before its first paint. A solid class brush gives its own
// colour; a missing, unknown or non-solid brush falls back to the window colour.
QColor InitialFill(const WindowImpl& w) {
  if (w.cls && w.cls->wc.hbrBackground)
    if (GdiData* g = Lookup(w.cls->wc.hbrBackground, GdiKind::Brush); g && g->brush.lbStyle == BS_SOLID)
      return ToQColor(g->brush.lbColor);
  return ToQColor(GetSysColor(COLOR_WINDOW));
}

// The screen context draws on an overlay of inverted bits; every top-level
// window shows the part under it on top of its children.
std::shared_ptr<QImage>& ScreenOverlay() {
  // Allocated once and not deleted, so it stays valid while other statics are torn down at exit.
  // The inner pointer is empty until WindowSurface is asked for window 0.
  static auto* overlay = new std::shared_ptr<QImage>;
  return *overlay;
}

class OverlayWidget : public QWidget {
 public:
  explicit OverlayWidget(QWidget* top) : QWidget(top) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(QRect(QPoint(0, 0), top->size()));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    auto& overlay = ScreenOverlay();
    if (!overlay) return;
    EndPainterFor(overlay.get());
    QPoint origin = mapToGlobal(QPoint(0, 0));
    // The overlay is addressed in global coordinates and this widget in its own, hence the shift
    // by origin when drawing: for a window at (100, 50), overlay pixel (100, 50) lands on widget
    // pixel (0, 0).
    QRect part = QRect(origin, size()).intersected(overlay->rect());
    if (part.isEmpty()) return;
    QPainter p(this);
    // Black overlay pixels leave what is below as it was, because x ^ 0 = x. White ones invert it:
    // 0x123456 becomes 0xEDCBA9. Drawing the same shape twice therefore removes it.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(part.topLeft() - origin, *overlay, part);
  }
};

// Invalid areas, and what contexts drew outside WM_PAINT, reach the screen
// once a frame. The frame asks Qt to paint them with a low-priority request,
// so WM_PAINT comes once the messages and input before it are handled, and
// a burst of invalidations (the pushes of a busy market) costs one paint of
// what changed and one flush, not one for each. The first frame after a
// quiet spell comes at once.
class FramePacer {
 public:
  static FramePacer& Get() {
    static auto* pacer = new FramePacer;
    return *pacer;
  }
  // frameQueued keeps a window in the queue at most once. Handles are stored rather than pointers,
  // so Frame can look the window up again and skip one destroyed in the meantime.
  void Queue(WindowImpl& w) {
    if (!w.frameQueued) {
      w.frameQueued = true;
      queued_.push_back(w.Handle());
    }
    // Waits for the rest of the frame interval: 5 ms after the last frame the timer is set to 11
    // ms, and 40 ms after it to 0. An active timer is left alone, so a steady stream of requests
    // cannot push the frame back.
    if (!timer_.isActive()) timer_.start(int(std::max<qint64>(0, kFrameMs - sinceFrame_.elapsed())));
  }

 private:
  static constexpr qint64 kFrameMs = 16;  // 60 frames a second

  FramePacer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Frame(); });
    sinceFrame_.start();
    wp::SetQueueEmptyHook([] { Get().PaintQueued(); });
  }
  // WM_PAINT now for the queued windows of this thread, and for those whose
  // frame asked Qt for a paint that has not come yet (a pass that runs the
  // frame's timer leaves that request behind it); the screen still gets
  // them with the frame.
  void PaintQueued() {
    // The lists have no lock; they belong to the thread that created the pacer, which is the
    // thread its timer lives in.
    if (QThread::currentThread() != timer_.thread()) return;
    // A copy, because paint handlers can invalidate windows and so append to queued_ during the
    // loop. queued_ itself is not emptied: Frame still has to find these windows and show what is
    // collected in unshown.
    const std::vector<HWND> queued = queued_;
    for (HWND h : queued)
      if (WindowImpl* w = Paintable(h)) w->unshown |= w->DeliverPaint();
    const std::vector<HWND> asked = asked_;
    for (HWND h : asked) {
      WindowImpl* w = Paintable(h);
      if (!w || w->invalid.isEmpty()) continue;
      const QRegion painted = w->DeliverPaint();
      // Joins the paint already asked for, or waits for the next frame.
      if (WindowImpl* again = WindowImpl::From(h); again == w && w->widget) {
        // If the handler queued the window again, its frame will pick the area up from unshown.
        // Otherwise no frame is due for it, so Qt is asked directly.
        if (w->frameQueued) w->unshown |= painted;
        else if (!painted.isEmpty()) w->widget->update(painted);
      }
    }
  }
  // Null for a window that is gone, has no widget, is hidden or has redrawing switched off. Its
  // invalid area then stays as it is for a later paint.
  static WindowImpl* Paintable(HWND h) {
    WindowImpl* w = WindowImpl::From(h);
    return w && w->widget && !w->redrawOff && IsWindowVisible(h) ? w : nullptr;
  }
  void Frame() {
    sinceFrame_.restart();
    std::vector<HWND> due;
    // Emptied by a swap, so a window queued from here on belongs to the next frame.
    due.swap(queued_);
    // The requests of earlier frames that Qt has served are done with.
    std::erase_if(asked_, [](HWND h) {
      WindowImpl* w = WindowImpl::From(h);
      return !w || w->invalid.isEmpty();
    });
    for (HWND h : due) {
      WindowImpl* w = WindowImpl::From(h);
      if (!w) continue;
      w->frameQueued = false;
      // The flag above is cleared first, so that the window can be queued again. With redrawing
      // off, both unshown and invalid are kept and accumulate until a later frame.
      if (!w->widget || w->redrawOff) continue;
      // unshown is in widget coordinates and invalid in client coordinates. With the client area
      // at (2, 2), an invalid rectangle at (0, 0) has to be requested at (2, 2).
      QRegion show = w->unshown | w->invalid.translated(w->ClientOrigin());
      w->unshown = QRegion();
      if (show.isEmpty()) continue;
      w->widget->update(show);
      if (!w->invalid.isEmpty() && std::find(asked_.begin(), asked_.end(), h) == asked_.end()) asked_.push_back(h);
    }
  }

  std::vector<HWND> queued_;
  // Windows with invalid areas whose paint a frame asked Qt for.
  std::vector<HWND> asked_;
  QTimer timer_;
  QElapsedTimer sinceFrame_;
};

void RefreshOverlays() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // Top-level widgets that are not windows of this library get no overlay, and hidden ones are
    // passed over.
    if (!dynamic_cast<WindowWidget*>(top) || !top->isVisible()) continue;
    OverlayWidget* ov = top->findChild<OverlayWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!ov) {
      ov = new OverlayWidget(top);
      ov->show();
    }
    // Size and stacking are set again on every refresh, since the window may have been resized, or
    // have gained children above the overlay, since the last one.
    ov->setGeometry(QRect(QPoint(0, 0), top->size()));
    ov->raise();
    ov->update();
  }
}

}  // namespace

// Gives the surface the widget's size, but at least 1 x 1, because QImage cannot be painted on
// when empty. A matching surface is kept untouched, so repeated calls cost nothing and lose
// nothing.
void WindowImpl::ResizeSurface() {
  if (!widget) return;
  QSize size = widget->size().expandedTo(QSize(1, 1));
  if (surface && surface->size() == size) return;
  // A WS_EX_TRANSPARENT window needs an alpha channel so that unpainted pixels let what is behind
  // them through; the others are opaque.
  QImage::Format format = (exStyle & WS_EX_TRANSPARENT) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  auto next = std::make_shared<QImage>(size, format);
  if (format == QImage::Format_RGB32) next->fill(InitialFill(*this));
  else next->fill(Qt::transparent);
  if (surface) {
    // The old picture goes to the top left of the new one. After growing, the added strips show
    // the initial fill until they are painted; after shrinking, the excess is cut off.
    EndPainterFor(surface.get());
    QPainter p(next.get());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, *surface);
  }
  surface = std::move(next);
  // The frame follows the window's edges, so the copied one no longer fits and WM_NCPAINT is due.
  ncDirty = true;
}

// Adds to the invalid area, clipped to the client area; an area wholly outside changes nothing,
// not even the erase flag. That flag is raised here but not lowered, so a request without erasing
// does not cancel an earlier one with it. While redrawing is off the area is recorded without
// asking for a frame.
void WindowImpl::Invalidate(const QRegion& clientRegion, bool eraseToo) {
  QRegion r = clientRegion.intersected(ClientRectOf(*this));
  if (r.isEmpty()) return;
  invalid |= r;
  if (eraseToo) erase = true;
  if (widget && !redrawOff) FramePacer::Get().Queue(*this);
}

void WindowImpl::ShowAtNextFrame(const QRegion& widgetRegion) {
  if (!widget || widgetRegion.isEmpty()) return;
  unshown |= widgetRegion;
  if (!redrawOff) FramePacer::Get().Queue(*this);
}

// Runs the handlers, which draw on the surface, and returns the area to show; bringing that to the
// screen is left to the caller. The painting flag stops a nested call from a handler, and tells
// SurfaceDrawn not to queue what is returned here anyway. Any handler may destroy the window, so
// it is looked up by handle after each message before a member is touched.
QRegion WindowImpl::DeliverPaint() {
  QRegion painted;
  if (painting || destroyed) return painted;
  HWND h = Handle();
  painting = true;
  if (ncDirty) {
    // Lowered before the message, so a request for a new frame made inside the handler survives.
    ncDirty = false;
    if (widget) painted = QRegion(widget->rect()).subtracted(ClientInWidget());
    ::SendMessage(h, WM_NCPAINT, 1, 0);
  }
  WindowImpl* self = From(h);
  if (self == this && !invalid.isEmpty()) {
    // Noted before WM_PAINT is sent, because BeginPaintInto empties invalid.
    painted |= invalid.translated(ClientOrigin());
    ::SendMessage(h, WM_PAINT, 0, 0);
    // A handler that painted nothing must not be asked again and again.
    if (From(h) == this) {
      invalid = QRegion();
      erase = false;
    }
  }
  if (From(h) == this) painting = false;
  return painted;
}

// Draws the borders from the outside in, with r as the rectangle still left inside those already
// drawn. A window with no left margin has no border to draw.
void WindowImpl::UpdateNcFrame() {
  if (!surface || !widget) return;
  QMargins m = NcMargins();
  int border = m.left();
  if (border == 0) return;
  CDC dc;
  BindWindowDc(dc, Handle(), true);
  CRect r(0, 0, widget->width(), widget->height());
  if (exStyle & WS_EX_CLIENTEDGE) {
    // BF_ADJUST makes DrawEdge shrink r past the edge. Draw3dRect leaves its rectangle alone,
    // which is why those branches deflate r by hand.
    dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  }
  if (exStyle & WS_EX_STATICEDGE) {
    dc.Draw3dRect(&r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    r.DeflateRect(1, 1);
  }
  DWORD style = Style();
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so this matches a dialog frame without the
  // border bit. A window with a full caption does not match and takes the WS_BORDER branch, unless
  // it has the modal frame style.
  if ((style & WS_CAPTION) == WS_DLGFRAME || exStyle & WS_EX_DLGMODALFRAME) {
    dc.DrawEdge(&r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    dc.Draw3dRect(&r, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
    r.DeflateRect(1, 1);
  } else if (style & WS_BORDER) {
    dc.Draw3dRect(&r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
    r.DeflateRect(1, 1);
  }
  // The corner between two scroll bars.
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
    QRect c = ClientInWidget();
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    dc.FillSolidRect(c.right() + 1, c.bottom() + 1, cx, cy, GetSysColor(COLOR_BTNFACE));
  }
  FlushDrawn(*dc.Impl());
}

void WindowImpl::LayoutScrollBars() {
  if (!widget) return;
  QMargins m = NcMargins();
  QRect client = ClientInWidget();
  if (widget->hosted) widget->hosted->setGeometry(client);
  int b = m.left();
  for (int bar : {SB_HORZ, SB_VERT}) {
    HWND bh = bars[bar].bar;
    WindowImpl* bw = From(bh);
    if (!bw || !bw->widget) continue;
    bool on = Style() & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL);
    // QRect::right() and bottom() name the last pixel inside, so the bars start one further. A
    // client area 100 wide from x = 2 has right() = 101, and the vertical bar begins at 102.
    QRect g = bar == SB_VERT ? QRect(client.right() + 1, b, GetSystemMetrics(SM_CXVSCROLL), client.height())
                             : QRect(b, client.bottom() + 1, client.width(), GetSystemMetrics(SM_CYHSCROLL));
    bw->settingGeometry = true;
    bw->widget->setGeometry(g);
    bw->settingGeometry = false;
    bw->ResizeSurface();
    // The bar's style bit and its widget are switched together, so that the window's state and
    // Qt's agree on whether it is visible.
    bw->SetStyle(on ? (bw->Style() | WS_VISIBLE) : (bw->Style() & ~WS_VISIBLE));
    bw->widget->setVisible(on);
    bw->widget->raise();
    if (on) bw->Invalidate(QRegion(QRect(QPoint(0, 0), bw->ClientSize())), true);
  }
}

// Makes the window's own bar once and returns the existing one after that. It is created with no
// size; LayoutScrollBars places it.
HWND CreateFrameScrollBar(WindowImpl& owner, int bar) {
  if (owner.bars[bar].bar) return owner.bars[bar].bar;
  HWND h = CreateWindowFor(nullptr, 0, "ScrollBar", "", WS_CHILD | (bar == SB_VERT ? SBS_VERT : SBS_HORZ), 0, 0, 0,
                           0, owner.Handle(), nullptr, nullptr, nullptr);
  WindowImpl* w = WindowImpl::From(h);
  if (!w) return 0;
  auto& c = owner.children;
  // Taken out of the children, so that loops over them, such as the move in CWnd::ScrollWindow or
  // the redraw of all children, pass the bar by. barOwner keeps the link back to the window.
  c.erase(std::remove(c.begin(), c.end(), h), c.end());
  w->internalBar = true;
  w->barOwner = owner.Handle();
  owner.bars[bar].bar = h;
  // Range, page and position may have been set before the bar existed; SetScrollInfo then kept
  // them in info, and here they are handed to the new bar.
  SCROLLINFO si = owner.bars[bar].info;
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ::SendMessage(h, SBM_SETSCROLLINFO, FALSE, reinterpret_cast<LPARAM>(&si));
  return h;
}

// Finds the image to draw on, where the caller's (0, 0) lies in it, and the part that may be drawn
// on. Window 0 means the screen. False when the handle has no window or no widget.
bool WindowSurface(HWND hwnd, bool wholeWindow, SurfaceRef& out) {
  if (!hwnd) {
    auto& overlay = ScreenOverlay();
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                    : QRect(0, 0, 1024, 768);
    // Measured from the global origin rather than from the screen's corner, so global coordinates
    // index the image directly. A 1280 pixel wide primary screen that starts at x = 1920 gives a
    // width of 3200.
    QSize size(screen.right() + 1, screen.bottom() + 1);
    // A change of screen size starts a new black overlay, and what was drawn on the old one is
    // dropped.
    if (!overlay || overlay->size() != size) {
      overlay = std::make_shared<QImage>(size, QImage::Format_RGB32);
      overlay->fill(Qt::black);
    }
    out.image = overlay;
    out.origin = QPoint(0, 0);
    out.bounds = overlay->rect();
    return true;
  }
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !w->widget) return false;
  if (!w->surface) w->ResizeSurface();
  out.image = w->surface;
  if (wholeWindow) {
    out.origin = QPoint(0, 0);
    out.bounds = QRect(QPoint(0, 0), w->widget->size());
  } else {
    QRect c = w->ClientInWidget();
    // Shifts the caller's (0, 0) to the client corner and limits drawing to the client area, which
    // keeps a client context off the borders and scroll bars.
    out.origin = c.topLeft();
    out.bounds = c;
  }
  return true;
}

// Takes note of drawing in image coordinates, which are the widget's. During DeliverPaint nothing
// is queued, since the area painted there is returned to its caller.
void SurfaceDrawn(HWND hwnd, const QRect& imageRect) {
  if (!hwnd) {
    RefreshOverlays();
    return;
  }
  WindowImpl* w = WindowImpl::From(hwnd);
  if (w && !w->painting) w->ShowAtNextFrame(imageRect);
}

void BindWindowDc(CDC& dc, HWND hwnd, bool wholeWindow) {
  DcImpl& d = *dc.Impl();
  SurfaceRef ref;
  // When there is no surface the context is left exactly as it was.
  if (!WindowSurface(hwnd, wholeWindow, ref)) return;
  BindImage(d, ref.image, ref.origin, ref.bounds);
  d.hwnd = hwnd;
  d.screen = hwnd == 0;
  d.wholeWindow = wholeWindow;
  d.memory = false;
}

void BeginPaintInto(CDC& dc, HWND hwnd, PAINTSTRUCT& ps) {
  ps = PAINTSTRUCT{};
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return;
  BindWindowDc(dc, hwnd, false);
  ps.hdc = dc.m_hDC;
  QRegion region = w->invalid;
  bool eraseNow = w->erase;
  // The area counts as valid from here on, before any message is sent. A second BeginPaint in the
  // same handler thus finds an empty area and does not erase again, unless something was
  // invalidated in between.
  w->invalid = QRegion();
  w->erase = false;
  if (region.isEmpty()) region = QRegion();
  QRect box = region.boundingRect();
  // RECT excludes its right and bottom edges while QRect includes them: a box at (10, 20) of 30 x
  // 40 has right() = 39 and bottom() = 59, and becomes {10, 20, 40, 60}.
  ps.rcPaint = region.isEmpty() ? RECT{0, 0, 0, 0} : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
  // The paint is clipped to what was invalid.
  CRgn clip;
  clip.CreateRectRgn(0, 0, 0, 0);
  // The region object is created empty just to have a handle, and the whole region is then put
  // into it, so a clip of several rectangles is kept rather than only its bounding box.
  Lookup(clip.m_hObject)->region = region;
  dc.SelectClipRgn(&clip);
  // Sent after the clip is set, so that erasing is held to the invalid area. A handler that
  // returns 0 has not erased, and fErase then tells the painter to do it.
  if (eraseNow) ps.fErase = ::SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0) ? FALSE : TRUE;
}

QSize DialogBaseUnits(HFONT font) {
  GdiData* g = Lookup(font ? font : GetStockObject(DEFAULT_GUI_FONT), GdiKind::Font);
  if (!g) return QSize(6, 12);
  QFontMetrics fm(g->qfont);
  QString family = g->qfont.family();
  // Qt reports -1 as the pixel size of a font set in points; the height of its metrics is used
  // instead.
  int em = g->qfont.pixelSize() > 0 ? g->qfont.pixelSize() : fm.height();
  // The CJK faces have half-width Latin letters: their base units are half
  // the character size wide and the character size high, as the layouts in
  // dialog units were made for.
  if (family.contains("UMing") || family.contains("Zen Hei")) return QSize(std::max(1, em / 2), std::max(1, em));
  QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // 52 letters divided by 26 give twice the average width, and adding 1 before halving rounds it:
  // a total of 338 gives 13, then 14 / 2 = 7 for an average of 6.5.
  int avg = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
  return QSize(std::max(1, avg), std::max(1, fm.height()));
}

}  // namespace wp::ui

using namespace wp::ui;

// ---- contexts of windows ----

CPaintDC::CPaintDC(CWnd* wnd) {
  m_hWnd = wnd ? wnd->m_hWnd : 0;
  BeginPaintInto(*this, m_hWnd, m_ps);
}

CPaintDC::~CPaintDC() { FlushDrawn(*impl_); }

CClientDC::CClientDC(CWnd* wnd) {
  m_hWnd = wnd ? wnd->m_hWnd : 0;
  // Without a window the context stays unbound. CWindowDC differs: it passes 0 on and so gets the
  // screen overlay.
  if (m_hWnd) BindWindowDc(*this, m_hWnd, false);
}

CClientDC::~CClientDC() { FlushDrawn(*impl_); }

CWindowDC::CWindowDC(CWnd* wnd) {
  m_hWnd = wnd ? wnd->m_hWnd : 0;
  BindWindowDc(*this, m_hWnd, true);
}

CWindowDC::~CWindowDC() { FlushDrawn(*impl_); }

// The context lives on the heap until ReleaseDC deletes it. Handle 0 gives the screen, while a
// handle without a window gives null.
HDC GetDC(HWND hwnd) {
  auto* dc = new CDC;
  if (hwnd && !WindowImpl::From(hwnd)) {
    delete dc;
    return nullptr;
  }
  BindWindowDc(*dc, hwnd, false);
  return dc->m_hDC;
}

HDC GetWindowDC(HWND hwnd) {
  auto* dc = new CDC;
  BindWindowDc(*dc, hwnd, true);
  return dc->m_hDC;
}

// Deletes the CDC behind the handle, so it is meant for contexts from GetDC, GetWindowDC or
// BeginPaint, not for one that is a local object or a member.
int ReleaseDC(HWND, HDC hdc) {
  CDC* dc = CDC::FromHandle(hdc);
  if (!dc) return 0;
  FlushDrawn(*dc->Impl());
  delete dc;
  return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) return nullptr;
  auto* dc = new CDC;
  BeginPaintInto(*dc, hwnd, *ps);
  return dc->m_hDC;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) { return ps ? ReleaseDC(hwnd, ps->hdc) : FALSE; }

HWND WindowFromDC(HDC dc) {
  DcImpl* d = LookupDc(dc);
  return d ? d->hwnd : 0;
}

// ---- painting calls of windows ----

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(const RECT* rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }

void CWnd::InvalidateRgn(HRGN region, BOOL erase) {
  WindowImpl* w = Impl();
  GdiData* g = Lookup(region, GdiKind::Region);
  if (!w) return;
  // A null or unknown region means the whole client area.
  w->Invalidate(g ? g->region : QRegion(QRect(QPoint(0, 0), w->ClientSize())), erase != FALSE);
}

void CWnd::ValidateRect(const RECT* rect) { ::ValidateRect(m_hWnd, rect); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

BOOL CWnd::RedrawWindow(const RECT* rect, HRGN region, UINT flags) {
  return ::RedrawWindow(m_hWnd, rect, region, flags);
}

// Reports the bounding box of the invalid area, with exclusive right and bottom edges, and leaves
// the area invalid. The second parameter has no effect.
BOOL CWnd::GetUpdateRect(RECT* rect, BOOL) const {
  WindowImpl* w = Impl();
  if (!w) return FALSE;
  QRect b = w->invalid.boundingRect();
  if (rect) *rect = w->invalid.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return w->invalid.isEmpty() ? FALSE : TRUE;
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }
// Switches off redrawing for this window alone and cannot be refused. UnlockWindowUpdate
// invalidates the whole client area afterwards.
BOOL CWnd::LockWindowUpdate() {
  SetRedraw(FALSE);
  return TRUE;
}
void CWnd::UnlockWindowUpdate() {
  SetRedraw(TRUE);
  Invalidate();
}
void CWnd::SetRedraw(BOOL redraw) { SendMessage(WM_SETREDRAW, redraw); }

void CWnd::ScrollWindow(int dx, int dy, const RECT* rect, const RECT* clip) {
  WindowImpl* w = Impl();
  if (!w || !w->surface) return;
  QRect area = rect ? ToQRect(*rect) : QRect(QPoint(0, 0), w->ClientSize());
  if (clip) area &= ToQRect(*clip);
  QPoint origin = w->ClientOrigin();
  // Copied first, because source and destination lie on the same image and usually overlap.
  QImage part = w->surface->copy(area.translated(origin));
  {
    EndPainterFor(w->surface.get());
    QPainter p(w->surface.get());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setClipRect(area.translated(origin));
    p.drawImage(area.translated(origin).topLeft() + QPoint(dx, dy), part);
  }
  // What the shifted picture no longer covers is repainted. Scrolling a 100 x 50 area by dy = -10
  // moves its rows to -10 to 39, which leaves the strip of rows 40 to 49.
  QRegion exposed = QRegion(area).subtracted(area.translated(dx, dy));
  w->Invalidate(exposed, true);
  w->ShowAtNextFrame(area.translated(origin));
  // The children move along only when the whole client area is scrolled; with a rectangle given
  // they stay where they are.
  if (!rect)
    for (HWND c : w->children)
      if (WindowImpl* cw = WindowImpl::From(c)) {
        QRect g = cw->WindowRectInParent().translated(dx, dy);
        ::MoveWindow(c, g.x(), g.y(), g.width(), g.height(), TRUE);
      }
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return FALSE;
  QRect all(QPoint(0, 0), w->ClientSize());
  w->Invalidate(rect ? QRegion(ToQRect(*rect).intersected(all)) : QRegion(all), erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return FALSE;
  if (rect) w->invalid -= ToQRect(*rect);
  else w->invalid = QRegion();
  // With nothing left to paint, a pending erase must not carry over to an area invalidated later
  // without one.
  if (w->invalid.isEmpty()) w->erase = false;
  return TRUE;
}

// Runs the paint handlers now, without waiting for Qt; the result reaches the screen with the next
// frame. A hidden window keeps its invalid area and still counts as success.
BOOL UpdateWindow(HWND hwnd) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return FALSE;
  if (!IsWindowVisible(hwnd)) return TRUE;
  if (w->invalid.isEmpty() && !w->ncDirty) return TRUE;
  const QRegion painted = w->DeliverPaint();
  if (WindowImpl* again = WindowImpl::From(hwnd)) again->ShowAtNextFrame(painted);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return FALSE;
  QRect all(QPoint(0, 0), w->ClientSize());
  QRegion area = all;
  // The region takes precedence over the rectangle; with neither, the whole client area is meant.
  if (GdiData* g = Lookup(region, GdiKind::Region)) area = g->region;
  else if (rect) area = QRegion(ToQRect(*rect));
  if (flags & RDW_INVALIDATE) w->Invalidate(area, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) {
    w->invalid -= area;
    if (flags & RDW_NOERASE) w->erase = false;
  }
  if (flags & RDW_FRAME) w->ncDirty = true;
  if ((flags & RDW_INVALIDATE) && (flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN)) {
    // A copy, since the calls below may change the list of children. RDW_UPDATENOW is taken out of
    // their flags, so the areas are all marked before the updates further down begin.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    UpdateWindow(hwnd);
    if (!(flags & RDW_NOCHILDREN) && (flags & RDW_ALLCHILDREN))
      if (WindowImpl* again = WindowImpl::From(hwnd)) {
        std::vector<HWND> kids = again->children;
        for (HWND c : kids) UpdateWindow(c);
      }
  }
  return TRUE;
}

// ---- scroll bars of windows ----

CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }

BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw) {
  if (!info) return FALSE;
  if (CScrollBar* ctl = GetScrollBarCtrl(bar)) return ctl->SetScrollInfo(info, redraw);
  return ::SetScrollInfo(m_hWnd, bar, info, redraw);
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) {
  if (!info) return FALSE;
  info->fMask = mask;
  if (CScrollBar* ctl = GetScrollBarCtrl(bar)) return ctl->GetScrollInfo(info, mask);
  return ::GetScrollInfo(m_hWnd, bar, info);
}

// Reads the old position before setting the new one and returns it; if the read fails, the result
// is the 0 from the initialiser. The mask is SIF_POS alone, so range and page stay as they are.
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, &si, SIF_POS);
  int old = si.nPos;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(bar, &si, redraw);
  return old;
}

int CWnd::GetScrollPos(int bar) const {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  const_cast<CWnd*>(this)->GetScrollInfo(bar, &si, SIF_POS);
  return si.nPos;
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(bar, &si, redraw);
}

void CWnd::GetScrollRange(int bar, int* minPos, int* maxPos) const {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  const_cast<CWnd*>(this)->GetScrollInfo(bar, &si, SIF_RANGE);
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
}

int CWnd::GetScrollLimit(int bar) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, &si, SIF_ALL);
  // The last position at which a full page still fits: a range of 0 to 99 with a page of 10 ends
  // at 99 - 9 = 90. A page of 0 gives the maximum itself, and a page larger than the range gives
  // the minimum.
  return std::max(si.nMin, si.nMax - std::max(int(si.nPage) - 1, 0));
}

void CWnd::ShowScrollBar(UINT bar, BOOL show) { ::ShowScrollBar(m_hWnd, int(bar), show); }

BOOL CWnd::EnableScrollBar(int bar, UINT arrows) {
  WindowImpl* w = Impl();
  if (!w) return FALSE;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (bar != SB_BOTH && bar != b) continue;
    // Works on whole bars: every value but ESB_DISABLE_BOTH enables the bar, including those that
    // name a single arrow.
    w->bars[b].enabled = arrows != ESB_DISABLE_BOTH;
    if (w->bars[b].bar) ::EnableWindow(w->bars[b].bar, w->bars[b].enabled);
  }
  return TRUE;
}

BOOL SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (!info) return FALSE;
  if (bar == SB_CTL) return ::SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)) != 0 ||
                            true;
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  ScrollBarState& s = w->bars[bar];
  // Once the bar window exists it holds the values. They are read back after setting, so that info
  // mirrors what the bar made of them rather than what was asked. Without a bar, info is the only
  // store.
  if (s.bar) {
    ::SendMessage(s.bar, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info));
    SCROLLINFO all{sizeof all, SIF_ALL, 0, 0, 0, 0, 0};
    ::SendMessage(s.bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&all));
    s.info = all;
  } else {
    ApplyScrollInfo(s.info, *info);
  }
  return TRUE;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (!info) return FALSE;
  if (bar == SB_CTL) return ::SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  ScrollBarState& s = w->bars[bar];
  if (s.bar) return ::SendMessage(s.bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
  ReadScrollInfo(s.info, *info);
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return FALSE;
  if (bar == SB_CTL) return ::ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  DWORD style = w->Style();
  DWORD bits = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
  DWORD now = show ? (style | bits) : (style & ~bits);
  if (now == style) return TRUE;
  // Measured before the style changes, because the margins, and with them the client size, depend
  // on the scroll bar bits.
  QSize oldClient = w->ClientSize();
  w->SetStyle(now);
  // A bar is created the first time it is shown. Hiding it later clears the style bit and keeps
  // the window with its values.
  for (int b : {SB_HORZ, SB_VERT})
    if ((now & (b == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) && !w->bars[b].bar) CreateFrameScrollBar(*w, b);
  w->ncDirty = true;
  w->LayoutScrollBars();
  if (w->widget) w->widget->update();
  QSize newClient = w->ClientSize();
  // WM_SIZE goes out only when the client area really changed, after the bars are in place, so a
  // handler that lays out its content sees the final size.
  if (newClient != oldClient) {
    w->Invalidate(QRegion(QRect(QPoint(0, 0), newClient)), true);
    ::SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(newClient.width()), WORD(newClient.height())));
  }
  return TRUE;
}

// ---- the Qt side ----

QWidget* wp::ui::WidgetOf(HWND hwnd) {
  WindowImpl* w = WindowImpl::From(hwnd);
  return w ? w->widget : nullptr;
}

QImage wp::ui::GrabWindow(HWND hwnd) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !w->widget) return QImage();
  // Brings the surface up to date first, so that the grabbed picture includes areas still waiting
  // for a frame.
  w->DeliverPaint();
  return w->widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage wp::ui::ImageOfBitmap(HBITMAP bitmap) {
  GdiData* g = Lookup(bitmap, GdiKind::Bitmap);
  if (!g || !g->image) return QImage();
  EndPainterFor(g->image.get());
  // A deep copy, so later drawing on the bitmap does not show in the image handed out.
  return g->image->copy();
}

// Makes a new bitmap object without an alpha channel; a null image gives a null handle.
HBITMAP wp::ui::BitmapFromImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  HGDIOBJ h = NewObject(GdiKind::Bitmap);
  Lookup(h)->image = std::make_shared<QImage>(image.convertToFormat(QImage::Format_RGB32));
  return h;
}

QFont wp::ui::QtFontOf(HFONT font) {
  GdiData* g = Lookup(font, GdiKind::Font);
  return g ? g->qfont : QFont();
}
