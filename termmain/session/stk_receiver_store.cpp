/*
 * Turns packed static-data items and market pushes into stock objects, the security list, the
 * quick-search entries and the board containers. Static data go in two steps: RebuildStockList
 * decodes the stored items into objects and board memberships, then RebuildCodeListAndDomains
 * sorts the objects and derives the lists from them, so the second step needs the first. The
 * objects are owned by stocks_, which holds one reference to each, while the market-code index
 * holds plain pointers to the same objects. Where the list lock and stocksMu_ are nested here, the
 * list lock is taken first.
 */
#include "stk_receiver_store.h"

#include <algorithm>
#include <cstring>

#include "byte_io.h"
#include "code_list.h"
#include "database.h"
#include "market_wide_store.h"
#include "profile.h"
#include "session_log.h"
#include "static_data_cache.h"
#include "stock_container.h"
#include "stock_info.h"
#include "stock_object.h"

namespace {

// Packs four characters with the first in the lowest byte, the same order in which LoadU32LE reads
// a market from a record. "SHHQ" (53 48 48 51 in hex) becomes 0x51484853. The array of 5 counts
// the terminator, so a literal of another length does not compile.
constexpr uint32_t MarketOf(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}
constexpr uint32_t kSHHQ = MarketOf("SHHQ"), kSZHQ = MarketOf("SZHQ");

// A bounded text field of a record.
std::string Field(const uint8_t* p, size_t size) {
  // A text that fills its field has no terminator, so the length is bounded by the field size.
  const char* s = reinterpret_cast<const char*>(p);
  return std::string(s, strnlen(s, size));
}

// The inverse of MarketOf: the lowest byte is the first character. A market of fewer than four
// characters ends at its first zero byte.
std::string MarketText(uint32_t market) {
  char t[5] = {char(market), char(market >> 8), char(market >> 16), char(market >> 24), 0};
  return std::string(t, strnlen(t, 4));
}

// A null text matches no prefix, and neither does a text shorter than the prefix.
bool StartsWithNoCase(const char* text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return text && std::strlen(text) >= n && strncasecmp(text, prefix, n) == 0;
}

}  // namespace

CStkReceiver::CStkReceiver() {
  SetMarketWideStore(this);
  stocks_.reserve(kStockBuckets);
  byMarketCode_.Reserve(kStockBuckets);
  boards_.reserve(1031);
}

// The name cache is saved by the host's shutdown: the receiver of the
// program's application object outlives the profile that names its file.
CStkReceiver::~CStkReceiver() {
  // The global registration goes before the objects do, so that no one reaches this store through
  // it while they are released.
  ForgetMarketWideStore(this);
  std::lock_guard lock(stocksMu_);
  for (auto& [id, object] : stocks_) object->Release();
}

// No reference is taken here, since AddRef and Release of this class count nothing: an interface
// pointer does not keep the receiver alive.
HRESULT CStkReceiver::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid != IID_IStkReceiver && iid != IID_IUnknown) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IStkReceiver*>(this);
  return S_OK;
}

// The pointer is borrowed, without a reference for the caller. It outlives the lock because
// entries stay in stocks_ until the destructor; code that hands an object out goes through Handed
// or ObjectFor.
CStockObject* CStkReceiver::FindObject(uint32_t stkId) const {
  std::lock_guard lock(stocksMu_);
  return FindObjectLocked(stkId);
}

CStockObject* CStkReceiver::FindObjectLocked(uint32_t stkId) const {
  auto it = stocks_.find(stkId);
  return it == stocks_.end() ? nullptr : it->second;
}

// The pointer leads into boards_ and is good only until RebuildStockList clears that map.
const std::vector<uint32_t>* CStkReceiver::BoardMembers(uint32_t boardId) const {
  auto it = boards_.find(boardId);
  return it == boards_.end() ? nullptr : &it->second;
}

// A market not seen yet gives 0, so that its first real date counts as later in OnMarketOpen.
uint32_t CStkReceiver::OpenDate(uint32_t market) const {
  auto it = openDates_.find(market);
  return it == openDates_.end() ? 0 : it->second;
}

