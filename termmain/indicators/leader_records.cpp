/*
 * Works on records in ascending order of date, then time. JoinLtRecords builds such a list from a
 * history and one pushed record, and LtzbValue searches it and takes a mean. Both use Before for
 * the order, so a list sorted in another way would give LtzbValue the wrong record. Level turns a
 * value into the index for both the picture table and the label tables, which keeps the two in
 * step.
 */
#include "leader_records.h"

#include <algorithm>
#include <cstdio>

namespace {

bool Before(const SQuillLtData& a, uint32_t date, uint32_t time) {
  return a.m_dwDate < date || (a.m_dwDate == date && a.m_dwTime < time);
}

// 0 below the lower threshold, 1 between, 2 above the upper.
int Level(int threshold, float value) {
  // A value equal to a bound counts as between: with threshold 1, both 40 and 50 give 1, and 50.01
  // gives 2.
  const float upper = threshold ? 50.0f : 45.0f, lower = threshold ? 40.0f : 30.0f;
  return value > upper ? 2 : value < lower ? 0 : 1;
}

}  // namespace

float LtzbValue(const std::vector<SQuillLtData>& records, uint32_t date, int column, int n) {
  constexpr uint32_t kEndOfDay = 235959;
  auto at = std::lower_bound(records.begin(), records.end(), 0,
                             [&](const SQuillLtData& r, int) { return Before(r, date, kEndOfDay); });
  int last = int(at - records.begin());
  // The search stops at the first record not before the end of the date, so without an exact match
  // the wanted one is a step back. With records of days 2 and 4, asking for day 3 finds index 1
  // and steps to 0; asking for day 1 steps to -1.
  if (at == records.end() || at->m_dwDate != date || at->m_dwTime != kEndOfDay) --last;
  if (last < 0) return 0;
  n = std::max(n, 0);
  // With last 5 and n 3 the window is 2 to 5, four records; with last 1 it is 0 to 1, two records.
  const int first = std::max(0, last - n);
  double sum = 0;
  for (int i = first; i <= last; ++i) sum += records[size_t(i)].m_nValues[column ? 1 : 0] * 0.01;
  return float(sum / (last - first + 1));
}

std::string LtzbPicturePath(const std::string& workFolder, int threshold, float value) {
  static const char* const kPictures[3] = {"ViewSet/LTZB_LW.jpg", "ViewSet/LTZB_GF.jpg", "ViewSet/LTZB_LT.jpg"};
  std::string path = workFolder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + kPictures[Level(threshold, value)];
}

std::string LtzbLabelText(int threshold, float value) {
  static const char* const kBoards[3] = {"龙尾板块：%.2f", "跟风板块：%.2f", "龙头板块：%.2f"};
  static const char* const kShares[3] = {"龙尾：%.2f", "跟风：%.2f", "龙头：%.2f"};
  char text[64];
  std::snprintf(text, sizeof text, (threshold ? kBoards : kShares)[Level(threshold, value)], double(value));
  return text;
}

void JoinLtRecords(const SQuillLtData* history, int count, const SQuillLtData* latest,
                   std::vector<SQuillLtData>& out) {
  out.assign(history, history + (history && count > 0 ? count : 0));
  // A stable sort keeps records of equal date and time in the order they came.
  std::stable_sort(out.begin(), out.end(), [](const SQuillLtData& a, const SQuillLtData& b) {
    return Before(a, b.m_dwDate, b.m_dwTime);
  });
  // A push of a day the history holds already is that day's record again.
  if (latest && (out.empty() || out.back().m_dwDate < latest->m_dwDate)) out.push_back(*latest);
}
