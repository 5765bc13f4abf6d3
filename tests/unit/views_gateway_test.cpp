// The gateway views and their pieces, against texts written out by hand.
#include "cli/output/views_gateway.h"

#include <gtest/gtest.h>

#include <limits>

#include "cli/output/gateways_listing.h"
#include "cli/output/output.h"
#include "cli/output/print.h"
#include "cli/output/printer.h"
#include "platform/table.h"
#include "platform/time.h"
#include "platform/writer.h"
#include "unit/fake_settings.h"

namespace norvik::cli::output {
namespace {

using marshal::Gateway;

// Renders one view through a fresh table printer into a string. Whatever the view returns is
// ignored here.
std::string Render(const std::function<void(tablePrinter&)>& view) {
  platform::StringWriter out;
  tablePrinter p = newTablePrinter(out);
  view(p);
  return out.str();
}

// The text the table writer makes of these cells (the layout itself is the
// table writer's and tested there).
std::string Table(std::vector<std::string> header, std::vector<std::vector<std::string>> rows) {
  platform::StringWriter out;
  platform::Table t(out);
  t.SetHeader(std::move(header));
  for (auto& r : rows) t.Append(std::move(r));
  return t.RenderToString();
}

// Every section heading still prints for a bare gateway, with an empty body. There is no Site or
// Stateful configuration line because those fields are unset, and Health false reads "not ok".
TEST(GatewayViewTest, BareGateway) {
  Gateway gw;
  gw.Serial = "S1";
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printGateway(gw, false); }),
            "Serial: S1\n"
            "EAP Mode: disabled\n"
            "Last Checkin: \n"
            "Health: not ok\n"
            "Health Status: Unknown\n\n"
            "Tags:\n\n\n"
            "Metrics (last updated never):\n\tNo metrics available\n\n"
            "Interfaces:\n\n\n"
            "Connections:\n\n\n"
            "Users:\n\n\n"
            "Metadata:\n\n\n"
            "Type: \n\n");
}

// Builds a gateway with a value in every field, mixing in edge cases. These include an empty tag
// value, pipeline keys given out of order, an unparsable load text, all-zero memory, cell data
// with only an IMEI, and metadata listed out of key order.
Gateway FullGateway() {
  Gateway gw;
  gw.Serial = "S2";
  gw.SiteName = "Lab";
  gw.SiteTags = std::vector<marshal::Tag>{{"a", "1", true}, {"b", "", true}};
  gw.EAPModeChannel = "beta";
  gw.SupportsStatefulConfigs = false;
  gw.LastCheckedIn = "2024-01-02T03:04:05Z";
  gw.Health = true;
  gw.HealthStatus = shared::health::kOK;
  marshal::GatewayPipelineHealth pipeline;
  pipeline.Health = "OK";
  pipeline.Pipelines = std::map<std::string, nlohmann::json>{
      {"p1", {{"state", "up"}, {"lag", 1000000}}},
      {"p0", nlohmann::json::array({1, "x"})},
  };
  pipeline.CloudConnectors = std::map<std::string, nlohmann::json>{{"c", true}};
  gw.PipelineHealth = pipeline;
  gw.Tags = {{"t", "v", false}};
  marshal::GatewayAppStatus app;
  app.Revision = "42";
  app.Name = "app";
  app.Version = "1.2";
  app.Status = "enabled";
  app.Channel = "stable";
  app.Health.Status = "OK";
  app.Refresh = {"1.3", "43", 1000};
  gw.AppStatuses = {app};
  marshal::GatewayMetrics m;
  m.Timestamp = "T1";
  // The first CPU figure is the percent and the three texts are the load averages. So "abc" shows
  // as 0.00 and "+1.25" as 1.25.
  m.CPU = {10, "0.5", "abc", "+1.25"};
  // Disk figures 3 and 1 read 25.00 %. Memory that is all zero leaves its value empty.
  m.Disk = {3, 1};
  m.Memory = {0, 0, 0, 0, 0};
  m.UpSince = "U";
  gw.LastMetrics = m;
  marshal::GatewayNetworkInterface eth;
  eth.Name = "eth0";
  eth.IPs = {"1.1.1.1", "2.2.2.2"};
  eth.MAC = "m1";
  eth.MTU = 1500;
  marshal::GatewayNetworkInterface wwan;
  wwan.Name = "wwan0";
  wwan.Cell = marshal::GatewayCellMetadata{"i", "", "", ""};
  gw.Interfaces = {eth, wwan};
  gw.Connections = {{"c1", "", true, false, "", "s"}, {"c2", "9.9.9.9", false, true, "eth0", ""}};
  gw.Users = {"u1", "u2"};
  gw.Metadata = {{"b", "2"}, {"a", "1"}};
  gw.Type = shared::model::kDockerV1;
  return gw;
}

