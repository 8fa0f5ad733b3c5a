/*
 * Turns a stock's position records into signal flags, with the date and close of each holding's
 * last red turn, and joins them with prices, fund values and board figures into rows. The flags
 * come from the word at byte 12 of a record, either one found in the stored history or the latest
 * one pushed. The board cache and the live state each guard their maps with a non-recursive mutex,
 * so a method that locks can't be called with that lock held. ScanSignals ties the parts together,
 * reading stored history for a day before the trade date and the live state otherwise.
 */
#include "signal_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "byte_io.h"
#include "flow_analysis.h"
#include "packet_records.h"
#include "push_records.h"
#include "session_services.h"
#include "stock_objects.h"
#include "text_codec.h"

namespace {

uint32_t WordOf(const uint8_t* position) { return quill::LoadU32LE(position + 12); }
uint32_t DateOf(const uint8_t* record) { return quill::LoadU32LE(record + 4); }

// Binary search, so days must ascend by date; a repeated date gives its first entry. For days 3, 5
// and 8, date 5 gives 1 and date 6 gives -1.
int FindDay(const std::vector<PositionDay>& days, uint32_t date) {
  const auto it = std::lower_bound(days.begin(), days.end(), date,
                                   [](const PositionDay& d, uint32_t v) { return d.date < v; });
  return it != days.end() && it->date == date ? int(it - days.begin()) : -1;
}

// A host without a cancel flag can't be cancelled.
bool Cancelled(const JLScanHost& host) { return host.cancel && host.cancel->load() != 0; }

}  // namespace

// ---- position history -------------------------------------------------------------

std::vector<PositionDay> PositionDays(const CDatedRecords& history) {
  std::vector<PositionDay> days;
  days.reserve(size_t(history.Count()));
  // history is in date order and copied one to one, so an index into it also fits the result;
  // PositionStateAt relies on this.
  for (int i = 0; i < history.Count(); ++i) days.push_back({history.DateAt(i), WordOf(history.At(i))});
  return days;
}

// Needs state->b decoded beforehand, since it picks the horizons to walk. A found of -1, which
// FindDay gives for an absent date, leaves the state as it was.
void AddTurnRedEntries(const std::vector<PositionDay>& days, int found, IKDataObject* dayK, JLSignalState* state) {
  if (!dayK || found < 0 || found >= int(days.size())) return;
  const int bars = dayK->GetSize();
  for (int h = 0; h < 3; ++h) {
    if (!(state->b & HoldingBit(h))) continue;
    // Starts at found itself, so a red turn on the day asked for counts.
    for (int i = found; i >= 0; --i) {
      if (!TurnsRed(days[size_t(i)].word, h)) continue;
      state->turnRedDate[h] = days[size_t(i)].date;
      const int bar = dayK->GetAboutIndexByDate(days[size_t(i)].date);
      const kdata_t* k = bar >= 0 && bar < bars ? dayK->ElementAt(bar) : nullptr;
      if (k) {
        state->turnRedPrice[h] = k->m_fClose;
        break;
      }
    }
  }
}

bool PositionStateAt(CStockRecords& records, uint32_t date, IKDataObject* dayK, JLSignalState* out) {
  return PositionStateAt(records, date, [dayK] { return dayK; }, out);
}

// Clears out first, so a false return leaves a blank state.
bool PositionStateAt(CStockRecords& records, uint32_t date, const std::function<IKDataObject*()>& dayK,
                     JLSignalState* out) {
  *out = {};
  const CDatedRecords& history = records.Of(DATAKIND_WAV2ZN_B);
  int at;
  if (!history.Find(date, &at)) return false;
  const SignalFlags flags = DecodeSignalFlags(WordOf(history.At(at)));
  out->a = flags.a;
  out->b = flags.b;
  // An empty dayK function counts as no day bars: the flags are still delivered, without red-turn
  // entries.
  AddTurnRedEntries(PositionDays(history), at, dayK ? dayK() : nullptr, out);
  return true;
}

// ---- board figures -------------------------------------------------------------------

CBoardInfoCache::CBoardInfoCache(IBoardData* board, IStkReceiver* receiver,
                                 std::function<IKDataObject*(IStockObject*)> dayK)
    : board_(board), receiver_(receiver), dayK_(std::move(dayK)) {}

