// The quarterly reports of the synthetic market's shares (data set 125,
// kind 57): for each quarter since listing, at most five years back, that
// was published by the open date, one key-financial record. Its header date
// is the quarter's end and its order date the publication, some weeks
// after it (an annual report may come after the next year's first
// quarter). Figures follow the share's price level: earnings per share so
// that the price is 8 to 40 times a year's earnings, net assets so that it
// is 1 to 5 times them, and the year-to-date amounts from those.
//
// Scales of the record: shares in hundreds, amounts in hundreds of yuan,
// per-share figures in 1/10000 yuan, ratios in 1/1000 percent.
#pragma once

#include <vector>

#include "market.h"
#include "packet_records.h"

namespace quill::quoteserver {

// Oldest first; none for indices, boards and funds.
std::vector<KeyFinanceRecord> CompanyReports(const market::Security& s, int openDate);

}  // namespace quill::quoteserver
