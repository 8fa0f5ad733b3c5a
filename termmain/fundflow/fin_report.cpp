/*
 * Filters a stock's key finance records down to quarter-end reports, orders them, looks one up by
 * date and turns it into display text. The calls build on one another: the vector from
 * QuarterReports goes through SortReportsForSearch before FindReport, because the search compares
 * by the same pair of dates that the sort orders by. The index found selects the record that
 * FinReportTitle and FormatFinItem format. Nothing is kept between calls, so each result depends
 * on the arguments alone.
 */
#include "fin_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "binary_search.h"
#include "string_printf.h"

namespace {

// Dates are YYYYMMDD numbers, so 20240331 % 10000 gives 331. The leading zero is gone, which is
// why the cases below have three digits.
uint32_t Mmdd(const KeyFinanceRecord& r) { return r.m_header.m_dwDate % 10000; }

// Quarters covered by a report: 1 for the first quarter's up to 4 for a year.
int Quarters(const KeyFinanceRecord& r) {
  switch (Mmdd(r)) {
    case 331: return 1;
    case 630: return 2;
    case 930: return 3;
    default: return 4;
  }
}

// Near zero in colour 18, above it 17, below it 25.
int SignColour(double v, double epsilon) {
  if (std::fabs(v) < epsilon) return 18;
  return v > epsilon ? 17 : 25;
}

// Both dates are compared with the one key, order date first. For key 20240430, a report ordered
// on 20240430 but dated 20240331 ties on the first and sorts before the key on the second, so the
// search lands just behind it.
int CompareReportKey(const void* key, const void* element) {
  const uint32_t k = *static_cast<const uint32_t*>(key);
  const auto* r = static_cast<const KeyFinanceRecord*>(element);
  const uint32_t order = r->m_dwOrderDate, date = r->m_header.m_dwDate;
  if (k != order) return k < order ? -1 : 1;
  if (k != date) return k < date ? -1 : 1;
  return 0;
}

constexpr const char* kAmountLabels[8] = {"资产总计(万元)",   "负债合计(万元)",     "股东权益合计(万元)",
                                          "资本公积金(万元)", "主营业务收入(万元)", "主营业务利润(万元)",
                                          "净利润(万元)",     "投资收益(万元)"};
constexpr const char* kRatioLabels[3] = {"主营业务收入增长率(%)", "净资产收益率(%)", "资产负债比率(%)"};

}  // namespace

bool IsQuarterEndReport(const KeyFinanceRecord& r) {
  const uint32_t mmdd = Mmdd(r);
  return mmdd == 331 || mmdd == 630 || mmdd == 930 || mmdd == 1231;
}

std::vector<KeyFinanceRecord> QuarterReports(const KeyFinanceRecord* records, int count) {
  std::vector<KeyFinanceRecord> out;
  // The pointer is tested in the loop condition, so null records give an empty vector whatever the
  // count.
  for (int i = 0; records && i < count; ++i)
    if (IsQuarterEndReport(records[i])) out.push_back(records[i]);
  return out;
}

void SortReportsForSearch(std::vector<KeyFinanceRecord>& reports) {
  std::stable_sort(reports.begin(), reports.end(), [](const KeyFinanceRecord& a, const KeyFinanceRecord& b) {
    if (a.m_dwOrderDate != b.m_dwOrderDate) return a.m_dwOrderDate < b.m_dwOrderDate;
    return a.m_header.m_dwDate < b.m_header.m_dwDate;
  });
}

// With order dates 20240430 and 20240830, key 20240601 would go in at 1, and the step back gives
// 0. A key before the first report steps back to -1, which callers must handle as on an empty
// list.
int FindReport(const std::vector<KeyFinanceRecord>& sorted, uint32_t key) {
  if (sorted.empty()) return -1;
  int pos = 0;
  if (!BinarySearch(sorted.data(), sizeof(KeyFinanceRecord), int(sorted.size()), &key, &pos, CompareReportKey))
    --pos;
  if (pos >= int(sorted.size())) pos = int(sorted.size()) - 1;
  return pos;
}

