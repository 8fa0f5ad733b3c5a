/*
 * Keeps one live row per stock object and turns the table into the lists to be shown. Build
 * creates blank rows for the boards and their members, the Apply methods write incoming packet
 * values into rows, and RefreshDerived recomputes figures from what the rows hold. Collect then
 * splits the rows into boards and stocks by pointer, and TopBoards and OversoldShown rank those
 * pointers and return copies. The pointers lead into the table, so they must not outlive it,
 * whereas the copies may.
 */
#include "leader_table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "byte_io.h"
#include "flow_analysis.h"
#include "packet_records.h"
#include "push_records.h"
#include "session_services.h"
#include "stock_objects.h"

namespace {

// Never returns null, so the result can go straight into strcmp.
const char* CodeOf(const LeaderRecord* r) {
  const char* c = r->stock ? r->stock->GetStockMarketCode() : nullptr;
  return c ? c : "";
}

bool ByMarketCode(const LeaderRecord& a, const LeaderRecord& b) { return std::strcmp(CodeOf(&a), CodeOf(&b)) < 0; }

// Orders the best n and drops the rest, unlike SelectTop, which keeps every row. Sorting pointers
// avoids moving whole records.
template <class Pred>
void SelectPointers(std::vector<const LeaderRecord*>& rows, size_t n, Pred before) {
  n = std::min(n, rows.size());
  std::partial_sort(rows.begin(), rows.begin() + ptrdiff_t(n), rows.end(), before);
  rows.resize(n);
}

}  // namespace

CLeaderTable::CLeaderTable() { rows_.reserve(10009); }

LeaderRecord& CLeaderTable::RowOf(IStockObject* stock) {
  // Creates the row when the stock has none, so a packet can add stocks that Build did not meet.
  LeaderRecord& row = rows_[stock];
  row.stock = stock;
  return row;
}

bool CLeaderTable::IsBoardRow(IStockObject* stock) {
  const char* code = stock ? stock->GetStockCode() : nullptr;
  return code && std::strncmp(code, "Z01", 3) == 0;
}

// The prefix spans market and first digit: SHHQ600000 passes, while the index SHHQ000001 does not.
bool CLeaderTable::IsLeaderStockRow(IStockObject* stock) {
  const char* code = stock ? stock->GetStockMarketCode() : nullptr;
  return code && (std::strncmp(code, "SHHQ6", 5) == 0 || std::strncmp(code, "SZHQ0", 5) == 0 ||
                  std::strncmp(code, "SZHQ3", 5) == 0);
}

// The wider rule: it asks only for the exchange and looks at no code prefix.
bool CLeaderTable::IsMarketStockRow(IStockObject* stock) {
  return stock && (stock->IsShangHai() || stock->IsShenZhen());
}

// Each row met is replaced by a blank one holding just its stock, so running this again wipes the
// figures already received for those stocks. A member of several boards is simply reset more than
// once.
void CLeaderTable::Build(IBoardData* board, IStkReceiver* receiver) {
  if (!board || !receiver) return;
  char* names = nullptr;
  const int n = board->GetBoardNames(&names);
  EachSlot(names, n, kNameSlot, [board](void** p) { board->FreeBuffer(p); }, [&](const std::string& name) {
    char code[kCodeSlot] = {};
    if (!board->GetBoardIndexByBoardName(name.c_str(), code)) return;
    code[kCodeSlot - 1] = 0;
    IStockObject* index = LookupStockByCode(receiver, code);
    // A board whose index lacks the board prefix is skipped together with its members.
    if (!index || !IsBoardRow(index)) return;
    RowOf(index) = LeaderRecord{index};
    char* members = nullptr;
    const int m = board->GetBoardStocks(index->GetStockName(), &members);
    EachSlot(members, m, kCodeSlot, [board](void** p) { board->FreeBuffer2(p); }, [&](const std::string& member) {
      if (IStockObject* stock = LookupStockByCode(receiver, member.c_str())) RowOf(stock) = LeaderRecord{stock};
    });
  });
}

