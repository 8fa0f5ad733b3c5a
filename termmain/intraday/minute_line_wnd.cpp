/*
 * Paints the clock strip and runs the window that stacks the minute chart over its indicator
 * panes. Tabs and panes_ run in parallel, so a tab index is also a pane index, and shown_ holds
 * the indexes on display from top to bottom. CalcLayout only computes rectangles; PlaceChildren
 * moves the windows into them. Data, subscriptions and stock changes go to the line and the
 * visible panes, while a cursor message is spread over the line, the panes and the axis tag and
 * then passed to the parent. The profile and the state record keep indicator ids, the blob keeps
 * pane indexes.
 */
#include "minute_line_wnd.h"

#include <algorithm>
#include <cstring>

#include "app_fonts.h"
#include "chart_draw.h"
#include "minute_scale.h"
#include "names.h"
#include "byte_io.h"
#include "profile.h"
#include "rline_tech_params.h"
#include "state_records.h"
#include "quote_text.h"
#include "rline_view_state.h"
#include "stock.h"
#include "tech_line_wnd.h"

// ---- the time axis ----

int CTimeAxisPainter::Draw(CDC* dc, const RECT* rect) {
  if (!rect) return 0;
  const RECT r = *rect;
  // Kept for SetMinute, which works out the new tag's place between paints.
  lastRect_ = r;
  dc->FillSolidRect(&r, PanelColour(15));
  const COLORREF grid = PanelColour(16);
  DrawStepLine(dc, 1, grid, r.left, r.top, r.left, r.bottom);
  DrawStepLine(dc, 1, grid, r.right - 1, r.top, r.right - 1, r.bottom);
  DrawStepLine(dc, 1, grid, r.left, r.bottom, r.right - 1, r.bottom);
  dc->SetBkColor(PanelColour(15));
  dc->SetTextColor(PanelColour(20));
  CFont* oldFont = SelectSimSunFont(dc, 12);
  // Measured in the font just selected and kept, so that SetMinute computes the same tag width as
  // the painting.
  digitWidth_ = std::max(1, int(dc->GetTextExtent("2", 1).cx));
  // A quarter of the strip is 60 trading minutes. The lunch break takes no width, so 14:00 stands
  // one quarter after 11:30; on a strip 480 pixels wide the inner marks fall at 120, 240 and 360.
  const double q = (r.right - r.left) * 0.25;
  const UINT oldAlign = dc->GetTextAlign();
  auto mark = [&](int x, const char* text, UINT align) {
    dc->SetTextAlign(align | TA_TOP);
    dc->TextOut(x, r.top + 2, text, int(std::strlen(text)));
  };
  mark(r.left + 1, "09:30", TA_LEFT);
  mark(int(r.left + q), "10:30", TA_CENTER);
  mark(int(r.left + 2 * q), "11:30", TA_CENTER);
  mark(int(r.left + 3 * q), "14:00", TA_CENTER);
  mark(r.right - 1, "15:00", TA_RIGHT);
  dc->SetTextAlign(oldAlign);
  if (minute_ != -1) {
    RECT tag = MinuteTagRect(r, minute_, digitWidth_);
    if (!IsRectEmpty(&tag)) {
      dc->FillSolidRect(&tag, RGB(255, 0, 0));
      dc->SetTextColor(PanelColour(25));
      const int oldMode = dc->SetBkMode(TRANSPARENT);
      const std::string text = MinuteTimeText(minute_);
      dc->DrawText(text.c_str(), int(text.size()), &tag, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      dc->SetBkMode(oldMode);
    }
    // This is the area SetMinute must invalidate to erase the tag once the minute changes.
    lastTag_ = tag;
  }
  dc->SelectObject(oldFont);
  return 1;
}

// Repaints only the old and the new tag, not the whole strip. Minute -1 has an empty tag, so only
// the old one is erased. Before the first paint lastRect_ has no height, the tag comes out empty
// and nothing is invalidated.
void CTimeAxisPainter::SetMinute(int minute) {
  if (minute == minute_) return;
  const RECT tag = MinuteTagRect(lastRect_, minute, digitWidth_);
  minute_ = minute;
  if (owner_ && ::IsWindow(owner_->m_hWnd)) {
    if (!IsRectEmpty(&lastTag_)) owner_->InvalidateRect(&lastTag_, TRUE);
    if (!IsRectEmpty(&tag)) owner_->InvalidateRect(&tag, TRUE);
  }
  lastTag_ = tag;
}

// ---- the window ----

CMinuteLineWnd::CMinuteLineWnd(IStockHolder* owner, BOOL ownsPanes)
    : CStockWnd(owner), line_(owner), painter_(new CTimeAxisPainter), ownsPanes_(ownsPanes) {
  // The first tab has no pane behind it: choosing it hides all indicators, and it is the tab
  // selected when the last pane closes.
  AddTechPane("量能指标", nullptr);
  timeAxis_.SetPainter(painter_);
  painter_->SetOwner(&timeAxis_);
}

// With ownsPanes_ set the window destroys and deletes the panes it was given; otherwise their
// lifetime is left to whoever added them.
CMinuteLineWnd::~CMinuteLineWnd() {
  if (ownsPanes_)
    for (CTechLineWnd*& pane : panes_) {
      if (pane && ::IsWindow(pane->m_hWnd)) pane->DestroyWindow();
      delete pane;
      pane = nullptr;
    }
}

// Tab and pane are added together, even when the pane is null, to keep both indexes equal. The
// blob stores these indexes, so the order of the calls matters to saved blobs.
void CMinuteLineWnd::AddTechPane(const char* name, CTechLineWnd* pane) {
  tabs_.AddTab(name);
  panes_.push_back(pane);
}

// Uses the first three rectangles in CalcLayout's order. The tab strip has a fixed id, by which
// WindowProc recognises its notifications; the panes are not created here but when they are first
// placed.
void CMinuteLineWnd::CreateChildren(const CRectArray& rects) {
  if (rects.GetSize() < 3) return;
  tabs_.CreateChild(rects[0], this, kTabStripId, TRUE);
  timeAxis_.CreateChild(rects[1], this, NextPanelId(), TRUE);
  line_.CreateChild(rects[2], this, NextPanelId(), TRUE);
  if (simple_ && ::IsWindow(tabs_.m_hWnd)) tabs_.ShowWindow(SW_HIDE);
}

// Fills six rectangles: tab strip, time axis, line, pane area, and the margins left and right of
// the strips. The two strips are 18 pixels high each, and 0 in simple mode or outside view mode 1.
// Outside both the line takes the full height and the pane area is empty, which makes LayoutPanes
// hide the panes.
void CMinuteLineWnd::CalcLayout(const RECT& c, CRectArray& out) {
  if (out.GetSize() < 6) out.SetSize(6);
  const bool chart = RlineViewMode == 1 || simple_;
  const int a = RlineViewMode == 1 && !simple_ ? 18 : 0;
  const int s = int(shown_.size());
  const int band = c.bottom - 2 * a;
  const double k = s == 0 ? 0 : s == 1 ? 0.2 : s == 2 ? 1.0 / 3 : 0.5;
  const int f = int((band - c.top) * k);
  const int p = chart ? band - f : band;
  out[0] = RECT{c.left + 60, c.bottom - a, c.right - 45, c.bottom};
  out[1] = RECT{c.left + 60, band, c.right - 45, c.bottom - a};
  out[2] = RECT{c.left, c.top, c.right, p};
  out[3] = RECT{c.left, p, c.right, band};
  out[4] = RECT{c.left, band, c.left + 60, c.bottom};
  out[5] = RECT{c.right - 45, band, c.right, c.bottom};
}

void CMinuteLineWnd::OnPaint() {
  CPaintDC dc(this);
  Draw(&dc);
}

void CMinuteLineWnd::RecalcLayout() {
  if (!::IsWindow(m_hWnd)) return;
  RECT c{};
  GetClientRect(&c);
  CRectArray r;
  CalcLayout(c, r);
  PlaceChildren(r);
}

void CMinuteLineWnd::PlaceChildren(const CRectArray& r) {
  // Children move only when their place changed: a move repaints them.
  auto place = [](CWnd& child, const RECT& to) {
    if (!::IsWindow(child.m_hWnd)) return;
    RECT now{};
    child.GetWindowRect(&now);
    child.GetParent()->ScreenToClient(&now);
    if (!::EqualRect(&now, &to)) child.MoveWindow(&to, TRUE);
  };
  place(tabs_, r[0]);
  place(timeAxis_, r[1]);
  place(line_, r[2]);
  LayoutPanes(r[3]);
}

void CMinuteLineWnd::Draw(CDC* dc) {
  RECT c{};
  GetClientRect(&c);
  CRectArray r;
  CalcLayout(c, r);
  // The children are placed when the window's size or its panes change; a
  // paint places them too, in case.
  PlaceChildren(r);
  // The margins beside the two strips belong to no child, so the window fills them itself.
  dc->FillSolidRect(&r[4], PanelColour(15));
  dc->FillSolidRect(&r[5], PanelColour(15));
}

// Divides the area evenly among the shown panes. With an empty area or nothing shown it hides
// every pane but leaves shown_ as it is, so the same panes return when the area does.
void CMinuteLineWnd::LayoutPanes(const RECT& area) {
  const int n = int(shown_.size());
  if (IsRectEmpty(&area) || n == 0) {
    for (CTechLineWnd* pane : panes_)
      if (pane && ::IsWindow(pane->m_hWnd) && pane->IsWindowVisible()) pane->ShowWindow(SW_HIDE);
    return;
  }
  const double h = double(area.bottom - area.top) / n;
  for (int i = 0; i < n; ++i) {
    CTechLineWnd* pane = Pane(int(shown_[size_t(i)]));
    if (!pane) continue;
    // Edges come from the fractional height, so rounding leaves no gap: an area from 267 to 400
    // with two panes gives 267 to 333 and 333 to 400.
    const RECT to{area.left, area.top + int(i * h), area.right, int(area.bottom - h * (n - i - 1))};
    RECT now{};
    const bool had = ::IsWindow(pane->m_hWnd);
    if (had) {
      pane->GetWindowRect(&now);
      ScreenToClient(&now);
    }
    if (!had || !::EqualRect(&now, &to) || !pane->IsWindowVisible()) {
      // A pane that already has a window keeps its control id, since OnPaneClosed and OnCursor
      // compare ids; one without gets a new id.
      PlaceChild(pane, to, this, had ? UINT(pane->GetDlgCtrlID()) : NextPanelId());
      // Hidden panes are passed over by OnStockChanged, so a pane coming into view is told of the
      // stock here.
      pane->OnStockChanged(FALSE);
    }
  }
}

void CMinuteLineWnd::Relayout() {
  if (!::IsWindow(m_hWnd)) return;
  RecalcLayout();
  InvalidateRect(nullptr, TRUE);
}

void CMinuteLineWnd::RedrawNow(int hint) {
  tabs_.RedrawNow(hint);
  timeAxis_.RedrawNow(hint);
  line_.RedrawNow(hint);
  for (UINT i : shown_)
    if (CTechLineWnd* pane = Pane(int(i))) pane->RedrawNow(hint);
}

void CMinuteLineWnd::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  line_.SubscribeData(collector, cookie);
  for (CTechLineWnd* pane : panes_)
    if (pane && ::IsWindow(pane->m_hWnd) && pane->IsWindowVisible()) pane->SubscribeData(collector, cookie);
}

