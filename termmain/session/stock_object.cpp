/*
 * Keeps one security's data behind COM-style interfaces: its information record, a stock with its
 * series, and the newest pushed record of several kinds. Pushes enter through SetLatestRecord,
 * which compares their stamps with the held record, and come back through GetLatestRecord. Series
 * requests go through SeriesOf, which finds the array for a kind, and Rereads, which decides
 * whether the database is asked first. LoadData hands out pointers into held data, while
 * CopyLastRecords fills the caller's buffer. lock_ guards the fills and changes, so a caller
 * reading through a handed-out pointer has to keep it locked meanwhile.
 */
#include "stock_object.h"

#include <algorithm>
#include <cstring>

#include "byte_io.h"
#include "database.h"
#include "record_keys.h"
#include "series_objects.h"

namespace {

// Zero means that the kind keeps no latest record: SetLatestRecord then ignores the push and
// GetLatestRecord finds nothing. A kind added to kLatestKinds needs a case here too, or its slot
// stays empty.
size_t LatestSize(int kind) {
  switch (kind) {
    case DATAKIND_REPORT: return sizeof(report_t);
    case DATAKIND_FUNDFLOW_MIN: return sizeof(SWav2CjData);
    case DATAKIND_WAV2ZN: return sizeof(SWav2ZnData);
    case DATAKIND_FUNDACTION: return sizeof(SQuillCjData);
    case DATAKIND_FUNDFORECAST: return sizeof(SQuillForecastData);
    case DATAKIND_QUILLLT: return sizeof(SQuillLtData);
    case DATAKIND_CLOSEARG: return sizeof(CloseArgRecord);
    default: return 0;
  }
}

// Whether a kept latest record holds data.
bool LatestIsSet(int kind, const std::vector<uint8_t>& rec) {
  if (rec.empty()) return false;
  const uint8_t* p = rec.data();
  // The word is compared as signed, so one with its top bit set, such as 0x80000000, counts as
  // unset just as zero does.
  if (kind == DATAKIND_REPORT) return int32_t(quill::LoadU32LE(p + 24)) > 0;
  if (kind == DATAKIND_FUNDACTION) return quill::LoadU32LE(p + 4) != 0 && quill::LoadU32LE(p + 8) != 0;
  return quill::LoadU32LE(p + 4) != 0;
}

struct RecordArray {
  const void* data = nullptr;
  int count = 0;
  int recordSize = 0;
  // The date of a record for the reload rule: u32 at byte 4 (at 14 for 64).
  uint32_t LastDate(int kind) const {
    if (!data || count <= 0) return 0;
    // With three records of 100 bytes the last one starts at byte 200, so its date is read at 204,
    // or at 214 for DATAKIND_PAIDDATA. It stands for the newest date only when the series runs in
    // ascending order.
    const uint8_t* last = static_cast<const uint8_t*>(data) + size_t(count - 1) * size_t(recordSize);
    return quill::LoadU32LE(last + (kind == DATAKIND_PAIDDATA ? 14 : 4));
  }
};

template <class Series>
RecordArray ArrayOf(Series& s) {
  return {s.GetData(), s.GetSize(), int(sizeof(typename Series::RecordType))};
}
// CStockRecords carries its record size at run time, so it needs this overload, which is preferred
// to the template.
RecordArray ArrayOf(CStockRecords& s) { return {s.GetData(), s.GetSize(), s.GetRecordSize()}; }

}  // namespace

// stock_ gets the address of the member, not of the argument. info_ is declared before stock_ and
// so outlives it, and the deleted copy operations keep the address from going stale.
CStockObject::CStockObject(const CStockInfo& info) : info_(info) { stock_.SetStockInfo(&info_); }