// Every board's members at once: asking the board data stock by stock
// walks every board for each of them.
void CBoardInfoCache::BuildMembership() {
  // Set before the null check, so the work is done once even without board data. The caller holds
  // lock_, as BoardNameOf and BoardIndexOf do.
  built_ = true;
  IBoardData* board = board_;
  if (!board) return;
  char* names = nullptr;
  const int n = board->GetBoardNames(&names);
  // The name list goes back through FreeBuffer and each member list through FreeBuffer2, both
  // after their last slot is read. SlotText copies, so no text refers to a freed buffer.
  EachSlot(names, n, kNameSlot, [board](void** p) { board->FreeBuffer(p); }, [&](const std::string& name) {
    char code[kCodeSlot] = {};
    // Stays null when the board has no index code or the receiver doesn't know it. The name is
    // stored all the same, so BoardNameOf can answer where BoardIndexOf gives null.
    IStockObject* index = nullptr;
    if (board->GetBoardIndexByBoardName(name.c_str(), code)) {
      code[kCodeSlot - 1] = 0;
      index = LookupStockByCode(receiver_, code);
    }
    char* members = nullptr;
    const int m = board->GetBoardStocks(name.c_str(), &members);
    // emplace leaves an existing key alone, so a stock listed under several boards keeps the one
    // named first.
    EachSlot(members, m, kCodeSlot, [board](void** p) { board->FreeBuffer2(p); },
             [&](const std::string& member) { boardOf_.emplace(member, std::make_pair(name, index)); });
  });
}

std::string CBoardInfoCache::BoardNameOf(IStockObject* stock) {
  if (!stock) return {};
  std::lock_guard<std::mutex> hold(lock_);
  if (!built_) BuildMembership();
  const auto it = boardOf_.find(stock->GetStockMarketCode());
  return it == boardOf_.end() ? std::string() : it->second.first;
}

IStockObject* CBoardInfoCache::BoardIndexOf(IStockObject* stock, bool isIndex) {
  if (!stock || isIndex) return stock;
  std::lock_guard<std::mutex> hold(lock_);
  if (!built_) BuildMembership();
  const auto it = boardOf_.find(stock->GetStockMarketCode());
  return it == boardOf_.end() ? nullptr : it->second.second;
}

CBoardInfoCache::Info CBoardInfoCache::Of(IStockObject* stock, uint32_t date, bool isIndex) {
  Info info;
  // Has to come before the lock below, because BoardIndexOf takes lock_ itself.
  info.index = BoardIndexOf(stock, isIndex);
  if (!info.index) return {};
  {
    std::lock_guard<std::mutex> hold(lock_);
    // infos_ holds the figures of one date at a time, keyed by board index, so stocks of the same
    // board share an entry.
    if (date != date_) {
      infos_.clear();
      date_ = date;
    }
    if (const auto it = infos_.find(info.index); it != infos_.end()) return it->second;
  }
  // lock_ is free while bars and history are read, so a slow load doesn't hold up the other
  // thread. Two threads may then work out the same index at once, and the later store replaces the
  // earlier.
  if (IKDataObject* k = dayK_ ? dayK_(info.index) : nullptr) {
    const int i = k->GetAboutIndexByDate(date);
    if (const kdata_t* bar = i >= 0 && i < k->GetSize() ? k->ElementAt(i) : nullptr) info.close = bar->m_fClose;
  }
  CStockRecords records(info.index);
  info.valuation = ValuationPriceAt(records, date);
  std::lock_guard<std::mutex> hold(lock_);
  // Another thread may have moved date_ on in the meantime; storing regardless would file these
  // figures under the wrong date.
  if (date == date_) infos_[info.index] = info;
  return info;
}

// ---- live state -------------------------------------------------------------------------

JLStockState& CJLLiveState::EntryOf(IStockObject* stock) {
  // Creates the entry on first use, so the caller must hold lock_.
  JLStockState& s = states_[stock];
  s.stock = stock;
  return s;
}

// Hands out a copy, so the caller can go on reading it while pushes change the map.
bool CJLLiveState::StateOf(IStockObject* stock, JLStockState* out) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = states_.find(stock);
  if (it == states_.end()) return false;
  *out = it->second;
  return true;
}