void CMinuteLineWnd::OnData(int kind, RcvDataPacket* packet) {
  line_.OnData(kind, packet);
  for (CTechLineWnd* pane : panes_)
    if (pane && ::IsWindow(pane->m_hWnd) && pane->IsWindowVisible()) pane->OnData(kind, packet);
}

// No stock counts as id -1. Without force a repeated id ends here, before the line or a pane hears
// of it.
void CMinuteLineWnd::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  const int id = stock ? int(stock->GetStkID()) : -1;
  if (!force && id == GetLastStockId()) return;
  SetLastStockId(id);
  line_.OnStockChanged(force);
  for (CTechLineWnd* pane : panes_)
    if (pane && ::IsWindow(pane->m_hWnd) && pane->IsWindowVisible()) pane->OnStockChanged(force);
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

void CMinuteLineWnd::SetHistoryMode(int mode) {
  CStockWnd::SetHistoryMode(mode);
  line_.SetHistoryMode(mode);
}

// simple_ must be set before the panes are cleared, because that already runs a layout which reads
// it. The profile's list is not touched by this clearing.
void CMinuteLineWnd::SetSimpleMode(BOOL simple) {
  line_.SetSimpleMode(simple);
  simple_ = simple;
  if (simple) SetShownPanes({});
  if (::IsWindow(tabs_.m_hWnd)) tabs_.ShowWindow(simple ? SW_HIDE : SW_SHOW);
  Relayout();
}