// The cached object of a security of the list, made on first demand. A
// security without a StkID gets an object of its own that is not kept,
// since the cache is keyed by StkID.
CStockObject* CStkReceiver::ObjectFor(const CStockInfo& info) {
  // The caller gets the reference the object is born with, so its Release ends the object.
  if (info.GetStkID() == 0) return new CStockObject(info);
  std::lock_guard lock(stocksMu_);
  if (CStockObject* o = FindObjectLocked(info.GetStkID())) {
    o->AddRef();
    return o;
  }
  // Two references are needed: the one from construction belongs to stocks_ and is released by the
  // destructor, the one added below belongs to the caller. Search and insertion share one hold of
  // the lock, so two threads cannot both make an object for one StkID.
  auto* o = new CStockObject(info);
  stocks_.emplace(info.GetStkID(), o);
  o->AddRef();
  return o;
}

// Adds the reference that the caller of a Get method must release; null passes through.
IStockObject* CStkReceiver::Handed(CStockObject* object) {
  if (object) object->AddRef();
  return object;
}

IStockObject* CStkReceiver::GetStockByIndex(int index) {
  CStockContainer& list = AfxGetStockContainer();
  // The list stays locked until ObjectFor has finished with the element, which it takes by
  // reference. This nests stocksMu_ inside the list lock, so code holding stocksMu_ must not wait
  // for the list.
  list.Lock();
  CStockObject* o = index >= 0 && index < list.GetSize() ? ObjectFor(list.ElementAt(index)) : nullptr;
  list.UnLock();
  return o;
}

IStockObject* CStkReceiver::GetStockByCode(const char* code) {
  CStockInfo info;
  if (!code || !AfxGetStockContainer().GetStockInfo(code, &info)) return nullptr;
  return ObjectFor(info);
}

// Copies at most 16 characters into a zeroed buffer and reads it as two words, so equal texts give
// equal keys whatever follows their terminator. For "SHHQ600000", a holds "SHHQ6000" and b holds
// "00" and six zero bytes. Characters past the sixteenth do not count.
CStkReceiver::MarketKey CStkReceiver::MarketKey::Of(const char* text, size_t size) {
  char bytes[16] = {};
  std::memcpy(bytes, text, strnlen(text, std::min(size, kMarketCodeKey)));
  MarketKey k;
  std::memcpy(&k.a, bytes, 8);
  std::memcpy(&k.b, bytes + 8, 8);
  return k;
}

void CStkReceiver::MarketIndex::Reserve(size_t n) {
  std::unique_lock lock(mu_);
  ReserveHeld(n);
}

// Grows to the smallest power of two, from 16 up, that holds at least 2n slots; it does not
// shrink. The constructor's 10041 gives 20082 and so 32768 slots. Slot positions depend on the
// mask, so every entry is put in again, and used_ restarts at 0 because PutHeld counts them anew.
// The caller holds the lock alone, except through Reserve, which takes it.
void CStkReceiver::MarketIndex::ReserveHeld(size_t n) {
  size_t size = 16;
  while (size < 2 * n) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(size, Slot{});
  used_ = 0;
  for (const Slot& s : old)
    if (s.object) PutHeld(s.key, s.object);
}

CStockObject* CStkReceiver::MarketIndex::Find(const MarketKey& k) const {
  std::shared_lock lock(mu_);
  return FindShared(k);
}

// Linear probing: the search starts at the hashed slot and goes on, wrapping at the end, until the
// key or an empty slot turns up. It ends because PutHeld keeps at least half of the slots empty.
// Entries are not removed singly; emptying a slot would cut off keys stored further along the same
// run.
CStockObject* CStkReceiver::MarketIndex::FindShared(const MarketKey& k) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Hash(k) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.object) return nullptr;
    if (s.key == k) return s.object;
  }
}

void CStkReceiver::MarketIndex::Put(const MarketKey& k, CStockObject* o) {
  std::unique_lock lock(mu_);
  PutHeld(k, o);
}

