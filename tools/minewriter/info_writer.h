// The information files of the synthetic market that 信息决策 reads from
// Data/InfoDecision/ of the terminal's folder: 分红转增 events in folder 2,
// one file a year (20000000 + year · 100 ".dat", 136-byte records), and
// 业绩预增 events in folder 3, one file a quarter (30000000 + year · 100 +
// quarter ".dat", 1188-byte records). A file is the magic 0x0132DB19, the
// record count at byte 12 and the records from byte 32; a record holds the
// market code text (SHHQ600000) at 0 and the date yyyymmdd at 16. Some A shares
// have an event on one of the last few trading days up to the open date;
// everything follows from the seed.
#pragma once

#include <string>

#include "market.h"

namespace quill::minewriter {

struct InfoWriteResult {
  int files = 0;
  int events = 0;
  bool ok = true;
  std::string error;
};

// Writes the files under folder (ending in "/"; 2/ and 3/ made when
// missing); each file is replaced whole.
InfoWriteResult WriteInfoDecisionFiles(const market::CMarket& market, const std::string& folder);

}  // namespace quill::minewriter