// A date is taken only in simple mode, so SetSimpleMode has to come first.
void CMinuteLineWnd::SetHistoryDate(int yyyymmdd) {
  if (!simple_) return;
  historyDate_ = yyyymmdd;
  line_.SetHistoryDate(yyyymmdd);
}

// Turns names into pane indexes in the order given; a name that matches no pane is dropped. The
// profile is written after SetShownPanes, so it holds the list as cut to maxShown_.
void CMinuteLineWnd::ReloadTechs(const std::vector<CString>& names) {
  std::vector<UINT> list;
  for (const CString& name : names)
    for (size_t i = 0; i < panes_.size(); ++i)
      if (panes_[i] && name == panes_[i]->GetTechName()) {
        list.push_back(UINT(i));
        break;
      }
  SetShownPanes(list);
  SaveShownToProfile();
}

// Hides the old panes, takes the new list up to maxShown_ entries and lets the layout show them.
// It does not write the profile; callers that want that do it themselves.
void CMinuteLineWnd::SetShownPanes(const std::vector<UINT>& panes) {
  // An unchanged list needs no work, but an empty one goes through even if nothing was shown, as
  // SetSimpleMode relies on the relayout.
  if (!panes.empty() && panes == shown_) return;
  for (UINT i : shown_)
    if (CTechLineWnd* pane = Pane(int(i)); pane && ::IsWindow(pane->m_hWnd)) pane->ShowWindow(SW_HIDE);
  shown_.clear();
  for (UINT i : panes) {
    if (int(shown_.size()) >= maxShown_) break;
    // An index without a pane cannot be shown.
    if (Pane(int(i))) shown_.push_back(i);
  }
  Relayout();
}

