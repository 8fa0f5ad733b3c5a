/*
 * Computes leader, cost, turnover and position figures for one stock and day, and runs two scans
 * over many stocks with them. Each scan walks a name or code list from the board data, finds the
 * stock and its day bar, fills a row from the stored records, and ranks rows with SelectTop. The
 * industry scan ranks the boards first and then visits the members of the top ones; the oversold
 * scan filters stock by stock and ranks what is left. Both poll the host's cancel flag between
 * items and return false once it is set, so their output counts only after true.
 */
#include "leader_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

#include "byte_io.h"
#include "flow_analysis.h"
#include "lt_records.h"
#include "push_records.h"
#include "session_services.h"
#include "stock_objects.h"

namespace {

int32_t LoadI32(const uint8_t* p) { return int32_t(quill::LoadU32LE(p)); }

// Horizon 0 shifts by 5, horizon 1 by 10 and horizon 2 by 15, and the mask keeps five bits.
uint32_t StatusOf(uint32_t word, int horizon) { return (word >> (5 + 5 * horizon)) & 0x1F; }

// The mean of the leader value at the byte over at most 35 records ending
// at record k, in units.
float LeaderMean(const CDatedRecords& r, int k, size_t at) {
  if (k < 0) return 0;
  // Near the start of the history the window is shorter and the divisor shrinks with it: k = 4
  // averages five records, k = 40 averages records 6 to 40.
  const int first = std::max(0, k - 34);
  double sum = 0;
  for (int i = k; i >= first; --i) sum += LoadI32(r.At(i) + at) * 0.01;
  return float(sum / (k - first + 1));
}

bool IsMarketIndexCode(const char* marketCode) {
  return marketCode && (std::strcmp(marketCode, "SHHQ000001") == 0 || std::strcmp(marketCode, "SZHQ399001") == 0);
}

// The ex-rights records as the stock holds them now.
std::vector<drdata_t> CopyExRights(IStockObject* stock, bool* hasList) {
  std::vector<drdata_t> out;
  *hasList = false;
  // The lock covers only the copying, so callers compute on their own list without holding the
  // stock. hasList tells a stock without a list from one whose list is empty, which TurnoverAt
  // answers differently.
  CStockLockGuard hold(stock);
  IStockRecordList* list = stock->GetExRightsList();
  if (!list) return out;
  *hasList = true;
  const int n = list->GetSize();
  for (int i = 0; i < n; ++i)
    if (const drdata_t* r = list->ElementAt(i)) out.push_back(*r);
  list->Release();
  return out;
}

// A host without a cancel flag can't be cancelled.
bool Cancelled(const LeaderScanHost& host) { return host.cancel && host.cancel->load() != 0; }

// The fields every stock row of both passes carries.
void FillStockRow(IStockObject* stock, CStockRecords& records, uint32_t date, const LeaderDayBar& bar,
                  LeaderRecord* row) {
  row->stock = stock;
  row->valuationPrice = ValuationPriceAt(records, date);
  row->price = bar.close;
  row->positionFlags = PositionFlagsAt(records, date);
  // Without a usable base both percentages keep their initial values instead of dividing by zero.
  // A base of 10, close 11, high 11.5 and low 10.5 give a change of 10 and an amplitude of 10.
  if (bar.base > 0.0001f) {
    row->changePercent = (bar.close - bar.base) / bar.base * 100;
    row->amplitude = (bar.high - bar.low) / bar.base * 100;
  }
  row->volume = bar.volume;
  row->turnover = TurnoverAt(stock, date, bar.volume);
}

}  // namespace

// ---- position words ----------------------------------------------------------

uint32_t TurnRedCode(int horizon) { return 4u << (2 * horizon); }
uint32_t TurnGreenCode(int horizon) { return 8u << (2 * horizon); }
uint32_t HoldingBit(int horizon) { return 2u << horizon; }

bool TurnsRed(uint32_t word, int horizon) {
  const uint32_t s = StatusOf(word, horizon);
  // Bit 0 marks a turn and any of bits 2 to 4 makes it red: status 5 turns red, status 1 turns
  // green, and status 4 is no turn.
  return (s & 1) && (s & 0x1C);
}