CLeaderTable::ServerSortResult CLeaderTable::ApplyServerSort(const RcvDataPacket* packet, int tab,
                                                             IStkReceiver* receiver) {
  ServerSortResult result;
  if (!packet || !packet->m_pRecords) return result;
  const auto* items = PacketRecords<ServerSortRecord>(packet);
  result.items = int(packet->m_nCount);
  // Kinds 164 and 165 feed the same field, but each tab accepts just one of them; the other is
  // ignored, so the two rankings don't overwrite each other.
  const uint16_t dragonField = tab == kOversoldTab ? 165 : 164;
  for (uint32_t i = 0; i < packet->m_nCount; ++i) {
    const ServerSortRecord& item = items[i];
    // The switch picks the target as a pointer to member, and a null pointer afterwards means the
    // kind is not used here.
    float LeaderRecord::*field = nullptr;
    bool leader = true;
    switch (item.m_wKind) {
      case 162: field = &LeaderRecord::leaderVsIndustry; break;
      case 163: field = &LeaderRecord::leaderVsMarket; break;
      case 164:
      case 165:
        if (item.m_wKind == dragonField) field = &LeaderRecord::dragonIndex;
        break;
      case 185: field = &LeaderRecord::mainFundNet; leader = false; break;
      case 129: field = &LeaderRecord::turnover; leader = false; break;
      default: break;
    }
    if (!field) continue;
    IStockObject* stock = LookupStockById(receiver, item.m_dwStockId);
    if (!stock) continue;
    const double value = ServerSortValue(item);
    // Leader figures arrive in hundredths, so 1234 is stored as 12.34; fund net and turnover are
    // stored as they come. Only leader figures set leaderChanged, and result.items counts skipped
    // items too.
    RowOf(stock).*field = float(leader ? value * 0.01 : value);
    result.leaderChanged = result.leaderChanged || leader;
  }
  return result;
}

int CLeaderTable::ApplyReports(const RcvDataPacket* packet, IStkReceiver* receiver) {
  if (!HasPacketRecords(packet, DATAKIND_REPORT)) return 0;
  const auto* reports = PacketRecords<report_t>(packet);
  int applied = 0;
  for (uint32_t i = 0; i < packet->m_nCount; ++i) {
    const report_t& r = reports[i];
    // The extra zero byte terminates a code that fills its whole field.
    char code[kStockKeySize + 1] = {};
    std::memcpy(code, r.m_szCode, kStockKeySize);
    IStockObject* stock = LookupStockByCode(receiver, code);
    if (!stock) continue;
    LeaderRecord& row = RowOf(stock);
    row.price = r.m_fNew;
    row.volume = r.m_fVolume;
    const float reference = stock->GetInfoNumber();
    // Without a usable reference the previous percentages stay, while price and volume are still
    // updated. A reference of 10 with a new price of 10.5, high 10.8 and low 10.2 gives a change
    // of 5 and an amplitude of 6.
    if (reference > 0.0001f) {
      row.changePercent = (row.price - reference) / reference * 100;
      row.amplitude = (r.m_fHigh - r.m_fLow) / reference * 100;
    }
    ++applied;
  }
  return applied;
}

int CLeaderTable::ApplyFundFlow(const RcvDataPacket* packet, IStkReceiver* receiver, const float weights[6]) {
  int applied = 0;
  EachStockRecord(packet, DATAKIND_FUNDFLOW_MIN, sizeof(SWav2CjData), receiver,
                  [&](IStockObject* stock, const uint8_t* record) {
                    LeaderRecord& row = RowOf(stock);
                    std::memcpy(row.fundFlowRecord, record, sizeof row.fundFlowRecord);
                    row.fundBehaviour = FundBehaviourOf(row.fundBehaviourRecord, weights);
                    ++applied;
                  });
  return applied;
}

int CLeaderTable::ApplyPositions(const RcvDataPacket* packet, IStkReceiver* receiver) {
  int applied = 0;
  EachStockRecord(packet, DATAKIND_WAV2ZN, sizeof(SWav2ZnData), receiver,
                  [&](IStockObject* stock, const uint8_t* record) {
                    // Only the decoded flags are kept; the position word itself is not stored.
                    RowOf(stock).positionFlags = PositionFlags(quill::LoadU32LE(record + 12));
                    ++applied;
                  });
  return applied;
}

int CLeaderTable::ApplyFundActions(const RcvDataPacket* packet, IStkReceiver* receiver) {
  int applied = 0;
  EachStockRecord(packet, DATAKIND_FUNDACTION, sizeof(SQuillCjData), receiver,
                  [&](IStockObject* stock, const uint8_t* record) {
                    LeaderRecord& row = RowOf(stock);
                    std::memcpy(row.fundBehaviourRecord, record, sizeof row.fundBehaviourRecord);
                    row.fundFlowAmount = float(CalcFundFlowAmount(row.fundFlowRecord, 4));
                    ++applied;
                  });
  return applied;
}

// Works from the raw records kept in each row, so new weights take effect without waiting for
// another packet.
void CLeaderTable::RefreshDerived(const float weights[6]) {
  for (auto& [stock, row] : rows_) {
    // A price near zero counts as not loaded yet. Date 0 asks for the latest stored record; a
    // stock without one is tried again on the next refresh.
    if (row.valuationPrice < 0.0001f) {
      CStockRecords records(stock);
      row.valuationPrice = ValuationPriceAt(records, 0);
    }
    row.fundBehaviour = FundBehaviourOf(row.fundBehaviourRecord, weights);
    row.fundFlowAmount = float(CalcFundFlowAmount(row.fundFlowRecord, 4));
  }
}

