// The engine object: its settings, the binding of a stock, the preparation
// of its data from the local database, the requests for what is missing,
// the merging of pushed and requested records, and the subscriptions.
#include "kline_graph_base.h"

#include <cstring>

#include "chart_draw.h"
#include "database.h"
#include "host_object.h"
#include "kline_helpers.h"
#include "kline_resources.h"
#include "merge_packet.h"
#include "series_objects.h"
#include "sprite_records.h"
#include "profile.h"
#include "session_services.h"
#include "stock_container.h"
#include "tech_indicator.h"
#include "terminal_globals.h"

namespace {

// Binds a stock to the chart and keeps its bars current: SetStock replaces the binding,
// PrepareData loads from the local database and asks the network for newer bars, and OnData merges
// replies and pushes. Two copies run side by side, m_stock in the chosen price format and
// m_stockRaw loaded as formatXDRdown. Request ids stay in m_mapRequests until their packet arrives
// or CancelRequests clears them. The context holds references to the shared stock and K-data
// objects, given back when the stock or period changes. Changes mark the kept layers stale, so
// that the next paint draws them again.
KLineSidePanelFactory g_sidePanelFactory = nullptr;
BOOL NoChatLink() { return FALSE; }
// Holds a callable function at all times: SetKLineChatLinkQuery turns null into NoChatLink, so
// callers need no test.
KLineChatLinkQuery g_chatLinked = NoChatLink;

COLORREF ProfileColour(int index) { return AfxGetProfile().GetColor(index); }

// The stock library indicators that draw on the adjusted prices.
template <class F>
void ForEachAdjusted(CTechParameters& p, F&& f) {
  // PrepareData uses this list to move these indicators to m_stock's series after the whole set
  // was given the raw one. An indicator left out of it stays on the raw prices.
  f(p.m_volume), f(p.m_macd), f(p.m_ma), f(p.m_bbi), f(p.m_boll), f(p.m_pv), f(p.m_sar), f(p.m_dj), f(p.m_mike),
      f(p.m_kdj);
}

// The store's own series behind a series object.
CKData* SharedKDataOf(IKDataObject* object) {
  // The cast gives null for a null object and for another implementation of the interface, so
  // callers have to test the result.
  auto* series = dynamic_cast<CKDataObject*>(object);
  return series ? series->GetCKData() : nullptr;
}

// Copies a record out of packet bytes, which need not be aligned for it; Record must be trivially
// copyable.
template <class Record>
Record CopyRecord(const uint8_t* p) {
  Record r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

}  // namespace

// The stock's bars of a K-line reply put into the series its period is
// made from: the day bars (kind 2) and the one-minute bars (kind 66) into
// their own series, the five-minute bars (kind 67) made into the period.
void CKLineGraphBase::MergeUnstoredBars(CStock& stock, int kind, const kdata_t* records, int count) {
  CKData bars(kind == DATAKIND_KDATA            ? CKData::ktypeDay
              : kind == DATAKIND_KDATA_MIN_SHORT ? CKData::ktypeMin1
                                                 : CKData::ktypeMin5);
  for (int i = 0; i < count; ++i) {
    const kdata_t bar = CopyRecord<kdata_t>(reinterpret_cast<const uint8_t*>(records + i));
    // Records of other stocks are dropped here. If none are left, the stock's series is not
    // touched.
    if (StockKeyMatches(stock, bar.m_szCode)) bars.InsertKDataSort(bar);
  }
  if (bars.IsEmpty()) return;
  if (kind != DATAKIND_KDATA_MIN_LONG) {
    stock.GetKData(bars.GetKType()).MergeKData(&bars);
    return;
  }
  CKData derived;
  // The conversion goes through a series of its own, so a reply that yields no bar of the shown
  // period merges nothing.
  if (derived.ConvertFrom(bars, m_nPeriod) > 0) stock.GetKData(m_nPeriod).MergeKData(&derived);
}

void SetKLineSidePanelFactory(KLineSidePanelFactory factory) { g_sidePanelFactory = factory; }
void SetKLineChatLinkQuery(KLineChatLinkQuery query) { g_chatLinked = query ? query : NoChatLink; }
BOOL KLineChatLinked() { return g_chatLinked(); }

CKLineGraphBase::CKLineGraphBase() : CDrawLineList(nullptr) {
  SetChartColourSource(ProfileColour);
  RegisterKLineResources();
  m_pContext = new DrawContext;
  m_pViewState = new ChartViewState;
  // The context and the view state must exist before the setters below run: SetPeriod reads the
  // context's stock and SetKFormat writes into the view state.
  m_pViewState->graph = this;
  m_pContext->view = m_pViewState;
  if (CHostServices* host = ::GetHost()) {
    void* services = nullptr;
    if (host->QueryInterface(IID_IHostServices, &services) == S_OK)
      m_pContext->host = static_cast<IHostServices*>(services);
  }
  SetDrawContext(m_pContext);
  m_nTopMargin = 19;
  m_nBottomMargin = 19;
  m_nTitleHeight = 15 + 5;
  m_nLegendX = 70;
  m_nLegendStep = 100;
  m_nDefBarPitch = 6;
  m_fBarPitch = 6.0f;
  m_nVolSetPara = AfxGetProfile().GetVolSetPara();
  // No stock is bound yet, so PrepareData returns at its first test and these setters load and
  // request nothing.
  SetPeriod(CKData::ktypeDay);
  SetKFormat(AfxGetProfile().GetGraphKFormat());
  SetMainDataType(AfxGetProfile().GetGraphMaindataType());
  SetShape(1);
  SetRange(-1, -1, -1);
  SyncViewState();
  m_lineCtx.context = m_pContext;
  m_lineCtx.sink = this;
  m_strTechList = "MainKline";
  m_fMainShare = 0.5f;
  // Comes last because the factory is handed this object and may ask it for its settings.
  if (g_sidePanelFactory) m_pSidePanel = g_sidePanelFactory(this);
}

HRESULT CKLineGraphBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Both ids give the same pointer, as COM identity asks; the cast fixes which of the several
  // bases the caller receives.
  if (iid == IID_IKLineGraph || iid == IID_IUnknown) {
    *out = static_cast<IKLineGraph*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CKLineGraphBase::AddRef() { return ULONG(__atomic_add_fetch(&m_nRefCount, 1, __ATOMIC_SEQ_CST)); }

// The engine belongs to its owner: a count of 0 frees nothing.
ULONG CKLineGraphBase::Release() { return ULONG(__atomic_sub_fetch(&m_nRefCount, 1, __ATOMIC_SEQ_CST)); }

// These defaults let an engine without mines or outside indicators run the same paths: SetStock,
// PrepareData and OnData call them without asking which class they have. The derived classes
// replace them.
int CKLineGraphBase::OnMineData(int, RcvDataPacket*) { return 0; }
BOOL CKLineGraphBase::LoadMines() { return 1; }
int CKLineGraphBase::MineHitTest(int, int) { return 0; }
void CKLineGraphBase::LayoutMine(CDC*, int, RECT*) {}
int CKLineGraphBase::DrawExtTechPanes(CDC*, RECT*, CKData*, CStock*, int, int, double, double) { return 0; }
void CKLineGraphBase::DrawExtTechMain(CDC*, RECT*, CKData*, CStock*, int, int, int, double, double) {}
void CKLineGraphBase::DrawExtTechLast(CDC*, RECT*, CKData*, CStock*, int, int, int, double, double) {}
void CKLineGraphBase::GetExtTechMinMax(RECT*, CKData*, CStock*, int, int, double*, double*) {}

void CKLineGraphBase::Redraw() { InvalidateOwner(&m_rcMain); }

void CKLineGraphBase::RequestRedraw() { InvalidateOwner(nullptr); }


// The view state is a copy. After a change of range, lock or pitch it keeps the old values until
// this runs; SetCursor and SetKFormat write their own field directly.
void CKLineGraphBase::SyncViewState() {
  ChartViewState& v = *m_pViewState;
  v.first = m_nFirstBar;
  v.last = m_nLastBar;
  v.cursor = m_nCursor;
  v.locked = m_nLockedBar;
  v.pitch = m_fBarPitch;
  v.bodyWidth = BodyWidthOf(m_fBarPitch);
  v.format3 = m_nKFormat == CKData::formatXDRdown;
}

// ---- settings ----

void CKLineGraphBase::SetPeriod(int period) {
  MarkLayersStale();
  // The lines belong to the period's file: the old period's are written
  // before its K-data goes, the new one's read once its K-data is there.
  if (m_pContext->stock) SaveLines();
  m_nPeriod = period;
  // The period must be set before this call, which takes both the series to load and the kind to
  // request from it.
  PrepareData(0, 1);
  if (IStockObject* stock = m_pContext->stock) {
    stock->PrepareData(period);
    // The new series is fetched before the old reference is given back, and LoadLines runs only
    // once the context holds the new one.
    IKDataObject* old = m_pContext->kdata;
    m_pContext->kdata = stock->GetKData(period);
    if (old) old->Release();
    LoadLines();
  }
  DataChanged();
}

void CKLineGraphBase::SetKFormat(int format) {
  MarkLayersStale();
  m_nKFormat = format;
  AfxGetProfile().SetGraphKFormat(format);
  PrepareData(0, 1);
  // Reads the member and not the argument, because PrepareData forces formatXDRdown in compact
  // mode. The profile still holds the format that was asked for.
  m_pViewState->format3 = m_nKFormat == CKData::formatXDRdown;
  DataChanged();
}

void CKLineGraphBase::SetMainDataType(int type) {
  MarkLayersStale();
  m_nMainDataType = type;
  AfxGetProfile().SetGraphMaindataType(type);
  PrepareData(0, 1);
  DataChanged();
}

void CKLineGraphBase::SetShape(int shape) {
  MarkLayersStale();
  if (shape == m_nShape) return;
  const bool sprite = shape >= 4 && shape <= 6;
  const bool wasSprite = m_nShape >= 4 && m_nShape <= 6;
  // The sprites' signals are daily records.
  if (sprite && m_nPeriod != CKData::ktypeDay) SetPeriod(CKData::ktypeDay);
  m_nShape = shape;
  // Only entering the sprite shapes loads records: 1 to 4 loads them, 4 to 6 keeps those already
  // held. Loading comes before the request, which starts from the last date held.
  if (sprite && !wasSprite) {
    LoadSpriteRecords();
    RequestSpriteHistory();
  }
}

void CKLineGraphBase::SetCompact(BOOL compact) {
  MarkLayersStale();
  if (compact == m_bCompact) return;
  m_bCompact = compact;
  Layout(m_rcChart, 0);
  InvalidateOwner(nullptr);
}

void CKLineGraphBase::ToggleToolMode(IDrawTool* tool) {
  MarkLayersStale();
  m_pViewState->armedTool = m_pViewState->armedTool == tool ? nullptr : tool;
}

// ---- stock binding ----

BOOL CKLineGraphBase::SetStockByCode(const char* marketCode) {
  MarkLayersStale();
  // A null, empty or unknown code returns 0 and leaves the present stock bound.
  if (!marketCode || !*marketCode) return 0;
  CStockInfo info;
  if (!AfxGetStockContainer().GetStockInfoByMarketStkCode(marketCode, &info)) return 0;
  return SetStock(&info);
}

void CKLineGraphBase::ClearStocks() {
  // The parameters go first, since their indicators were given pointers to series inside the two
  // stocks cleared next.
  m_techParams.Clear();
  m_stock.Clear();
  m_stockRaw.Clear();
  DataChanged();
}

BOOL CKLineGraphBase::SetStock(const CStockInfo* info) {
  MarkLayersStale();
  if (!info) return 0;
  // Binding the same stock again counts as success and leaves its range, lines and pending
  // requests alone.
  if (m_stock.GetStockInfo().IsEqualTo(info->GetMarket(), info->GetStockCode())) return 1;
  AfxGetProfile().SetCurrentStockByMarketStkCode(info->GetStockMarketCode(), 0);

  // Has to run before the new stock's requests are recorded further down, because it empties the
  // whole map.
  CancelRequests();
  if (m_pContext->kdata) {
    m_pContext->kdata->Release();
    m_pContext->kdata = nullptr;
  }
  if (m_pContext->stock) {
    SaveLines();
    // The old stock's object goes too: a stock the receiver does not know
    // must not keep the previous one's object in the context, nor its lines.
    m_pContext->stock->Release();
    m_pContext->stock = nullptr;
  }
  ForgetLines();

  SetRange(-1, -1, -1);
  ClearStocks();
  for (CStock* s : {&m_stock, &m_stockRaw}) {
    s->SetStockInfo(info);
    s->SetDatabase(AfxGetDB());
  }
  // No marker of the old stock stays over the new one's bars.
  LoadMines();
  // The base date of simulated bars belongs to the old stock's series.
  m_nSimBaseDate = -1;

  IStkReceiver* receiver = GetStkReceiver();
  if (receiver) {
    // The receiver's latest quote is copied into the new stock, so that its figures are there
    // before the first push. The copy is made before the cached object, which handed out the
    // record, is released.
    if (IStockObject* cached = receiver->GetStockById(info->GetStkID())) {
      int found = 0;
      const void* latest = cached->GetLatestRecord(DATAKIND_REPORT, int(sizeof(report_t)), &found);
      if (found && latest) {
        const report_t report = CopyRecord<report_t>(static_cast<const uint8_t*>(latest));
        m_stock.GetReport().InsertReportSort(report);
        UpdateStockInfoByREPORT(m_stock.GetStockInfo(), &report);
      }
      cached->Release();
    }
  }

  void* boards = nullptr;
  // The board data service is only a probe: its interface is released at once, and without it the
  // context stays without stock and K-data.
  if (receiver && m_pContext->host &&
      m_pContext->host->QueryService(SID_BoardData, IID_IBoardData, &boards) == S_OK && boards) {
    static_cast<IBoardData*>(boards)->Release();
    if (IStockObject* object = receiver->GetStockByMarketCode(info->GetStockMarketCode())) {
      object->PrepareData(m_nPeriod);
      // The reference from GetStockByMarketCode passes to the context, so it is not released here
      // as the cached one above is; the next change of stock gives it back.
      m_pContext->stock = object;
      m_pContext->kdata = object->GetKData(m_nPeriod);
      LoadLines();
    }
  }

  // Must follow the binding above, since LoadSpriteRecords reads through the context's stock and
  // finds nothing without it.
  if (m_nShape >= 4 && m_nShape <= 6) {
    LoadSpriteRecords();
    RequestSpriteHistory();
  }

  for (TechPane& p : m_arrMainTechs)
    if (p.special) p.special->OnStockChanged();
  RebuildTechPanes();

  Layout(m_rcChart, 0);
  InvalidateOwner(&m_rcChart);
  return 1;
}

// ---- data ----

int CKLineGraphBase::KLineKindOfPeriod() const { return ::KLineKindOfPeriod(m_nPeriod); }

void CKLineGraphBase::RecordRequest(int requestId, int flag) {
  // An id of -1 means that no request went out. Stored as unsigned it would become 4294967295 and
  // count as pending with no reply to remove it.
  if (requestId == -1) return;
  m_mapRequests[unsigned(requestId)] = flag;
}

BOOL CKLineGraphBase::PrepareData(BOOL reload, BOOL request) {
  // Returning before any change is what lets the setters call this while no stock is bound.
  if (!m_stock.GetStockInfo().IsValidStock()) return 0;
  const std::string code = m_stock.GetStockMarketCode();
  CStockInfo fresh;
  if (AfxGetStockContainer().GetStockInfoByMarketStkCode(code.c_str(), &fresh)) {
    m_stock.SetStockInfo(&fresh);
    m_stockRaw.SetStockInfo(&fresh);
  }
  // The count is taken before loading. If it is the same afterwards, the visible range stays;
  // going from 300 to 301 bars resets it, as positions may no longer name the same bars.
  const int before = m_stock.GetKData(m_nPeriod).GetSize();
  if (m_bCompact) m_nKFormat = CKData::formatXDRdown;
  CStDatabase* db = AfxGetDB();
  AfxPrepareStockData(db, &m_stock, m_nPeriod, m_nKFormat, m_nMainDataType, 0, reload);
  AfxPrepareStockData(db, &m_stockRaw, m_nPeriod, CKData::formatXDRdown, m_nMainDataType, 0, reload);
  if (m_stock.GetKData(m_nPeriod).GetSize() != before) SetRange(-1, -1, -1);

  if (request) {
    const int kind = KLineKindOfPeriod();
    // The request starts at the last date the database holds for this stock and kind, or at 0
    // without a database.
    const int from = db ? int(db->GetLastDate(kind, code.c_str())) : 0;
    if (INetAsyncRequest* net = GetNetRequest()) {
      const int id = net->RequestData(code.c_str(), kind, from, -1, -60, 1, 60);
      if (id != -1) {
        RecordRequest(id, 1);
        // Kept so that OnData can tell this reply from others and decide whether the full history
        // is needed.
        m_nKRequest = id;
      }
    }
  }

  m_techParams.Clear();
  // The order matters: the whole set gets the raw series first, then the indicators that draw on
  // adjusted prices are moved to the shown one. The other way round, the raw series would replace
  // it.
  m_techParams.SetKData(&m_stockRaw.GetKData(m_nPeriod), code.c_str());
  AttachParameters();
  CKData* shown = &m_stock.GetKData(m_nPeriod);
  ForEachAdjusted(m_techParams, [shown](CTechnique& t) { t.SetKData(shown, 0); });
  m_kline.SetKData(shown, 0);
  m_pViewState->format3 = m_nKFormat == CKData::formatXDRdown;
  // The markers follow the bars of every preparation and period.
  LoadMines();
  DataChanged();
  return 1;
}

BOOL CKLineGraphBase::PrepareExtData(int kinds) {
  if (kinds) {
    AfxPrepareStockExtData(AfxGetDB(), &m_stock, m_nPeriod, kinds);
    AfxPrepareStockExtData(AfxGetDB(), &m_stockRaw, m_nPeriod, kinds);
  }
  return 1;
}

void CKLineGraphBase::AttachParameters() {
  m_techParams.AttachParameters(AfxGetProfile().GetTechParameters());
  ++m_nParamAttaches;
  DataChanged();
}

void CKLineGraphBase::RequestFullHistory() {
  INetAsyncRequest* net = GetNetRequest();
  if (!net || !m_stock.GetStockInfo().IsValidStock()) return;
  // A request that was refused needs no test here, since RecordRequest drops -1. m_nKRequest is
  // left alone, so the reply to this request does not set off another full one.
  RecordRequest(net->RequestItem(m_stock.GetStockMarketCode(), KLineKindOfPeriod(), 0, -1, 1, 1000000), 0);
}

// Special indicators keep requests of their own, so an id missing from the map is also put to
// those in both lists.
BOOL CKLineGraphBase::IsPendingRequest(unsigned requestId) {
  if (m_mapRequests.count(requestId)) return 1;
  for (const auto* list : {&m_arrMainTechs, &m_arrTechPanes})
    for (const TechPane& p : *list)
      if (p.special && p.special->IsPendingRequest(requestId)) return 1;
  return 0;
}

void CKLineGraphBase::CancelRequests() {
  if (INetAsyncRequest* net = GetNetRequest())
    for (const auto& [id, flag] : m_mapRequests) net->CancelRequest(id);
  // The map is emptied even without a network object, so no old id goes on counting as pending.
  m_mapRequests.clear();
}

int CKLineGraphBase::OnData(int kind, RcvDataPacket* packet) {
  // A missing packet, one of another kind or an empty one leaves count at 0, so the record loops
  // do nothing. The indicators and the mine handler at the end are still told.
  const bool records = packet && int(packet->m_nKind) == kind && packet->m_nCount > 0 && packet->m_pRecords;
  const auto* bytes = records ? static_cast<const uint8_t*>(packet->m_pRecords) : nullptr;
  const int count = records ? int(packet->m_nCount) : 0;
  const DWORD stkId = m_stock.GetStkID();
  switch (kind) {
    case DATAKIND_REPORT: {
      bool changed = false, reset = false;
      for (int i = 0; i < count; ++i) {
        const report_t r = CopyRecord<report_t>(bytes + size_t(i) * sizeof(report_t));
        // A quote without an opening price is skipped, so it makes no day bar with a zero open.
        if (!StockKeyMatches(m_stock, r.m_szCode) || r.m_fOpen < 0.0001f) continue;
        UpdateStockInfoByREPORT(m_stock.GetStockInfo(), &r);
        // Only a quote that was taken in, not one answered with -1, also gives a minute record.
        if (m_stock.GetReport().InsertReportSort(r) != -1) {
          minute_t m{};
          if (convert_REPORT_to_MINUTE(&r, &m)) m_stock.GetMinute().InsertMinuteSort(m);
        }
        kdata_t bar{};
        if (UpdateKDATAByREPORT(bar, &r)) {
          CKData& day = m_stock.GetKData(CKData::ktypeDay);
          const int end = day.GetSize();
          // The result is the bar's place. With 250 bars held, 250 means a new day was appended
          // and the range must be reset; 249 means the last day's bar was updated and the view can
          // stay.
          if (day.InsertKDataSort(bar) >= end) {
            // The store's series of the shown period is the day series only
            // while the day is shown; a day bar does not belong in its
            // minute or week series.
            if (m_nPeriod == CKData::ktypeDay && m_pContext->kdata)
              if (CKData* shared = SharedKDataOf(m_pContext->kdata)) shared->InsertKDataSort(bar);
            reset = true;
          }
          m_stockRaw.GetKData(CKData::ktypeDay).InsertKDataSort(bar);
        }
        changed = true;
      }
      // Runs after the loop, so the bars are built once from all the quotes held, including those
      // of this packet.
      if (!CKData::IsDayOrMin(m_nPeriod) && m_stock.GetReport().GetSize() > 0) {
        CKData built;
        CKData& shown = m_stock.GetKData(m_nPeriod);
        if (MinutesToKData(m_stock.GetReport().GetData(), m_stock.GetReport().GetSize(), &built, m_nPeriod) > 0) {
          // The first bar counts the day's volume from the open, which is
          // right only when the quotes start there; where the history holds
          // that bar already, its own figures stand.
          if (shown.GetIndexByDate(built.GetDate(0)) >= 0) built.RemoveAt(0);
          if (!built.IsEmpty() && shown.MergeKData(&built) > 0) changed = true;
        }
      }
      if (changed) {
        // Reset only for an appended day bar; otherwise each quote would pull a scrolled chart
        // back.
        if (reset) SetRange(-1, -1, -1);
        DataChanged();
        RepaintForPush();
      }
      break;
    }
    case DATAKIND_KDATA:
    case DATAKIND_KDATA_MIN_SHORT:
    case DATAKIND_KDATA_MIN_LONG: {
      if (!records || kind != KLineKindOfPeriod()) break;
      bool mine = false;
      // One matching record is enough. The test reads the stock code from the first bytes of each
      // record, so it relies on the code standing at the start of kdata_t.
      for (int i = 0; i < count && !mine; ++i)
        mine = StockKeyMatches(m_stock, reinterpret_cast<const char*>(bytes + size_t(i) * sizeof(kdata_t)));
      if (mine) {
        // The receiver keeps only replies that end the history in the
        // database (flag set); the 60 newest bars may lie past a gap there,
        // so they are merged into the chart's own series, which the reload
        // keeps as bars newer than every stored one.
        if (packet->m_nFlag == 0)
          for (CStock* s : {&m_stock, &m_stockRaw})
            MergeUnstoredBars(*s, kind, reinterpret_cast<const kdata_t*>(bytes), count);
        // Reloads without a request; asking again here would make each reply cause the next one.
        PrepareData(1, 0);
        if (m_pContext->stock) m_pContext->stock->PrepareData(m_nPeriod);
        RepaintOwnerNow();
      }
      if (kind != DATAKIND_KDATA) {
        if (INetAsyncRequest* net = GetNetRequest())
          RecordRequest(net->RequestHistory(DATAKIND_REPORT, m_stock.GetStockMarketCode(), 0, 0, 1, -1), 0);
      }
      // A reply of exactly 60 bars filled the limit, so more may be missing and the whole history
      // is requested; 59 means the gap was covered. The test against 0 keeps packets without a
      // request id from matching before a request was made.
      if (packet->m_nRequestId == unsigned(m_nKRequest) && m_nKRequest != 0 && count == 60) RequestFullHistory();
      // A saved first or last of -1 means that no range was received. The comparison avoids a
      // second repaint once the range is in place.
      if (g_chatLinked() && m_nSavedFirst != -1 && m_nSavedLast != -1 &&
          (m_nSavedFirst != m_nFirstBar || m_nSavedLast != m_nLastBar)) {
        SetRange(m_nSavedFirst, m_nSavedLast, m_nSavedCursor);
        RepaintOwnerNow();
      }
      break;
    }
    case DATAKIND_EXRIGHTS:
      if (!records) break;
      // Adjusted prices depend on these records, so the bars are loaded again, with no new
      // request.
      PrepareData(1, 0);
      if (m_pContext->stock) m_pContext->stock->PrepareData2();
      RepaintOwnerNow();
      break;
    case DATAKIND_TRADE: {
      const int before = m_stock.GetTrade().GetSize();
      bool mine = false;
      for (int i = 0; i < count; ++i) {
        const trade_t t = CopyRecord<trade_t>(bytes + size_t(i) * sizeof(trade_t));
        if (!StockKeyMatches(m_stock, t.m_szCode)) continue;
        m_stock.GetTrade().InsertSort(t);
        mine = true;
      }
      if (mine && m_stock.GetTrade().GetSize() >= before) RepaintOwnerNow();
      break;
    }
    case DATAKIND_WAV2ZN: {
      bool mine = false;
      for (int i = 0; i < count; ++i) {
        const SWav2ZnData r = CopyRecord<SWav2ZnData>(bytes + size_t(i) * sizeof(SWav2ZnData));
        if (r.m_dwStockId != stkId) continue;
        // This live copy is what LoadSpriteRecords later puts in front of the stored records. A
        // record older than the last one in the array changes only this copy.
        m_stock.GetDataWav2ZnFenshi() = r;
        // Today's record: a later day is appended, the same day replaced.
        if (m_arrSprite.empty() || r.m_dwDate > m_arrSprite.back().m_dwDate)
          m_arrSprite.push_back(r);
        else if (r.m_dwDate == m_arrSprite.back().m_dwDate)
          m_arrSprite.back() = r;
        mine = true;
      }
      if (mine) RepaintOwnerNow();
      break;
    }
    case DATAKIND_WAV2ZN_B: {
      bool mine = false;
      // The packet is searched only for a record of this stock; the records themselves are then
      // read again through the stock object.
      for (int i = 0; i < count && !mine; ++i)
        mine = CopyRecord<SWav2ZnData>(bytes + size_t(i) * sizeof(SWav2ZnData)).m_dwStockId == stkId;
      if (mine) {
        LoadSpriteRecords();
        RepaintOwnerNow();
      }
      break;
    }
    case DATAKIND_RESET:
      ClearStockRealtimeData(&m_stock);
      DataChanged();
      InvalidateOwner(nullptr);
      break;
    default:
      break;
  }
  // Special indicators hear of every kind, including those the switch passes over, and must accept
  // a null packet.
  for (const auto* list : {&m_arrMainTechs, &m_arrTechPanes})
    for (const TechPane& p : *list)
      if (p.special) p.special->OnDataArrived(kind, packet);
  // The id is removed only after the handlers above have run, so it still counts as pending while
  // they look at the packet.
  if (packet && packet->m_nRequestId != 0) m_mapRequests.erase(packet->m_nRequestId);
  // Each notice of data is also one for the information mines: a text
  // waiting in the mine index goes to the mine dialog.
  OnMineData(kind, packet);
  return 0;
}

// ---- sprite records ----

void CKLineGraphBase::LoadSpriteRecords() {
  // Cleared before the tests, so that without a stock object or stored records no signals of a
  // former stock remain.
  m_arrSprite.clear();
  IStockObject* object = m_pContext->stock;
  if (!object) return;
  int count = 0;
  const void* data = object->LoadData(DATAKIND_WAV2ZN_B, int(sizeof(SWav2ZnData)), &count);
  if (!data || count <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  m_arrSprite.reserve(size_t(count) + 1);
  // Today's live record goes first, so that of two records of its date
  // the sort keeps it rather than the stored one.
  const SWav2ZnData& live = m_stock.GetDataWav2ZnFenshi();
  if (live.m_dwDate != 0) m_arrSprite.push_back(live);
  for (int i = 0; i < count; ++i) m_arrSprite.push_back(CopyRecord<SWav2ZnData>(bytes + size_t(i) * sizeof(SWav2ZnData)));
  SortSpriteRecords(m_arrSprite);
}

void CKLineGraphBase::RequestSpriteHistory() {
  INetAsyncRequest* net = GetNetRequest();
  if (!net || !m_stock.GetStockInfo().IsValidStock()) return;
  const int from = m_arrSprite.empty() ? 0 : int(m_arrSprite.back().m_dwDate);
  const int to = int(AfxGetStockContainer().GetTradeDate());
  RecordRequest(net->RequestData(m_stock.GetStockMarketCode(), DATAKIND_WAV2ZN_B, from, to, 1000000, 1, 1000000), 1);
}

void CKLineGraphBase::SubscribeData(ISubscriptionCollector* collector, int param) {
  IStkReceiver* receiver = GetStkReceiver();
  if (!receiver || !collector) return;
  IStockObject* object = receiver->GetStockById(m_stock.GetStkID());
  if (!object) return;
  collector->AddStock(param, object, DATAKIND_REPORT, 0);
  collector->AddStock(param, object, DATAKIND_TRADE, 0);
  // The shape is read at the time of the call, so a change to or from a sprite shape affects the
  // subscription only when the data are collected again.
  if (m_nShape >= 4 && m_nShape <= 6) collector->AddStock(param, object, DATAKIND_WAV2ZN, 0);
  object->Release();
  for (const auto* list : {&m_arrMainTechs, &m_arrTechPanes})
    for (const TechPane& p : *list)
      if (p.special) p.special->SubscribeData(collector, param);
}

// ---- small accessors ----

void CKLineGraphBase::SetCursor(int index) {
  MarkLayersStale();
  m_nCursor = index;
  m_pViewState->cursor = index;
  // Selected bars do not outlive a cursor set this way.
  m_arrSelBars.RemoveAll();
}

// Moves only the view's copy: m_nCursor, the selected bars and the kept layers stay as they are,
// and the next SyncViewState puts the real cursor back.
void CKLineGraphBase::SetViewCursor(int index) { m_pViewState->cursor = index; }

CDrawLineList* CKLineGraphBase::GetLineListAt(int x, int y) {
  // The engine is its own line store, but only inside the price area; elsewhere the caller gets
  // null.
  return RectHolds(m_rcPrice, x, y) ? static_cast<CDrawLineList*>(this) : nullptr;
}

RECT* CKLineGraphBase::GetChartRect(RECT* out) const {
  if (out) *out = m_rcChart;
  return out;
}

// Stores the bounds unchecked and asks for no repaint; the layers are only marked stale for the
// next one.
void CKLineGraphBase::SetInterval(int first, int last, BOOL forward) {
  MarkLayersStale();
  m_lineCtx.first = first;
  m_lineCtx.last = last;
  m_lineCtx.forward = forward;
}