// Pipelines and metadata come out sorted by key, so p0 precedes p1 and a precedes b. The refresh
// reads "rev 43 (v1.3), 1000 bytes". A connection without an IP or interface shows "No IP on No
// Interface", and a false stateful flag prints "not supported".
TEST(GatewayViewTest, EverySection) {
  Gateway gw = FullGateway();
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printGateway(gw, false); }),
            "Serial: S2\n"
            "Site: Lab\n"
            "Site Tags:\n\ta = 1\n\tb = \n\n"
            "EAP Mode: beta\n"
            "Stateful configuration: not supported\n"
            "Last Checkin: 2024-01-02T03:04:05Z\n"
            "Health: present\n"
            "Health Status: OK\n\n"
            "Pipeline health: OK\n"
            "\tPipelines:\n"
            "\tp0: [1 x]\n"
            "\tp1: lag:1e+06, state:up\n"
            "\n"
            "\tCloud connectors:\n"
            "\tc: true\n"
            "\n\n"
            "Tags:\n\tt = v\n\n"
            "Deployed Apps:\n"
            "\tREV  NAME  VERSION  STATUS   CHANNEL  HEALTH  UPDATE AVAILABLE\n"
            "\t42   app   1.2      enabled  stable   OK      rev 43 (v1.3), 1000 bytes\n"
            "\t\n\n"
            "Metrics (last updated T1):\n"
            "\tLoad Average (1m, 15m, 1h): 0.50, 0.00, 1.25\n"
            "\tMemory Usage: \n"
            "\tDisk Usage: 25.00 %\n"
            "\tUp Since: U\n\n"
            "Interfaces:\n"
            "\n\teth0:\n\t\tIP addresses: 1.1.1.1, 2.2.2.2\n\t\tMAC address: m1\n\t\tMTU: 1500\n"
            "\twwan0:\n\t\tIP addresses: None\n\t\tMAC address: \n\t\tMTU: 0"
            "\t\n\t\tCell metadata:\n\n\t\t\tIMEI: i\n\n"
            "Connections:\n"
            "\tc1:\n\t\tNo IP on No Interface\n\t\tSSID: s\n\t\tActive, Not Primary\n"
            "\tc2:\n\t\t9.9.9.9 on eth0\n\t\tNot Active, Primary\n\n"
            "Users:\n\tu1\n\tu2\n\n"
            "Metadata:\n\ta = 1\n\tb = 2\n\n"
            "Type: docker-v1\n\n");
}

// A site tags list that is present but empty still prints its heading, and a true stateful flag
// prints "supported".
TEST(GatewayViewTest, SiteTagsListSentEmptyStillShowsItsHeading) {
  Gateway gw;
  gw.Serial = "S";
  gw.SiteTags = std::vector<marshal::Tag>{};
  gw.SupportsStatefulConfigs = true;
  std::string text = Render([&](tablePrinter& p) { p.printGateway(gw, false); });
  EXPECT_NE(text.find("Serial: S\nSite Tags:\n\n\nEAP Mode: disabled\n"
                      "Stateful configuration: supported\n"),
            std::string::npos)
      << text;
}