// Stores the object under the key, replacing the one already there. The object must not be null,
// since a null object marks an empty slot.
void CStkReceiver::MarketIndex::PutHeld(const MarketKey& k, CStockObject* o) {
  // Checked before probing, because growth moves every slot. With 32768 slots, the 16385th entry
  // needs 32770 and the table doubles to 65536. The check also covers the empty table, whose mask
  // would be meaningless.
  if (2 * (used_ + 1) > slots_.size()) ReserveHeld(used_ + 1);
  const size_t mask = slots_.size() - 1;
  for (size_t i = Hash(k) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (!s.object) {
      s = {k, o};
      ++used_;
      return;
    }
    if (s.key == k) {
      s.object = o;
      return;
    }
  }
}

CStockObject* CStkReceiver::FindByMarketCode(const char* text, size_t size) const {
  return text ? byMarketCode_.Find(MarketKey::Of(text, size)) : nullptr;
}

// The caller must hold the lock from MarketIndex::Share for the whole call.
CStockObject* CStkReceiver::FindByMarketCodeShared(const char* text, size_t size) const {
  return text ? byMarketCode_.FindShared(MarketKey::Of(text, size)) : nullptr;
}

IStockObject* CStkReceiver::GetStockByMarketCode(const char* marketCode) {
  return Handed(FindByMarketCode(marketCode, kMarketCodeKey));
}

IStockObject* CStkReceiver::GetStockById(uint32_t stkId) { return Handed(FindObject(stkId)); }

// Gives a new array of objects, each with a reference for the caller, closed by a null entry that
// the returned count leaves out. The array goes back through FreeStockArray. When no security
// matches, the result is 0 and the array pointer null.
int CStkReceiver::GetMarketStocks(int market, IStockObject*** out) {
  if (!out) return 0;
  *out = nullptr;
  std::vector<IStockObject*> found;
  CStockContainer& list = AfxGetStockContainer();
  list.Lock();
  for (int i = 0; i < list.GetSize(); ++i)
    if (list.ElementAt(i).GetMarket() == DWORD(market)) found.push_back(ObjectFor(list.ElementAt(i)));
  list.UnLock();
  if (found.empty()) return 0;
  auto** array = new IStockObject*[found.size() + 1];
  std::copy(found.begin(), found.end(), array);
  array[found.size()] = nullptr;
  *out = array;
  return int(found.size());
}

void CStkReceiver::FreeStockArray(IStockObject** array) {
  if (!array) return;
  // The null entry is the only mark of the end, so the array must still be as GetMarketStocks made
  // it.
  for (IStockObject** p = array; *p; ++p) (*p)->Release();
  delete[] array;
}

void CStkReceiver::SetTradeDate(uint32_t date) {
  tradeDate_ = date;
  AfxGetStockContainer().SetTradeDate(date);
}

int CStkReceiver::OnStaticDataList(const StaticDataListEntry* entries, int count, BYTE** request, BOOL) {
  std::vector<StaticDataKey> keys;
  // CompareList fills keys with the items to ask the server for and returns how many stored items
  // it dropped.
  const int deleted = store_.CompareList(reinterpret_cast<const uint8_t*>(entries), count, keys);
  if (request) *request = nullptr;
  // While items are still to come, the cache file is not written here, even if some were dropped:
  // OnStaticData saves when the reply has been applied. Only a list that drops items and asks for
  // none is saved at once, and then the save's status is the result.
  if (!keys.empty()) {
    if (request) {
      // The request is copied into an array from new[], which passes to the caller.
      const std::vector<uint8_t> bytes = BuildStaticDataRequest(keys);
      *request = new BYTE[bytes.size()];
      std::memcpy(*request, bytes.data(), bytes.size());
    }
    return 0;
  }
  if (deleted > 0) return int(SaveStaticDataCache(nullptr));
  return 0;
}