std::vector<JLStockState> CJLLiveState::ApplyPositions(const RcvDataPacket* packet, IStkReceiver* receiver) {
  std::vector<JLStockState> changed;
  std::lock_guard<std::mutex> hold(lock_);
  EachStockRecord(packet, DATAKIND_WAV2ZN, sizeof(SWav2ZnData), receiver,
                  [&](IStockObject* stock, const uint8_t* record) {
                    JLStockState& s = EntryOf(stock);
                    // hasPosition is tested first because a fresh entry is zeroed, and a first
                    // record of zeros would otherwise pass for a repeat.
                    if (s.hasPosition && std::memcmp(s.position, record, sizeof s.position) == 0) return;
                    std::memcpy(s.position, record, sizeof s.position);
                    s.hasPosition = true;
                    // Copied after the update. A stock with two differing records in one packet
                    // appears twice.
                    changed.push_back(s);
                  });
  return changed;
}

bool CJLLiveState::ApplyServerSort(const RcvDataPacket* packet, IStkReceiver* receiver) {
  // The packet's kind isn't tested here, unlike in EachStockRecord, so the caller must pass one
  // that holds ServerSortRecord items.
  if (!packet || !packet->m_pRecords || packet->m_nCount == 0) return false;
  const auto* items = PacketRecords<ServerSortRecord>(packet);
  bool any = false;
  std::lock_guard<std::mutex> hold(lock_);
  for (uint32_t i = 0; i < packet->m_nCount; ++i) {
    const ServerSortRecord& item = items[i];
    const bool price = item.m_wKind == 123 || item.m_wKind == 193;
    const bool change = item.m_wKind == 127 || item.m_wKind == 197;
    // Other item kinds are dropped here and unknown stocks just below, before EntryOf could make
    // an entry for them.
    if (!price && !change) continue;
    IStockObject* stock = LookupStockById(receiver, item.m_dwStockId);
    if (!stock) continue;
    // The scale is applied on storing: raw 1234 with scale 4 is 1234 x 0.01 = 12.34, with scale 2
    // it stays 1234.
    JLStockState& s = EntryOf(stock);
    (price ? s.price : s.changePercent) = float(ServerSortValue(item));
    any = true;
  }
  return any;
}

void CJLLiveState::ApplyFundActions(const RcvDataPacket* packet, IStkReceiver* receiver, const float weights[6],
                                    StockMap<float>* values) {
  std::lock_guard<std::mutex> hold(lock_);
  EachStockRecord(packet, DATAKIND_FUNDACTION, sizeof(SQuillCjData), receiver,
                  [&](IStockObject* stock, const uint8_t* record) {
                    JLStockState& s = EntryOf(stock);
                    // Copies the field's size, while the step between records is
                    // sizeof(SQuillCjData); the field must not be the larger of the two.
                    std::memcpy(s.fundAction, record, sizeof s.fundAction);
                    s.hasFundAction = true;
                    (*values)[stock] = FundBehaviourOf(record, weights);
                  });
}

// The amount is taken with the same argument 4 as in LiveValue and ScanSignals; change them
// together or the figures of one stock will disagree.
void CJLLiveState::ApplyFundFlows(const RcvDataPacket* packet, IStkReceiver* receiver, StockMap<float>* values) {
  std::lock_guard<std::mutex> hold(lock_);
  EachStockRecord(packet, DATAKIND_FUNDFLOW_MIN, sizeof(SWav2CjData), receiver,
                  [&](IStockObject* stock, const uint8_t* record) {
                    JLStockState& s = EntryOf(stock);
                    std::memcpy(s.fundFlow, record, sizeof s.fundFlow);
                    s.hasFundFlow = true;
                    (*values)[stock] = float(CalcFundFlowAmount(record, 4));
                  });
}

// A stock known just from a position or fund record is listed too, with 0 for what hasn't been
// pushed. The maps are not emptied first.
void CJLLiveState::PriceMaps(StockMap<float>* changes, StockMap<float>* prices) const {
  std::lock_guard<std::mutex> hold(lock_);
  changes->reserve(states_.size());
  prices->reserve(states_.size());
  for (const auto& [stock, s] : states_) {
    (*changes)[stock] = s.changePercent;
    (*prices)[stock] = s.price;
  }
}

