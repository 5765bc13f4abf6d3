/*
 * Checks the gateway configure command's usage line, short description and required filename flag.
 * It also checks that the long help embeds an example configuration which, once the tab after each
 * line break is removed, decodes to the same GatewayConfig that ExampleGatewayConfig returns.
 */
#include "cmd/gateway/configure.h"

#include <gtest/gtest.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::cmd::gateway {
namespace {

TEST(ConfigureCommandTest, Declaration) {
  auto cmd = newConfigureCmd();
  EXPECT_EQ(cmd->use, "configure SERIAL_NUMBER --filename FILENAME");
  EXPECT_EQ(cmd->shortDesc, "Sends configuration information to a Gateway");
  cli::Flag* filename = cmd->LookupFlag("filename");
  ASSERT_NE(filename, nullptr);
  EXPECT_TRUE(filename->required);
  EXPECT_EQ(filename->usage, "Filename containing configuration JSON (required)");
}

// The help splits into a fixed introduction, the example after "example:" and a closing note about
// the reboot. The example is the text between the last two parts.
TEST(ConfigureCommandTest, HelpShowsTheExampleIndentedByTabs) {
  const std::string help = newConfigureCmd()->longDesc;
  const std::string intro =
      "Sends configuration information to a Gateway based on the contents of a JSON file.";
  EXPECT_EQ(help.rfind(intro, 0), 0u);
  const std::string before = "example:\n\n\t";
  const std::string after =
      "\n\nSetting the NTP server requires a reboot of the gateway, which happens immediately "
      "after the command is processed.";
  auto start = help.find(before);
  ASSERT_NE(start, std::string::npos);
  start += before.size();
  ASSERT_TRUE(help.ends_with(after));
  const std::string example = help.substr(start, help.size() - after.size() - start);

  // Two spaces per level, each line break followed by a tab.
  std::string file;
  for (std::size_t i = 0; i < example.size(); ++i) {
    file.push_back(example[i]);
    if (example[i] == '\n') {
      // at() is used so that a line break at the very end, with no tab after it, throws instead of
      // reading past the string.
      ASSERT_EQ(example.at(i + 1), '\t');
      ++i;
    }
  }
  EXPECT_NE(file.find("\n  \"apps\": {\n    \"my-app\": {"), std::string::npos) << file;
  auto decoded = platform::record::FromJson<marshal::GatewayConfig>(file);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  // Decoding the embedded example and comparing it with ExampleGatewayConfig ties the help text to
  // the value, so neither can change without the other.
  EXPECT_EQ(*decoded, ExampleGatewayConfig());
}

// Spot-checks values from both apps, both connection kinds, the region and the time settings.
TEST(ConfigureCommandTest, ExampleHasTheDocumentedParts) {
  const marshal::GatewayConfig config = ExampleGatewayConfig();
  ASSERT_EQ(config.Apps.size(), 2u);
  EXPECT_EQ(config.Apps.at("my-other-app").Values.at("worker.count"), 33);
  EXPECT_EQ(config.Apps.at("my-app").Values.at("extra.logging.enabled"), false);
  EXPECT_EQ(config.Network.Region, "CN");
  ASSERT_TRUE(config.Network.Connections.at("office-wifi").Wireless.has_value());
  ASSERT_TRUE(config.Network.Connections.at("cell-network").Cellular.has_value());
  EXPECT_EQ(config.Time.Zone, "America/Los_Angeles");
  EXPECT_FALSE(config.Time.NTP.Server.empty());
  EXPECT_FALSE(config.Time.NTP.Backup.empty());
}

}  // namespace
}  // namespace norvik::cmd::gateway