// Rewrites the profile's list for this chart name in place, in display order. Without an owner
// there is no chart name and nothing is written.
void CMinuteLineWnd::SaveShownToProfile() {
  IStockHolder* owner = GetOwnerHolder();
  if (!owner) return;
  CSPDWordArray& list = AfxGetProfile().GetRealTimeTechsShow(owner->GetChartName());
  list.RemoveAll();
  for (UINT i : shown_) {
    CTechLineWnd* pane = Pane(int(i));
    if (!pane) continue;
    // The profile holds indicator ids from 1 to 12, not pane indexes, so the pane's name is looked
    // up among the indicator names; a pane without a match is left out.
    for (DWORD j = 1; j <= 12; ++j)
      if (std::strcmp(AfxGetRlineSTTName(j).c_str(), pane->GetTechName()) == 0) {
        list.Add(j);
        break;
      }
  }
}

LRESULT CMinuteLineWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The notification code is unsigned while TCN_SELCHANGE is a negative value, hence the cast.
      if (header && header->idFrom == kTabStripId && header->code == UINT(TCN_SELCHANGE)) {
        OnTabSelected();
        return 0;
      }
      break;
    }
    case kPaneClosedMessage:
      OnPaneClosed(UINT(wParam), reinterpret_cast<CTechLineWnd*>(lParam));
      return 0;
    case CMinuteLineCtrl::kCursorMessage:
      OnCursor(wParam, lParam);
      return 0;
    default:
      break;
  }
  return CStockWnd::WindowProc(message, wParam, lParam);
}