// Decodes each horizon separately and merges the results by OR, since their codes use different
// bits. The word 0xA0 has status 5 in horizon 0, which gives a = 4 and b = 1 + 2 = 3. Status 7
// there would still give a = 4, but its bit 1 suppresses the holding bit and leaves b = 1.
SignalFlags DecodeSignalFlags(uint32_t word) {
  SignalFlags f;
  f.b = 1;
  for (int h = 0; h < 3; ++h) {
    const uint32_t s = StatusOf(word, h);
    if (s & 1) f.a |= (s & 0x1C) ? TurnRedCode(h) : TurnGreenCode(h);
    if ((s & 0x1C) && !(s & 2)) f.b |= HoldingBit(h);
  }
  return f;
}

uint32_t PositionFlags(uint32_t word) { return DecodeSignalFlags(word).b; }

// ---- figures of a day --------------------------------------------------------------

void ComputeLeaderIndices(CStockRecords& records, uint32_t date, float* vsIndustry, float* vsMarket,
                          float* dragonIndex) {
  *vsIndustry = *vsMarket = *dragonIndex = 0;
  // The lookup falls back to an earlier record when the date has none, so a day without a record
  // shows the last known means. A date before the first record leaves the three figures at 0.
  const CDatedRecords& r = records.Of(DATAKIND_QUILLLT_B);
  const int k = r.AtOrBefore(date);
  if (k < 0) return;
  *vsIndustry = LeaderMean(r, k, 12);
  *vsMarket = LeaderMean(r, k, 16);
  // The change of the market mean by one record. Once both windows are full this equals the newest
  // value less the one that dropped out, divided by 35: 7.00 in and 3.50 out give 0.10. The very
  // first record has no predecessor and keeps 0.
  if (k >= 1) *dragonIndex = *vsMarket - LeaderMean(r, k - 1, 16);
}

float LeaderIndexMean(CStockRecords& records, uint32_t date, bool vsMarket) {
  const CDatedRecords& r = records.Of(DATAKIND_QUILLLT_B);
  return LeaderMean(r, r.AtOrBefore(date), vsMarket ? 16 : 12);
}

float DailyMainFundNet(CStockRecords& records, uint32_t date) {
  // Only a record of this very date counts; an earlier day's flow is not carried over, unlike the
  // leader means.
  const uint8_t* r = records.Of(DATAKIND_FUNDFLOW_DAY).Exact(date);
  return r ? float(CalcFundFlowAmount(r, 4)) : 0.0f;
}

float ValuationPriceAt(CStockRecords& records, uint32_t date) {
  const CDatedRecords& r = records.Of(DATAKIND_GZPRICE);
  if (r.Count() == 0) return 0;
  int i = r.Count() - 1;
  // A date before the first record yields a negative index, which is raised to 0 so that the first
  // record answers.
  if (date != 0) i = std::max(0, r.AtOrBefore(date));
  float price;
  // The price is copied out bytewise because a record is a plain byte block with no promise of
  // float alignment.
  std::memcpy(&price, r.At(i) + 16, sizeof price);
  return price;
}

float FundBehaviourOf(const uint8_t* record, const float weights[6]) {
  if (!record || !weights) return 0;
  SQuillCjData cj;
  std::memcpy(&cj, record, sizeof cj);
  float a = 0, b = 0;
  CalcLtRatio(cj, 66, &a, &b, weights);
  return a - b;
}

float FundBehaviourAt(CStockRecords& records, uint32_t date, const float weights[6]) {
  return FundBehaviourOf(records.Of(DATAKIND_FUNDACTION_DAY).Exact(date), weights);
}

uint32_t PositionFlagsAt(CStockRecords& records, uint32_t date) {
  const uint8_t* r = records.Of(DATAKIND_WAV2ZN_B).Exact(date);
  return r ? PositionFlags(quill::LoadU32LE(r + 12)) : 0;
}

float ExRightsFactor(IStockObject* stock, uint32_t date) {
  if (!stock) return 1.0f;
  bool hasList;
  const std::vector<drdata_t> list = CopyExRights(stock, &hasList);
  int j = -2;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].m_date >= date) {
      j = list[i].m_date == date ? int(i) : int(i) - 1;
      break;
    }
  if (j < 0) return 1.0f;
  double factor = 1.0;
  for (int i = 0; i <= j; ++i) factor *= list[size_t(i)].m_fRatio2;
  return float(factor);
}

