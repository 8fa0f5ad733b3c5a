// The key financial data of a stock's latest quarterly report (kind 57) as
// the financial page of the K-line corner shows it: which reports count,
// which one is shown, its title and its 21 lines. Colours are the
// profile's colour indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet_records.h"

constexpr int kFinItemCount = 21;

struct FinItem {
  std::string label;  // UTF-8
  std::string value;
  int labelColour = 1;
  int valueColour = 25;
};

// MMDD 0331, 0630, 0930 or 1231.
bool IsQuarterEndReport(const KeyFinanceRecord& r);
// The quarterly reports of the records, in the order given.
std::vector<KeyFinanceRecord> QuarterReports(const KeyFinanceRecord* records, int count);
// The order the report search needs: by order date, then report date
// (both unsigned). The store keeps kind 57 by its header date only.
void SortReportsForSearch(std::vector<KeyFinanceRecord>& reports);
// The report of (order date, report date) equal to the key, else the one
// before where the key would go, the last one past the end; -1 for none.
int FindReport(const std::vector<KeyFinanceRecord>& sorted, uint32_t key);

// "最新报表：%d年%s报" with 春, 中, 秋 or 年.
std::string FinReportTitle(const KeyFinanceRecord& r);
// Line 1 to 21 of the report, with the price of the chart's bar for the
// two ratios.
FinItem FormatFinItem(const KeyFinanceRecord& r, int item, double price);
