// The view records of 板块轮值表 and 资金流向: the fixed items in order and
// the nested records after them; a missing or resized item refuses the
// record, a short buffer or a failing child fails the save.
#include <gtest/gtest.h>

#include <cstring>

#include "fund_flow_states.h"
#include "tlv.h"

namespace {

// A child that writes "abc" under its tag.
bool ThreeBytes(uint8_t* buffer, int size, int* position, uint8_t tag) { return TlvPut(buffer, tag, 3, "abc", size, position); }

TEST(FundFlowStates, PlateDutyRecordRoundTripsWithItsChildren) {
  PlateDutyState s;
  s.columnSplit1 = 0.4f, s.rowSplit = 0.25f, s.calcDate = 20240105, s.tab = 32779, s.panesHidden = 1;
  uint8_t buffer[256];
  const int n = SavePlateDutyState(s, {249, 248, 244}, ThreeBytes, buffer, sizeof buffer);
  ASSERT_EQ(n, 10 * 7 + 3 * 6);
  PlateDutyState back;
  std::vector<StateChild> children;
  ASSERT_TRUE(LoadPlateDutyState(buffer, n, &back, &children));
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[2].tag, 244);
  EXPECT_EQ(children[2].length, 3);
  EXPECT_EQ(std::memcmp(children[2].value, "abc", 3), 0);

  // The ten fixed items alone load; one short refuses.
  const int fixed = SavePlateDutyState(s, {}, ThreeBytes, buffer, sizeof buffer);
  EXPECT_TRUE(LoadPlateDutyState(buffer, fixed, &back, &children));
  EXPECT_TRUE(children.empty());
  EXPECT_FALSE(LoadPlateDutyState(buffer, fixed - 7, &back, nullptr));
  // An item of another length refuses, and so does a broken child walk.
  uint8_t other[256];
  std::memcpy(other, buffer, size_t(fixed));
  other[fixed - 7 + 1] = 3;
  EXPECT_FALSE(LoadPlateDutyState(other, fixed, nullptr, nullptr));
  std::memcpy(other, buffer, size_t(fixed));
  other[fixed] = 249, other[fixed + 1] = 9, other[fixed + 2] = 0;
  EXPECT_FALSE(LoadPlateDutyState(other, fixed + 3, nullptr, nullptr));

  // Too small a buffer, or a child that fails, fails the save.
  EXPECT_EQ(SavePlateDutyState(s, {}, ThreeBytes, buffer, 69), -1);
  EXPECT_EQ(SavePlateDutyState(s, {249}, [](uint8_t*, int, int*, uint8_t) { return false; }, buffer, sizeof buffer), -1);
}

TEST(FundFlowStates, FundFlowRecordNeedsItsRadioChoice) {
  FundFlowState s;
  s.endDate = 20240105, s.turnRedA = s.turnRedB = 7, s.tab = 32784, s.daysIndex = 2, s.radio = 1;
  s.horizontal = 0.6f, s.vertical = 0.45f;
  uint8_t buffer[256];
  // Saved on tab 个股: no board list.
  const int n = SaveFundFlowState(s, {246, 245, 244}, ThreeBytes, buffer, sizeof buffer);
  FundFlowState back;
  std::vector<StateChild> children;
  ASSERT_TRUE(LoadFundFlowState(buffer, n, &back, &children));
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
  ASSERT_EQ(children.size(), 3u);
  for (const StateChild& c : children) EXPECT_NE(c.tag, 247);
  // The items in their order: 242 (days) before 250 (radio).
  EXPECT_EQ(buffer[5 * 7], 242);
  EXPECT_EQ(buffer[6 * 7], 250);

  // Without tag 250: refused.
  uint8_t cut[256];
  std::memcpy(cut, buffer, 6 * 7);
  std::memcpy(cut + 6 * 7, buffer + 7 * 7, size_t(n - 7 * 7));
  EXPECT_FALSE(LoadFundFlowState(cut, n - 7, &back, nullptr));
  EXPECT_FALSE(LoadFundFlowState(nullptr, 0, &back, nullptr));
}

}  // namespace
