// The paid data set (dynamic id 133, kind 64) of the loopback server: one
// record a month for each share, on the month's last trading day before the
// open date: the header's time numbers the records, the date at 14 is the
// day, the i32 at 18 the month's volume in lots and the float at 22 its
// average close in yuan.
#pragma once

#include <vector>

#include "market.h"
#include "packet_records.h"

namespace quill::quoteserver {

// The months that end in [fromDate, toDate], oldest first; none for a
// security that is not a share.
std::vector<PaidDataRecord> PaidDataRecords(const market::CMarket& market, const market::Security& s, int fromDate,
                                            int toDate);

}  // namespace quill::quoteserver
