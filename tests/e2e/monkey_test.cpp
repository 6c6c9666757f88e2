// A child at the keyboard: minutes of random play for several seeds, with
// nothing reaching the error handler, only known scenes, never negative
// coins, and the saved files loading afterwards.
#include <gtest/gtest.h>

#include "tests/e2e/monkey.h"

namespace duster::test {
namespace {

// Virtual time per seed. The sanitizer build runs the same play, so this is
// kept such that both builds finish in their time.
constexpr double kPlayMs = 3 * 60 * 1000;

class ChildAtTheKeyboard : public ::testing::TestWithParam<uint64_t> {};

TEST_P(ChildAtTheKeyboard, PlaysMinutesWithoutFault) {
  Monkey m(GetParam());
  const std::string fault = m.play(kPlayMs);
  EXPECT_EQ(fault, "");
  std::string seen;
  for (const auto& s : m.visited) seen += " " + s;
  RecordProperty("scenes", seen);
  std::printf("seed %llu visited:%s\n", static_cast<unsigned long long>(GetParam()), seen.c_str());
  if (fault.empty()) {
    EXPECT_EQ(m.restart(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChildAtTheKeyboard, ::testing::Values(1, 2, 3, 4, 5, 6));

}  // namespace
}  // namespace duster::test