BYTE* CStkReceiver::BuildStaticDataListRequest() {
  std::vector<StaticDataKey> keys;
  // A packed key keeps the item type in its low 8 bits and the id above them: 0x1234502 splits
  // into id 0x12345 and type 2.
  for (const auto& [packed, item] : store_.GetItems()) keys.push_back({uint32_t(packed >> 8), uint8_t(packed)});
  const std::vector<uint8_t> bytes = BuildStaticDataRequest(keys);
  BYTE* out = new BYTE[bytes.size()];
  std::memcpy(out, bytes.data(), bytes.size());
  return out;
}

BOOL CStkReceiver::OnMarketOpen(const MarketOpenEntry* entries, int count) {
  if (!entries || count < 1) return FALSE;
  bool newDay = false;
  for (int i = 0; i < count; ++i) {
    const uint32_t market = entries[i].market;
    const uint32_t date = entries[i].date;
    // A date that is not later than the known one is skipped, so a repeated announcement does not
    // wipe the day's data again.
    if (date <= OpenDate(market)) continue;
    openDates_[market] = date;
    // Every market's date is recorded, but only these two move the trade date and start a new day.
    if (market == kSHHQ || market == kSZHQ) {
      tradeDate_ = date;
      newDay = true;
    }
  }
  if (!newDay) return FALSE;
  // Frees the kept sort packets, so pointers from LookupHistoryKey end here.
  sortPackets_.clear();
  {
    // The block ends before the list is touched, since GetStockByIndex takes the two locks in the
    // other order.
    std::lock_guard lock(stocksMu_);
    for (auto& [id, object] : stocks_) object->MarketOpenClear();
  }
  CStockContainer& list = AfxGetStockContainer();
  list.MarketOpenClear();
  list.SetTradeDate(tradeDate_);
  return TRUE;
}

void CStkReceiver::OnStaticData(const BYTE* packet) {
  if (!packet) return;
  // The market-data service hands the packet as decompressed, with its
  // total length at byte 2 set to the bytes it holds. The raw length at
  // byte 6 is what the server claims: an uncompressed packet may state
  // more there than it holds, so it does not bound the walk.
  OnStaticData(packet, quill::LoadU32LE(packet + 2));
}

void CStkReceiver::OnStaticData(const BYTE* packet, size_t size) {
  if (!packet || size < kStaticPacketHeadSize) return;
  // When the store does not take the packet, nothing is saved or rebuilt.
  if (!store_.ApplyPacket(packet, size)) return;
  // The files are written by the file writer's thread, off the way to
  // the signed-on frame; a reader before they are written reads the bytes
  // handed to it.
  SaveStaticDataCacheSoon(store_, AfxGetProfile().GetDdsCacheDataFile().str());
  // The order matters: the second call sorts the objects and reads the memberships that the first
  // one makes.
  RebuildStockList();
  RebuildCodeListAndDomains();
}

void CStkReceiver::OnHistoryData(RcvDataPacket* packet) {
  if (!packet || packet->m_nCount == 0 || !packet->m_pRecords) return;
  // A flag other than zero also sends the packet to the database, before its records are handed on
  // and whatever their kind.
  if (packet->m_nFlag != 0)
    if (CStDatabase* db = AfxGetDB()) db->StoreRcvDataPacket(packet);
  const auto* records = static_cast<const uint8_t*>(packet->m_pRecords);
  const uint32_t n = packet->m_nCount;
  switch (packet->m_nKind) {
    case DATAKIND_KDATA:
      UpdateByKData(static_cast<const kdata_t*>(packet->m_pRecords), int(n));
      break;
    case DATAKIND_REPORT:
      MergeReports(records, n);
      break;
    case DATAKIND_SERVERSORT:
      KeepSortRuns(packet);
      break;
    case DATAKIND_FUNDFLOW_MIN: case DATAKIND_WAV2ZN: case DATAKIND_FUNDACTION: case DATAKIND_FUNDFORECAST:
    case DATAKIND_QUILLLT: case DATAKIND_CLOSEARG: {
      const size_t size = RecordSizeOfKind(packet->m_nKind);
      for (uint32_t i = 0; i < n; ++i) {
        // Records of these kinds start with the StkID; one whose security is unknown is passed
        // over.
        const uint8_t* rec = records + size_t(i) * size;
        if (CStockObject* o = FindObject(quill::LoadU32LE(rec))) o->SetLatestRecord(int(packet->m_nKind), rec);
      }
      break;
    }
    default:
      break;
  }
}

