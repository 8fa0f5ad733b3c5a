// The leader position records: the smoothed value of a date before, at and
// after the records, a negative window, the pictures and labels at their
// thresholds and the latest push joined to the history once.
#include <gtest/gtest.h>

#include "leader_records.h"

namespace {

// Fields not passed in stay zero from the value initialisation. The values are hundredths: 1000 is
// read back as 10. The default time 235959 is the end of the day, so a record of the same date
// with an earlier time does not count as newer in the join test.
SQuillLtData Lt(uint32_t date, int32_t a, int32_t b, uint32_t time = 235959) {
  SQuillLtData r{};
  r.m_dwDate = date;
  r.m_dwTime = time;
  r.m_nValues[0] = a;
  r.m_nValues[1] = b;
  return r;
}

TEST(LeaderRecords, TheValueOfADateIsTheMeanOfItsRecordAndTheOnesBefore) {
  const std::vector<SQuillLtData> records = {Lt(20240102, 1000, 2000), Lt(20240103, 3000, 4000),
                                             Lt(20240105, 5000, 6000)};
  // n is the number of records before the found one that join the mean. With n = 2, 20240105 gives
  // (10 + 30 + 50) / 3 = 30; with n = 5, 20240103 has one record before it and gives (10 + 30) / 2
  // = 20.
  struct Case {
    const char* name;
    uint32_t date;
    int column, n;
    float value;
  } cases[] = {
      {"before the first record", 20240101, 0, 0, 0},
      {"a day held, no smoothing", 20240103, 0, 0, 30},
      {"column B", 20240103, 1, 0, 40},
      {"a day between takes the one before", 20240104, 0, 0, 30},
      {"after the last takes the last", 20240301, 0, 0, 50},
      {"over three records", 20240105, 0, 2, 30},
      {"fewer at the start", 20240103, 0, 5, 20},
      {"a negative window counts none before", 20240105, 0, -3, 50},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(LtzbValue(records, c.date, c.column, c.n), c.value) << c.name;
  EXPECT_EQ(LtzbValue({}, 20240103, 0, 3), 0.0f);
}

TEST(LeaderRecords, PicturesAndLabelsAtTheirThresholds) {
  // The threshold picks the pair of limits: 1 means 50 and 40, 0 means 45 and 30. Both limits
  // belong to the middle picture, so 50 and 40 still give it while 50.01 and 39.99 do not.
  struct Case {
    int threshold;
    float value;
    const char* picture;
    const char* label;
  } cases[] = {
      {1, 50.01f, "LTZB_LT.jpg", "龙头板块：50.01"}, {1, 50, "LTZB_GF.jpg", "跟风板块：50.00"},
      {1, 40, "LTZB_GF.jpg", "跟风板块：40.00"},     {1, 39.99f, "LTZB_LW.jpg", "龙尾板块：39.99"},
      {0, 45.5f, "LTZB_LT.jpg", "龙头：45.50"},      {0, 45, "LTZB_GF.jpg", "跟风：45.00"},
      {0, 30, "LTZB_GF.jpg", "跟风：30.00"},         {0, 29.5f, "LTZB_LW.jpg", "龙尾：29.50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LtzbPicturePath("/work/q", c.threshold, c.value), std::string("/work/q/ViewSet/") + c.picture)
        << c.threshold << " " << c.value;
    EXPECT_EQ(LtzbLabelText(c.threshold, c.value), c.label);
  }
}

TEST(LeaderRecords, TheLatestPushIsJoinedOnlyWhenNewer) {
  // The history is given newest first, so the first join also proves the sorting.
  const SQuillLtData history[] = {Lt(20240103, 2, 2), Lt(20240102, 1, 1)};
  std::vector<SQuillLtData> out;
  const SQuillLtData same = Lt(20240103, 9, 9, 100000);
  JoinLtRecords(history, 2, &same, out);
  ASSERT_EQ(out.size(), 2u) << "not newer than the history's last";
  EXPECT_EQ(out[0].m_dwDate, 20240102u) << "sorted";
  const SQuillLtData newer = Lt(20240104, 9, 9, 100000);
  // The same vector is passed again and holds three records, not five: each join replaces what was
  // there.
  JoinLtRecords(history, 2, &newer, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2].m_nValues[0], 9);
  JoinLtRecords(nullptr, 0, &newer, out);
  EXPECT_EQ(out.size(), 1u) << "no history: the push alone";
  JoinLtRecords(nullptr, 0, nullptr, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