float TurnoverAt(IStockObject* stock, uint32_t date, float volume) {
  if (!stock) return 0;
  bool hasList;
  const std::vector<drdata_t> list = CopyExRights(stock, &hasList);
  if (!hasList) return 1.0f;
  double shares = 0;
  // Searches backwards, so the first hit is the latest record on or before the date; this needs
  // the list in ascending date order.
  for (size_t i = list.size(); i-- > 0;)
    if (list[i].m_date <= date) {
      // A ratio of 5000 means 50,000,000 shares, so a volume of 1,000,000 is a turnover of 2
      // percent. A list with no record by the date leaves shares at 0 and the result at 0, while a
      // stock with no list at all gets 1.
      shares = double(list[i].m_fRatio1) * 10000.0;
      break;
    }
  return shares > 0.0001 ? float(volume / shares * 100.0) : 0.0f;
}

// Replays the bars from the oldest up to the date, keeping an average cost and its weight w. Each
// bar's turnover brings in new holdings at the middle of open and close, while older holdings
// shrink by what was traded and by the decay. Bars after the date are not read.
float CostDeviation(IStockObject* stock, IKDataObject* k, int days, uint32_t date) {
  if (!stock || !k) return 0;
  const double factor = ExRightsFactor(stock, date);
  // A zero factor from the server would make the cost infinite and the
  // deviation -100 %, which passes every oversold test.
  if (!(factor > 0) || !std::isfinite(factor)) return 0;
  double w = 0, cost = 0;
  if (const kdata_t* first = k->ElementAt(0)) {
    w = 1;
    cost = first->m_fOpen / factor;
  }
  // Five days give a decay of 0.8; 0 days switch the decay off, which also avoids a division by
  // zero.
  const double decay = days ? double(days - 1) / days : 1.0;
  const bool marketIndex = IsMarketIndexCode(stock->GetStockMarketCode());
  const int n = k->GetSize();
  // Taken after ExRightsFactor, which locks the stock itself and has let go by now; held through
  // the loop for the turnover queries.
  CStockLockGuard hold(stock);
  for (int i = 0; i < n; ++i) {
    const kdata_t* bar = k->ElementAt(i);
    const uint32_t barDate = k->GetDate(i);
    double t = 0;
    if (!marketIndex) stock->GetRatioChangeHand(&t, barDate, 1);
    // The two market indices are given no turnover, so their cost stays at the first bar's
    // adjusted open.
    const double e = marketIndex ? 0.0 : t * 0.01;
    const double open = bar ? bar->m_fOpen : 0.0, close = bar ? bar->m_fClose : 0.0;
    // With w = 1, decay 0.8 and 10 percent turnover the new weight is 0.1 + 0.9 * 0.8 = 0.82. A
    // middle price of 10 against a cost of 12 then gives (1 + 8.64) / 0.82, about 11.76. A bar
    // without turnover changes neither weight nor cost.
    const double newW = e > 0 ? e + (1 - e) * decay * w : w;
    if (newW > 0 && e > 0) cost = (e * (open + close) * 0.5 + (1 - e) * decay * w * cost) / newW;
    else if (newW <= 0) cost = close;
    w = newW;
    if (barDate == date) return cost > 0 ? float((close / cost - 1) * 100) : 0.0f;
  }
  return 0;
}

bool LeaderDayBarOf(IKDataObject* k, uint32_t date, LeaderDayBar* out) {
  if (!k) return false;
  const int index = k->GetAboutIndexByDate(date);
  // The index is checked against both ends before use, as the date may have no bar in the series.
  if (index < 0 || index > k->GetSize() - 1) return false;
  const kdata_t* bar = k->ElementAt(index);
  if (!bar) return false;
  out->index = index;
  out->open = bar->m_fOpen;
  out->high = bar->m_fHigh;
  out->low = bar->m_fLow;
  out->close = bar->m_fClose;
  out->volume = bar->m_fVolume;
  const kdata_t* previous = index >= 1 ? k->ElementAt(index - 1) : nullptr;
  out->base = previous ? previous->m_fClose : bar->m_fOpen;
  return true;
}

// ---- ordering --------------------------------------------------------------------