TEST(MetricsStringsTest, FromTheLastMetrics) {
  Gateway gw;
  // Without metrics the indent still prefixes the message, and every field of the metrics strings
  // is empty.
  EXPECT_EQ(gatewayMetricsString(gw, "> "), "> No metrics available");
  gatewayMetricsStrings none = newGatewayMetricsStrings(gw);
  EXPECT_EQ(none.load + none.memory + none.disk + none.upSince + none.lastUpdated, "");

  marshal::GatewayMetrics m;
  m.Timestamp = "T";
  m.CPU = {0, "1", "2.5", "x"};
  m.Memory = {200, 0, 0, 0, 50};  // 75% used
  m.Disk = {0, 0};                // no figures: -1, shown empty
  gw.LastMetrics = m;
  // Up since empty: there are figures, yet the gateway reports no metrics.
  EXPECT_EQ(gatewayMetricsString(gw, ""), "No metrics available");
  // Once an up-since time is set the figures show. The load texts "1", "2.5" and the unparsable
  // "x" give 1.00, 2.50, 0.00, and memory figures 200 and 50 give 75.00 %.
  gw.LastMetrics->UpSince = "U";
  gatewayMetricsStrings s = newGatewayMetricsStrings(gw);
  EXPECT_EQ(s.lastUpdated, "T");
  EXPECT_EQ(s.load, "1.00, 2.50, 0.00");
  EXPECT_EQ(s.memory, "75.00 %");
  EXPECT_EQ(s.disk, "");
  EXPECT_EQ(gatewayMetricsString(gw, "\t"),
            "\tLoad Average (1m, 15m, 1h): 1.00, 2.50, 0.00\n\tMemory Usage: 75.00 %\n"
            "\tDisk Usage: \n\tUp Since: U");
}

// parseDecimal accepts only a whole decimal text with at most one leading sign. A leading space, a
// bare or doubled sign, trailing letters, an empty text or an overflowing exponent all yield 0.
TEST(MetricsStringsTest, DecimalTexts) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {{"0.42", 0.42}, {"+1.5", 1.5}, {"-2", -2}, {"1e3", 1000}, {".5", 0.5}, {"", 0},
               {"abc", 0},     {"1.5x", 0},   {"+", 0},   {"+-1", 0},    {" 1", 0},   {"1e999", 0}};
  for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.want) << c.text;
}

// Padding is trimmed from the end of each row, and the text ends with the indent alone after the
// last newline. An empty list gives only the header line, with no trailing indent.
TEST(AppsTableTest, TrimmedLinesEndWithTheIndentAlone) {
  marshal::GatewayAppStatus plain;
  plain.Revision = "7";
  plain.Name = "agent";
  plain.Version = "2.0";
  plain.Status = "enabled";
  plain.Channel = "edge";
  EXPECT_EQ(gatewayAppsTable({plain}, "> "),
            "> REV  NAME   VERSION  STATUS   CHANNEL  HEALTH  UPDATE AVAILABLE\n"
            "> 7    agent  2.0      enabled  edge\n"
            "> ");
  EXPECT_EQ(gatewayAppsTable({}, ""),
            "REV  NAME  VERSION  STATUS  CHANNEL  HEALTH  UPDATE AVAILABLE\n");
}

// The update column is filled as soon as any refresh field is set. A missing revision and version
// leave "rev  (v)".
TEST(AppsTableTest, UpdateTextOnlyForARefresh) {
  marshal::GatewayAppStatus app;
  app.Name = "a";
  app.Refresh.DownloadSize = 5;  // any part of a refresh counts
  std::string text = gatewayAppsTable({app}, "");
  EXPECT_NE(text.find("rev  (v), 5 bytes"), std::string::npos) << text;
}

// Maps print as key:value pairs sorted by key and joined by ", ". Nested maps print as map[...]
// and null as <nil>. An empty object gives "", a string prints bare, and 1000000 takes exponent
// form.
TEST(PipelineStringTest, ValuesAndSections) {
  EXPECT_EQ(pipelineMapString(nlohmann::json{{"b", nullptr}, {"a", {{"z", 2.5}}}}),
            "a:map[z:2.5], b:<nil>");
  EXPECT_EQ(pipelineMapString(nlohmann::json::object()), "");
  EXPECT_EQ(pipelineMapString("running"), "running");
  EXPECT_EQ(pipelineMapString(1000000), "1e+06");

  marshal::GatewayPipelineHealth h;
  // Health with neither pipelines nor cloud connectors prints nothing.
  EXPECT_EQ(gatewayPipelineHealthString(h, "\t"), "");
  h.Pipelines = std::map<std::string, nlohmann::json>{};
  h.CloudConnectors = std::map<std::string, nlohmann::json>{{"x", "up"}};
  // No leading blank line when there are no pipelines.
  EXPECT_EQ(gatewayPipelineHealthString(h, "-"), "-Cloud connectors:\n-x: up\n");
}