JLSignalState CJLLiveState::SignalOf(const JLStockState& state, uint32_t tradeDate, IKDataObject* dayK) {
  return SignalOf(state, tradeDate, [dayK] { return dayK; });
}

// Expects a state with hasPosition set, as ScanSignals checks, since a blank position would be
// decoded like a real one. lock_ is taken for the cache lookup and again for the store, and is
// free while history and bars are read.
JLSignalState CJLLiveState::SignalOf(const JLStockState& state, uint32_t tradeDate,
                                     const std::function<IKDataObject*()>& dayK) {
  JLSignalState out;
  if (!state.stock) return out;
  const uint32_t word = WordOf(state.position);
  const SignalFlags flags = DecodeSignalFlags(word);
  out.a = flags.a;
  out.b = flags.b;
  if (!cacheEnabled_) return out;
  {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = cache_.find(state.stock);
    // On a hit, flags A still come from the new record; just the red-turn entries are reused. A
    // changed B can mean other holdings, whose entries have to be looked up.
    if (it != cache_.end() && it->second.b == flags.b) {
      std::copy_n(it->second.turnRedDate, 3, out.turnRedDate);
      std::copy_n(it->second.turnRedPrice, 3, out.turnRedPrice);
      return out;
    }
  }
  ++historyReads_;
  CStockRecords records(state.stock);
  std::vector<PositionDay> days = PositionDays(records.Of(DATAKIND_WAV2ZN_B));
  const uint32_t date = DateOf(state.position);
  // The pushed day may not be in the history yet. With stored days 3 and 5, a record of day 8 is
  // appended and found at index 2, one of day 5 uses the stored word, and one of day 4 is not
  // found and gets no entries.
  if (days.empty() || date > days.back().date) days.push_back({date, word});
  AddTurnRedEntries(days, FindDay(days, date), dayK ? dayK() : nullptr, &out);
  if (date == tradeDate) {
    std::lock_guard<std::mutex> hold(lock_);
    cache_[state.stock] = out;
  }
  return out;
}

// Prefers the pushed value and falls back to the stock's latest stored record. Price and change
// have no flag of their own, so a value of about zero counts as not pushed.
float LiveValue(const JLStockState* state, IStockObject* stock, int type, const float weights[6]) {
  if (state) {
    if (type == 1 && state->price > 0.0001f) return state->price;
    if (type == 2 && std::fabs(state->changePercent) > 0.0001f) return state->changePercent;
    if (type == 3 && state->hasFundAction) return FundBehaviourOf(state->fundAction, weights);
    if (type == 4 && state->hasFundFlow) return float(CalcFundFlowAmount(state->fundFlow, 4));
  }
  if (!stock) return 0;
  // Held until the return, since the records are read through the pointer GetLatestRecord gives.
  CStockLockGuard hold(stock);
  int found = 0;
  if (type == 1 || type == 2) {
    const auto* r = static_cast<const uint8_t*>(stock->GetLatestRecord(DATAKIND_REPORT, sizeof(report_t), &found));
    if (!r || !found) return 0;
    float price;
    std::memcpy(&price, r + 48, sizeof price);
    if (type == 1) return price;
    const float reference = stock->GetInfoNumber();
    // In percent: a price of 10.5 against a reference of 10 gives 5. A reference of zero gives 0
    // instead of a division by it.
    return reference > 0.0001f ? (price - reference) / reference * 100 : 0.0f;
  }
  if (type == 3) {
    const auto* r = static_cast<const uint8_t*>(stock->GetLatestRecord(DATAKIND_FUNDACTION, sizeof(SQuillCjData), &found));
    return r && found ? FundBehaviourOf(r, weights) : 0.0f;
  }
  if (type == 4) {
    const auto* r = static_cast<const uint8_t*>(stock->GetLatestRecord(DATAKIND_FUNDFLOW_MIN, sizeof(SWav2CjData), &found));
    return r && found ? float(CalcFundFlowAmount(r, 4)) : 0.0f;
  }
  return 0;
}

// ---- records ---------------------------------------------------------------------------------

void SetIndustryName(InfoSignalRecord* record, const std::string& name) {
  wp::CopyToField(record->industryName, sizeof record->industryName, name);
}

