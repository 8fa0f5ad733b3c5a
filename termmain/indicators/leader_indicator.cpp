/*
 * Draws the curve and the picture boxes of a stock's position and keeps the records they need. On
 * a change of stock the data source finds a related stock, holds both objects and requests their
 * histories; later packets either add pushed records to the two stocks or clear a pending request.
 * ReloadLtzbData joins each stock's history with its latest push into records_, which the range,
 * the curve, the boxes and the legend read by bar date. A reload therefore has to come before
 * CalcRange, and CalcRange before the curve.
 */
#include "leader_indicator.h"

#include <algorithm>
#include <cstring>

#include "app_fonts.h"
#include "database.h"
#include "dib_section_lite.h"
#include "gauge_draw.h"
#include "indicator_state.h"
#include "legend_text.h"
#include "names.h"
#include "net_async_request.h"
#include "profile.h"
#include "session_services.h"
#include "stk_receiver.h"
#include "stock_container.h"
#include "stock_holder.h"
#include "tech_parameters.h"
#include "terminal_globals.h"
#include "text_codec.h"

namespace {

// kRecordSize goes with both record reads, whose results are cast to SQuillLtData, so it has to
// equal the size of that struct.
constexpr int kPushKind = 55, kHistoryKind = 56, kHistorySet = 132, kRecordSize = 52;
constexpr const char* kShanghaiIndex = "SHHQ000001";

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }
COLORREF LineColour() { return AfxGetProfile().IsBlackGround() ? RGB(255, 255, 0) : RGB(0, 0, 255); }

// A null stock matches nothing, so an empty slot can be passed as it is.
bool SameStock(const CStock* stock, const RcvDataPacket* packet) {
  return stock && std::strncmp(stock->GetStockInfo().GetStockMarketCode(), packet->m_szKey, kStockKeySize) == 0;
}

}  // namespace

UINT GroupPercentageLineCategoryMessage() {
  // Windows gives the same number to every program that registers the same string, so the spelling
  // must stay exactly as it is for sender and receiver to agree.
  static const UINT message = ::RegisterWindowMessage("WM_GROUP_PERCENTAGELINE_CATEGARY_CHANGED_MSG");
  return message;
}

// ---- data source

CLtzbDataSource::~CLtzbDataSource() {
  CancelAll(request_ ? request_ : GetNetRequest());
  Hold(0, nullptr);
  Hold(1, nullptr);
}

void CLtzbDataSource::CancelAll(INetAsyncRequest* request) {
  if (request)
    for (unsigned id : pending_) request->CancelRequest(id);
  // Cleared even without a request object; a late answer is then no longer taken as this source's.
  pending_.clear();
}

// Releases what the line held and stores object without adding a reference, so the caller's
// reference passes to the line.
void CLtzbDataSource::Hold(int line, IStockObject* object) {
  if (objects_[line]) objects_[line]->Release();
  objects_[line] = object;
}

void CLtzbDataSource::SetUp(const ChartSources& s) {
  CStock* stock = holder_ ? holder_->GetStock() : nullptr;
  thresholds_[1] = 1;
  if (!stock) {
    Hold(0, nullptr);
    Hold(1, nullptr);
    stocks_[0] = stocks_[1] = nullptr;
    stkId_ = 0;
    return;
  }
  // The chart sets up after every rebuild of its lists: an unchanged stock
  // keeps its objects, so its pushes stay subscribed.
  if (stock->GetStkID() == stkId_) return;
  stkId_ = stock->GetStkID();
  previousRelated_ = objects_[1];
  Hold(0, nullptr);
  stocks_[0] = stocks_[1] = nullptr;
  if (!s.receiver) return;
  IStockObject* own = s.receiver->GetStockById(stkId_);
  if (!own) {
    Hold(1, nullptr);
    return;
  }
  Hold(0, own);
  if (!s.boards) {
    Hold(1, nullptr);
    return;
  }
  // Drops the name and the pushes of the former related stock before the new ones go in.
  related_ = CStock();
  // Starts as the Shanghai index, which an index chart keeps; the name of the related stock is
  // looked up by this code too.
  char code[kCodeSlot] = {};
  std::snprintf(code, sizeof code, "%s", kShanghaiIndex);
  IStockObject* related = nullptr;
  if (own->IsIndex()) {
    thresholds_[0] = 1;
    related = s.receiver->GetStockByMarketCode(kShanghaiIndex);
  } else {
    thresholds_[0] = 0;
    if (s.boards->GetBoardIndexByStockCode(own->GetStockMarketCode(), code))
      related = s.receiver->GetStockByMarketCode(code);
  }
  CStockInfo info;
  if (AfxGetStockContainer().GetStockInfoByMarketStkCode(code, &info)) related_.SetStockInfo(&info);
  // related_ was just emptied, so for the same related object the latest push is taken back from
  // it instead of waiting for the next one.
  if (related && related == previousRelated_) {
    int found = 0;
    const void* latest = related->GetLatestRecord(kPushKind, kRecordSize, &found);
    if (latest && found) related_.GetQuillLtData().InsertSort(*static_cast<const SQuillLtData*>(latest));
  }
  Hold(1, related);
  stocks_[0] = stock;
  stocks_[1] = related ? &related_ : nullptr;

  request_ = s.request;
  if (!s.request) return;
  for (IStockObject* o : objects_) {
    if (!o) continue;
    const char* marketCode = o->GetStockMarketCode();
    CStDatabase* db = AfxGetDB();
    // Asks from the last stored date on, or from 0 without a database. An id of -1 is not entered
    // as pending.
    const int from = db ? int(db->GetLastDate(kHistoryKind, marketCode)) : 0;
    const int id = s.request->RequestItem(marketCode, kHistoryKind, from, -1, 1, 0x7FFFFFFF);
    if (id != -1) pending_.insert(unsigned(id));
  }
}

