/*
 * Fills and holds the series of one security from the local database. PrepareData checks the
 * database and the security, then sends the kind to a private loader, which reads packed records
 * into a buffer and builds the series from them; most loaders carry over held records that are
 * newer than the stored ones. The K-line series share one set of ex-rights records. The free
 * functions at the end run these steps in the order they depend on: database, ex-rights records,
 * bars, today's bar, price format.
 */
#include "stock.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database.h"
#include "record_keys.h"
#include "stock_container.h"

namespace {

// Base period and data kind of the stored bars from which ktype is made.
struct KSource {
  // The data kind to read from the database.
  unsigned kind;
  // The period of the bars stored under that kind, which may be finer than the one asked for.
  int ktype;
};
// Picks the stored bars a period is built from: ktypeMin5 gives the one-minute kind with
// ktypeMin1, so it has to be converted, while ktypeDay gives itself. Whatever is not one of the
// minute periods falls through to day bars.
KSource SourceOf(int ktype) {
  if (ktype == CKData::ktypeMin1 || ktype == CKData::ktypeMin5) return {DATAKIND_KDATA_MIN_SHORT, CKData::ktypeMin1};
  if (ktype >= CKData::ktypeMin15 && ktype <= CKData::ktypeMin60) return {DATAKIND_KDATA_MIN_LONG, CKData::ktypeMin5};
  return {DATAKIND_KDATA, CKData::ktypeDay};
}

// Bars held in memory beyond the last stored one (built from pushes) are
// kept when the stored bars are read again.
void KeepNewer(CKData& fresh, const CKData& old) {
  if (old.IsEmpty()) return;
  // An empty fresh series gives 0, so held bars with a nonzero date all count as newer. With
  // stored dates 3, 4, 5 and held dates 4, 5, 6 the limit is 5 and just the bar of 6 is carried
  // over.
  const DWORD last = fresh.IsEmpty() ? 0 : fresh.GetDate(fresh.GetSize() - 1);
  // The held bars are in date order: none newer when the last is not.
  if (old.GetDate(old.GetSize() - 1) <= last) return;
  // Works on a copy, because the held series may be showing adjusted prices while the stored bars
  // are raw; old itself keeps its format.
  CKData raw = old;
  raw.ChangeCurFormat(CKData::formatOriginal);
  CKData newer(old.GetKType());
  for (int i = 0; i < raw.GetSize(); ++i)
    if (raw.GetDate(i) > last) newer.Add(raw.ElementAt(i));
  fresh.MergeKData(&newer);
}

// The stored bars of a read as a series, in date order, a later bar of a
// date standing for an earlier one.
CKData StoredSeries(const std::vector<uint8_t>& bytes, int ktype) {
  // The common case, dates already strictly ascending, is a plain block copy. Otherwise the bars
  // go through MergeKData, which puts them in order.
  CKData loaded(ktype);
  // The division drops an incomplete record at the end of the bytes.
  const size_t n = bytes.size() / sizeof(kdata_t);
  loaded.SetSize(int(n));
  if (n > 0) std::memcpy(static_cast<void*>(loaded.GetData()), bytes.data(), n * sizeof(kdata_t));
  // A first date of 0 also sends the bars through the merge. So do equal neighbours, since the
  // test below is strict: dates 3, 5, 5 fail at the last pair.
  bool ascending = n == 0 || loaded.GetDate(0) != 0;
  for (size_t i = 1; i < n && ascending; ++i) ascending = loaded.GetDate(int(i - 1)) < loaded.GetDate(int(i));
  if (ascending) return loaded;
  CKData base(ktype);
  base.MergeKData(&loaded);
  return base;
}

// Replaces dst's bars by src's (raw) and shows them in dst's format.
void AssignKeepingFormat(CKData& dst, CKData&& src, int ktype, std::shared_ptr<const CDrTqData> dr) {
  // Both settings are read before the move, which overwrites them along with the bars.
  const int format = dst.GetCurFormat(), main = dst.GetMaindataType();
  dst = std::move(src);
  dst.SetKType(ktype);
  // The ex-rights records must be in place before ChangeCurFormat, which needs them to adjust the
  // prices.
  dst.SetDRData(std::move(dr));
  dst.SetMaindataType(main);
  dst.ChangeCurFormat(format);
}

// The buffer of the thread for the stored records of one read, kept from
// read to read: preparing many stocks one after another then neither
// allocates nor faults in fresh memory for each. A buffer grown past 8 MB
// is let go; a read inside a read gets a buffer of its own.
class ReadBuffer {
 public:
  // The first reader on a thread takes the kept buffer and marks it as taken; a reader created
  // while that one lives uses own_. Either way the buffer starts empty.
  ReadBuffer() : kept_(!InUse()) {
    if (kept_) InUse() = true;
    bytes_ = kept_ ? &Kept() : &own_;
    bytes_->clear();
  }
  ~ReadBuffer() {
    // A nested reader must not reset the flag, because the outer one is still using the kept
    // buffer.
    if (!kept_) return;
    bytes_->clear();
    // clear() leaves the capacity alone; swapping with a temporary vector is what gives the memory
    // back.
    if (bytes_->capacity() > kKeepBytes) std::vector<uint8_t>().swap(*bytes_);
    InUse() = false;
  }
  // A copy would point at the other object's own_, and two destructors would release the same
  // flag.
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;
  std::vector<uint8_t>& operator*() { return *bytes_; }

