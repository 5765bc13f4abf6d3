/*
 * Checks the configuration examples shown in command help. Each one, with its help indentation
 * stripped by AsFile, must unmarshal as a configuration state of the expected request type. Its
 * settings must validate, its meta must be valid for that type, and its top level must hold a
 * settings key. IndentForHelp is the inverse of AsFile: it puts a tab after every line break.
 */
#include "cli/commands/configuration/examples.h"

#include <gtest/gtest.h>

#include "marshal/configuration_state.h"
#include "shared/configs/raw_object.h"

namespace norvik::cli::commands::configuration {
namespace {

namespace configs = shared::configs;

// The example as a file: the tabs after its line breaks removed.
std::string AsFile(const std::string& example) {
  // Copies each character and, after each newline, expects exactly one tab and skips it, so an
  // example's line breaks must all be followed by a tab.
  std::string out;
  for (std::size_t i = 0; i < example.size(); ++i) {
    out.push_back(example[i]);
    if (example[i] == '\n') {
      EXPECT_LT(i + 1, example.size());
      EXPECT_EQ(example[i + 1], '\t') << "line break without a tab at " << i;
      ++i;
    }
  }
  return out;
}

TEST(ConfigurationExamplesTest, EveryExampleIsAValidDocumentOfItsType) {
  struct Case {
    const std::string& example;
    marshal::ConfigRequest type;
  };
  const Case cases[] = {
      {AppSetExample(), marshal::kAppSetRequest},
      {TimeExample(), marshal::kTimeRequest},
      {NetworkExample(), marshal::kNetworkRequest},
      {EAPModeExample(), marshal::kEAPModeRequest},
  };
  for (const auto& c : cases) {
    marshal::ConfigurationState state;
    auto st = state.UnmarshalJSON(AsFile(c.example));
    ASSERT_TRUE(st.has_value()) << c.type.Text() << ": " << st.error().Message();
    EXPECT_EQ(state.RequestType, c.type);
    ASSERT_TRUE(state.Settings.has_value());
    auto validated = state.Settings->Validate();
    EXPECT_TRUE(validated.has_value())
        << c.type.Text() << ": " << (validated ? "" : validated.error().Message());
    // The state's meta text is wrapped as configs::Meta and checked against the config type the
    // request names.
    EXPECT_TRUE(configs::Meta(state.Meta).ValidFor(*c.type.Type())) << c.type.Text();
    // The text is parsed a second time as a raw object to confirm the top-level key is literally
    // "settings".
    auto raw = configs::ParseRawObject(AsFile(c.example));
    ASSERT_TRUE(raw.has_value());
    EXPECT_TRUE(raw->Get("settings").has_value()) << c.type.Text();
  }
}

TEST(ConfigurationExamplesTest, NetworkExampleHasItsFourConnections) {
  marshal::ConfigurationState state;
  ASSERT_TRUE(state.UnmarshalJSON(AsFile(NetworkExample())).has_value());
  EXPECT_EQ(state.Meta, "APPLY_AFTER_RESET");
  auto object = state.Settings->ToJSONObject();
  ASSERT_TRUE(object.has_value());
  // The settings are turned into a JSON object whose connections array must hold four entries.
  EXPECT_EQ((*object)["connections"].size(), 4u);
}

TEST(ConfigurationExamplesTest, IndentForHelp) {
  // Every newline gains a following tab, including a trailing one; text without newlines is
  // unchanged.
  EXPECT_EQ(IndentForHelp("a\nb\n"), "a\n\tb\n\t");
  EXPECT_EQ(IndentForHelp("plain"), "plain");
}

}  // namespace
}  // namespace norvik::cli::commands::configuration
