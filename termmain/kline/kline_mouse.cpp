// The chart's mouse: drawing lines first, drag-scrolling, the splitter
// between the price area and the panes, the title buttons, the selected
// interval and its rubber band, the cursor; the information pop-up and the
// day's minute chart; the interval commands; the indicator sheets and
// dialogs behind kline_dialogs.h.

#include <algorithm>
#include <cmath>

#include "kline_dialogs.h"
#include "kline_graph_base.h"
#include "kline_helpers.h"
#include "kline_info_wnd.h"
#include "profile.h"
#include "stock.h"
#include "tech_indicator.h"
#include "wnd.h"

namespace {

// Turns the owner window's mouse events into chart state. A press picks one mode (line tool,
// drag-scroll, splitter, title, interval or rubber band), and later moves and the release
// recognise that mode by the mouse capture, m_bDragScrolling and m_rcRubber, so a captured move or
// release relies on the press before it. The rubber band ends as an interval in m_lineCtx, which
// the zoom and the statistics dialogs read. Without capture a move chooses the pointer shape, may
// open the day's mine list, and moves the cursor cross with the smallest repaint that will do.
constexpr UINT kPaneSplitCursor = 30981;
constexpr UINT kDragCursor = 372;
constexpr UINT kDrawCursor = 361;
constexpr int kSplitterBand = 3;
constexpr int kSplitterRoom = 100;
// Upper end of the message filter in the splitter's loop: posted messages with higher numbers,
// such as registered ones from 0xC000 up, are not taken by that loop and stay queued.
constexpr UINT kLoopFilterLast = 10000;

BOOL OwnerHasCapture(CWnd* owner) { return owner && ::GetCapture() == owner->GetSafeHwnd(); }

}  // namespace

// ---- the mouse ----

BOOL CKLineGraphBase::IsOnPaneSplitter(int y) const {
  // Tests y alone, so the band runs across the full width: with the volume area ending at 400,
  // rows 397 to 403 count.
  return y >= m_rcVolume.bottom - kSplitterBand && y <= m_rcVolume.bottom + kSplitterBand;
}