// Every record of a market-wide push updates its own security and stock
// object. The list is locked once for the packet, and a stock object
// remembers where its security stands, so that a push of the whole market
// costs one lookup a record.
void CStkReceiver::MergeReports(const uint8_t* records, uint32_t count) {
  CStockContainer& list = AfxGetStockContainer();
  list.Lock();
  // One shared hold serves the whole packet. Inside the loop the index may be searched only
  // through FindByMarketCodeShared: taking the same lock again on this thread is not allowed, and
  // a Put would wait for it forever.
  const auto shared = byMarketCode_.Share();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* rec = records + size_t(i) * sizeof(report_t);
    report_t report;
    // Copied out because a record inside the packet need not be aligned for report_t.
    std::memcpy(&report, rec, sizeof report);
    CStockObject* o = FindByMarketCodeShared(report.m_szCode, kStockKeySize);
    // The remembered index is only a hint. It is used when it lies inside the list and the element
    // there carries the report's code; otherwise UpdateByReport finds the security by the slower
    // way.
    const int at = o ? o->ListIndex() : -1;
    if (at >= 0 && at < list.GetSize() &&
        std::strncmp(list.ElementAt(at).GetStockMarketCode(), report.m_szCode, kStockKeySize) == 0)
      UpdateStockInfoByREPORT(list.ElementAt(at), &report);
    else
      UpdateByReport(&report);
    if (o) o->SetLatestRecord(DATAKIND_REPORT, rec);
  }
  list.UnLock();
}

// Server-sort records (u16 field id at 0, u32 key at 2) are kept per key:
// a copy of the packet holding every record of the key in their order, so
// that a key whose records arrive in several runs keeps all of them.
void CStkReceiver::KeepSortRuns(const RcvDataPacket* packet) {
  constexpr size_t kSize = 19;
  const auto* records = static_cast<const uint8_t*>(packet->m_pRecords);
  // The groups point into the incoming packet and the bytes are copied below, before it goes back
  // to the caller. For records with keys A, B, A, the packet of A gets records 0 and 2, a count of
  // 2 and 38 bytes after the header.
  std::map<SortKey, std::vector<const uint8_t*>> groups;
  std::vector<SortKey> order;
  for (uint32_t i = 0; i < packet->m_nCount; ++i) {
    const uint8_t* rec = records + size_t(i) * kSize;
    const SortKey k{quill::LoadU16LE(rec), quill::LoadU32LE(rec + 2)};
    auto [it, added] = groups.try_emplace(k);
    if (added) order.push_back(k);
    it->second.push_back(rec);
  }
  for (const SortKey& k : order) {
    const auto& recs = groups[k];
    std::vector<uint8_t> copy(kPacketHeaderSize + recs.size() * kSize);
    // The copied header still holds the count and record pointer of the whole packet, so both are
    // set anew for the group.
    std::memcpy(copy.data(), packet, kPacketHeaderSize);
    for (size_t i = 0; i < recs.size(); ++i) std::memcpy(copy.data() + kPacketHeaderSize + i * kSize, recs[i], kSize);
    auto* head = reinterpret_cast<RcvDataPacket*>(copy.data());
    head->m_nCount = uint32_t(recs.size());
    // Replaces what an earlier packet left under this key; runs are joined only within one packet.
    sortPackets_[k] = std::move(copy);
    // The vector's buffer does not move with the map entry.
    head = reinterpret_cast<RcvDataPacket*>(sortPackets_[k].data());
    head->m_pRecords = sortPackets_[k].data() + kPacketHeaderSize;
  }
}

// The result is a borrowed packet, good until a later packet brings the same key or a new day
// clears the map. Only the low 16 bits of the field id count, as in the records.
void* CStkReceiver::LookupHistoryKey(int fieldId, int key) {
  auto it = sortPackets_.find({uint16_t(fieldId & 0xFFFF), uint32_t(key)});
  return it == sortPackets_.end() ? nullptr : it->second.data();
}

