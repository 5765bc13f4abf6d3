#include "util/alphabetical.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace norvik::util {
namespace {

TEST(AlphabeticalTest, OrdersPairs) {
  struct Case {
    const char* a;
    const char* b;
    bool before;
  };
  const Case cases[] = {
      {"Alpha", "alpha", true},   // equal apart from case: bytes decide, upper case first
      {"alpha", "Alpha", false},  //
      {"alpha", "Zeta", true},    // case ignored: a < z although 'Z' < 'a' in bytes
      {"Zeta", "alpha", false},   //
      {"abc", "ABD", true},       //
      {"ab", "abc", true},        // a prefix sorts first
      {"same", "same", false},    // irreflexive
      {"", "a", true},            //
      {"Émile", "émile", true},   // non-ASCII upper case lowered too
      {"émile", "Zoe", false},    // é (U+00E9) sorts after z in bytes of the lowered text
      {"ÄB", "äa", false},        // lowered: äb > äa
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(Alphabetical(c.a, c.b), c.before);
  }
}

TEST(AlphabeticalTest, SortsNames) {
  std::vector<std::string> names = {"Zeta", "alpha", "beta", "Alpha", "ALPHA", "Beta"};
  std::sort(names.begin(), names.end(), Alphabetical);
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "Alpha", "alpha", "Beta", "beta", "Zeta"}));
}

TEST(AlphabeticalTest, LowerCase) {
  EXPECT_EQ(LowerCase("MiXeD 123"), "mixed 123");
  EXPECT_EQ(LowerCase("ÀÉÎ"), "àéî");
  // Invalid UTF-8 bytes are kept, so texts that differ in them stay apart.
  EXPECT_EQ(LowerCase(std::string("A\xff") + "B"), std::string("a\xff") + "b");
}

}  // namespace
}  // namespace norvik::util