BOOL CLtzbDataSource::OnDataArrived(int kind, RcvDataPacket* packet) {
  if (!packet) return 0;
  if (kind == kPushKind) {
    CStock* target = nullptr;
    for (CStock* s : stocks_)
      if (SameStock(s, packet)) target = s;
    const SQuillLtData* records = PacketRecords<SQuillLtData>(packet);
    if (!target || !records) return 0;
    for (uint32_t i = 0; i < packet->m_nCount; ++i) target->GetQuillLtData().InsertSort(records[i]);
    return 1;
  }
  // Only the pending mark is removed here; the history itself is read through LoadData at the next
  // reload. An id that is not pending gives 0.
  if (kind == kHistoryKind) return pending_.erase(packet->m_nRequestId) ? 1 : 0;
  return 0;
}

// ---- indicator

CLtzbIndicator::CLtzbIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id)
    : CTechIndicator(owner, holder, context, id, FALSE), lines_(id == 57 ? 2 : 1), source_(holder) {
  // The column tells LtzbValue which figure of a record to read: for the stock itself, id 57 takes
  // column 0 and id 58 column 1.
  columns_[0] = id == 57 ? 0 : 1;
  columns_[1] = 1;
}

CLtzbIndicator::~CLtzbIndicator() = default;

// The window lives in the shared profile, not in the pane, so applying a loaded state changes it
// for other readers of that setting as well.
int CLtzbIndicator::Window() const { return AfxGetProfile().GetTechParameters().m_ltzs.m_nDays; }

int CLtzbIndicator::SaveState(BYTE* buffer, int size) {
  const int n = Window();
  return SaveIndicatorValues(buffer, size, &n, 1);
}

BOOL CLtzbIndicator::LoadState(const BYTE* data, int size, BOOL apply) {
  // An empty block is accepted and leaves the setting alone; without apply a block is only
  // checked.
  if (size == 0) return 1;
  int n = 0;
  if (!LoadIndicatorValues(data, size, &n, 1)) return 0;
  if (apply) AfxGetProfile().GetTechParameters().m_ltzs.m_nDays = n;
  return 1;
}

void CLtzbIndicator::SetRect(int left, int top, int right, int bottom) {
  CTechIndicator::SetRect(left, top, right, bottom);
  if (id_ != 57) return;
  // A pane from 0,0 to 300,200 gives h 100 and w 150: the curve stays below y 100, the stock's box
  // is 150..300 by 20..100 and the related stock's 0..150 by 20..100. With h of 20 or less the
  // boxes are empty and DrawBox skips them.
  const int h = (bottom - top) / 2, w = (right - left) / 2;
  if (!RectIsEmpty(body_)) {
    body_.top = std::max(body_.top, body_.bottom - h);
    axis_.top = body_.top;
  }
  boxes_[0] = RECT{right - w, top + 20, right, top + h};
  boxes_[1] = RECT{left, top + 20, left + w, top + h};
}