// A row enters at most one of the lists, and both are cleared first. Boards are set apart on the
// leader tab only; on another tab that list stays empty and a board row faces the stock test like
// the others. The order is the map's own, so callers have to sort.
void CLeaderTable::Collect(int tab, bool leaderRule, std::vector<const LeaderRecord*>* boards,
                           std::vector<const LeaderRecord*>* stocks) const {
  boards->clear();
  stocks->clear();
  for (const auto& [stock, row] : rows_) {
    if (tab == kLeaderTab && IsBoardRow(stock)) {
      boards->push_back(&row);
      continue;
    }
    if (leaderRule ? IsLeaderStockRow(stock) : IsMarketStockRow(stock)) stocks->push_back(&row);
  }
}

std::vector<LeaderRecord> TopBoards(std::vector<const LeaderRecord*> boards) {
  std::vector<LeaderRecord> shown;
  // The selection cuts its list to five, so it works on a copy and leaves the full set for the
  // second ranking. Thirty boards give ten rows, three boards give six, and one board may appear
  // in both groups.
  std::vector<const LeaderRecord*> byLeader = boards;
  SelectPointers(byLeader, 5, [](const LeaderRecord* a, const LeaderRecord* b) {
    return LeaderBefore(*a, *b, &LeaderRecord::leaderVsMarket);
  });
  for (const LeaderRecord* r : byLeader) {
    shown.push_back(*r);
    shown.back().group = kLeaderTopGroup;
  }
  SelectPointers(boards, 5, [](const LeaderRecord* a, const LeaderRecord* b) {
    return LeaderBefore(*a, *b, &LeaderRecord::dragonIndex);
  });
  for (const LeaderRecord* r : boards) {
    shown.push_back(*r);
    shown.back().group = kDragonTopGroup;
  }
  return shown;
}

// The live list tests only the day's change and the dragon figure, not the cost deviation that
// PassesOversold requires. A change of -2 with a dragon figure of 0.3 is kept; a change of 0.5 is
// not.
std::vector<LeaderRecord> OversoldShown(const std::vector<const LeaderRecord*>& stocks) {
  std::vector<const LeaderRecord*> candidates;
  for (const LeaderRecord* r : stocks)
    if (r->changePercent <= 0.0001f && r->dragonIndex >= 0.0001f) candidates.push_back(r);
  SelectPointers(candidates, 100, [](const LeaderRecord* a, const LeaderRecord* b) {
    return LeaderBefore(*a, *b, &LeaderRecord::dragonIndex);
  });
  std::vector<LeaderRecord> shown;
  shown.reserve(candidates.size());
  for (const LeaderRecord* r : candidates) shown.push_back(*r);
  return shown;
}

// Gives the order that the binary search in BoardMemberRows depends on.
void SortByMarketCode(std::vector<LeaderRecord>& rows) { std::sort(rows.begin(), rows.end(), ByMarketCode); }

namespace {

// fn(stock) for each member of the board that has a stock object, in the
// member list's order.
template <class Fn>
void EachMember(IBoardData* board, IStkReceiver* receiver, IStockObject* boardStock, Fn&& fn) {
  if (!board || !boardStock) return;
  char* members = nullptr;
  const int m = board->GetBoardStocks(boardStock->GetStockName(), &members);
  EachSlot(members, m, kCodeSlot, [board](void** p) { board->FreeBuffer2(p); }, [&](const std::string& code) {
    if (IStockObject* stock = LookupStockByCode(receiver, code.c_str())) fn(stock);
  });
}

}  // namespace

// sortedMembers must have gone through SortByMarketCode, or the search can miss rows. The result
// follows the board's member list, and members without a row are left out.
std::vector<LeaderRecord> BoardMemberRows(IBoardData* board, IStkReceiver* receiver, IStockObject* boardStock,
                                          const std::vector<LeaderRecord>& sortedMembers) {
  std::vector<LeaderRecord> out;
  EachMember(board, receiver, boardStock, [&](IStockObject* stock) {
    // The key needs nothing but its stock, since ByMarketCode reads only the code.
    LeaderRecord key{stock};
    const auto it = std::lower_bound(sortedMembers.begin(), sortedMembers.end(), key, ByMarketCode);
    // lower_bound returns the next code when there is no match, so the stock itself is compared as
    // well.
    if (it != sortedMembers.end() && it->stock == stock) out.push_back(*it);
  });
  return out;
}

std::vector<LeaderRecord> BoardMemberRows(IBoardData* board, IStkReceiver* receiver, IStockObject* boardStock,
                                          const CLeaderTable& table, bool leaderRule) {
  std::vector<LeaderRecord> out;
  EachMember(board, receiver, boardStock, [&](IStockObject* stock) {
    if (!(leaderRule ? CLeaderTable::IsLeaderStockRow(stock) : CLeaderTable::IsMarketStockRow(stock))) return;
    // A lookup with find leaves the table unchanged, whereas RowOf would add an empty row for an
    // unknown member.
    const auto it = table.Rows().find(stock);
    if (it != table.Rows().end()) out.push_back(it->second);
  });
  return out;
}
