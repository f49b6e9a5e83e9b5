// The numbers windows and device contexts are handed out under, on a table
// of 8-bit numbers so that the count wraps within the test.
#include "id_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

using Table = platform::IdTable<std::uint8_t, int>;

TEST(IdTable, FindsWhatIsOutUnderItsNumberAndNothingElse) {
  Table table;
  const std::uint8_t a = table.Add(10);
  const std::uint8_t b = table.Add(20);
  EXPECT_NE(a, b);
  ASSERT_TRUE(table.Find(a));
  EXPECT_EQ(*table.Find(a), 10);
  ASSERT_TRUE(table.Find(b));
  EXPECT_EQ(*table.Find(b), 20);
  EXPECT_EQ(table.Find(0), nullptr);
  table.Remove(a);
  EXPECT_EQ(table.Find(a), nullptr);
  EXPECT_EQ(table.size(), 1u);
  table.Remove(a);  // twice is harmless
  EXPECT_EQ(table.size(), 1u);
}

// Past the last number the count starts again at 1, passing over 0 and
// every number still out.
TEST(IdTable, AfterTheCountWrapsNumbersStayUniqueAndNeverZero) {
  Table table;
  std::set<std::uint8_t> out;
  for (int i = 0; i < 255; ++i) out.insert(table.Add(i));
  EXPECT_EQ(out.size(), 255u);
  EXPECT_EQ(out.count(0), 0u);
  // Two freed in the middle are the only ones left to hand out.
  table.Remove(7);
  table.Remove(200);
  EXPECT_EQ(table.Add(1000), 7);
  EXPECT_EQ(table.Add(2000), 200);
  EXPECT_EQ(*table.Find(7), 1000);
  EXPECT_EQ(*table.Find(200), 2000);
  EXPECT_EQ(table.size(), 255u);
}

}  // namespace
