/*
 * Draws random bytes through quill::RandomBytes and checks both outcomes: a filled buffer on
 * success, and a false return with the caller's old value kept while failure is switched on.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "random_source.h"

TEST(RandomSource, FillsTheBuffer) {
  uint8_t a[32] = {}, b[32] = {};
  ASSERT_TRUE(quill::RandomBytes(a, sizeof a));
  ASSERT_TRUE(quill::RandomBytes(b, sizeof b));
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
  EXPECT_TRUE(quill::RandomBytes(nullptr, 0));
}

TEST(RandomSource, FailureKeepsThePreset) {
  quill::SetRandomSourceFailing(true);
  uint32_t preset = 1234;
  EXPECT_FALSE(quill::RandomBytes(&preset, sizeof preset));
  EXPECT_EQ(preset, 1234u);
  // Failure mode lasts until it is switched off; without this the next call would fail too.
  quill::SetRandomSourceFailing(false);
  EXPECT_TRUE(quill::RandomBytes(&preset, sizeof preset));
}
