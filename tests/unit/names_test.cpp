/*
 * Checks validateNameForHV against a table of names, each of which either passes or fails with one
 * detail. Every failure must carry the full quoted message, the unformatted printf-style template
 * as its type, and status 400. The table shows that length counts bytes, not characters, and that
 * only space, tab, line feed, carriage return and form feed count as leading or trailing
 * whitespace. Letters from several scripts pass, while non-ASCII digits, symbols and broken UTF-8
 * do not. Length is checked before whitespace, and whitespace before characters.
 */
#include "model/names.h"

#include <gtest/gtest.h>

#include <string>

namespace norvik::model {
namespace {

const std::string kLength = "names must have fewer than 32 characters";
const std::string kSpace = "names must not have leading or trailing whitespace";
const std::string kSpecial = "names must not contain any special characters other than ,./-&_";

TEST(NamesTest, Rule) {
  struct Case {
    std::string name;
    std::string detail;  // empty: the name passes
  };
  // 32 bytes pass and 33 fail, whichever characters make them up.
  const Case cases[] = {
      {"", ""},
      {std::string(32, 'a'), ""},
      {std::string(33, 'a'), kLength},
      {[] {
         std::string s;
         for (int i = 0; i < 16; ++i) s += "é";  // 16 letters of two bytes: 32 bytes
         return s;
       }(),
       ""},
      {[] {
         std::string s;
         for (int i = 0; i < 17; ++i) s += "é";  // 17 characters but 34 bytes
         return s;
       }(),
       kLength},
      {"Crème brûlée 12, a.b/c-d&e_f", ""},
      {"Ünïcödé Ωmega 東京 Жук", ""},
      {"tab\tinside", ""},
      {"line\nfeed\rand\fform", ""},
      {"site #1", kSpecial},
      {" leading", kSpace},
      {"trailing\t", kSpace},
      {"trailing\n", kSpace},
      {"\rleading", kSpace},
      {" ", kSpace},
      {"vertical\vtab", kSpecial},
      {"\vedge", kSpecial},          // vertical tab is not whitespace here
      {"arabic ٣ digit", kSpecial},  // a digit that is not ASCII
      {"fullwidth １", kSpecial},
      {"emoji 🙂", kSpecial},
      {"no (parens)", kSpecial},
      {"star*", kSpecial},
      {"plus+", kSpecial},
      {"at@", kSpecial},
      {"colon:", kSpecial},
      {"nbsp\u00a0inside", kSpecial},  // not one of the five whitespace characters
      {std::string("bad\xff") + "byte", kSpecial},
      {std::string("cut\xc3"), kSpecial},
      {std::string(" ") + std::string(40, 'a'), kLength},  // length is checked first
      {" #", kSpace},                                      // then whitespace
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = validateNameForHV(c.name);
    if (c.detail.empty()) {
      // The streamed text is only built when the expectation fails, so error() is read only when
      // there is an error.
      EXPECT_TRUE(got.has_value()) << got.error().Message();
      continue;
    }
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Message(), "'" + c.name + "' is not a valid name - " + c.detail);
    EXPECT_EQ(got.error().Type(), "'%s' is not a valid name - %s");
    EXPECT_EQ(got.error().StatusCode(), 400);
  }
}

}  // namespace
}  // namespace norvik::model