// A tab with a pane adds it while there is room and otherwise replaces the last one shown; a tab
// without a pane clears them all. Paths that change nothing return before the profile is written.
void CMinuteLineWnd::OnTabSelected() {
  const int t = tabs_.GetCurSel();
  if (t < 0 || t >= int(panes_.size())) return;
  if (CTechLineWnd* pane = panes_[size_t(t)]) {
    if (maxShown_ > 0 && std::find(shown_.begin(), shown_.end(), UINT(t)) != shown_.end()) return;
    if (int(shown_.size()) < maxShown_) {
      shown_.push_back(UINT(t));
      // The one-pixel place is provisional: it gives the pane a window, and Relayout then sets the
      // real size for the new number of panes.
      PlaceChild(pane, RECT{0, 0, 1, 1}, this, ::IsWindow(pane->m_hWnd) ? UINT(pane->GetDlgCtrlID()) : NextPanelId());
      pane->OnStockChanged(FALSE);
      Relayout();
    } else if (!shown_.empty()) {
      // The newcomer takes over the old pane's rectangle. The number of panes stays the same, so
      // no relayout is needed.
      CTechLineWnd* old = Pane(int(shown_.back()));
      RECT place{};
      if (old && ::IsWindow(old->m_hWnd)) {
        old->GetWindowRect(&place);
        ScreenToClient(&place);
        old->ShowWindow(SW_HIDE);
      }
      shown_.back() = UINT(t);
      PlaceChild(pane, place, this, ::IsWindow(pane->m_hWnd) ? UINT(pane->GetDlgCtrlID()) : NextPanelId());
      pane->OnStockChanged(FALSE);
    } else {
      return;
    }
  } else {
    SetShownPanes({});
    for (CTechLineWnd* p : panes_)
      if (p && ::IsWindow(p->m_hWnd)) p->ShowWindow(SW_HIDE);
    shown_.clear();
    Relayout();
  }
  SaveShownToProfile();
}

// Both the pointer and the control id must match before a pane is taken off the list.
void CMinuteLineWnd::OnPaneClosed(UINT id, CTechLineWnd* pane) {
  const size_t before = shown_.size();
  // Runs backwards so that erasing an entry does not shift those still to be checked.
  for (size_t k = shown_.size(); k-- > 0;) {
    CTechLineWnd* p = Pane(int(shown_[k]));
    if (p == pane && ::IsWindow(p->m_hWnd) && UINT(p->GetDlgCtrlID()) == id) {
      p->ShowWindow(SW_HIDE);
      shown_.erase(shown_.begin() + std::ptrdiff_t(k));
    }
  }
  tabs_.SetCurSel(shown_.empty() ? 0 : int(shown_.back()));
  tabs_.Invalidate(TRUE);
  Relayout();
  if (shown_.size() != before) SaveShownToProfile();
}

// wParam is the control id of the sender, which is left out of the redrawing here.
void CMinuteLineWnd::OnCursor(WPARAM wParam, LPARAM lParam) {
  // The step is resolved against the line's cursor before the line is moved below. With -1 for
  // both ends, a step without a current minute leaves the cursor off.
  const int m = MinuteFromCursorParam(lParam, line_.GetCursorMinute(), -1, -1);
  for (CTechLineWnd* pane : panes_)
    if (pane) pane->OnMinuteCursor(m);
  painter_->SetMinute(m < 0 ? -1 : m);
  for (UINT i : shown_)
    if (CTechLineWnd* pane = Pane(int(i)); pane && ::IsWindow(pane->m_hWnd) && UINT(pane->GetDlgCtrlID()) != wParam)
      pane->RedrawNow(0);
  if (::IsWindow(line_.m_hWnd) && UINT(line_.GetDlgCtrlID()) != wParam) {
    line_.OnMinuteCursor(m);
    line_.InvalidateRect(nullptr, TRUE);
  }
  // The parent gets the message unresolved, so a step is still a step there.
  if (CWnd* parent = GetParent()) parent->SendMessage(CMinuteLineCtrl::kCursorMessage, wParam, lParam);
}

// ---- state ----

int CMinuteLineWnd::SaveState(char* out, int size) {
  auto* buffer = reinterpret_cast<uint8_t*>(out);
  if (!buffer) return -1;
  IStockHolder* owner = GetOwnerHolder();
  // The ids come from the profile, not from shown_, so panes cleared by simple mode are still
  // saved.
  const CSPDWordArray& ids = AfxGetProfile().GetRealTimeTechsShow(owner ? owner->GetChartName() : "MainRline");
  int p = 0;
  if (!PutStateInt(buffer, size, &p, 0xFF, line_.GetCursorMinute()) ||
      !PutStateInt(buffer, size, &p, 0xFE, tabs_.GetCurSel()) || !PutStateInt(buffer, size, &p, 0xFD, maxShown_) ||
      !PutStateInt(buffer, size, &p, 0xFC, ids.GetSize()))
    return -1;
  for (int i = 0; i < ids.GetSize(); ++i) {
    int header = 0;
    if (!BeginStateRecord(buffer, size, &p, 0xFB, &header)) return -1;
    // The parameters are written straight after the record's header, and their length is filled in
    // afterwards, once it is known.
    const int n = WriteTechParams(ids[i], buffer + p, size - p);
    if (n < 0 || !FinishStateRecord(buffer, header, n)) return -1;
    p += n;
  }
  return p;
}

