// A local database as a full after-hours download leaves it: for each of a
// number of stocks (SHHQ600000, SHHQ600001, ...) its day bars, fund-flow
// and fund-behaviour days over the same trading days, and two ex-rights
// records, every value derived from the stock and the day so that a
// reader that mixes up stocks or days is caught.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "database.h"
#include "packet_builder.h"
#include "stock_info.h"

namespace dayhistory {

inline std::string CodeOf(int stock) {
  char code[16];
  std::snprintf(code, sizeof code, "SHHQ%06d", 600000 + stock);
  return code;
}

inline CStockInfo InfoOf(int stock) {
  CStockInfo info;
  info.SetMarketStkCode(CodeOf(stock).c_str());
  info.ResolveTypeAndMarket();
  info.SetStkID(uint32_t(stock + 1));
  return info;
}

// Trading days from 2023-01-02 on, five a week.
inline std::vector<uint32_t> TradingDays(int days) {
  std::vector<uint32_t> out;
  int y = 2023, m = 1, d = 2, weekday = 1;  // a Monday
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  while (int(out.size()) < days) {
    if (weekday <= 5) out.push_back(uint32_t(y * 10000 + m * 100 + d));
    weekday = weekday % 7 + 1;
    if (++d > kMonthDays[m - 1] + (m == 2 && y % 4 == 0)) {
      d = 1;
      if (++m > 12) m = 1, ++y;
    }
  }
  return out;
}

inline kdata_t DayBar(int stock, int day, uint32_t date) {
  kdata_t bar{};
  SetStockKey(bar.m_szCode, CodeOf(stock));
  bar.m_date = date;
  const float base = 5.0f + float(stock % 97) + float(day % 23) * 0.1f;
  bar.m_fOpen = base;
  bar.m_fHigh = base + 0.5f;
  bar.m_fLow = base - 0.4f;
  bar.m_fClose = base + float(day % 5) * 0.05f;
  bar.m_fVolume = float(10000 + stock * 7 + day * 13);
  bar.m_fAmount = bar.m_fVolume * bar.m_fClose;
  return bar;
}

// A day record of a kind keyed by stock id, stamped at the close.
template <class Record>
Record DayRecord(int stock, uint32_t date) {
  Record r{};
  r.m_dwStockId = uint32_t(stock + 1);
  r.m_dwDate = date;
  r.m_dwTime = 150000;
  return r;
}

inline SWav2CjData FlowDay(int stock, int day, uint32_t date) {
  SWav2CjData r = DayRecord<SWav2CjData>(stock, date);
  for (int g = 0; g < 7; ++g) {
    r.m_groups[g].m_nCount1 = stock + g + day;
    r.m_groups[g].m_nAmount1 = int64_t(stock) * 1000 + day * 10 + g;
    r.m_groups[g].m_nAmount2 = int64_t(day) * 1000 + stock * 10 + g;
  }
  return r;
}

inline SQuillCjData BehaviourDay(int stock, int day, uint32_t date) {
  SQuillCjData r = DayRecord<SQuillCjData>(stock, date);
  for (int v = 0; v < 10; ++v) r.m_nValues[v] = (stock * 31 + day * 17 + v * 7) % 1000 - 300;
  return r;
}

// The two ex-rights events of a stock, on its 60th and 180th day.
inline std::vector<drdata_t> ExRights(int stock, const std::vector<uint32_t>& dates) {
  std::vector<drdata_t> out;
  for (size_t at : {size_t(60), size_t(180)}) {
    if (at >= dates.size()) continue;
    drdata_t r{};
    SetStockKey(r.m_szCode, CodeOf(stock));
    r.m_date = dates[at];
    r.m_fRatio1 = 0.1f + float(stock % 3) * 0.05f;
    r.m_fRatio2 = 1.0f + float(at) / 1000.0f;
    out.push_back(r);
  }
  return out;
}

// Stores the history of the stocks, a packet per stock and kind as the
// download stores them; false when a packet was refused.
inline bool StoreHistory(CStDatabase* db, int stocks, int days) {
  if (!db) return false;
  const std::vector<uint32_t> dates = TradingDays(days);
  for (int s = 0; s < stocks; ++s) {
    std::vector<kdata_t> bars;
    std::vector<SWav2CjData> flow;
    std::vector<SQuillCjData> behaviour;
    for (int d = 0; d < days; ++d) {
      bars.push_back(DayBar(s, d, dates[size_t(d)]));
      flow.push_back(FlowDay(s, d, dates[size_t(d)]));
      behaviour.push_back(BehaviourDay(s, d, dates[size_t(d)]));
    }
    const std::string code = CodeOf(s);
    auto p1 = RecordPacket(DATAKIND_KDATA, bars, code.c_str());
    auto p2 = RecordPacket(DATAKIND_FUNDFLOW_DAY, flow, code.c_str());
    auto p3 = RecordPacket(DATAKIND_FUNDACTION_DAY, behaviour, code.c_str());
    auto p4 = RecordPacket(DATAKIND_EXRIGHTS, ExRights(s, dates), code.c_str());
    for (auto* p : {&p1, &p2, &p3, &p4})
      if (db->StoreRcvDataPacket(AsPacket(*p)) <= 0) return false;
  }
  return true;
}

}  // namespace dayhistory
