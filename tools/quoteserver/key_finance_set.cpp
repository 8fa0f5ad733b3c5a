/*
 * Makes up a share's quarterly reports from hashes of its key, the year and the quarter, so the
 * same share and market give the same figures again. KeyFinanceReports draws the year's ratios
 * first and derives four cumulative quarters from them, with the share counts in force at the
 * quarter's end. PublicationDate then decides whether a report is already out on the open date.
 * The figures hang together because profit, equity, assets and income are derived from one another
 * before they are rounded into the record.
 */
#include "key_finance_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "market_time.h"
#include "noise.h"

namespace quill::quoteserver {

namespace {

// Separate streams keep the draws for the year, the quarter and the publication day apart for one
// key. Changing a number or the order changes the generated reports.
enum Stream : uint64_t { kYear = 0x4B46, kQuarter, kPublished };

// Month and day as one number, added to year * 10000: 2023 and the last entry give 20231231.
constexpr int kQuarterEnds[] = {331, 630, 930, 1231};

// The day its report comes out: some days after the quarter's end, the
// annual one latest.
int PublicationDate(const market::Security& s, int end, int quarter) {
  static const int kFrom[] = {10, 36, 10, 60};
  static const int kSpread[] = {20, 26, 21, 59};
  const uint64_t h = market::Hash(s.key, kPublished, uint64_t(end));
  // The sum is made in day numbers so that it crosses months and years properly: 60 days after
  // 20231231 is 20240229.
  const int64_t days = mkt::DaysFromCivil(end / 10000, end / 100 % 100, end % 100) + kFrom[quarter] +
                       int64_t(market::Below(h, uint32_t(kSpread[quarter])));
  int y, m, d;
  mkt::CivilFromDays(days, y, m, d);
  return y * 10000 + m * 100 + d;
}

int64_t Round(double v) { return int64_t(std::llround(v)); }
// Clamping comes before the cast because converting a double outside the int32 range is undefined.
int32_t Round32(double v) { return int32_t(std::clamp(std::round(v), -2147483647.0, 2147483647.0)); }

}  // namespace

std::vector<KeyFinanceRecord> KeyFinanceReports(const market::CMarket& market, const market::Security& s) {
  std::vector<KeyFinanceRecord> out;
  if (s.kind != market::SecurityKind::kAShare && s.kind != market::SecurityKind::kBShare) return out;
  const int open = market.OpenDate();
  const std::vector<market::ExRights>& events = market.Events(s);
  for (int year = s.listDate / 10000; year <= open / 10000; ++year) {
    // The year's business: a price-earnings level, book value, leverage
    // and growth; the quarters report it cumulatively.
    const uint64_t y = market::Hash(s.key, kYear, uint64_t(year));
    const double pe = 12.0 + 30.0 * market::Unit(y);
    const double pb = 1.2 + 3.5 * market::Unit(market::Mix64(y ^ 1));
    const double debt = 0.25 + 0.6 * market::Unit(market::Mix64(y ^ 2));
    const double margin = 0.06 + 0.25 * market::Unit(market::Mix64(y ^ 3));
    const double growth = -0.3 + 0.9 * market::Unit(market::Mix64(y ^ 4));
    const double level = s.baseLevel * (1.0 + 0.3 * market::Signed(market::Mix64(y ^ 5)));
    for (int q = 0; q < 4; ++q) {
      const int end = year * 10000 + kQuarterEnds[q];
      // Quarters that ended before the listing are left out: a share listed on 20200415 starts
      // with the report of 20200630.
      if (end < s.listDate) continue;
      const int published = PublicationDate(s, end, q);
      if (published > open) continue;
      const uint64_t h = market::Hash(s.key, kQuarter, uint64_t(year * 4 + q));
      // Quarters are cumulative, so the second starts from 2 / 4 = 0.5 of the year, and a draw of
      // 0.5 leaves it there. With a level of 12 and a price-earnings ratio of 24, earnings are
      // then 0.25 yuan, stored as 2500.
      const double part = double(q + 1) / 4.0 * (0.9 + 0.2 * market::Unit(h));
      const double total = double(market::TotalSharesOn(s, events, end));
      const double tradable = double(market::TradableSharesOn(s, events, end));
      const double eps = level / pe * part;  // yuan, year to date
      // Book value is a balance and not a flow, so it is not multiplied by part.
      const double nav = level / pb;
      const double equity = nav * total;
      const double assets = equity / (1.0 - debt);
      const double profit = eps * total;
      const double income = profit / margin;

      KeyFinanceRecord r;
      // Fields not set below go out as zeros.
      std::memset(static_cast<void*>(&r), 0, sizeof r);
      r.m_header.m_dwStockId = s.stkId;
      r.m_header.m_dwDate = uint32_t(end);
      r.m_header.m_wPriceWord = s.decimals >= 3 ? 5 : 4;
      r.m_dwReportDate = uint32_t(published);
      r.m_nValues1[0] = Round(total / 100.0);
      r.m_nValues1[1] = Round(tradable / 100.0);
      // Tradable shares divided by an average holding give the number of holders, a plain count
      // and not in hundreds.
      r.m_nValues1[2] = Round(tradable / (3000.0 + 9000.0 * market::Unit(market::Mix64(h ^ 1))));
      r.m_nValues2[0] = Round32(eps * 10000.0);
      r.m_nValues2[1] = Round32(nav * 10000.0);
      r.m_nValues2[2] = Round32(nav * (0.05 + 0.35 * market::Unit(market::Mix64(y ^ 6))) * 10000.0);
      r.m_nValues3[0] = Round(assets / 100.0);
      r.m_nValues3[2] = Round(equity / 100.0);
      // Taken from the two rounded figures, so that liabilities and equity add up exactly to
      // assets; both must be set first.
      r.m_nValues3[1] = r.m_nValues3[0] - r.m_nValues3[2];
      r.m_nValues3[3] = Round(equity * (0.1 + 0.4 * market::Unit(market::Mix64(y ^ 7))) / 100.0);
      r.m_nValues3[4] = Round(income / 100.0);
      // Gross profit is 1.8 times the net margin, held to 90 percent of income: a margin of 0.2
      // gives 0.36.
      r.m_nValues3[5] = Round(income * std::min(0.9, margin * 1.8) / 100.0);
      r.m_nValues3[6] = Round(profit / 100.0);
      r.m_nValues3[7] = Round(profit * (-0.05 + 0.25 * market::Unit(market::Mix64(h ^ 2))) / 100.0);
      // A growth of 0.25 is 25 percent and is stored as 25000.
      r.m_nValues4[2] = Round32(growth * 100.0 * 1000.0);
      r.m_nValues4[3] = Round32(profit / equity * 100.0 * 1000.0);
      r.m_nValues4[4] = Round32(debt * 100.0 * 1000.0);
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace quill::quoteserver
