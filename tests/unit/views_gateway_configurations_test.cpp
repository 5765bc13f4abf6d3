/*
 * Checks how gateway configuration states are rendered. It covers the error text from
 * configErrorsString, the table printer's rows (one per state, with settings as indented JSON),
 * the table printer's empty-list message, and the one-line array the JSON printer writes. The
 * expected table is built from hand-written cells by the same platform table writer, so the test
 * checks cell contents rather than layout.
 */
#include <gtest/gtest.h>

#include "cli/output/printer.h"
#include "cli/output/views_gateway.h"
#include "platform/table.h"
#include "platform/time.h"
#include "platform/writer.h"
#include "shared/configs/eap_mode.h"
#include "shared/configs/time_settings.h"

namespace norvik::cli::output {
namespace {

namespace configs = shared::configs;

// Formats unix seconds in the local zone, as the view does, so the expected text holds whatever
// zone the test machine uses.
std::string LocalTime(std::int64_t unix) { return platform::Time::Unix(unix).Local().String(); }

TEST(GatewayConfigurationsViewTest, ErrorsText) {
  // With no errors the result is empty. One error without a source gives a leading space, the
  // message, then its local time in parentheses.
  EXPECT_EQ(configErrorsString({}), "");
  EXPECT_EQ(configErrorsString({configs::ApplyError{5, "disk full", ""}}),
            " disk full (" + LocalTime(5) + ")");
  // A source comes before its message; every error but the last ends its
  // line.
  EXPECT_EQ(configErrorsString({configs::ApplyError{5, "one", "agent"},
                                configs::ApplyError{1700000000, "two", ""}}),
            " agent: one (" + LocalTime(5) + ")\n two (" + LocalTime(1700000000) + ")");
}

TEST(GatewayConfigurationsViewTest, EmptyList) {
  platform::StringWriter out;
  tablePrinter p = newTablePrinter(out);
  p.printGatewaysConfigurationsList({});
  EXPECT_EQ(out.str(), "No configurations found for this gateway\n");
}

// There is one row per state, in the order given. The settings cell is pretty-printed JSON and
// keeps its newlines inside the cell.
TEST(GatewayConfigurationsViewTest, OneRowPerStateWithIndentedSettings) {
  marshal::ConfigurationState time;
  time.RequestType = marshal::kTimeRequest;
  configs::TimeSettings t;
  t.Zone = "UTC";
  time.Settings = configs::AnySettings::Of(t);
  time.State = configs::kStateError;
  time.Errs = {configs::ApplyError{7, "bad zone", "agent"}};
  time.LastModified = "2024-01-02T03:04:05Z";
  time.Version = 3;

  marshal::ConfigurationState eap;
  eap.RequestType = marshal::kEAPModeRequest;
  configs::EAPMode e;
  e.Enabled = true;
  e.Channel = "edge";
  eap.Settings = configs::AnySettings::Of(e);
  eap.State = configs::kStatePending;
  eap.Meta = "APPLY_AFTER_RESET";

  // A state with only a request type leaves the State, Errors, Updated and Meta cells empty and
  // shows its absent settings as null.
  marshal::ConfigurationState none;
  none.RequestType = marshal::kNetworkRequest;

  platform::StringWriter out;
  tablePrinter p = newTablePrinter(out);
  p.printGatewaysConfigurationsList({time, eap, none});

  platform::StringWriter want;
  platform::Table table(want);
  table.SetHeader({"Type", "State", "Errors", "Settings", "Updated", "Meta"});
  // The unset NTP part of the time settings still appears, as a null key. Nesting is indented by
  // two spaces.
  table.Append({"TIME", "ERROR", " agent: bad zone (" + LocalTime(7) + ")",
                "{\n  \"ntp\": null,\n  \"zone\": \"UTC\"\n}", "2024-01-02T03:04:05Z", ""});
  table.Append({"EAP_MODE", "PENDING", "", "{\n  \"enabled\": true,\n  \"channel\": \"edge\"\n}",
                "", "APPLY_AFTER_RESET"});
  table.Append({"NETWORK", "", "", "null", "", ""});
  // Rendering the expected table must succeed, or the comparison below would be against empty
  // text.
  ASSERT_TRUE(table.Render().has_value());
  EXPECT_EQ(out.str(), want.str());
}

TEST(GatewayConfigurationsViewTest, JSONPrinterWritesTheListInRecordOrder) {
  marshal::ConfigurationState eap;
  eap.RequestType = marshal::kEAPModeRequest;
  // Default EAP settings encode as enabled false. In the expected line the empty channel, state,
  // errors and time are left out, and a newline follows the array.
  eap.Settings = configs::AnySettings::Of(configs::EAPMode());
  eap.Version = 2;
  platform::StringWriter out;
  jsonPrinter p(out);
  p.printGatewaysConfigurationsList({eap});
  EXPECT_EQ(out.str(),
            "[{\"type\":\"EAP_MODE\",\"settings\":{\"enabled\":false},\"version\":2}]\n");
}

}  // namespace
}  // namespace norvik::cli::output
