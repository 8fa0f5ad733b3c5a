/*
 * Folds one pushed packet into the per-stock quote map. The kind selects the record layout, each
 * record is resolved to its stock through the receiver, and records without a stock are skipped. A
 * record changes only the fields it carries, so an entry builds up over packets of several kinds.
 * Board changes go to the separate live map instead, under its lock.
 */
#include "fund_flow_quotes.h"

#include <cstring>
#include <vector>

#include "decision_quotes.h"
#include "flow_analysis.h"
#include "stock_objects.h"

namespace {

// The stock of a look-up, without the reference the receiver hands out.
IStockObject* Unheld(IStockObject* stock) {
  if (stock) stock->Release();
  return stock;
}

}  // namespace

bool MergeFundFlowPacket(FundFlowTool tool, unsigned kind, const RcvDataPacket* packet, IStkReceiver* receiver,
                         StockMap<FundFlowQuote>& quotes, LiveChanges* live) {
  if (!packet || !receiver) return false;
  const uint32_t count = packet->m_nCount;
  const void* records = packet->m_pRecords;
  // An empty packet may come without records and still reaches its case, where a report counts as
  // merged but a server-sort packet does not.
  if (count && !records) return false;
  const bool plateDuty = tool == FundFlowTool::kPlateDuty;
  switch (kind) {
    case DATAKIND_REPORT: {
      const auto* r = static_cast<const report_t*>(records);
      for (uint32_t i = 0; i < count; ++i) {
        // One byte longer than the key and zeroed, so a code that fills all its bytes is still
        // terminated.
        char code[kStockKeySize + 1] = {};
        std::memcpy(code, r[i].m_szCode, kStockKeySize);
        IStockObject* stock = Unheld(receiver->GetStockByMarketCode(code));
        if (!stock) continue;
        FundFlowQuote& q = quotes[stock];
        q.price = r[i].m_fNew;
        const float reference = stock->GetInfoNumber();
        // Avoids dividing by a reference of zero, in which case the earlier percentage stays. A
        // price of 10.5 against 10 gives 5.
        if (reference > 0.0001f) q.changePercent = (q.price - reference) / reference * 100;
      }
      return true;
    }
    case DATAKIND_SERVERSORT: {
      const auto* r = static_cast<const ServerSortRecord*>(records);
      // Gathered first, so that the lock is taken once and not held during the receiver look-ups.
      std::vector<std::pair<IStockObject*, float>> changes;
      for (uint32_t i = 0; i < count; ++i) {
        const uint16_t field = r[i].m_wKind;
        float FundFlowQuote::*slot = nullptr;
        switch (field) {
          case 123: if (!plateDuty) slot = &FundFlowQuote::price; break;
          case 127: if (!plateDuty) slot = &FundFlowQuote::changePercent; break;
          case 129: slot = &FundFlowQuote::turnover; break;
          case 166: slot = &FundFlowQuote::lift; break;
          case 167: slot = &FundFlowQuote::follow; break;
          case 168: slot = &FundFlowQuote::bottom; break;
          case 169: slot = &FundFlowQuote::supplyDemand; break;
          case 185: slot = &FundFlowQuote::mainFund; break;
          case 170: break;
          // Goes on with the next record, as continue here belongs to the loop and not to the
          // switch.
          default: continue;
        }
        // Field 170 has no slot and passes only with a live map to take it; a raw 2500 is then
        // kept as 2.5. 123 and 127 end here for kPlateDuty.
        if (!slot && !(field == 170 && plateDuty && live)) continue;
        IStockObject* stock = Unheld(receiver->GetStockById(r[i].m_dwStockId));
        if (!stock) continue;
        if (slot) {
          quotes[stock].*slot = float(ServerSortValue(r[i]));
        } else {
          // The scale byte is not used for the change of the day.
          changes.emplace_back(stock, float(double(r[i].m_nValue) * 0.001));
        }
      }
      if (!changes.empty()) {
        std::lock_guard<std::mutex> hold(live->lock);
        // In record order, so the last of several changes for one stock wins.
        for (const auto& [stock, v] : changes) live->changes[stock] = v;
      }
      return count > 0;
    }
    case DATAKIND_FUNDFLOW_MIN: {
      // The packet's own kind must agree too, since it vouches for the record size used as the
      // stride below.
      if (!plateDuty || packet->m_nKind != DATAKIND_FUNDFLOW_MIN) return false;
      const auto* bytes = static_cast<const uint8_t*>(records);
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = bytes + size_t(i) * kWav2CjSize;
        uint32_t id;
        // Copied bytewise because a record inside the byte array need not be aligned for a
        // uint32_t.
        std::memcpy(&id, r, sizeof id);
        if (IStockObject* stock = Unheld(receiver->GetStockById(id)))
          quotes[stock].mainFund = float(CalcFundFlowAmount(r, 4));
      }
      return true;
    }
    case DATAKIND_FUNDACTION: {
      if (packet->m_nKind != DATAKIND_FUNDACTION) return false;
      const auto* r = static_cast<const SQuillCjData*>(records);
      for (uint32_t i = 0; i < count; ++i) {
        IStockObject* stock = Unheld(receiver->GetStockById(r[i].m_dwStockId));
        if (!stock) continue;
        // Starts fresh for each record, so nothing carries over from the stock before; only four
        // results are taken and the entry's price, turnover and mainFund stay.
        DecisionQuote d;
        ApplyFundAction(d, r[i]);
        FundFlowQuote& q = quotes[stock];
        q.supplyDemand = d.supplyDemand;
        q.lift = d.lift;
        q.follow = d.follow;
        q.bottom = d.bottom;
      }
      return true;
    }
    default:
      return false;
  }
}
