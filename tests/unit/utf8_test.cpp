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
    std::string out = ">";
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, ">" + c.want) << std::hex << c.cp;
  }
}

}  // namespace
}  // namespace norvik::platform
