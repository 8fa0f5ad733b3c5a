/*
 * Makes up a share's quarterly figures from hashes of its key, the year and the quarter, so that
 * the same security yields the same reports on every call. CompanyReports walks the quarters and
 * filters them by listing and publication date; ReportOf then derives the balance sheet from the
 * price level and the income lines from YearToDate, which scales AnnualEarnings.
 */
#include "company_reports.h"

#include <cmath>
#include <cstring>

#include "noise.h"

namespace quill::quoteserver {
namespace {

using market::Hash;
using market::Security;
using market::Signed;
using market::Unit;

enum : uint64_t { kEarnings = 0xE1, kYear = 0xE2, kQuarter = 0xE3, kAssets = 0xE4, kDebt = 0xE5, kMargin = 0xE6,
                  kPublished = 0xE7, kHolders = 0xE8, kReserve = 0xE9, kLoss = 0xEA };

constexpr int kQuarterEnds[4] = {331, 630, 930, 1231};
constexpr int kYearsBack = 5;

// The publication of a quarter's report: Q1 and the annual report in April
// (the annual one possibly after the next Q1), Q2 in August, Q3 in October.
int Publication(const Security& s, int year, int quarter) {
  const uint64_t h = Hash(s.key, kPublished, uint64_t(year), uint64_t(quarter));
  switch (quarter) {
    case 0: return year * 10000 + 415 + int(h % 15);
    case 1: return year * 10000 + 815 + int(h % 15);
    case 2: return year * 10000 + 1018 + int(h % 12);
    default: return (year + 1) * 10000 + 410 + int(h % 20);
  }
}

// A year's earnings per share in yuan; one share in twelve loses money.
double AnnualEarnings(const Security& s, int year) {
  const double pe = 8.0 + 32.0 * Unit(Hash(s.key, kEarnings));
  const double eps = s.baseLevel / pe * (1.0 + 0.3 * Signed(Hash(s.key, kYear, uint64_t(year))));
  // The loss is drawn per year without the quarter, so the four reports of a year share one sign.
  return Unit(Hash(s.key, kLoss, uint64_t(year))) < 1.0 / 12 ? -0.3 * eps : eps;
}

double YearToDate(const Security& s, int year, int quarter) {
  const double wobble = 1.0 + 0.08 * Signed(Hash(s.key, kQuarter, uint64_t(year), uint64_t(quarter)));
  // quarter counts from 0, so quarter 1 carries 2/4 of the year's earnings before the wobble.
  return AnnualEarnings(s, year) * (quarter + 1) / 4.0 * wobble;
}

int64_t Hundreds(double v) { return int64_t(std::llround(v / 100.0)); }
int32_t Scaled(double v, double scale) { return int32_t(std::lround(v * scale)); }

KeyFinanceRecord ReportOf(const Security& s, int year, int quarter) {
  KeyFinanceRecord r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.m_header.m_dwStockId = s.stkId;
  r.m_header.m_dwDate = uint32_t(year * 10000 + kQuarterEnds[quarter]);
  r.m_header.m_wPriceWord = 4;
  r.m_dwOrderDate = uint32_t(Publication(s, year, quarter));

  const double shares = double(s.totalShares);
  const double eps = YearToDate(s, year, quarter);
  const double pb = 1.0 + 4.0 * Unit(Hash(s.key, kAssets));
  const double nav = s.baseLevel / pb * (1.0 + 0.04 * (year - 2015));
  const double debt = s.industry == 0 ? 0.9 + 0.05 * Unit(Hash(s.key, kDebt)) : 0.25 + 0.5 * Unit(Hash(s.key, kDebt));
  const double margin = 0.05 + 0.25 * Unit(Hash(s.key, kMargin));
  const double equity = nav * shares;
  // debt stays below 1 in both branches of its choice, which keeps this division finite: a debt
  // share of 0.75 makes assets four times the equity.
  const double assets = equity / (1.0 - debt);
  const double profit = eps * shares;
  // The absolute value keeps income positive in a loss year; both years use the same margin, so
  // the growth ratio below follows the earnings alone.
  const double income = std::fabs(profit) / margin;
  const double lastIncome = std::fabs(YearToDate(s, year - 1, quarter) * shares) / margin;

  r.m_nValues1[0] = int64_t(s.totalShares / 100);
  r.m_nValues1[1] = int64_t(s.tradableShares / 100);
  r.m_nValues1[2] = int64_t(20000 + shares / (20000.0 + 180000.0 * Unit(Hash(s.key, kHolders, uint64_t(year)))));
  r.m_nValues2[0] = Scaled(eps, 10000);
  r.m_nValues2[1] = Scaled(nav, 10000);
  r.m_nValues2[2] = Scaled(nav * (0.1 + 0.3 * Unit(Hash(s.key, kReserve, uint64_t(year)))), 10000);
  r.m_nValues3[0] = Hundreds(assets);
  r.m_nValues3[1] = Hundreds(assets - equity);
  r.m_nValues3[2] = Hundreds(equity);
  r.m_nValues3[3] = Hundreds(equity * (0.05 + 0.3 * Unit(Hash(s.key, kReserve))));
  r.m_nValues3[4] = Hundreds(income);
  r.m_nValues3[5] = Hundreds(income * margin * 1.4);
  r.m_nValues3[6] = Hundreds(profit);
  r.m_nValues3[7] = Hundreds(profit * 0.15 * Signed(Hash(s.key, kMargin, uint64_t(year), uint64_t(quarter))));
  // Income of 1.1 times last year's gives 10 percent, stored as 10000; without income last year
  // the growth is 0.
  r.m_nValues4[2] = Scaled(lastIncome > 0 ? (income / lastIncome - 1.0) * 100.0 : 0.0, 1000);
  r.m_nValues4[3] = Scaled(equity > 0 ? profit / equity * 100.0 : 0.0, 1000);
  r.m_nValues4[4] = Scaled(debt * 100.0, 1000);
  return r;
}

}  // namespace

std::vector<KeyFinanceRecord> CompanyReports(const Security& s, int openDate) {
  std::vector<KeyFinanceRecord> out;
  if (s.kind != market::SecurityKind::kAShare && s.kind != market::SecurityKind::kBShare) return out;
  const int openYear = openDate / 10000;
  for (int year = openYear - kYearsBack; year <= openYear; ++year) {
    for (int quarter = 0; quarter < 4; ++quarter) {
      const int end = year * 10000 + kQuarterEnds[quarter];
      // Skipping instead of stopping matters: with the open date 20240420, an annual report for
      // 2023 due on 20240425 is left out, while the first quarter of 2024, published on 20240416,
      // still goes in.
      if (end < s.listDate || Publication(s, year, quarter) > openDate) continue;
      out.push_back(ReportOf(s, year, quarter));
    }
  }
  return out;
}

}  // namespace quill::quoteserver