bool LeaderBefore(const LeaderRecord& a, const LeaderRecord& b, LeaderFigure figure) {
  // Equal figures fall through to the market code, so rows with the same figure don't swap places
  // between runs; a row without a stock or code compares as empty text and comes first among
  // equals.
  if (a.*figure != b.*figure) return a.*figure > b.*figure;
  const char* ca = a.stock ? a.stock->GetStockMarketCode() : "";
  const char* cb = b.stock ? b.stock->GetStockMarketCode() : "";
  return std::strcmp(ca ? ca : "", cb ? cb : "") < 0;
}

void SelectTop(std::vector<LeaderRecord>& rows, size_t n, LeaderFigure figure) {
  // partial_sort needs its middle position inside the range, so n is cut to the row count. No row
  // is dropped, which lets a caller select again by another figure.
  n = std::min(n, rows.size());
  std::partial_sort(rows.begin(), rows.begin() + ptrdiff_t(n), rows.end(),
                    [figure](const LeaderRecord& a, const LeaderRecord& b) { return LeaderBefore(a, b, figure); });
}

// ---- the passes ---------------------------------------------------------------------

IStockObject* LookupStockByCode(IStkReceiver* receiver, const char* marketCode) {
  if (!receiver || !marketCode || !*marketCode) return nullptr;
  IStockObject* stock = receiver->GetStockByMarketCode(marketCode);
  // The returned pointer carries no reference, so callers must not release it.
  if (stock) stock->Release();
  return stock;
}

IStockObject* LookupStockById(IStkReceiver* receiver, uint32_t stkId) {
  if (!receiver || stkId == 0) return nullptr;
  IStockObject* stock = receiver->GetStockById(stkId);
  if (stock) stock->Release();
  return stock;
}

// Progress runs over 2n steps: one per board, then the members scaled onto the second n. With 100
// boards and 400 members, member 200 reports 100 + 50 + 1 = 151.
bool CalcIndustryLeaders(const LeaderScanHost& host, uint32_t date, IndustryResult* out) {
  *out = {};
  IBoardData* board = host.board;
  if (!board) return false;
  char* names = nullptr;
  const int n = std::max(0, board->GetBoardNames(&names));
  if (host.showProgress) host.showProgress(2 * n);
  std::vector<LeaderRecord> boards;
  bool cancelled = false;
  int i = 0;
  EachSlot(names, n, kNameSlot, [&](void** p) { board->FreeBuffer(p); }, [&](const std::string& name) {
    // A return leaves only this callback and not the walk, so after a cancel the flag makes the
    // remaining slots pass without work.
    if (cancelled) return;
    if (host.progress) host.progress(++i);
    if (Cancelled(host)) {
      cancelled = true;
      return;
    }
    char code[kCodeSlot] = {};
    if (!board->GetBoardIndexByBoardName(name.c_str(), code)) return;
    // Forces a terminator whatever the call wrote into the buffer.
    code[kCodeSlot - 1] = 0;
    IStockObject* stock = LookupStockByCode(host.receiver, code);
    LeaderDayBar bar;
    if (!stock || !LeaderDayBarOf(host.dayK ? host.dayK(stock) : nullptr, date, &bar)) return;
    CStockRecords records(stock);
    LeaderRecord row;
    row.stock = stock;
    row.price = bar.close;
    if (bar.base > 0.0001f) row.changePercent = (bar.close - bar.base) / bar.base * 100;
    row.volume = bar.volume;
    ComputeLeaderIndices(records, date, &row.leaderVsIndustry, &row.leaderVsMarket, &row.dragonIndex);
    row.mainFundNet = DailyMainFundNet(records, date);
    row.valuationPrice = ValuationPriceAt(records, date);
    row.fundBehaviour = FundBehaviourAt(records, date, host.weights);
    row.fundFlowAmount = row.mainFundNet;
    boards.push_back(row);
  });
  if (cancelled) return false;

  // The member codes of the top boards, once each, in the order met.
  std::vector<std::string> codes;
  // A stock can belong to several top boards, and a board can lead in both groups, so codes are
  // collected once to avoid duplicate member rows.
  std::unordered_set<std::string> seen;
  // Reorders boards in place and works on a copy of each top row, so the group number never enters
  // boards. The second call ranks the full set again, and a board strong in both figures appears
  // in both groups.
  auto addTop = [&](LeaderFigure figure, int group) {
    SelectTop(boards, 5, figure);
    for (size_t i = 0; i < std::min<size_t>(5, boards.size()); ++i) {
      LeaderRecord top = boards[i];
      top.group = group;
      out->tops.push_back(top);
      char* members = nullptr;
      const int m = board->GetBoardStocks(top.stock->GetStockName(), &members);
      EachSlot(members, std::max(0, m), kCodeSlot, [&](void** p) { board->FreeBuffer2(p); },
               [&](const std::string& code) {
                 if (seen.insert(code).second) codes.push_back(code);
               });
    }
  };
  addTop(&LeaderRecord::leaderVsMarket, kLeaderTopGroup);
  addTop(&LeaderRecord::dragonIndex, kDragonTopGroup);

  const int m = int(codes.size());
  for (int k = 0; k < m; ++k) {
    // The product is formed in 64 bits so that it can't overflow; m is not zero here because the
    // loop would not have run.
    if (host.progress) host.progress(n + int(int64_t(k) * n / m) + 1);
    if (Cancelled(host)) return false;
    IStockObject* stock = LookupStockByCode(host.receiver, codes[size_t(k)].c_str());
    LeaderDayBar bar;
    if (!stock || !LeaderDayBarOf(host.dayK ? host.dayK(stock) : nullptr, date, &bar)) continue;
    CStockRecords records(stock);
    LeaderRecord row;
    FillStockRow(stock, records, date, bar, &row);
    ComputeLeaderIndices(records, date, &row.leaderVsIndustry, &row.leaderVsMarket, &row.dragonIndex);
    row.fundBehaviour = FundBehaviourAt(records, date, host.weights);
    row.fundFlowAmount = DailyMainFundNet(records, date);
    out->members.push_back(row);
  }
  // A cancel during the last member still counts, though the output is already filled.
  return !Cancelled(host);
}