const char* CLtzbIndicator::GetHelpText() {
  if (id_ == 57)
    return "    两部分构成，第一部分表示该股票所属的行业在所有行业中的位置，红色图形表示龙头行业，"
           "黄色图形表示跟风行业，绿色图形表示龙尾行业。第二部分表示该股票在板块中的位置，"
           "红色图形表示板块龙头股；黄色图形表示板块跟风股；绿色图形表示板块龙尾股。";
  return "    数值大小代表股票在大盘所有股票中所处的位置，数值高的股票一般是龙头股票。";
}

int CLtzbIndicator::OnStockChanged() {
  source_.SetUp(WithTerminalSources(sources_));
  return -1;
}

void CLtzbIndicator::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (!collector) return;
  // Takes the objects found by SetUp, so a change of stock has to be handled before the
  // subscriptions are collected.
  for (int line = 0; line < 2; ++line)
    if (source_.Object(line)) collector->AddStock(param, source_.Object(line), kPushKind, 0);
}

void CLtzbIndicator::OnDataArrived(int kind, RcvDataPacket* packet) { source_.OnDataArrived(kind, packet); }

BOOL CLtzbIndicator::IsPendingRequest(unsigned requestId) {
  return source_.IsPending(requestId) || CTechIndicator::IsPendingRequest(requestId);
}

void CLtzbIndicator::ReloadLtzbData() {
  const ChartSources s = WithTerminalSources(sources_);
  for (int line = 0; line < 2; ++line) {
    std::vector<SQuillLtData>& out = records_[line];
    IStockObject* object = source_.Object(line);
    CStock* stock = source_.Stock(line);
    if (!object || !stock || !s.collector || !s.collector->IsKindAvailable(object->GetStockMarketCode(), kHistorySet)) {
      out.clear();
      // Back to a count of -1, so that the first read after the data becomes available is not
      // mistaken for an unchanged one.
      copied_[line] = Copied();
      continue;
    }
    const CQuillLtData& pushed = stock->GetQuillLtData();
    const SQuillLtData* latest = pushed.GetSize() ? &pushed.ElementAt(pushed.GetSize() - 1) : nullptr;
    int count = 0;
    const auto* history = static_cast<const SQuillLtData*>(object->LoadData(kHistoryKind, kRecordSize, &count));
    Copied& c = copied_[line];
    const bool sameLatest = latest ? c.hasLatest && std::memcmp(&c.latest, latest, sizeof *latest) == 0 : !c.hasLatest;
    // The same history pointer, count and bytes of the latest push mean there is nothing to copy.
    // The legend comes through here each time it is drawn, so this keeps it cheap.
    if (c.history == history && c.count == count && sameLatest) continue;
    c.history = history;
    c.count = count;
    c.hasLatest = latest != nullptr;
    if (latest) c.latest = *latest;
    JoinLtRecords(history, count, latest, out);
  }
}

void CLtzbIndicator::SyncParameters() {
  ReloadLtzbData();
  CalcRange();
}

// Reads context_->kdata unchecked, so callers must have tested it. Without records the result is
// -1.
int CLtzbIndicator::StartBar() {
  return records_[0].empty() ? -1 : context_->kdata->GetAboutIndexByDate(records_[0].front().m_dwDate);
}