void CKLineGraphBase::OnLButtonDown(UINT, int x, int y, BOOL, BOOL) {
  const bool inPrice = RectHolds(m_rcPrice, x, y);
  if (inPrice) {
    m_pViewState->cursor = XToIndex(x);
    // A tool moving a line repaints the window itself until the release.
    m_bLinesTracking = TRUE;
    const BOOL began = BeginLine(m_pContext, x, y);
    m_bLinesTracking = FALSE;
    // A press taken by a line tool goes no further, and the kept layers no longer match the lines
    // it may have changed.
    if (began) {
      MarkLayersStale();
      return;
    }
  }
  // In this mode a press in the price area stops here, before the interval code: it neither starts
  // a rubber band nor clears a selected interval.
  if (m_bDragScroll && inPrice) {
    if (HasOwnerWindow()) m_pOwner->SetCapture();
    m_ptDrag = POINT{x, y};
    m_bDragScrolling = 1;
    return;
  }
  const int top = m_rcChart.top + m_nTopMargin;
  const int bottom = m_rcChart.bottom - m_nBottomMargin;
  // The height divides the splitter position below, so a chart with no room between its margins
  // ends the press here.
  if (bottom - top <= 0) return;

  if (IsOnPaneSplitter(y) && HasOwnerWindow()) {
    SetOwnerCursor(kPaneSplitCursor);
    m_pOwner->SetCapture();
    MSG msg;
    // The splitter drag runs its own loop inside the press. It ends on the button's release, on
    // lost capture or on WM_QUIT. Other messages are dispatched, which lets the window paint each
    // new layout while the button is held. The release is consumed here and does not reach
    // OnLButtonUp.
    while (::GetMessage(&msg, 0, 0, kLoopFilterLast)) {
      if (msg.message == WM_LBUTTONUP) {
        ::ReleaseCapture();
        break;
      }
      if (::GetCapture() != m_pOwner->GetSafeHwnd()) break;
      if (msg.message == WM_MOUSEMOVE) {
        // The captured mouse can be above the window, where y is negative: 0xFFF6 has to read as
        // -10, not 65526.
        int c = short(HIWORD(msg.lParam));
        if (c < top + kSplitterRoom)
          c = top + kSplitterRoom;
        else if (c > bottom - kSplitterRoom)
          c = bottom - kSplitterRoom;
        // The position is kept as a share of the height, not in pixels: top 20, bottom 520 and the
        // splitter at 320 give 0.6, from which Layout can place the panes at another size.
        m_fMainShare = float(c - top) / float(bottom - top);
        Layout(m_rcChart, 0);
        InvalidateOwner(&m_rcChart);
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    return;
  }

  if (OnTitleClick(x, y)) return;
  const int b = BarAtPoint(x, y);
  // While an interval is selected, a press inside it asks the owner for the menu (wParam 1) and a
  // press elsewhere clears it. No capture is taken, so a new band needs another press.
  if (m_lineCtx.first != -1 && m_lineCtx.last != -1) {
    if (b != -1 && b >= m_lineCtx.first && b <= m_lineCtx.last) {
      SendOwnerMessage(kStatMenuMessage, 1, m_lineCtx.forward);
    } else {
      SetInterval(-1, -1, 0);
    }
    InvalidateOwner(nullptr);
    return;
  }
  if (b != -1 && inPrice) {
    if (m_bLockMode) {
      m_nLockedBar = b;
      m_pViewState->locked = b;
    } else {
      m_pViewState->locked = -1;
    }
    if (HasOwnerWindow()) m_pOwner->SetCapture();
    // The band starts with no extent; if it still has none at the release, the press was a plain
    // click and selects nothing.
    m_rcRubber = RECT{x, y, x, y};
    DrawRubberRect(nullptr, m_rcRubber);
  }
  PaneAtPoint(x, y);
}

void CKLineGraphBase::OnLButtonUp(UINT, int, int, BOOL, BOOL) {
  if (m_bDragScrolling && OwnerHasCapture(m_pOwner)) {
    ::ReleaseCapture();
    m_bDragScrolling = 0;
    return;
  }
  if (!OwnerHasCapture(m_pOwner)) return;
  ::ReleaseCapture();
  if (m_rcRubber.left == m_rcRubber.right && m_rcRubber.top == m_rcRubber.bottom) return;
  // An end of the band off the bars counts as the first or last visible bar when it lies left or
  // right of them; a point between that meets no bar gives -1 and drops the selection.
  auto barOf = [this](int x, int y) {
    const int bar = BarAtPoint(x, y);
    if (bar != -1) return bar;
    if (x < m_rcBars.left) return m_nFirstBar;
    if (x >= m_rcBars.right) return m_nLastBar;
    return -1;
  };
  int b = barOf(m_rcRubber.left, m_rcRubber.top);
  int c = barOf(m_rcRubber.right, m_rcRubber.bottom);
  DrawRubberRect(nullptr, m_rcRubber);
  m_rcRubber = RECT{};
  if (b == -1 || c == -1) return;
  BOOL forward = 1;
  // A band drawn leftwards is put in order and its direction kept apart: from bar 30 to bar 12
  // gives 12 to 30 with forward 0.
  if (c < b) {
    std::swap(b, c);
    forward = 0;
  }
  SetInterval(b, c, forward);
  // The message is sent synchronously, so the interval is set and painted before the owner handles
  // it. Here wParam 0 marks a new interval.
  RepaintOwnerNow();
  SendOwnerMessage(kStatMenuMessage, 0, forward);
}

void CKLineGraphBase::OnMouseMove(UINT, int x, int y) {
  m_ptMouse = POINT{x, y};
  const bool captured = OwnerHasCapture(m_pOwner);
  if (!captured && IsOnPaneSplitter(y)) {
    SetOwnerCursor(kPaneSplitCursor);
    return;
  }
  if (!captured) {
    if (OnTitleHover(x, y)) return;
    const bool inPrice = RectHolds(m_rcPrice, x, y);
    if (m_bDragScroll && inPrice)
      SetOwnerCursor(kDragCursor);
    else
      ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
    const bool inBars = RectHolds(m_rcBars, x, y);
    if (inPrice && MineHitTest(x, y)) return;
    if (inBars && inPrice) {
      if (LineAtCursor()) return;
      if (m_pViewState->armedTool != 0) {
        SetOwnerCursor(kDrawCursor);
        m_bCursorShown = 0;
        return;
      }
    }
    if (inBars) {
      m_bCursorShown = 1;
      const int bar = BarAtPoint(x, y);
      // Only a change of bar goes through MoveCursorTo. Within the same bar the cross alone moves
      // over the kept layers, and when RepaintCursor cannot use them the whole chart is painted.
      if (bar != m_nCursor && bar != -1) {
        MoveCursorTo(bar, 0, 0);
        return;
      }
      if (!RepaintCursor(FALSE)) RepaintOwnerNow();
      return;
    }
    m_bCursorShown = 0;
    if (!RepaintCursor(FALSE)) RepaintOwnerNow();
    return;
  }
  if (m_pViewState->armedTool != 0) return;
  if (m_bDragScrolling) {
    RECT body{};
    int width = 0;
    if (GetBarRect(m_nFirstBar, &body, nullptr, nullptr, nullptr)) width = body.right - body.left;
    // Below a pixel a bar the bar rectangles give no width: the body
    // width of the pitch stands in.
    if (width < 1) width = BodyWidthOf(m_fBarPitch);
    // Scrolling goes by whole bars: with bodies 8 wide, 20 pixels to the right give 20 / 8 = 2 and
    // ScrollBy(-2). Below one bar the anchor stays where it is, so small moves add up.
    const int d = std::abs(x - m_ptDrag.x) / std::max(width, 1);
    if (d > 0) {
      ScrollBy(x > m_ptDrag.x ? -d : d);
      m_ptDrag = POINT{x, y};
    }
    return;
  }
  DrawRubberRect(nullptr, m_rcRubber);
  // Only this corner follows the mouse, held a pixel inside the price area. It may lie left of or
  // above the pressed corner; the release reads the direction from that, so the rectangle must not
  // be normalised.
  m_rcRubber.right = std::clamp(x, int(m_rcPrice.left + 1), int(m_rcPrice.right - 1));
  m_rcRubber.bottom = std::clamp(y, int(m_rcPrice.top + 1), int(m_rcPrice.bottom - 1));
  DrawRubberRect(nullptr, m_rcRubber);
}

void CKLineGraphBase::OnLButtonDblClk(UINT flags, int x, int y, BOOL shift, BOOL ctrl) {
  // The second press of a double click arrives as this message instead of a button-down, so the
  // normal press is run first.
  OnLButtonDown(flags, x, y, shift, ctrl);
  if (RectHolds(m_rcMain, x, y)) {
    if (m_pInfoWnd && ::IsWindow(m_pInfoWnd->GetSafeHwnd()) && m_pInfoWnd->IsWindowVisible())
      ShowDayDialog(x, y);
    else
      ShowInfoWnd();
  } else {
    ShowTechParamDialog();
  }
}

void CKLineGraphBase::SelectAt(int x, int y) {
  PaneAtPoint(x, y);
  if (RectHolds(m_rcPrice, x, y)) {
    int point[2] = {x, y};
    SelectLineAtCursor(point);
  }
}

// ---- the information pop-up and the day's minute chart ----

void CKLineGraphBase::ShowInfoWnd() {
  if (m_bCompact || !HasOwnerWindow()) return;
  if (!m_pInfoWnd) {
    auto* wnd = new CKlineInfoWnd(this);
    POINT origin{m_rcChart.left, m_rcChart.top};
    m_pOwner->ClientToScreen(&origin);
    const RECT rect{origin.x, origin.y, origin.x + 100, origin.y + 392};
    // The pop-up is made on first use and then reused. If creation fails the pointer stays null,
    // and the next call tries again.
    if (!wnd->CreateEx(0, AfxRegisterWndClass(0), "KlineInfoWnd", WS_POPUP, rect, m_pOwner, 0)) {
      delete wnd;
      return;
    }
    m_pInfoWnd = wnd;
  }
  if (!m_pInfoWnd->IsWindowVisible()) m_pInfoWnd->ShowWindow(SW_SHOWNOACTIVATE);
  m_pInfoWnd->Invalidate(TRUE);
  m_bInfoShown = 1;
}

void CKLineGraphBase::HideInfoWnd() {
  if (m_pInfoWnd && ::IsWindow(m_pInfoWnd->GetSafeHwnd()) && m_pInfoWnd->IsWindowVisible())
    m_pInfoWnd->ShowWindow(SW_HIDE);
  m_bInfoShown = 0;
}

BOOL CKLineGraphBase::IsInfoWndShown() const {
  if (m_bCompact || !m_pInfoWnd || !::IsWindow(m_pInfoWnd->GetSafeHwnd())) return 0;
  return m_pInfoWnd->IsWindowVisible() && m_bInfoShown;
}

void CKLineGraphBase::ShowDayDialog(int x, int y) {
  if (m_bCompact) return;
  // The bar whose slot holds the point, as the cursor finds it: the
  // rounding of XToIndex would take the next day in a bar's right half.
  const int bar = BarAtPoint(x, y);
  if (bar < 0 || bar >= BarCount()) return;
  int date = int(ShownKData().GetDate(bar));
  if (m_nPeriod >= 1 && m_nPeriod <= 5) SplitPackedDateTime(unsigned(date), &date, nullptr);
  if (!m_pDayDialog) {
    if (!KLineDialogs().dayDialog) return;
    m_pDayDialog = KLineDialogs().dayDialog(m_pOwner);
    if (!m_pDayDialog) return;
    m_pDayDlg = m_pDayDialog->Window();
  }
  CWnd* wnd = m_pDayDialog->Window();
  if (wnd && ::IsWindow(wnd->GetSafeHwnd()) && !wnd->IsWindowVisible()) {
    wnd->CenterWindow();
    wnd->ShowWindow(SW_SHOWNOACTIVATE);
  }
  m_pDayDialog->SetDate(date);
  m_pDayDialog->SetStock(int(m_stock.GetStkID()));
  if (wnd && ::IsWindow(wnd->GetSafeHwnd())) wnd->Invalidate(TRUE);
}

void CKLineGraphBase::HideDayDialog() {
  if (m_pDayDlg && ::IsWindow(m_pDayDlg->GetSafeHwnd()) && m_pDayDlg->IsWindowVisible()) m_pDayDlg->ShowWindow(SW_HIDE);
}

BOOL CKLineGraphBase::IsDayDialogShown() const {
  if (m_bCompact || !m_pDayDlg || !::IsWindow(m_pDayDlg->GetSafeHwnd())) return 0;
  return m_pDayDlg->IsWindowVisible();
}

// ---- the selected interval ----

void CKLineGraphBase::ClearInterval() {
  SetInterval(-1, -1, 0);
  RepaintOwnerNow();
}

void CKLineGraphBase::ZoomToInterval() {
  int a = m_lineCtx.first, b = m_lineCtx.last;
  if (a == -1 || b == -1) return;
  const int count = BarCount();
  if (count <= 0) return;
  // Saved before SetRange replaces the range, to compare the old span in pixels with the new one.
  const int oldFirst = m_nFirstBar, oldLast = m_nLastBar;
  const float oldPitch = m_fBarPitch;
  const int n = b - a + 1;
  const int w = m_rcBars.right - m_rcBars.left;
  // An interval too short to fill the area at 15 pixels a bar gets margins. With w 900 and bars
  // 100 to 119, x = (900 - 300) / 30 = 20 and a becomes 79; y then counts the widened left side,
  // (900 - 615) / 30 = 9, and b becomes 129.
  if (15 * n < w) {
    const int x = (w - 15 * n) / 30;
    const int widened = a - x - 1;
    const int y = (w - 15 * (b - widened + 1)) / 30;
    a = widened;
    b = b + y + 1;
  }
  // Near either end the margins run past the bars; a range outside them
  // would keep the old pitch and nothing would zoom.
  a = std::clamp(a, 0, count - 1);
  b = std::clamp(b, a, count - 1);
  SetRange(a, b, m_nCursor);
  // The pitch steps up while the old span is wider, but never so far that
  // the new range would no longer fit the bar area.
  if (float(oldLast - oldFirst) * oldPitch > float(m_nLastBar - m_nFirstBar) * m_fBarPitch) {
    const float room = float(w) / float(m_nLastBar - m_nFirstBar + 1);
    for (;;) {
      const float next = ZoomStep(m_fBarPitch, TRUE);
      // An unchanged pitch means ZoomStep has reached its limit; without this test the loop might
      // not end.
      if (next == m_fBarPitch || next > room) break;
      m_fBarPitch = next;
      if (float(m_nLastBar - m_nFirstBar) * m_fBarPitch >= float(oldLast - oldFirst) * oldPitch) break;
    }
  }
  SyncViewState();
  RepaintOwnerNow();
}

void CKLineGraphBase::ZoomOutThree() {
  for (int i = 0; i < 3; ++i) m_fBarPitch = ZoomStep(m_fBarPitch, FALSE);
  SyncViewState();
  RepaintOwnerNow();
}

namespace {

void RunIntervalDialog(KLineStatDialog which, KLineIntervalContext& interval, CWnd* owner) {
  // The dialogs come through a hook, and without one the command does nothing. The interval is
  // passed by reference, so its context must be set before the call.
  if (KLineDialogs().intervalStat) KLineDialogs().intervalStat(which, interval, owner);
}

}  // namespace

void CKLineGraphBase::ShowRangeStat() {
  m_lineCtx.context = m_pContext;
  RunIntervalDialog(KLineStatDialog::kRange, m_lineCtx, m_pOwner);
}

void CKLineGraphBase::ShowMainFundStat() {
  m_lineCtx.context = m_pContext;
  RunIntervalDialog(KLineStatDialog::kMainFund, m_lineCtx, m_pOwner);
}

void CKLineGraphBase::ShowSupplyDemandStat() {
  m_lineCtx.context = m_pContext;
  RunIntervalDialog(KLineStatDialog::kSupplyDemand, m_lineCtx, m_pOwner);
}