void CStkReceiver::UpdateByReport(const report_t* report) {
  UpdateStockContainerByREPORT(AfxGetStockContainer(), report, TRUE);
}

// The result is 1 in every case, also for empty input.
int CStkReceiver::UpdateByKData(const kdata_t* records, int count) {
  if (!records || count <= 0) return 1;
  CKData kdata(CKData::ktypeDay);
  const auto* bytes = reinterpret_cast<const uint8_t*>(records);
  for (int i = 0; i < count; ++i) {
    kdata_t bar;
    // Each bar is copied first, as the records may be unaligned.
    std::memcpy(&bar, bytes + size_t(i) * sizeof(kdata_t), sizeof bar);
    kdata.Add(bar);
  }
  if (!kdata.IsEmpty()) UpdateStockContainerByKData(AfxGetStockContainer(), records, kdata);
  return 1;
}

unsigned CStkReceiver::SaveStaticDataCache(std::string* status) {
  // The leading :: picks the free function; without it the member of the same name would hide it.
  return ::SaveStaticDataCache(store_, AfxGetProfile().GetDdsCacheDataFile().str(), status);
}

unsigned CStkReceiver::LoadStaticDataCache(std::string* status) {
  return ::LoadStaticDataCache(store_, AfxGetProfile().GetDdsCacheDataFile().str(), status);
}

BOOL CStkReceiver::SaveNameCache() { return parser_.SaveNameCache(AfxGetProfile().GetStkParseCache()); }

BOOL CStkReceiver::LoadStaticData() {
  CStProfile& profile = AfxGetProfile();
  // The parser's tables and cache come before the rebuild, because ApplySecurities abbreviates
  // every name as it goes.
  const BOOL polyphones = parser_.LoadPolyphoneTable(profile.GetParseStrHdyz());
  parser_.LoadNameCache(profile.GetStkParseCache());
  parser_.LoadInitialTable(profile.GetParseStrHzk());
  if (!polyphones) qCWarning(lcStaticData) << "the polyphone table cannot be opened:" << profile.GetParseStrHdyz().c_str();
  std::string status;
  const unsigned rc = LoadStaticDataCache(&status);
  // A failed load is only logged. The rebuild still runs on what the store holds, and the return
  // value speaks of the polyphone table alone.
  if (rc)
    qCWarning(lcStaticData) << status.c_str();
  else
    qCInfo(lcStaticData) << status.c_str();
  RebuildStockList();
  RebuildCodeListAndDomains();
  return polyphones;
}

// Applies the securities first and the other items after them, since the value items look their
// objects up by StkID and would skip those not made yet. The objects themselves are kept, so
// pointers to them survive a refresh.
void CStkReceiver::RebuildStockList() {
  // Memberships are made again from the items.
  boards_.clear();
  boardOrder_.clear();
  // Pointers suffice, as the store does not change during this call.
  std::vector<const std::vector<uint8_t>*> later;
  for (const auto& [key, item] : store_.GetItems()) {
    if (uint8_t(key) == STATICITEM_SECURITIES)
      ApplyStaticItem(item);
    else
      later.push_back(&item);
  }
  for (const auto* item : later) ApplyStaticItem(*item);
}