HRESULT CStockObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown answers with the IStockObject face, so that a query through any of the three
  // interfaces yields the same identity pointer, as COM requires.
  if (iid == IID_IStockObject || iid == IID_IUnknown) {
    *out = static_cast<IStockObject*>(this);
  } else if (iid == IID_IStockLock) {
    *out = static_cast<IStockLock*>(this);
  } else if (iid == IID_IStockDays) {
    *out = static_cast<IStockDays*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CStockObject::AddRef() { return refs_.AddRef(); }

ULONG CStockObject::Release() {
  // The count is kept in a local because refs_ is gone once the object has deleted itself.
  const ULONG n = refs_.Release();
  if (n == 0) delete this;
  return n;
}

std::vector<uint8_t>* CStockObject::LatestSlot(int kind) {
  // A kind's index in kLatestKinds is also its index in latest_. The slots themselves stay in
  // place, so callers may look one up before they take lock_, but may touch its contents only
  // afterwards.
  for (size_t i = 0; i < std::size(kLatestKinds); ++i)
    if (kLatestKinds[i] == kind) return &latest_[i];
  return nullptr;
}

void CStockObject::SetLatestRecord(int kind, const uint8_t* record) {
  std::vector<uint8_t>* slot = LatestSlot(kind);
  const size_t size = LatestSize(kind);
  if (!slot || !record || size == 0) return;
  std::lock_guard hold(lock_);
  bool replace = slot->empty();
  if (!replace) {
    const uint8_t* old = slot->data();
    if (kind == DATAKIND_REPORT) {
      replace = int32_t(quill::LoadU32LE(record + 24)) >= int32_t(quill::LoadU32LE(old + 24));
    } else {
      const size_t second = kind == DATAKIND_CLOSEARG ? 10 : 8;
      const uint32_t date = quill::LoadU32LE(record + 4), oldDate = quill::LoadU32LE(old + 4);
      // The date decides first, then the second word. Against a held 20240105 with 150000, a push
      // of 20240105 with 145900 is dropped, while the same date with 150000 again, or a push dated
      // 20240108, replaces it.
      replace = date > oldDate ||
                (date == oldDate && quill::LoadU32LE(record + second) >= quill::LoadU32LE(old + second));
    }
  }
  // No length comes with the record, so the caller must supply at least LatestSize bytes for the
  // kind.
  if (replace) slot->assign(record, record + size);
}

void CStockObject::TakeSecurity(const CStockInfo& listed) {
  std::lock_guard hold(lock_);
  bool changed = false;
  if (info_.GetMarket() != listed.GetMarket() || std::strcmp(info_.GetStockCode(), listed.GetStockCode()) != 0) {
    info_.SetStockCode(listed.GetMarket(), listed.GetStockCode());
    changed = true;
  }
  const auto text = [&](const char* now, const char* wanted, void (CStockInfo::*set)(const char*)) {
    if (std::strcmp(now, wanted) == 0) return;
    (info_.*set)(wanted);
    changed = true;
  };
  text(info_.GetStockName(), listed.GetStockName(), &CStockInfo::SetStockName);
  text(info_.GetStockShortName(), listed.GetStockShortName(), &CStockInfo::SetStockShortName);
  text(info_.GetStockNameEnu(), listed.GetStockNameEnu(), &CStockInfo::SetStockNameEnu);
  if (info_.GetStkID() != listed.GetStkID()) {
    info_.SetStkID(listed.GetStkID());
    changed = true;
  }
  if (info_.GetType() != listed.GetType()) {
    info_.SetType(listed.GetType());
    changed = true;
  }
  // stock_ is told once, after all the fields are in place, and not at all when the listing
  // repeats what is held.
  if (changed) stock_.SetStockInfo(&info_);
}

void CStockObject::TakeStaticValues5(const DWORD values[4]) {
  std::lock_guard hold(lock_);
  info_.SetStaticValues5(values);
  stock_.SetStockInfo(&info_);
}

void CStockObject::TakeStaticValues11(const DWORD values[3]) {
  std::lock_guard hold(lock_);
  info_.SetStaticValues11(values);
  stock_.SetStockInfo(&info_);
}

void CStockObject::MarketOpenClear() {
  std::lock_guard hold(lock_);
  info_.MarketOpenClear();
  stock_.Clear();
  for (auto& slot : latest_) slot.clear();
  // This makes a stamp taken by DayStamp before the clear differ from one taken after it, even
  // when the database did not change.
  ++day_;
}

// The record handed out stays the caller's to read only while it holds the
// lock: the next push replaces it.
const void* CStockObject::GetLatestRecord(int kind, int recordSize, int* found) {
  if (found) *found = 0;
  std::lock_guard hold(lock_);
  std::vector<uint8_t>* slot = LatestSlot(kind);
  // The caller's record size must match exactly, which catches a caller built around a different
  // structure before it reads past the slot.
  if (!slot || recordSize <= 0 || size_t(recordSize) != LatestSize(kind) || !LatestIsSet(kind, *slot)) return nullptr;
  if (found) *found = 1;
  return slot->data();
}

BOOL CStockObject::PrepareData(int ktype) {
  std::lock_guard hold(lock_);
  stock_.SetStockMarketCode(info_.GetMarket(), info_.GetStockCode());
  return AfxPrepareStockData(AfxGetDB(), &stock_, ktype, 3, 1, 1, 1) ? TRUE : FALSE;
}

BOOL CStockObject::PrepareData2() {
  std::lock_guard hold(lock_);
  stock_.SetStockMarketCode(info_.GetMarket(), info_.GetStockCode());
  return AfxPrepareStockData2(AfxGetDB(), &stock_, CKData::ktypeDay, 3, 1, 1, 1) ? TRUE : FALSE;
}

// The record array that LoadData hands out for a kind; whether the kind is
// read from the database first.
static bool SeriesOf(CStock& stock, const std::vector<uint8_t>& latestFlow, int kind, RecordArray& a,
                     bool& fromDatabase) {
  fromDatabase = false;
  switch (kind) {
    case DATAKIND_FUNDFLOW_MIN:
      // Without a push the caller's empty array stays as it was. The kind still counts as known,
      // and LoadData then reports no records.
      if (!latestFlow.empty()) a = {latestFlow.data(), 1, int(sizeof(SWav2CjData))};
      return true;
    case DATAKIND_WAV2ZN:
      a = {&stock.GetDataWav2ZnFenshi(), 1, int(sizeof(SWav2ZnData))};
      return true;
    case DATAKIND_FUNDACTION: a = ArrayOf(stock.GetQuillCjData()); return true;
    case DATAKIND_FUNDFORECAST: a = ArrayOf(stock.GetQuillForestData()); return true;
    case DATAKIND_QUILLLT: a = ArrayOf(stock.GetQuillLtData()); return true;
    default: break;
  }
  fromDatabase = true;
  switch (kind) {
    case DATAKIND_FUNDFLOW_DAY: a = ArrayOf(stock.GetKDataWav2CJ()); return true;
    case DATAKIND_FUNDACTION_DAY: a = ArrayOf(stock.GetQuillCjDataDay()); return true;
    case DATAKIND_FUNDFORECAST_B: a = ArrayOf(stock.GetQuillForestDataB()); return true;
    case DATAKIND_QUILLLT_B: a = ArrayOf(stock.GetQuillLtDataB()); return true;
    case DATAKIND_GZPRICE: case DATAKIND_WAV2ZN_B: case DATAKIND_KEYFINANCE: case DATAKIND_PAIDDATA:
    case DATAKIND_SIMUKLINE: case DATAKIND_CLOSEARG_B:
      a = ArrayOf(stock.GetExtRecords(unsigned(kind)));
      return true;
    default:
      return false;
  }
}

// Whether LoadData reads the kind's series from the database before it
// hands it out: an empty series in any case, a filled one only when the
// database holds a newer day. Then it holds the stored records and none
// of the held ones.
bool CStockObject::Rereads(int kind, const RecordArrayView& held) {
  CStDatabase* db = AfxGetDB();
  stock_.SetStockMarketCode(info_.GetMarket(), info_.GetStockCode());
  stock_.SetDatabase(db);
  // Held records up to 20240104 are reread when the database has 20240105, but not when it also
  // ends at 20240104. Without a database the right side is 0, so only an empty series asks for a
  // reread.
  return held.count <= 0 || held.lastDate < (db ? db->GetLastDate(kind, info_.GetStockMarketCode()) : 0);
}

const void* CStockObject::LoadData(int kind, int recordSize, int* count) {
  if (count) *count = 0;
  std::lock_guard hold(lock_);
  RecordArray a;
  bool fromDatabase = false;
  // The dereference relies on DATAKIND_FUNDFLOW_MIN being listed in kLatestKinds, since LatestSlot
  // returns null for other kinds.
  const std::vector<uint8_t>& flow = *LatestSlot(DATAKIND_FUNDFLOW_MIN);
  if (!SeriesOf(stock_, flow, kind, a, fromDatabase)) return nullptr;
  if (recordSize <= 0 || unsigned(recordSize) != RecordSizeOfKind(unsigned(kind))) return nullptr;
  if (fromDatabase) {
    // The last date is taken from the held series before PrepareData, which may refill it.
    const BOOL reload = Rereads(kind, {a.count, a.LastDate(kind)}) ? TRUE : FALSE;
    stock_.PrepareData(kind, CKData::ktypeDay, reload);
    // The series may have moved while it was filled.
    SeriesOf(stock_, flow, kind, a, fromDatabase);
  }
  if (!a.data || a.count <= 0) return nullptr;
  if (count) *count = a.count;
  return a.data;
}

int CStockObject::CopyLastRecords(int kind, int recordSize, uint32_t toDate, int count, void* out) {
  if (!out || count <= 0) return 0;
  std::lock_guard hold(lock_);
  RecordArray a;
  bool fromDatabase = false;
  const std::vector<uint8_t>& flow = *LatestSlot(DATAKIND_FUNDFLOW_MIN);
  if (!SeriesOf(stock_, flow, kind, a, fromDatabase)) return 0;
  if (recordSize <= 0 || unsigned(recordSize) != RecordSizeOfKind(unsigned(kind))) return 0;
  auto* to = static_cast<uint8_t*>(out);
  const size_t size = size_t(recordSize);
  if (fromDatabase && Rereads(kind, {a.count, a.LastDate(kind)})) {
    CStDatabase* db = AfxGetDB();
    std::vector<uint8_t> bytes;
    if (!db || db->LoadLastRecords(kind, info_.GetStockMarketCode(), bytes, toDate, count) <= 0) return 0;
    // The copy is bounded by both the bytes delivered and the caller's count, so out needs room
    // for count records and no more. The size check above rules out a division by zero.
    const size_t n = std::min(bytes.size() / size, size_t(count));
    std::memcpy(to, bytes.data(), n * size);
    return int(n);
  }
  // The held series, as LoadData hands it out.
  if (!a.data || a.count <= 0) return 0;
  const auto* records = static_cast<const uint8_t*>(a.data);
  int end = a.count;
  while (end > 0 && stkrec::DateOf(unsigned(kind), records + size_t(end - 1) * size) > toDate) --end;
  // For records dated 2, 3, 4 and 5 January, a toDate of 4 January and a count of 2, end stops at
  // 3 and first is 1, so the 3rd and 4th are copied. A count of 10 gives first 0 and three
  // records. This needs ascending dates.
  const int first = std::max(0, end - count);
  std::memcpy(to, records + size_t(first) * size, size_t(end - first) * size);
  return end - first;
}

IKDataObject* CStockObject::CopyDayKDataFrom(uint32_t date, int before) {
  std::lock_guard hold(lock_);
  stock_.SetStockMarketCode(info_.GetMarket(), info_.GetStockCode());
  // The bars go into a series of their own, which the returned object takes over, so the day
  // series held in stock_ is not the one handed out.
  auto bars = std::make_unique<CKData>(CKData::ktypeDay);
  AfxPrepareDayKDataFrom(AfxGetDB(), &stock_, *bars, date, before, CKData::formatXDRdown, 1);
  return new CKDataObject(std::move(bars), this);
}

IKDataObject* CStockObject::GetKData(int period) {
  if (!CKData::IsValidKType(period)) period = CKData::ktypeDay;
  std::lock_guard hold(lock_);
  // The object gets the address of the series inside stock_, so its reader needs LockStock;
  // CopyKData duplicates the series under the lock instead.
  return new CKDataObject(&stock_.GetKData(period), this);
}

IKDataObject* CStockObject::CopyKData(int period) {
  if (!CKData::IsValidKType(period)) period = CKData::ktypeDay;
  std::lock_guard hold(lock_);
  return new CKDataObject(std::make_unique<CKData>(stock_.GetKData(period)), this);
}

IStockRecordList* CStockObject::GetExRightsList() { return new CStockRecordList(&stock_.GetDrTqData()); }
IReportObject* CStockObject::GetReport() { return new CReportObject(&stock_.GetReport()); }
IMinuteObject* CStockObject::GetMinute() { return new CMinuteObject(&stock_.GetMinute()); }

DaySeriesStamp CStockObject::DayStamp() {
  std::lock_guard hold(lock_);
  DaySeriesStamp stamp;
  stamp.day = day_;
  // Without a database only the day is filled in, and the other members keep their initial values.
  if (CStDatabase* db = AfxGetDB()) {
    const char* code = info_.GetStockMarketCode();
    stamp.database = db->Serial();
    stamp.stores = db->ChangeCount(DATAKIND_KDATA, code) + db->ChangeCount(DATAKIND_EXRIGHTS, code);
  }
  return stamp;
}
