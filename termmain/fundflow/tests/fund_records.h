// Fund-flow and behaviour records made to order for the fund windows' tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "packet_records.h"

namespace fundtest {

// A fund-flow record whose class k buys (k + 1) and sells (k + 2) units.
inline SWav2CjData Flow(uint32_t stkId, uint32_t date, uint32_t time, int64_t unit) {
  SWav2CjData r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.m_dwStockId = stkId;
  r.m_dwDate = date;
  r.m_dwTime = time;
  for (int k = 0; k < 7; ++k) {
    r.m_groups[k].m_nAmount1 = unit * (k + 1);
    r.m_groups[k].m_nAmount2 = unit * (k + 2);
    r.m_groups[k].m_nVolume1 = 100 * (k + 1);
    r.m_groups[k].m_nVolume2 = 100 * (k + 2);
  }
  return r;
}

// A behaviour record: 拉升, 跟风, 抄底, 打压, 杀跌, 抛压 in tenths.
inline SQuillCjData Behaviour(uint32_t stkId, uint32_t date, uint32_t time, std::vector<int32_t> six) {
  SQuillCjData r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.m_dwStockId = stkId;
  r.m_dwDate = date;
  r.m_dwTime = time;
  for (size_t k = 0; k < six.size() && k < 6; ++k) r.m_nValues[k] = six[k];
  return r;
}

}  // namespace fundtest