// Expects changePercent to be filled already and writes the cost deviation and leader figures into
// the row as it goes. The price test comes first because it spares most of the work for a rising
// stock. The negated comparisons also reject NaN.
bool PassesOversold(IStockObject* stock, IKDataObject* k, CStockRecords& records, uint32_t date,
                    const LeaderDayBar& bar, LeaderRecord* row) {
  if (!(row->changePercent <= 0.0001f)) return false;
  row->costDeviation = CostDeviation(stock, k, 5, date);
  // A cost of 10 needs a close of about 8.4 or lower.
  if (!(row->costDeviation <= -16.0f)) return false;
  ComputeLeaderIndices(records, date, &row->leaderVsIndustry, &row->leaderVsMarket, &row->dragonIndex);
  if (bar.index < 2) return false;
  const float m1 = LeaderIndexMean(records, k->GetDate(bar.index - 1), true);
  const float m2 = LeaderIndexMean(records, k->GetDate(bar.index - 2), true);
  // The mean must have fallen into the previous bar and risen since: 1.1, 1.0, 1.2 passes, while
  // 0.9, 1.0, 1.2 fails because the rise is not new.
  return row->leaderVsMarket > m1 && m1 < m2;
}

bool CalcOversoldLeaders(const LeaderScanHost& host, uint32_t date, std::vector<LeaderRecord>* out) {
  out->clear();
  IBoardData* board = host.board;
  if (!board) return false;
  char* codes = nullptr;
  const int n = std::max(0, board->GetAShareCodes(&codes));
  if (host.showProgress) host.showProgress(n);
  bool cancelled = false;
  int i = 0;
  EachSlot(codes, n, kCodeSlot, [&](void** p) { board->FreeBuffer2(p); }, [&](const std::string& code) {
    if (cancelled) return;
    if (host.progress) host.progress(++i);
    if (Cancelled(host)) {
      cancelled = true;
      return;
    }
    IStockObject* stock = LookupStockByCode(host.receiver, code.c_str());
    IKDataObject* k = stock && host.dayK ? host.dayK(stock) : nullptr;
    LeaderDayBar bar;
    // A missing stock leaves k null, so this one test also covers a code that was not found.
    if (!LeaderDayBarOf(k, date, &bar)) return;
    CStockRecords records(stock);
    LeaderRecord row;
    FillStockRow(stock, records, date, bar, &row);
    if (PassesOversold(stock, k, records, date, bar, &row)) out->push_back(row);
  });
  if (cancelled) return false;
  SelectTop(*out, 100, &LeaderRecord::dragonIndex);
  // SelectTop only moves the best rows to the front; the unordered rest is cut off here.
  if (out->size() > 100) out->resize(100);
  return !Cancelled(host);
}
