// The C runtime's rand: the classic sequence, never seeded, the same on every host.
#include "platform/crt.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/testing.h"

namespace {

TEST(CrtRand, ClassicSequenceFromAnUnseededStart) {
  platform::ResetCore();
  const int first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int expected : first) EXPECT_EQ(crt::rand(), expected);
  platform::ResetCore();
  EXPECT_EQ(crt::rand(), 41);
}

// The state wraps at 32 bits and only bits 16 to 30 come out: after 2^16 draws the sequence is
// still the formula's, worked here in 64 bits and cut to 32 by hand.
TEST(CrtRand, FollowsTheFormulaAcrossTheWrap) {
  platform::ResetCore();
  uint64_t state = 1;
  for (int i = 0; i < 70000; ++i) {
    state = (state * 214013 + 2531011) % (uint64_t{1} << 32);
    ASSERT_EQ(crt::rand(), static_cast<int>((state >> 16) & 0x7FFF)) << "draw " << i;
  }
}

}  // namespace