// Decodes one item into decoded_, a buffer reused by every item, so p is good only until the next
// one. An item that cannot be decoded is logged and left out, and the others still apply.
void CStkReceiver::ApplyStaticItem(const std::vector<uint8_t>& item) {
  StaticItemView view;
  size_t r = 0;
  if (!ReadStaticItem(item.data(), item.size(), 0, view) || !DecodeStaticPayload(view, decoded_, r)) {
    qCWarning(lcStaticData) << "a static-data item cannot be decoded, type" << view.key.type;
    return;
  }
  const size_t bytes = decoded_.size();
  const uint8_t* p = decoded_.data();
  switch (view.key.type) {
    case STATICITEM_VALUES5:
      // The step is r, the record size that decoding reports, while the check uses the size read
      // here. Records longer than the known fields are thus walked correctly, and a short tail is
      // ignored.
      for (size_t off = 0; off + kValues5RecordSize <= bytes; off += r) {
        CStockObject* o = FindObject(quill::LoadU32LE(p + off));
        if (!o) continue;
        DWORD v[4];
        for (int k = 0; k < 4; ++k) v[k] = quill::LoadU32LE(p + off + 4 + 4 * k);
        o->TakeStaticValues5(v);
      }
      break;
    case STATICITEM_SECURITIES:
      if (r >= kSecurityRecordSize) ApplySecurities(p, bytes / r);
      break;
    case STATICITEM_BOARDS:
      for (size_t off = 0; off + kBoardRecordSize <= bytes; off += r) {
        const uint32_t board = quill::LoadU32LE(p + off);
        auto [it, added] = boards_.try_emplace(board);
        // boards_ has no order of its own; this list keeps the boards in the order they first
        // appear, which BuildDomainContainer follows.
        if (added) boardOrder_.push_back(board);
        it->second.push_back(quill::LoadU32LE(p + off + 4));
      }
      break;
    case STATICITEM_VALUES11:
      for (size_t off = 0; off + kValues11RecordSize <= bytes; off += r) {
        CStockObject* o = FindObject(quill::LoadU32LE(p + off));
        if (!o) continue;
        DWORD v[3];
        for (int k = 0; k < 3; ++k) v[k] = quill::LoadU32LE(p + off + 4 + 4 * k);
        o->TakeStaticValues11(v);
      }
      break;
    default:
      break;
  }
}

//   0 u32 StkID | 4 u32 market | 8 code[13] | 21 name[27]
// The plug-in's workers find stock objects and read them while a refresh
// runs: a new object is whole before it can be found, and a known one
// takes what changed under its own lock.
void CStkReceiver::ApplySecurities(const uint8_t* records, size_t count) {
  const size_t r = decoded_.size() / count;
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* rec = records + k * r;
    const uint32_t id = quill::LoadU32LE(rec);
    const uint32_t market = quill::LoadU32LE(rec + 4);
    const std::string code = Field(rec + 8, 13);
    const std::string name = Field(rec + 21, 27);
    const std::string marketText = MarketText(market);
    CStockInfo listed;
    listed.SetStkID(id);
    listed.SetStockCode(market, code.c_str());
    listed.SetStockName(name.c_str());
    listed.SetType(AfxStockTypeOfClass(AfxClassifySecurity(marketText.c_str(), code.c_str())));
    std::string shortName;
    // When no abbreviation can be made, the short name stays empty and the security is still
    // listed.
    if (parser_.Abbreviate(name.c_str())) shortName = parser_.GetResult().str();
    for (char& c : shortName)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    listed.SetStockShortName(shortName.c_str());
    listed.SetStockNameEnu("");
    CStockObject* o = nullptr;
    bool made = false;
    {
      // Search and insertion need one hold, since ObjectFor may add the same StkID from another
      // thread. The construction reference passes to stocks_.
      std::lock_guard lock(stocksMu_);
      o = FindObjectLocked(id);
      if (!o) {
        o = new CStockObject(listed);
        stocks_.emplace(id, o);
        made = true;
      }
    }
    // Runs after stocksMu_ is released; the reference in stocks_ keeps the object alive meanwhile.
    if (!made) o->TakeSecurity(listed);
    // The market text comes first, as in "SHHQ" and "600000" giving "SHHQ600000". Four market
    // characters and twelve of code fill the 16 that a key holds.
    const std::string key = marketText + code;
    byMarketCode_.Put(MarketKey::Of(key.c_str(), key.size()), o);
  }
}

