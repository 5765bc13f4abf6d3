/*
 * Tests the ASCII-only text helpers. Case changes and case-blind comparison affect only the bytes
 * A-Z and a-z. Trimming removes only the given bytes, from one end or both. ParseHexAscii accepts
 * one to eight hex digits and nothing else.
 */
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace norvik::platform {
namespace {

TEST(AsciiTest, CaseChangesASCIILettersOnly) {
  // "É" (C3 89) and "ſ" (C5 BF) keep their bytes.
  EXPECT_EQ(ToLowerAscii("MiXeD-Case_09 \xC3\x89\xC5\xBF"), "mixed-case_09 \xC3\x89\xC5\xBF");
  EXPECT_EQ(ToUpperAscii("MiXeD-Case_09 \xC3\xA9"), "MIXED-CASE_09 \xC3\xA9");
  // The embedded NUL byte is kept, because the length comes from the std::string and not from a
  // terminator.
  EXPECT_EQ(ToLowerAscii(std::string("A\0B", 3)), std::string("a\0b", 3));
  EXPECT_TRUE(EqualFoldAscii("Location", "LOCATION"));
  EXPECT_TRUE(EqualFoldAscii("", ""));
  EXPECT_FALSE(EqualFoldAscii("Location", "Locations"));
  EXPECT_FALSE(EqualFoldAscii("\xC3\x89", "\xC3\xA9"));
  // Only letters are folded, so flipping the case bit of a non-letter does not make two bytes
  // match.
  EXPECT_FALSE(EqualFoldAscii("[", "{"));  // 0x5B and 0x7B differ by the case bit
}

TEST(AsciiTest, Trimming) {
  struct Case {
    std::string text;
    std::string chars;
    std::string left, right, both;
  };
  const Case cases[] = {
      {" \t\n\v\f\rx y\r\n", std::string(kAsciiSpace), "x y\r\n", " \t\n\v\f\rx y", "x y"},
      {"  ", std::string(kAsciiSpace), "", "", ""},
      {"", std::string(kAsciiSpace), "", "", ""},
      {"\r\n x \r\n", " \t", "\r\n x \r\n", "\r\n x \r\n", "\r\n x \r\n"},
      {"--x--", "-", "x--", "--x", "x"},
      // A non-breaking space (C2 A0) is not ASCII white space.
      {"\xC2\xA0x ", std::string(kAsciiSpace), "\xC2\xA0x ", "\xC2\xA0x", "\xC2\xA0x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TrimLeftAscii(c.text, c.chars), c.left);
    EXPECT_EQ(TrimRightAscii(c.text, c.chars), c.right);
    EXPECT_EQ(TrimAscii(c.text, c.chars), c.both);
  }
}

TEST(AsciiTest, HexDigits) {
  EXPECT_EQ(ParseHexAscii("00e9"), 0xE9u);
  EXPECT_EQ(ParseHexAscii("DBFF"), 0xDBFFu);
  EXPECT_EQ(ParseHexAscii("ffffffff"), 0xFFFFFFFFu);
  // Nine digits exceed 32 bits, which is why "ffffffff" passes but "123456789" fails. Signs,
  // spaces and a 0x prefix are refused.
  for (const char* bad : {"", "123456789", "12g4", " 12", "+1", "-1", "0x1"}) {
    EXPECT_FALSE(ParseHexAscii(bad)) << bad;
  }
}

}  // namespace
}  // namespace norvik::platform