std::string FinReportTitle(const KeyFinanceRecord& r) {
  const char* season = "年";
  switch (Mmdd(r)) {
    case 331: season = "春"; break;
    case 630: season = "中"; break;
    case 930: season = "秋"; break;
    default: break;
  }
  return quill::StringPrintf("最新报表：%d年%s报", int(r.m_header.m_dwDate / 10000), season);
}

FinItem FormatFinItem(const KeyFinanceRecord& r, int item, double price) {
  FinItem out;
  const bool noReport = r.m_header.m_dwDate == 0;
  // Leaves the label alone, so the helpers below can set it before deciding that there is no value
  // to show.
  auto dashes = [&out] {
    out.value = "--";
    out.valueColour = 25;
  };
  // The raw count is in hundredths: 250000000 becomes 2500000 and prints as "250万", while exactly
  // 10000 stays unshortened.
  auto shares = [&](const char* label, int64_t hundreds) {
    out.label = label;
    out.valueColour = 17;
    if (noReport) return dashes();
    const double v = double(hundreds) * 0.01;
    out.value = v > 10000 ? quill::StringPrintf("%.0f万", v * 0.0001) : quill::StringPrintf("%.0f", v);
  };
  auto signedValue = [&](const char* label, double v, double epsilon) {
    out.label = label;
    if (noReport) return dashes();
    out.value = quill::StringPrintf("%.02f", v);
    out.valueColour = SignColour(v, epsilon);
  };
  auto ratio = [&](const char* label, double divisor) {
    out.label = label;
    if (std::fabs(divisor) <= 0.0001) return dashes();
    const double v = price / divisor;
    out.value = quill::StringPrintf("%.0f", v);
    out.valueColour = SignColour(v, 0.0001);
  };
  switch (item) {
    case 1:
      out.label = "基本财务数据";
      out.labelColour = out.valueColour = 17;
      break;
    case 2: shares("总股本(万)", r.m_nValues1[0]); break;
    case 3: shares("流通股本（A股、B股、H股）(万)", r.m_nValues1[1]); break;
    case 4:
      out.label = "股东总数(户)";
      out.valueColour = 17;
      if (noReport) dashes();
      else out.value = std::to_string(r.m_nValues1[2]);
      break;
    case 5: signedValue("每股收益(元)", r.m_nValues2[0] * 0.0001, 0.000001); break;
    case 6: signedValue("每股净资产(元)", r.m_nValues2[1] * 0.0001, 0.0001); break;
    case 7: signedValue("每股未分配利润(元)", r.m_nValues2[2] * 0.0001, 0.0001); break;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: {
      // One index serves both the label table and m_nValues3, so their orders must stay in step.
      const int k = item - 8;
      out.label = kAmountLabels[k];
      if (noReport) {
        dashes();
        break;
      }
      const double v = double(r.m_nValues3[k]) * 0.01;
      // 资本公积金 is shortened only above, the others in either direction.
      const bool large = item == 11 ? v > 10000 : std::fabs(v) > 10000;
      // At -25000 items other than 11 print "-2.50万", but item 11 prints "-25000.00".
      out.value = large ? quill::StringPrintf("%.02f万", v * 0.0001) : quill::StringPrintf("%.02f", v);
      out.valueColour = SignColour(v, 0.0001);
      break;
    }
    case 16:
      out.label = "财务指标：";
      out.labelColour = 18;
      break;
    // Earnings are scaled up to a full year: 0.50 after two quarters counts as 1.00, so a price of
    // 12 gives 12. The multiplication comes first and in double, so 4 / 3 is not cut to 1.
    case 17: ratio("市盈率", r.m_nValues2[0] * 0.0001 * 4 / Quarters(r)); break;
    case 18: ratio("市净率", r.m_nValues2[1] * 0.0001); break;
    case 19: case 20: case 21:
      // Items 19 to 21 read entries 2 to 4 of m_nValues4, stored in thousandths: 12500 prints as
      // "12.50".
      signedValue(kRatioLabels[item - 19], r.m_nValues4[2 + (item - 19)] * 0.001, 0.0001);
      break;
    default: break;
  }
  return out;
}
