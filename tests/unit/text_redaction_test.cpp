#include "shared/secrets/text_redaction.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace norvik::shared::secrets {
namespace {

struct Case {
  std::string name;
  std::string text;
  std::string redacted;
  std::vector<std::string> removed;
};

// Listed by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TextRedactionCases : public ::testing::TestWithParam<Case> {};

TEST_P(TextRedactionCases, RedactsTheValuesOfSensitiveKeys) {
  const Case& c = GetParam();
  auto r = RedactSensitiveValuesInText(c.text);
  EXPECT_EQ(r.text, c.redacted);
  EXPECT_EQ(r.removed, c.removed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRedactionCases,
    ::testing::Values(
        Case{"NothingSensitive",
             R"({"created":"2024","provisioner":true})",
             R"({"created":"2024","provisioner":true})",
             {}},
        Case{"NotJSON", "<html>Service Unavailable</html>", "<html>Service Unavailable</html>", {}},
        Case{"Empty", "", "", {}},
        // Every sensitive name counts, the token among them; what is around
        // stays byte for byte, white space included.
        Case{"KeyRecord",
             R"({"token":"t1", "secret" : "s3cr3t","created":"x"})",
             R"({"token":"REDACTED", "secret" : "REDACTED","created":"x"})",
             {"t1", "s3cr3t"}},
        Case{"EveryKeyOfAList",
             R"({"apiKeys":[{"secret":"a"},{"SECRET":"b"},{"Secret":"c\"d"}]})",
             R"({"apiKeys":[{"secret":"REDACTED"},{"SECRET":"REDACTED"},{"Secret":"REDACTED"}]})",
             {"a", "b", R"(c\"d)"}},
        // Keys are compared as a JSON reader compares them: escapes undone,
        // letter case folded, the long s and the Kelvin sign included.
        Case{"EscapedKey", R"({"s\u0065cret":"x"})", R"({"s\u0065cret":"REDACTED"})", {"x"}},
        Case{"LongS",
             "{\"\xC5\xBF"
             "ecret\":\"x\"}",
             "{\"\xC5\xBF"
             "ecret\":\"REDACTED\"}",
             {"x"}},
        // A value of another type is taken out whole, nested ones included.
        Case{"Number", R"({"secret":12345,"a":1})", R"({"secret":"REDACTED","a":1})", {"12345"}},
        Case{"Object",
             R"({"secret":{"k":"}","l":[1,{"m":2}]},"a":1})",
             R"({"secret":"REDACTED","a":1})",
             {R"({"k":"}","l":[1,{"m":2}]})"}},
        // A body cut short loses everything after the key.
        Case{"CutInTheValue",
             R"({"token":"t","secret":"s3c)",
             R"({"token":"REDACTED","secret":"REDACTED")",
             {"t", "s3c"}},
        Case{"CutInAnObject", R"({"secret":{"a":"b)", R"({"secret":"REDACTED")", {R"({"a":"b)"}},
        Case{"CutAfterTheColon", R"({"secret": )", R"({"secret": )", {}},
        // A text that only contains a sensitive name, or has it as a value,
        // is not a key.
        Case{"NameAsValue",
             R"({"kind":"secret","x":"mysecret"})",
             R"({"kind":"secret","x":"mysecret"})",
             {}},
        // A quotation mark inside a text does not hide a key from the reader
        // (a text that is no JSON can lose more, never show more).
        Case{"StrayQuote", R"(x" {"secret":"abc"})", R"(x" {"secret":"REDACTED"})", {"abc"}},
        Case{"EscapedQuotesInAValue",
             R"({"note":"say \"secret\": no","secret":"v"})",
             R"({"note":"say \"secret\": no","secret":"REDACTED"})",
             {"v"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(TextRedactionTest, ScrubsTheRemovedValuesFromAnotherMessage) {
  auto r = RedactSensitiveValuesInText(R"({"secret":987654,"token":""})");
  EXPECT_EQ(ScrubRemovedValues(
                "json: cannot unmarshal number 987654 into Go struct field APIKey.secret", r),
            "json: cannot unmarshal number REDACTED into Go struct field APIKey.secret");
  // An empty value takes nothing away.
  EXPECT_EQ(ScrubRemovedValues("no value here", r), "no value here");
}

// Many quotation marks and backslashes, as a hostile body could send before
// the key, neither hide it nor make the work grow faster than the text.
TEST(TextRedactionTest, ManyQuotationMarksBeforeAKey) {
  std::string prefix;
  for (int i = 0; i < 200000; ++i) prefix += "\"\\\"";
  auto r = RedactSensitiveValuesInText(prefix + R"({"secret":"x"})");
  EXPECT_EQ(r.text, prefix + R"({"secret":"REDACTED"})");
  EXPECT_EQ(r.removed, std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace norvik::shared::secrets