// Cell data prints SIM, IMEI, APN and phone number in that order, under a deeper indent. This text
// starts with a newline, while interfaces without cell data are joined by single newlines with
// none at either end.
TEST(InterfacesStringTest, CellMetadataInEveryCombination) {
  marshal::GatewayNetworkInterface full;
  full.Name = "wwan0";
  full.IPs = {"10.0.0.1"};
  full.MTU = 1430;
  full.Cell = marshal::GatewayCellMetadata{"imei", "sim", "phone", "apn"};
  EXPECT_EQ(gatewayInterfacesString({full}, ""),
            "\nwwan0:\n\tIP addresses: 10.0.0.1\n\tMAC address: \n\tMTU: 1430"
            "\n\t\tCell metadata:\n"
            "\t\t\tSIM: sim\n\t\t\tIMEI: imei\n\t\t\tAPN: apn\n\t\t\tPhoneNumber: phone");

  marshal::GatewayNetworkInterface noCell;
  noCell.Name = "eth0";
  noCell.MAC = "aa";
  EXPECT_EQ(gatewayInterfacesString({noCell, noCell}, "  "),
            "  eth0:\n  \tIP addresses: None\n  \tMAC address: aa\n  \tMTU: 0\n"
            "  eth0:\n  \tIP addresses: None\n  \tMAC address: aa\n  \tMTU: 0");
  // No interfaces give an empty string, whatever the indent.
  EXPECT_EQ(gatewayInterfacesString({}, "\t"), "");
}

TEST(ConnectionsStringTest, Lines) {
  // A connection prints its name, "IP on interface", the SSID, then the active and primary flags.
  // Each is on a tab-indented line and nothing follows the last one.
  EXPECT_EQ(gatewayConnectionsString({{"w", "1.2.3.4", true, true, "wlan0", "net"}}, ""),
            "w:\n\t1.2.3.4 on wlan0\n\tSSID: net\n\tActive, Primary");
}

TEST(ConfigErrorsStringTest, SourcesAndLocalTimes) {
  std::vector<shared::configs::ApplyError> errors = {
      {1614834367, "bad zone", "src"},
      {1614834368, "retry failed", ""},
  };
  // Each error reads " source: message (time)", with the source part only when one is set, and
  // errors are joined by newlines.
  EXPECT_EQ(configErrorsString(errors),
            " src: bad zone (2021-03-04 05:06:07 +0000 UTC)\n"
            " retry failed (2021-03-04 05:06:08 +0000 UTC)");
  EXPECT_EQ(configErrorsString({}), "");
}

// A gateway with something in every column of the list.
Gateway Listed() {
  Gateway g;
  g.Serial = "G1";
  g.SiteName = "Lab";
  g.Tags = {{"k", "v", false}};
  // Two default app statuses count as "2 apps".
  g.AppStatuses.resize(2);
  g.Interfaces.resize(2);
  // IPs are counted over all interfaces, 2 + 1 = 3 IPs.
  g.Interfaces[0].IPs = {"a", "b"};
  g.Interfaces[1].IPs = {"c"};
  g.Users = {"u1", "u2"};
  g.Type = shared::model::kDockerV1;
  return g;
}

TEST(GatewaysListViewTest, WithoutMetrics) {
  Gateway g1 = Listed();
  Gateway g2;
  g2.Serial = "G2";
  marshal::GatewaysList list{{g1, g2}};
  // Columns are padded by two spaces and counts take the singular for one ("1 tag"). A gateway
  // with nothing set still shows zero counts.
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printGatewaysList(list, false, false); }),
            "  SERIAL  SITE  TAGS    DEPLOYED APPS  INTERFACES  USERS   TYPE       \n"
            "  G1      Lab   1 tag   2 apps         3 IPs       u1, u2  docker-v1  \n"
            "  G2            0 tags  0 apps         0 IPs                          \n");
  // An empty list prints its message even when metrics are asked for.
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printGatewaysList({}, false, true); }),
            "No gateways found\n");
}