 private:
  static constexpr size_t kKeepBytes = size_t(8) << 20;
  static std::vector<uint8_t>& Kept() {
    thread_local std::vector<uint8_t> bytes;
    return bytes;
  }
  static bool& InUse() {
    thread_local bool inUse = false;
    return inUse;
  }
  // True when this object holds the thread's buffer and has to release it.
  bool kept_;
  std::vector<uint8_t> own_;
  std::vector<uint8_t>* bytes_;
};

}  // namespace

// Binds at once, so that each K-line series knows its period and the shared ex-rights records
// before anything is loaded.
CStock::CStock() : drtq_(std::make_shared<CDrTqData>()) { BindSeries(); }

CStock::CStock(CStDatabase* db) : CStock() { database_ = db; }

// Starts with an ex-rights object of its own; CopyFrom then copies the records into it, so later
// changes in one stock do not reach the other.
CStock::CStock(const CStock& other) : drtq_(std::make_shared<CDrTqData>()) { CopyFrom(other); }

CStock& CStock::operator=(const CStock& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

CStock::~CStock() = default;

// Copies the contents of the series, but of the database just the pointer, which this class does
// not own.
void CStock::CopyFrom(const CStock& o) {
  database_ = o.database_;
  info_ = o.info_;
  *drtq_ = *o.drtq_;
  for (int k = 0; k <= CKData::ktypeMax; ++k) kdata_[k] = o.kdata_[k];
  report_ = o.report_;
  minute_ = o.minute_;
  trade_ = o.trade_;
  bsdetail_ = o.bsdetail_;
  top50bs_ = o.top50bs_;
  wav2cjMin_ = o.wav2cjMin_;
  wav2cjDay_ = o.wav2cjDay_;
  cjMin_ = o.cjMin_;
  cjDay_ = o.cjDay_;
  ltMin_ = o.ltMin_;
  ltB_ = o.ltB_;
  forecast_ = o.forecast_;
  forecastB_ = o.forecastB_;
  trans_ = o.trans_;
  wav2znLive_ = o.wav2znLive_;
  ext_ = o.ext_;
  // Has to come last: the series were just assigned from the other stock and must be tied to this
  // stock's ex-rights object again.
  BindSeries();
}

// Restores the rule that kdata_[k] has period k, uses drtq_ and falls back on the tradable shares
// of info_.
void CStock::BindSeries() {
  for (int k = 0; k <= CKData::ktypeMax; ++k) {
    if (kdata_[k].GetKType() != k) kdata_[k].SetKType(k);
    kdata_[k].SetDRData(drtq_);
    kdata_[k].SetShareFallback(info_.m_fShareTradable);
  }
}

void CStock::SetStockInfo(const CStockInfo* info) {
  if (!info) return;
  // Worked out before info_ is overwritten; afterwards the comparison would find no difference.
  const bool other = !info_.IsEqualTo(info->GetMarket(), info->GetStockCode()) || info_.GetStkID() != info->GetStkID();
  info_ = *info;
  if (other) Clear();
  // Needed for the same security too, as the new info may bring another number of tradable shares.
  BindSeries();
}

BOOL CStock::SetStockMarketCode(const char* marketCode) {
  // The code is tried on a copy first, so a code that is refused leaves both info_ and the series
  // as they were.
  CStockInfo info = info_;
  if (!info.SetMarketStkCode(marketCode)) return FALSE;
  if (!info_.IsEqualTo(info.GetMarket(), info.GetStockCode())) Clear();
  info_.SetMarketStkCode(marketCode);
  return TRUE;
}

void CStock::SetStockMarketCode(DWORD market, const char* code) {
  if (!info_.IsEqualTo(market, code)) Clear();
  info_.SetStockCode(market, code);
}

void CStock::Clear() {
  // The records are emptied in place. The object stays the same, so the series and holders of
  // GetDrTqShared keep pointing at the live one.
  drtq_->RemoveAll();
  for (int k = 0; k <= CKData::ktypeMax; ++k) {
    kdata_[k].RemoveAll();
    // The price format goes back to original as well; a display format does not carry over to the
    // next security.
    kdata_[k].ChangeCurFormat(CKData::formatOriginal);
  }
  report_.RemoveAll();
  minute_.RemoveAll();
  trade_.RemoveAll();
  bsdetail_.RemoveAll();
  top50bs_.Clear();
  wav2cjMin_.RemoveAll();
  wav2cjDay_.RemoveAll();
  cjMin_.RemoveAll();
  cjDay_.RemoveAll();
  ltMin_.RemoveAll();
  ltB_.RemoveAll();
  forecast_.RemoveAll();
  forecastB_.RemoveAll();
  trans_.RemoveAll();
  wav2znLive_ = SWav2ZnData{};
  // Destroys the record series, so references obtained from GetExtRecords end here.
  ext_.clear();
}

CKData& CStock::GetKData(int ktype) {
  // An invalid period is answered with the day series, which keeps the array index in range.
  if (!CKData::IsValidKType(ktype)) ktype = CKData::ktypeDay;
  return kdata_[ktype];
}

// Creates the series of a kind on first request. Map entries do not move when others are added, so
// the reference holds until Clear.
CStockRecords& CStock::GetExtRecords(unsigned kind) {
  auto it = ext_.find(kind);
  if (it == ext_.end()) it = ext_.emplace(kind, CStockRecords(kind)).first;
  return it->second;
}

// The day whose records an intraday kind should load: the trade date of the global container or,
// while that is 0, the last date the database has for this security.
DWORD CStock::IntradayDate(int kind) {
  DWORD d = AfxGetStockContainer().GetTradeDate();
  if (d == 0 && database_) d = database_->GetLastDate(kind, info_.GetStockMarketCode());
  return d;
}

// Shared loader for the series with a fixed record type. The stored records become a fresh series,
// held records with a higher key are added, and the result replaces the held series in one move.
template <class Series>
BOOL CStock::PrepareSeries(int kind, Series& series, BOOL reload) {
  if (!reload && !series.IsEmpty()) return TRUE;
  DWORD from = 0, to = 0xFFFFFFFFu;
  // Intraday kinds read a single day; the others keep the open range from 0 to the largest date.
  if (stkrec::IsIntradayKind(unsigned(kind))) from = to = IntradayDate(kind);
  ReadBuffer buffer;
  std::vector<uint8_t>& bytes = *buffer;
  // A negative result means the read failed. The held records stay, and the return value says
  // whether there are any.
  if (database_->LoadRecords(kind, info_.GetStockMarketCode(), bytes, from, to) < 0) return !series.IsEmpty();
  using Record = typename Series::RecordType;
  static_assert(sizeof(Record) > 0);
  // The bytes can be cut into records of this type only if the kind's record size agrees with it.
  if (RecordSizeOfKind(unsigned(kind)) != sizeof(Record)) return !series.IsEmpty();
  Series fresh;
  fresh.AssignPacked(bytes.data(), bytes.size() / sizeof(Record));
  // With nothing stored the limit is 0, so held records with a nonzero key survive the reload.
  const uint64_t last = fresh.IsEmpty() ? 0 : Series::KeyOfRecord(fresh.ElementAt(fresh.GetSize() - 1));
  for (const Record& r : series)
    if (Series::KeyOfRecord(r) > last) fresh.InsertSort(r);
  series = std::move(fresh);
  return !series.IsEmpty();
}

// The counterpart of PrepareSeries for kinds whose record size is known just at run time, so the
// records are inserted as raw bytes.
BOOL CStock::PrepareExt(unsigned kind, BOOL reload) {
  CStockRecords& series = GetExtRecords(kind);
  if (!reload && series.GetSize() > 0) return TRUE;
  ReadBuffer buffer;
  std::vector<uint8_t>& bytes = *buffer;
  if (database_->LoadRecords(int(kind), info_.GetStockMarketCode(), bytes) < 0) return series.GetSize() > 0;
  CStockRecords fresh(kind);
  const int size = fresh.GetRecordSize();
  // A size of 0 would keep the loop below from advancing.
  if (size <= 0) return FALSE;
  // The bound leaves out a last record that is cut short: 25 bytes with a size of 10 give two
  // records.
  for (size_t off = 0; off + size_t(size) <= bytes.size(); off += size_t(size)) fresh.InsertSort(bytes.data() + off, size);
  const uint64_t last = fresh.GetSize() ? CStockRecords::KeyOf(kind, fresh.ElementAt(fresh.GetSize() - 1)) : 0;
  for (int i = 0; i < series.GetSize(); ++i)
    if (CStockRecords::KeyOf(kind, series.ElementAt(i)) > last) fresh.InsertSort(series.ElementAt(i), size);
  series = std::move(fresh);
  return series.GetSize() > 0;
}

// Unlike the other loaders this one keeps no newer held records: what is stored replaces them all.
BOOL CStock::PrepareDrData(BOOL reload) {
  if (!reload && !drtq_->IsEmpty()) return TRUE;
  ReadBuffer buffer;
  std::vector<uint8_t>& bytes = *buffer;
  if (database_->LoadRecords(DATAKIND_EXRIGHTS, info_.GetStockMarketCode(), bytes) < 0) return !drtq_->IsEmpty();
  // Emptied after the read has succeeded, so a failed read leaves the old records in use.
  drtq_->RemoveAll();
  for (size_t off = 0; off + sizeof(drdata_t) <= bytes.size(); off += sizeof(drdata_t)) {
    drdata_t r;
    std::memcpy(&r, bytes.data() + off, sizeof r);
    drtq_->InsertSort(r);
  }
  // Adjusted series follow the new records.
  for (int k = 0; k <= CKData::ktypeMax; ++k)
    if (kdata_[k].GetCurFormat() != CKData::formatOriginal) kdata_[k].ChangeCurFormat(kdata_[k].GetCurFormat());
  return !drtq_->IsEmpty();
}

BOOL CStock::PrepareKData(int ktype, BOOL reload) {
  // The index is not checked here; PrepareData passes valid periods.
  CKData& target = kdata_[ktype];
  if (!reload && !target.IsEmpty()) return TRUE;
  const KSource src = SourceOf(ktype);
  ReadBuffer buffer;
  std::vector<uint8_t>& bytes = *buffer;
  if (database_->LoadRecords(int(src.kind), info_.GetStockMarketCode(), bytes) < 0) return !target.IsEmpty();
  CKData base = StoredSeries(bytes, src.ktype);
  base.SetDRData(drtq_);
  // True when the wanted period is not the stored one: ktypeMin5 comes from ktypeMin1 bars and is
  // derived, ktypeDay is not.
  const bool derive = src.kind == DATAKIND_KDATA_MIN_LONG || ktype != src.ktype;
  // The day and one-minute series are the stored bars themselves; the
  // stored bars of kind 67 are only a source.
  if (src.kind != DATAKIND_KDATA_MIN_LONG) {
    CKData& held = kdata_[src.ktype];
    // Must run before held is overwritten in the next step, or bars built from pushes would be
    // lost.
    KeepNewer(base, held);
    // A derived period still needs base for the conversion below, so held gets a copy; otherwise
    // base can be moved. Asking for a derived period thus refreshes the day or one-minute series
    // too.
    AssignKeepingFormat(held, derive ? CKData(base) : std::move(base), src.ktype, drtq_);
    if (!derive) return !target.IsEmpty();
  }
  if (derive) {
    CKData derived;
    derived.ConvertFrom(base, ktype);
    // For the other kinds base already contains the newer bars. Here no source series is held, so
    // the newer ones come from the target itself.
    if (src.kind == DATAKIND_KDATA_MIN_LONG) KeepNewer(derived, target);
    AssignKeepingFormat(target, std::move(derived), ktype, drtq_);
  }
  return !target.IsEmpty();
}

BOOL CStock::PrepareDayKDataFrom(CKData& out, DWORD fromDate, int before) {
  // Reset first, so that each failure below leaves an empty day series in out.
  out = CKData(CKData::ktypeDay);
  if (!database_ || !AfxIsValidDB(database_) || !info_.IsValidStock()) return FALSE;
  ReadBuffer buffer;
  std::vector<uint8_t>& bytes = *buffer;
  const char* code = info_.GetStockMarketCode();
  // Reads the bars ahead of fromDate: with fromDate 100 and before 5, the last five dated up to
  // 99. The test for fromDate above 0 keeps the unsigned subtraction from wrapping round to the
  // largest date.
  if (before > 0 && fromDate > 0 && database_->LoadLastRecords(DATAKIND_KDATA, code, bytes, fromDate - 1, before) < 0)
    return FALSE;
  if (database_->LoadRecords(DATAKIND_KDATA, code, bytes, fromDate) < 0) return FALSE;
  CKData base = StoredSeries(bytes, CKData::ktypeDay);
  base.SetDRData(drtq_);
  KeepNewer(base, kdata_[CKData::ktypeDay]);
  out = std::move(base);
  return !out.IsEmpty();
}

BOOL CStock::PrepareData(int kind, int ktype, BOOL reload) {
  // The private loaders use database_ without a check of their own and rely on this one.
  if (!database_ || !AfxIsValidDB(database_) || !info_.IsValidStock()) return FALSE;
  switch (kind) {
    case DATAKIND_KDATA:
      // This kind accepts every valid period, the minute ones included, since SourceOf chooses the
      // stored kind. The two minute kinds below replace a period that does not belong to them by
      // their shortest.
      return PrepareKData(CKData::IsValidKType(ktype) ? ktype : CKData::ktypeDay, reload);
    case DATAKIND_KDATA_MIN_SHORT:
      return PrepareKData(ktype == CKData::ktypeMin5 ? ktype : CKData::ktypeMin1, reload);
    case DATAKIND_KDATA_MIN_LONG:
      return PrepareKData(ktype >= CKData::ktypeMin15 && ktype <= CKData::ktypeMin60 ? ktype : CKData::ktypeMin15,
                          reload);
    case DATAKIND_EXRIGHTS: return PrepareDrData(reload);
    case DATAKIND_REPORT: return PrepareSeries(kind, report_, reload);
    case DATAKIND_MINUTE: return PrepareSeries(kind, minute_, reload);
    case DATAKIND_TRADE: return PrepareSeries(kind, trade_, reload);
    case DATAKIND_TICKS: return PrepareSeries(kind, bsdetail_, reload);
    case DATAKIND_FUNDFLOW_MIN: return PrepareSeries(kind, wav2cjMin_, reload);
    case DATAKIND_FUNDFLOW_DAY: return PrepareSeries(kind, wav2cjDay_, reload);
    case DATAKIND_FUNDACTION: return PrepareSeries(kind, cjMin_, reload);
    case DATAKIND_FUNDACTION_DAY: return PrepareSeries(kind, cjDay_, reload);
    case DATAKIND_QUILLLT: return PrepareSeries(kind, ltMin_, reload);
    case DATAKIND_QUILLLT_B: return PrepareSeries(kind, ltB_, reload);
    case DATAKIND_FUNDFORECAST: return PrepareSeries(kind, forecast_, reload);
    case DATAKIND_FUNDFORECAST_B: return PrepareSeries(kind, forecastB_, reload);
    case DATAKIND_QUILLTRANS: return PrepareSeries(kind, trans_, reload);
    case DATAKIND_ORDERQUEUE: {
      std::vector<uint8_t> bytes;
      DWORD d = IntradayDate(kind);
      // Read again on each call, whatever reload says. A result of 0 counts as failure here, and
      // the queues held so far stay.
      if (database_->LoadRecords(kind, info_.GetStockMarketCode(), bytes, d, d) <= 0) return FALSE;
      // The records come in time order: the last of each side stands.
      for (size_t off = 0; off + sizeof(top50bs_t) <= bytes.size(); off += sizeof(top50bs_t)) {
        top50bs_t q;
        std::memcpy(&q, bytes.data() + off, sizeof q);
        top50bs_.SetData(q);
      }
      return TRUE;
    }
    case DATAKIND_WAV2ZN: {
      std::vector<uint8_t> bytes;
      DWORD d = IntradayDate(kind);
      if (database_->LoadRecords(kind, info_.GetStockMarketCode(), bytes, d, d) <= 0) return FALSE;
      // Takes the last record in the buffer, which is the one kept as the latest signal.
      std::memcpy(&wav2znLive_, bytes.data() + bytes.size() - sizeof wav2znLive_, sizeof wav2znLive_);
      return TRUE;
    }
    case DATAKIND_GZPRICE:
    case DATAKIND_WAV2ZN_B:
    case DATAKIND_KEYFINANCE:
    case DATAKIND_PAIDDATA:
    case DATAKIND_SIMUKLINE:
    case DATAKIND_CLOSEARG:
    case DATAKIND_CLOSEARG_B:
      return PrepareExt(unsigned(kind), reload);
    default:
      return FALSE;
  }
}

namespace {

// Today's bar from the day's quote, when the quote has one.
bool TodayBarOf(const CStockInfo& info, kdata_t* bar) {
  // Without a time, an opening and a closing price there is no bar, and *bar is left untouched.
  if (!(info.m_time > 0 && info.m_fOpen > 0 && info.m_fClose > 0)) return false;
  *bar = kdata_t{};
  SetStockKey(bar->m_szCode, info.GetStockMarketCode());
  bar->m_date = info.m_dwDate;
  bar->m_time = info.m_time;
  bar->m_fOpen = info.m_fOpen;
  bar->m_fHigh = info.m_fHigh;
  bar->m_fLow = info.m_fLow;
  bar->m_fClose = info.m_fClose;
  bar->m_fVolume = info.m_fVolume;
  bar->m_fAmount = info.m_fAmount;
  return true;
}

}  // namespace

BOOL AfxPrepareStockData(CStDatabase* db, CStock* stock, int ktype, int format, int maindataType, BOOL fullFill,
                         BOOL reload) {
  if (!stock) return FALSE;
  // A null db leaves the stock with the database it already has.
  if (db) stock->SetDatabase(db);
  if (!CKData::IsValidKType(ktype)) ktype = CKData::ktypeDay;
  // The results of both calls are ignored on purpose of the steps below: a stock without stored
  // bars can still get today's bar.
  stock->PrepareData(DATAKIND_EXRIGHTS, ktype, reload);
  stock->PrepareData(DATAKIND_KDATA, ktype, reload);
  CKData& k = stock->GetKData(ktype);
  if (fullFill) {
    // Today's bar from the day's quote (days) or from today's minutes.
    const CStockInfo& info = stock->GetStockInfo();
    if (CKData::IsDayOrMin(ktype)) {
      kdata_t bar;
      if (TodayBarOf(info, &bar)) {
        CKData& day = stock->GetKData(CKData::ktypeDay);
        // Today's bar goes into the day series first; for another period of this branch that
        // series is then converted afresh, so its last bar includes today.
        day.InsertKDataSort(bar);
        if (ktype != CKData::ktypeDay) {
          // Assigning derived replaces the format along with the bars, so the present one is
          // remembered and set again afterwards.
          const int keep = k.GetCurFormat();
          CKData derived;
          derived.ConvertFrom(day, ktype);
          derived.ChangeCurFormat(CKData::formatOriginal);
          k = derived;
          k.ChangeCurFormat(keep);
        }
      }
    } else if (stock->GetMinute().GetSize() > 0) {
      CKData today;
      // The remaining periods get today's bars from the minute records held in memory; with none
      // held, the stored bars stand alone.
      today.FromMinutes(stock->GetMinute().GetData(), stock->GetMinute().GetSize(), ktype);
      k.MergeKData(&today);
    }
  }
  k.SetMaindataType(maindataType);
  // A format outside the range leaves the series in its present one.
  if (format >= CKData::formatOriginal && format <= CKData::formatXDRdown) k.ChangeCurFormat(format);
  return k.GetSize() > 0;
}

BOOL AfxPrepareStockData2(CStDatabase* db, CStock* stock, int ktype, int format, int maindataType, BOOL fullFill,
                          BOOL reload) {
  if (!stock) return FALSE;
  // The database must be set before the first PrepareData, which refuses to run without one.
  if (db) stock->SetDatabase(db);
  // A reload reads the ex-rights records again there.
  if (!reload) stock->PrepareData(DATAKIND_EXRIGHTS, ktype, TRUE);
  return AfxPrepareStockData(db, stock, ktype, format, maindataType, fullFill, reload);
}

BOOL AfxPrepareDayKDataFrom(CStDatabase* db, CStock* stock, CKData& out, DWORD fromDate, int before, int format,
                            int maindataType) {
  if (!stock) return FALSE;
  if (db) stock->SetDatabase(db);
  // As AfxPrepareStockData2 with a reload: the ex-rights records again,
  // the stored bars, today's bar from the quote.
  stock->PrepareData(DATAKIND_EXRIGHTS, CKData::ktypeDay, TRUE);
  // The result is not needed: if nothing was read, out is an empty day series and today's bar can
  // still go in.
  stock->PrepareDayKDataFrom(out, fromDate, before);
  kdata_t bar;
  if (TodayBarOf(stock->GetStockInfo(), &bar)) {
    out.InsertKDataSort(bar);
    // A bar of today ahead of fromDate is one of the bars before it.
    int ahead = 0;
    while (ahead < out.GetSize() && out.GetDate(ahead) < fromDate) ++ahead;
    // Trims at the front so that at most `before` bars precede fromDate. With before 2 and three
    // bars ahead, one of them today's, the oldest goes. A negative before counts as 0.
    if (ahead > std::max(before, 0)) out.RemoveAt(0, ahead - std::max(before, 0));
  }
  out.SetMaindataType(maindataType);
  // Adjusting comes last, once today's bar from the quote has joined the raw stored ones.
  if (format >= CKData::formatOriginal && format <= CKData::formatXDRdown) out.ChangeCurFormat(format);
  return out.GetSize() > 0;
}

BOOL AfxPrepareStockExtData(CStDatabase* db, CStock* stock, int ktype, int kinds) {
  if (!stock) return FALSE;
  if (db) stock->SetDatabase(db);
  // Maps each bit to its data kinds; zeros fill up the shorter rows and are skipped.
  static const struct {
    int bit;
    int kinds[4];
  } kGroups[] = {
      {PREPARE_EXT_FUNDFLOW, {DATAKIND_FUNDFLOW_DAY, DATAKIND_FUNDACTION_DAY, DATAKIND_QUILLLT_B, DATAKIND_WAV2ZN_B}},
      {PREPARE_EXT_FORECAST, {DATAKIND_FUNDFORECAST_B, DATAKIND_GZPRICE, 0, 0}},
      {PREPARE_EXT_REFERENCE, {DATAKIND_KEYFINANCE, DATAKIND_PAIDDATA, DATAKIND_SIMUKLINE, DATAKIND_CLOSEARG_B}},
  };
  // One kind with records is enough for TRUE; a kind that fails does not stop the rest.
  BOOL any = FALSE;
  for (const auto& g : kGroups) {
    if (!(kinds & g.bit)) continue;
    for (int kind : g.kinds)
      if (kind && stock->PrepareData(kind, ktype, TRUE)) any = TRUE;
  }
  return any;
}
