// Key financial data (dynamic id 125, kind 57) of the loopback server: each
// share's quarterly reports from its listing on, those published by the
// open date. The header's date is the quarter's end, the date at 14 the
// day of publication after it; the figures are scaled as the terminal reads
// them (shares and amounts in hundreds, per-share values in 1/10000 yuan,
// ratios in 1/1000 percent) and follow the share's price level and shares.
#pragma once

#include <vector>

#include "market.h"
#include "packet_records.h"

namespace quill::quoteserver {

// Oldest first; none for a security that is not a share.
std::vector<KeyFinanceRecord> KeyFinanceReports(const market::CMarket& market, const market::Security& s);

}  // namespace quill::quoteserver