BOOL CLtzbIndicator::CalcRange() {
  if (!context_ || !context_->kdata || !context_->view || context_->view->first < 0 || records_[0].empty())
    return 0;
  const ChartViewState& view = *context_->view;
  float hi = 0, lo = 1e10f;
  for (int j = std::max(view.first, StartBar()); j <= view.last; ++j) {
    const float v = LtzbValue(records_[0], context_->kdata->GetDate(j), columns_[0], Window());
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  // Also the way out when the records start after the last shown bar; the limits set before then
  // stay.
  if (hi < 0.01f) return 0;
  // Values from 30 to 80 give a margin of 5 and a scale from 25 to 85.
  const float margin = 0.1f * (hi - lo);
  max_ = hi + margin;
  min_ = lo - margin;
  return 1;
}

CDIBSectionLite* CLtzbIndicator::Picture(const std::string& path) {
  // Each picture is decoded once, not on every paint.
  auto it = pictures_.find(path);
  if (it == pictures_.end()) {
    auto picture = std::make_unique<CDIBSectionLite>();
    // A failed load is kept as a null entry, so a missing file is not tried again on each paint
    // and the caller has to test for null.
    if (!picture->LoadJpg(path.c_str())) picture.reset();
    it = pictures_.emplace(path, std::move(picture)).first;
  }
  return it->second.get();
}

std::string CLtzbIndicator::BoxName(int line) const {
  // The store keeps names in the exchange's code page.
  const CStock* stock = line == 0 || line == 1 ? source_.Stock(line) : nullptr;
  return stock ? wp::FromCodePage(stock->GetStockInfo().GetStockName()) : std::string();
}

void CLtzbIndicator::DrawBox(CDC* dc, int line, float value) {
  const RECT& box = boxes_[line];
  if (RectIsEmpty(box)) return;
  const int threshold = source_.Threshold(line);
  const std::string folder = AfxGetProfile().GetWorkDirectory().c_str();
  // The picture goes first because the name and the label are drawn over it; without a picture
  // these two still appear.
  if (CDIBSectionLite* picture = Picture(LtzbPicturePath(folder, threshold, value)))
    picture->Stretch(dc, box.left, box.top, box.right - box.left, box.bottom - box.top);
  CFont font;
  font.CreateFont(14, 0, 0, 0, 700, 0, 0, 0, 134, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  DEFAULT_PITCH, "宋体");
  const std::string name = BoxName(line);
  SIZE size{};
  MeasureText(dc, &font, name.c_str(), -1, &size);
  const RECT nameBox{box.left, box.top, box.left + size.cx + 4, box.top + size.cy + 4};
  DrawLabelBox(dc, &nameBox, RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 255, 255), &font, name.c_str(), 2);
  const std::string label = LtzbLabelText(threshold, value);
  MeasureText(dc, &font, label.c_str(), -1, &size);
  const RECT labelBox{nameBox.right, box.top, nameBox.right + size.cx + 4, box.top + size.cy + 4};
  DrawLabelBox(dc, &labelBox, RGB(177, 55, 8), RGB(255, 0, 0), RGB(255, 255, 255), &font, label.c_str(), 2);
}

void CLtzbIndicator::Draw(CDC* dc) {
  if (!dc || !context_ || !context_->kdata || !context_->view || !context_->view->graph) return;
  const ChartViewState& view = *context_->view;
  if (view.first < 0 || view.last < 0) return;
  // Scrolling or zooming changes the bars shown, so records and scale are renewed before anything
  // is placed by them.
  if (view.first != drawnFirst_ || view.last != drawnLast_) {
    drawnFirst_ = view.first;
    drawnLast_ = view.last;
    ReloadLtzbData();
    CalcRange();
  }
  const int half = std::max(view.bodyWidth / 2, 1);
  CTechIndicator::Draw(dc);
  if (records_[0].empty() || RangeUnset()) return;
  const int start = StartBar();
  const int n = Window();
  {
    CPen pen(PS_SOLID, 1, LineColour());
    CPen* old = dc->SelectObject(&pen);
    for (int j = view.first; j <= view.last; ++j) {
      const int x = view.graph->IndexToX(j) + half;
      const int y = ValueToY(LtzbValue(records_[0], context_->kdata->GetDate(j), columns_[0], n));
      // Up to the first bar with records the pen only moves. With bars shown from 100 and records
      // from 120, the first stroke runs from 120 to 121.
      if (j <= start || j == view.first)
        dc->MoveTo(x, y);
      else
        dc->LineTo(x, y);
    }
    // The pen is destroyed at the end of this block and must not be selected in the device context
    // by then.
    dc->SelectObject(old);
  }
  if (id_ != 57) return;
  // The boxes follow the cursor while it is on a shown bar and otherwise give the last shown bar;
  // bars before the first record get no box.
  const int bar = view.cursor >= view.first && view.cursor <= view.last ? view.cursor : view.last;
  for (int line = 0; line < lines_; ++line) {
    if (bar < start || !source_.Stock(line)) continue;
    DrawBox(dc, line, LtzbValue(records_[line], context_->kdata->GetDate(bar), columns_[line], n));
  }
}

void CLtzbIndicator::DrawLegend(CDC* dc) {
  if (!dc) return;
  LegendWriter legend(dc, title_);
  legend.Text(5, AfxGetSTTName(DWORD(id_)).c_str(), Colour(25));
  // Picks up a push that arrived while the view stood still, when Draw does not reload. The title
  // above needs no data; the value below needs a cursor.
  ReloadLtzbData();
  if (!context_ || !context_->kdata || !context_->view || context_->view->cursor < 0) return;
  const float v = LtzbValue(records_[0], context_->kdata->GetDate(context_->view->cursor), columns_[0], Window());
  legend.Text(5, LegendFormat("%.2f", double(v)), LineColour());
}