TEST(GatewaysListViewTest, MetricsColumnIsAMultiLineCell) {
  Gateway g1;
  g1.Serial = "G1";
  marshal::GatewayMetrics m;
  m.CPU = {0, "1", "2", "3"};
  m.Memory = {100, 0, 0, 0, 50};
  m.UpSince = "U";
  g1.LastMetrics = m;
  Gateway g2;
  g2.Serial = "G2";
  marshal::GatewaysList list{{g1, g2}};
  // With metrics asked for, a Metrics column follows Deployed Apps and holds the whole metrics
  // text as one multi-line cell. A gateway without metrics shows "No metrics available" there.
  EXPECT_EQ(
      Render([&](tablePrinter& p) { p.printGatewaysList(list, false, true); }),
      Table({"Serial", "Site", "Tags", "Deployed Apps", "Metrics", "Interfaces", "Users", "Type"},
            {{"G1", "", "0 tags", "0 apps",
              "Load Average (1m, 15m, 1h): 1.00, 2.00, 3.00\nMemory Usage: 50.00 %\n"
              "Disk Usage: \nUp Since: U",
              "0 IPs", "", ""},
             {"G2", "", "0 tags", "0 apps", "No metrics available", "0 IPs", "", ""}}));
}

// The listing made while the answer is read prints what the list's view
// prints for the same gateways, in both forms and with or without metrics; a
// gateway that cannot be encoded fails it as it fails the view, and nothing
// is written.
TEST(GatewaysListingTest, PrintsWhatTheListViewPrints) {
  Gateway full = Listed();
  marshal::GatewayMetrics m;
  m.CPU = {12.5, "1", "2", "3"};
  m.Memory = {100, 0, 0, 0, 50};
  full.LastMetrics = m;
  Gateway bare;
  bare.Serial = "G2";
  // This copy of the bare gateway differs only by metrics whose CPU percent is NaN, a value JSON
  // cannot encode.
  Gateway unencodable = bare;
  unencodable.LastMetrics = m;
  unencodable.LastMetrics->CPU.Percent = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<Gateway>> fleets = {
      {}, {bare}, {full, bare}, {full, unencodable, bare}};

  // Covers both output forms, both metrics settings and four fleets, 2 × 2 × 4 = 16 runs. Each run
  // compares the listing against the list view for the same gateways.
  for (bool json : {false, true}) {
    // SetJSON and SetOutputStream change process-wide state, which is restored after the loop.
    SetJSON(json);
    for (bool metrics : {false, true}) {
      for (const auto& fleet : fleets) {
        const std::string label = platform::Sprintf("json %v, metrics %v, %v gateways", json,
                                                    metrics, static_cast<int>(fleet.size()));
        platform::StringWriter viewed;
        // The view writes into its own writer first. The listing then gets a second writer so the
        // two outputs can be compared.
        SetOutputStream(viewed);
        Status view = WithPrinter([&](printer& p) {
          return p.printGatewaysList(marshal::GatewaysList{fleet}, false, metrics);
        });

        platform::StringWriter listed;
        SetOutputStream(listed);
        GatewaysListing listing(metrics);
        // The listing receives the gateways one at a time, and Finish gives the status that is
        // compared with the view's.
        for (const auto& gateway : fleet) listing.Add(gateway);
        Status made = listing.Finish();

        EXPECT_EQ(listed.str(), viewed.str()) << label;
        ASSERT_EQ(made.has_value(), view.has_value()) << label;
        if (!view) {
          EXPECT_EQ(made.error().Message(), view.error().Message()) << label;
          EXPECT_EQ(listed.str(), "") << label;
        }
        // The comparison means something: only the unencodable gateway fails,
        // and only in JSON.
        EXPECT_EQ(view.has_value(), !(json && fleet.size() == 3)) << label;
        if (view) {
          EXPECT_NE(viewed.str(), "") << label;
        }
      }
    }
  }
  // Restores the defaults so later tests print tables to standard output.
  SetJSON(false);
  SetOutputStream(platform::StandardOutput());
}

TEST(MetricsListViewTest, PercentagesAndEmpty) {
  marshal::GatewayMetrics m;
  m.Timestamp = "T";
  m.CPU.Percent = 12.5;
  m.Memory = {200, 0, 0, 0, 50};
  m.Disk = {0, 0};
  marshal::GatewayMetricsList list{{m}};
  // Usages show with two decimals. Disk figures 0 and 0 give -1.00 in this list, where the gateway
  // view leaves the disk value empty.
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printGatewayMetricsList(list); }),
            "  TIMESTAMP  CPU USAGE  MEMORY USAGE  DISK USAGE  \n"
            "  T          12.50      75.00         -1.00       \n");
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printGatewayMetricsList({}); }),
            "No metrics found for this gateway\n");
}