// Mirrors SignalStateOf field by field; a field added to one must be added to the other, or it is
// lost on the way back.
void SetSignalState(InfoSignalRecord* record, const JLSignalState& state) {
  record->signalFlags = state.a;
  record->holdingFlags = state.b;
  std::copy_n(state.turnRedDate, 3, record->turnRedDate);
  std::copy_n(state.turnRedPrice, 3, record->turnRedPrice);
}

JLSignalState SignalStateOf(const InfoSignalRecord& record) {
  JLSignalState s;
  s.a = record.signalFlags;
  s.b = record.holdingFlags;
  std::copy_n(record.turnRedDate, 3, s.turnRedDate);
  std::copy_n(record.turnRedPrice, 3, s.turnRedPrice);
  return s;
}

// A past day skips stocks without a position record or day bar, a live one those without a state.
// After a cancel, out keeps the rows made so far.
bool ScanSignals(const JLScanHost& host, uint32_t date, std::vector<InfoSignalRecord>* out) {
  out->clear();
  const bool past = date < host.tradeDate;
  const int total = int(host.stocks.size() + host.indices.size());
  if (host.showProgress) host.showProgress(total);
  int position = 0;
  auto scan = [&](IStockObject* stock, bool isIndex) {
    InfoSignalRecord r{};
    r.stock = stock;
    // The day bars are read for a stock that has a position to show.
    IKDataObject* k = nullptr;
    // read, not k, marks the bars as fetched, so a null answer isn't asked for again.
    bool read = false;
    const std::function<IKDataObject*()> dayK = [&] {
      if (!read) k = host.dayK ? host.dayK(stock) : nullptr;
      read = true;
      return k;
    };
    if (past) {
      CStockRecords records(stock);
      JLSignalState state;
      if (!PositionStateAt(records, date, dayK, &state)) return;
      LeaderDayBar bar;
      if (!LeaderDayBarOf(dayK(), date, &bar)) return;
      r.price = bar.close;
      // k can be used directly because the dayK() call above has filled it.
      const kdata_t* previous = bar.index >= 1 ? k->ElementAt(bar.index - 1) : nullptr;
      // A close of 11 after 10 gives 10 percent. On the first bar, or after a close of about zero,
      // the change stays 0.
      if (previous && previous->m_fClose > 0.0001f)
        r.changePercent = (bar.close - previous->m_fClose) / previous->m_fClose * 100;
      if (!isIndex) {
        r.supplyDemand = FundBehaviourAt(records, date, host.weights);
        r.mainFunds = DailyMainFundNet(records, date);
      }
      SetSignalState(&r, state);
    } else {
      JLStockState live;
      if (!host.live || !host.live->StateOf(stock, &live)) return;
      if (!isIndex) {
        r.supplyDemand = live.hasFundAction ? FundBehaviourOf(live.fundAction, host.weights) : 0.0f;
        r.mainFunds = live.hasFundFlow ? float(CalcFundFlowAmount(live.fundFlow, 4)) : 0.0f;
      }
      SetSignalState(&r, live.hasPosition ? host.live->SignalOf(live, host.tradeDate, dayK) : JLSignalState{});
    }
    if (host.boards) {
      const CBoardInfoCache::Info info = host.boards->Of(stock, date, isIndex);
      r.industry = info.index;
      r.industryTarget = info.valuation;
      r.industryCurrent = info.close;
      SetIndustryName(&r, isIndex ? std::string(stock->GetStockName() ? stock->GetStockName() : "")
                                  : host.boards->BoardNameOf(stock));
    }
    // The index test comes first, so a board index among the favourites is still 4.
    r.group = isIndex ? 4 : host.favourites && host.favourites->count(stock) ? 2 : 1;
    out->push_back(r);
  };
  for (IStockObject* stock : host.stocks) {
    // Counted before the null check, so the position still reaches the announced total when the
    // list has null entries.
    if (host.progress) host.progress(++position);
    if (Cancelled(host)) return false;
    if (stock) scan(stock, false);
  }
  for (IStockObject* index : host.indices) {
    if (host.progress) host.progress(++position);
    if (Cancelled(host)) return false;
    if (index) scan(index, true);
  }
  // Asked once more, so a cancel raised during the last item also gives false.
  return !Cancelled(host);
}