// Walks the records and returns FALSE at the first one that is malformed. With apply FALSE the
// walk only checks: no tab, cursor, pane count or shown pane changes.
BOOL CMinuteLineWnd::LoadState(const char* in, int size, BOOL apply) {
  const auto* buffer = reinterpret_cast<const uint8_t*>(in);
  loadedIds_.clear();
  int p = 0;
  StateRecord r;
  for (int got; (got = NextStateRecord(buffer, size, &p, &r)) != 0;) {
    if (got < 0) return FALSE;
    int32_t v = 0;
    if (r.tag == 0xFB) {
      DWORD id = 0;
      if (!ReadTechParams(r.data, r.length, apply, &id)) return FALSE;
      if (apply && id && std::find(loadedIds_.begin(), loadedIds_.end(), UINT(id)) == loadedIds_.end())
        loadedIds_.push_back(UINT(id));
      continue;
    }
    if (!apply || !StateInt(r, &v)) continue;
    // A count of zero means no indicator records follow; the empty list then clears the shown
    // panes.
    if (r.tag == 0xFC && v == 0) break;
    // At most two panes fit the window; a count outside is refused.
    if (r.tag == 0xFD && v >= 0 && v <= 2) maxShown_ = v;
    if (r.tag == 0xFE) tabs_.SetCurSel(v);
    if (r.tag == 0xFF) line_.OnMinuteCursor(v);
  }
  if (!apply) return TRUE;
  std::vector<CString> names;
  for (UINT id : loadedIds_) {
    const CSPString name = AfxGetRlineSTTName(id);
    if (!name.IsEmpty()) names.push_back(CString(name.c_str()));
  }
  // Comes after the loop because the list is cut to maxShown_, which a record may just have
  // changed.
  ReloadTechs(names);
  return TRUE;
}

// Four little-endian 32-bit values, tab, pane limit, cursor minute and count, are followed by one
// index per shown pane: 24 bytes for two panes. The caller receives the array and must release it
// with delete[].
uint8_t* CMinuteLineWnd::SaveBlob(int* outSize) {
  const int n = int(shown_.size());
  const int total = 16 + 4 * n;
  auto* out = new uint8_t[size_t(total)];
  quill::StoreU32LE(out, uint32_t(tabs_.GetCurSel()));
  quill::StoreU32LE(out + 4, uint32_t(maxShown_));
  quill::StoreU32LE(out + 8, uint32_t(line_.GetCursorMinute()));
  quill::StoreU32LE(out + 12, uint32_t(n));
  for (int i = 0; i < n; ++i) quill::StoreU32LE(out + 16 + 4 * i, shown_[size_t(i)]);
  if (outSize) *outSize = total;
  return out;
}

void CMinuteLineWnd::LoadBlob(const void* blob, int size) {
  if (!blob || size < 16) return;
  const auto* b = static_cast<const uint8_t*>(blob);
  const uint32_t n = quill::LoadU32LE(b + 12);
  // The pane indexes must all be there; a blob cut short is refused whole.
  if (n > uint32_t(size - 16) / 4) return;
  tabs_.SetCurSel(int(quill::LoadU32LE(b)));
  const int maxShown = int(quill::LoadU32LE(b + 4));
  // Set before SetShownPanes, which cuts the list to this limit.
  if (maxShown >= 0 && maxShown <= 2) maxShown_ = maxShown;
  line_.OnMinuteCursor(int(quill::LoadU32LE(b + 8)));
  std::vector<UINT> panes;
  for (uint32_t i = 0; i < n; ++i) panes.push_back(quill::LoadU32LE(b + 16 + 4 * i));
  SetShownPanes(panes);
  // SetShownPanes returns early for an unchanged list, so the repaint is requested here as well.
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}
