// A child at the keyboard: minutes of random play for several seeds, with
// nothing reaching the error handler, only known scenes, never negative
// coins, no interface blocked for long, and the saved files loading after
// every restart. MONKEY_FIRST_SEED moves the seeds (to explore further, or
// to replay a seed reported by a failure).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e/monkey.h"

namespace duster::test {
namespace {

// Virtual time per seed. The sanitizer build runs the same play, so this is
// kept such that both builds finish in their time.
constexpr double kPlayMs = 2 * 60 * 1000;

class ChildAtTheKeyboard : public ::testing::TestWithParam<uint64_t> {};

uint64_t seed_of(uint64_t index) {
  const char* first = std::getenv("MONKEY_FIRST_SEED");
  return (first ? std::strtoull(first, nullptr, 10) : 1) + index;
}

TEST_P(ChildAtTheKeyboard, PlaysMinutesWithoutFault) {
  const uint64_t seed = seed_of(GetParam());
  Monkey m(seed);
  const std::string fault = m.play(kPlayMs);
  EXPECT_EQ(fault, "");
  std::string seen;
  for (const auto& s : m.visited) seen += " " + s;
  RecordProperty("scenes", seen);
  std::printf("seed %llu visited:%s\n", static_cast<unsigned long long>(seed), seen.c_str());
  if (fault.empty()) {
    EXPECT_EQ(m.restart(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChildAtTheKeyboard, ::testing::Range<uint64_t>(0, 6));

// The same child in rooms built on the room base, for fewer seeds.
class ChildInTheRooms : public ::testing::TestWithParam<uint64_t> {};

TEST_P(ChildInTheRooms, PlaysRoomsOfTheRoomBaseWithoutFault) {
  const uint64_t seed = seed_of(GetParam());
  Monkey m(seed, true);
  const std::string fault = m.play(kPlayMs);
  EXPECT_EQ(fault, "");
  if (fault.empty()) {
    EXPECT_EQ(m.restart(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChildInTheRooms, ::testing::Range<uint64_t>(0, 3));

}  // namespace
}  // namespace duster::test