void CStkReceiver::RebuildCodeListAndDomains() {
  std::vector<CStockObject*> objects;
  {
    // The pointers are copied so that sorting and the list work run without this lock; the objects
    // live as long as the receiver.
    std::lock_guard lock(stocksMu_);
    objects.reserve(stocks_.size());
    for (auto& [id, o] : stocks_) objects.push_back(o);
  }
  // Orders by market code without regard to case, with empty codes last and equal codes by StkID,
  // so that the hash map's order does not show. Two empty codes compare as equal, which keeps the
  // ordering valid for std::sort.
  std::sort(objects.begin(), objects.end(), [](CStockObject* a, CStockObject* b) {
    const char* x = a->GetStockMarketCode();
    const char* y = b->GetStockMarketCode();
    if (!*x || !*y) return *x && !*y;
    const int c = strcasecmp(x, y);
    return c != 0 ? c < 0 : a->GetStkID() < b->GetStkID();
  });

  CStockContainer& list = AfxGetStockContainer();
  CCodeList& codes = GetCodeList();
  std::vector<CodeListEntry> fresh;
  fresh.reserve(objects.size());
  list.Lock();
  list.Reserve(int(objects.size()));
  for (CStockObject* o : objects) {
    CodeListEntry e;
    e.m_strKey = o->GetStockMarketCode();
    e.m_strCode = o->GetStockCode();
    e.m_strName = o->GetStockNameChs();
    e.m_strKind.Format("%d", int(o->GetType()));
    // The index returned is kept twice: in the object, where MergeReports uses it to reach the
    // security directly, and in the entry's tag.
    const int at = list.SetStock(o->Info());
    o->SetListIndex(at);
    e.m_dwTag = DWORD(at);
    // Aliases that the current code list has for the entry are used again, which is why it is
    // asked before CopyFrom below. Otherwise they are built anew, with the short name first,
    // because BuildAliasAbbreviations expects the list to start with the name's abbreviation.
    if (!codes.TakeAliases(e) || e.m_astrAliases.IsEmpty()) {
      e.m_astrAliases.RemoveAll();
      e.m_astrAliases.Add(o->GetStockShortName());
      parser_.BuildAliasAbbreviations(o->GetStockNameChs(), e.m_astrAliases);
    }
    fresh.push_back(std::move(e));
  }
  list.SetTradeDate(tradeDate_);
  list.UnLock();

  CStProfile& profile = AfxGetProfile();
  codes.CopyFrom(fresh);
  codes.WriteFileSoon(profile.GetCodeListFile());
  codes.AddCommandEntries();

  BuildDomainContainer(AfxGetAddrDomainContainer(), "BARDZ03", CDomain::typeAddr, profile.GetAddrDomainFile());
  BuildDomainContainer(AfxGetTradeDomainContainer(), "BARDZ01", CDomain::typeTrade, profile.GetTradeDomainFile());
  BuildDomainContainer(AfxGetNotionDomainContainer(), "BARDZ02", CDomain::typeNotion,
                       profile.GetNotionDomainFile());
}

// Fills a new container with the boards whose market code starts with the prefix, in boardOrder_
// order. A board needs a stock object of its own, which supplies its code and name; boards without
// one are skipped.
void CStkReceiver::BuildDomainContainer(CDomainContainer& container, const char* prefix, int type,
                                        const char* file) {
  // The boards come anew from the static data each time.
  CDomainContainer fresh;
  int added = 0;
  for (uint32_t boardId : boardOrder_) {
    CStockObject* board = FindObject(boardId);
    if (!board || !StartsWithNoCase(board->GetStockMarketCode(), prefix)) continue;
    // Two boards of one name are one domain, which holds the members of both.
    int at = fresh.AddDomain(CDomain(boardId, board->GetStockMarketCode(), board->GetStockNameChs(), type));
    // A negative index means the board was not added, so the domain of the same name is looked up
    // and takes the members.
    if (at < 0) at = fresh.IndexOf(board->GetStockNameChs());
    if (at < 0) continue;
    CDomain& domain = fresh.ElementAt(at);
    for (uint32_t member : boards_[boardId]) {
      CStockObject* m = FindObject(member);
      if (!m) continue;
      domain.AddStock(m->GetStockMarketCode());
      ++added;
    }
  }
  // With no known member in any matching board, the old container and its file stay as they are,
  // so missing static data do not empty them.
  if (added == 0) return;
  container = std::move(fresh);
  container.StoreSoon(file);
}
