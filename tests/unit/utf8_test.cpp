/*
 * Tests two UTF-8 helpers. AppendUtf8 encodes a code point onto the end of a string, and
 * Utf8PrefixLength gives the longest byte prefix within a limit that does not split a character.
 * Surrogates and values above U+10FFFF are written as the replacement character EF BF BD.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace norvik::platform {
namespace {

TEST(Utf8Test, AppendsEveryLengthAndReplacesWhatIsNoScalarValue) {
  struct Case {
    std::uint32_t cp;
    std::string want;
  };
  // The cases sit at each length boundary: one byte up to 0x7F, two up to 0x7FF, three up to
  // 0xFFFF, four up to 0x10FFFF. For example, 0xE9 splits into 00011 and 101001, giving 110 00011
  // = C3 and 10 101001 = A9.
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    // Starting from ">" shows that the function appends to the string rather than replacing it.
    std::string out = ">";
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, ">" + c.want) << std::hex << c.cp;
  }
}

// The longest prefix within a limit that ends between characters; bytes that
// are not well-formed UTF-8 are cut where they fall.
TEST(Utf8Test, PrefixLengthNeverEndsInsideACharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::size_t want;
  };
  // Worked case: with "a" plus a four-byte character and limit 2, the limit falls one byte into
  // the character, so the cut moves back to 1. In "a\xF0\x80\x80\x80\x80", the lead byte takes
  // three continuation bytes and ends exactly at 5, so limit 5 stands. A stray continuation byte,
  // or 0xFF, counts as a unit of its own.
  const Case cases[] = {
      {"shorter than the limit", "abc", 10, 3},
      {"limit zero", "\xC3\xA9", 0, 0},
      {"limit between characters", "a\xC3\xA9", 1, 1},
      {"limit inside the only character", "\xC3\xA9", 1, 0},
      {"limit inside a four-byte character, three bytes in", "\xF0\x9F\x98\x80", 3, 0},
      {"limit inside a four-byte character, one byte in", "a\xF0\x9F\x98\x80", 2, 1},
      {"continuation bytes without a lead", "\x80\x80\x80", 2, 2},
      {"more continuation bytes than any character has", "a\xF0\x80\x80\x80\x80", 5, 5},
      {"a lead byte whose character ends before the limit", "\xC3\xA9\x80", 2, 2},
      {"a byte that starts no character", "\xFF\x80", 1, 1},
  };
  for (const auto& c : cases) {
    // Streaming the name makes a failure report which case broke.
    EXPECT_EQ(Utf8PrefixLength(c.text, c.limit), c.want) << c.name;
  }
}

}  // namespace
}  // namespace norvik::platform