TEST(ConfigurationsViewTest, CellsOfEachState) {
  testfakes::FakeTime doc;
  doc.Zone = "UTC";
  doc.Servers = {"a"};
  marshal::ConfigurationState withErrors;
  // The request type and state are built from their texts, and the cells show those texts
  // unchanged.
  withErrors.RequestType = marshal::ConfigRequest("TIME");
  withErrors.Settings = shared::configs::AnySettings::Of(doc);
  withErrors.State = shared::configs::State("ERROR");
  withErrors.Errs = {{1614834367, "bad zone", "src"}};
  withErrors.LastModified = "2021-03-04T05:06:07Z";
  withErrors.Meta = "m";
  marshal::ConfigurationState bare;
  bare.RequestType = marshal::ConfigRequest("NETWORK");
  EXPECT_EQ(Render([&](tablePrinter& p) {
              p.printGatewaysConfigurationsList({withErrors, bare});
            }),
            Table({"Type", "State", "Errors", "Settings", "Updated", "Meta"},
                  {{"TIME", "ERROR", " src: bad zone (2021-03-04 05:06:07 +0000 UTC)",
                    "{\n  \"zone\": \"UTC\",\n  \"servers\": [\n    \"a\"\n  ]\n}",
                    "2021-03-04T05:06:07Z", "m"},
                   {"NETWORK", "", "", "null", "", ""}}));
  // An empty list prints a message instead of a table.
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printGatewaysConfigurationsList({}); }),
            "No configurations found for this gateway\n");
}

TEST(HealthViewTest, OneRowWithRFC3339Times) {
  model::GatewayHealth h;
  h.GatewaySerial = "S";
  h.SiteName = "Lab";
  h.Status = shared::health::kWarn;
  // Since keeps the status change time in its own offset, written as RFC 3339.
  h.StatusChangedAt = *platform::Time::ParseRFC3339("2021-03-04T05:06:07-08:00");
  h.CreatedAt = *platform::Time::ParseRFC3339("2021-01-01T00:00:00Z");
  // Without the service's update time: the status change, the later event.
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printGatewayHealth(h, false); }),
            "  SERIAL  SITE  STATUS  SINCE                      UPDATED                    \n"
            "  S       Lab   Warn    2021-03-04T05:06:07-08:00  2021-03-04T05:06:07-08:00  \n");
  // A record made after its last status change was updated when it was made.
  h.CreatedAt = *platform::Time::ParseRFC3339("2021-05-01T00:00:00Z");
  // Updated now shows the creation time, the later of the two.
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printGatewayHealth(h, false); }),
            "  SERIAL  SITE  STATUS  SINCE                      UPDATED               \n"
            "  S       Lab   Warn    2021-03-04T05:06:07-08:00  2021-05-01T00:00:00Z  \n");
  // The service's own update time, when a record carries it, wins.
  h.UpdatedAt = *platform::Time::ParseRFC3339("2021-02-02T00:00:00Z");
  // Only the presence of the service's time in the output is checked.
  EXPECT_NE(
      Render([&](tablePrinter& p) { p.printGatewayHealth(h, false); }).find("2021-02-02T00:00:00Z"),
      std::string::npos);
}

TEST(TagViewsTest, TagListAndFeature) {
  // A tag prints only its key. The list shows the for-sites flag as true or false.
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printTag({"k", "v", true}); }), "Tag: k\n");
  marshal::TagsList tags{{{"k1", "", false}, {"k2", "v", true}}};
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printTagsList(tags); }),
            "  TAG  FOR SITES  \n"
            "  k1   false      \n"
            "  k2   true       \n");
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printTagsList({}); }), "No tags found\n");

  Feature feature = {{"b", 1000000},
                     {"a", {{"x", nlohmann::json::array({1, "y"})}}},
                     {"\xc3\xa9t\xc3\xa9", nullptr}};
  // Feature keys print upper-cased in sorted order, each followed by a colon and two spaces.
  // Values are formatted as in pipeline maps, and the whole text sits between blank lines, so an
  // empty feature prints two newlines.
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printFeature(feature); }),
            "\nA:  map[x:[1 y]]\nB:  1e+06\n\xc3\x89T\xc3\x89:  <nil>\n\n");
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printFeature({}); }), "\n\n");
}

}  // namespace
}  // namespace norvik::cli::output
