// The device views against texts written out by hand.
#include <gtest/gtest.h>

#include <functional>

#include "cli/output/printer.h"
#include "platform/writer.h"

namespace norvik::cli::output {
namespace {

// Dereferences the parse result without a check, so every text passed in must be valid RFC 3339.
platform::Time At(std::string_view text) { return *platform::Time::ParseRFC3339(text); }

// These device views return nothing, so only the written text is checked.
std::string Render(const std::function<void(tablePrinter&)>& view) {
  platform::StringWriter out;
  tablePrinter p = newTablePrinter(out);
  view(p);
  return out.str();
}

// A fixture with a fixed site, type and last-seen time. Health is built from its text, and ""
// gives an empty health.
model::Device Dev(std::string id, std::string gateway, bool assigned, int rssi,
                  std::string_view health) {
  model::Device d;
  d.ID = std::move(id);
  d.Gateway = std::move(gateway);
  d.Site = "Lab";
  d.Type = "door";
  d.LastSeen = At("2024-04-10T08:15:42Z");
  d.LastRSSI = rssi;
  d.Health = shared::health::Status(health);
  d.Assigned = assigned;
  return d;
}

TEST(DevicesViewTest, EmptyListsStillShowBothHeadings) {
  // Each of the three context kinds prints both headings and both headers even with no devices.
  // The SEEN table has no HEALTH column.
  for (const DevicesList& list :
       {DevicesList(model::GWDevicesContext{}), DevicesList(model::SiteDevicesContext{}),
        DevicesList(model::OrgDevicesContext{})}) {
    EXPECT_EQ(Render([&](tablePrinter& p) { p.printDevices(list); }),
              "ASSIGNED:\n"
              "  DEVICE-ID  GATEWAY  SITE  TYPE  LAST-SEEN  LAST-RSSI  HEALTH  \n"
              "SEEN:\n"
              "  DEVICE-ID  GATEWAY  SITE  TYPE  LAST-SEEN  LAST-RSSI  \n");
  }
}

TEST(DevicesViewTest, AssignedAndSeenDevices) {
  model::SiteDevicesContext site;
  // An RSSI of 0 shows as N/A, and an empty health leaves its cell blank. Unassigned devices go
  // under SEEN.
  site.Assigned = {Dev("D1", "G1", true, -58, "OK"), Dev("D2", "G2", true, 0, "")};
  site.Unassigned = {Dev("U1", "G1", false, -90, "Error")};
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printDevices(site); }),
            "ASSIGNED:\n"
            "  DEVICE-ID  GATEWAY  SITE  TYPE  LAST-SEEN             LAST-RSSI  HEALTH  \n"
            "  D1         G1       Lab   door  2024-04-10T08:15:42Z  -58        OK      \n"
            "  D2         G2       Lab   door  2024-04-10T08:15:42Z  N/A                \n"
            "SEEN:\n"
            "  DEVICE-ID  GATEWAY  SITE  TYPE  LAST-SEEN             LAST-RSSI  \n"
            "  U1         G1       Lab   door  2024-04-10T08:15:42Z  -90        \n");
}

TEST(DeviceViewTest, BareDevice) {
  model::DeviceContext ctx;
  ctx.Device.ID = "D1";
  // Zero times print as 0001-01-01T00:00:00Z, and a zero interval as 0s. With empty health, the
  // Health line and every later section are left out. The output starts and ends with a blank
  // line.
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printDevice(ctx); }),
            "\nDevice ID: D1\n"
            "MAC: \n"
            "Type: \n"
            "Gateway: \n"
            "Site: \n"
            "Org: \n"
            "Last Seen: 0001-01-01T00:00:00Z\n"
            "First Seen: 0001-01-01T00:00:00Z\n"
            "Last RSSI: N/A\n"
            "Smoothed RSSI: N/A\n"
            "Adv Interval: 0\n"
            "Last Updated: 0001-01-01T00:00:00Z\n"
            "Update Interval: 0s\n"
            "\n");
}

TEST(DeviceViewTest, EverySection) {
  model::DeviceContext ctx;
  model::Device& d = ctx.Device;
  d.ID = "D1";
  d.MAC = "aa:bb";
  d.Type = "door";
  d.Gateway = "G1";
  d.Site = "Lab";
  d.Org = "O1";
  // Last Seen keeps its +02:00 offset here. The error times at 851 are printed in UTC in another
  // format: 09:58:20+02:00 becomes 07:58:20 +0000 UTC.
  d.LastSeen = At("2024-04-10T10:15:42+02:00");
  d.FirstSeen = At("2024-01-22T10:03:11Z");
  d.LastRSSI = -58;
  d.SmoothedRSSI = -61;
  d.AdvInterval = 1000;
  d.LastUpdated = At("2024-04-10T08:15:00Z");
  // 90 seconds prints as 1m30s.
  d.SnapshotInterval = platform::Duration(std::chrono::seconds(90));
  d.Health = shared::health::kWarn;
  // Groups are sorted by bytes, so "B" (0x42) comes before "a" and "b".
  d.Groups = {"b", "B", "a"};
  d.Errors = {{"battery", "low", At("2024-04-10T09:58:20+02:00")},
              {"", "missed", At("2024-04-10T07:30:05Z")}};
  // A bool value prints as false. A map prints as map[k:v ...] with keys sorted, and 1e6 shows as
  // 1e+06.
  ctx.Props = {
      {"open", false, At("2024-04-10T08:02:11Z"), "D1", "G1", "O1", {}},
      {"axes", {{"y", 0.4}, {"x", 1e6}}, At("2024-04-10T08:12:00Z"), "D1", "G1", "O1", {}}};
  ctx.Assigned = {Dev("D1", "G1", true, -58, "Warn")};
  // In the Gateways table, an unassigned row shows N/A for health even though "OK" was given. Its
  // zero RSSI also shows as N/A. The nested tables are indented four spaces.
  ctx.Unassigned = {Dev("D1", "G2", false, 0, "OK")};
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printDevice(ctx); }),
            "\nDevice ID: D1\n"
            "MAC: aa:bb\n"
            "Type: door\n"
            "Gateway: G1\n"
            "Site: Lab\n"
            "Org: O1\n"
            "Last Seen: 2024-04-10T10:15:42+02:00\n"
            "First Seen: 2024-01-22T10:03:11Z\n"
            "Last RSSI: -58\n"
            "Smoothed RSSI: -61\n"
            "Adv Interval: 1000\n"
            "Last Updated: 2024-04-10T08:15:00Z\n"
            "Update Interval: 1m30s\n"
            "Health: Warn\n"
            "\nErrors:\n"
            "    TAG      ERROR   TIME                           \n"
            "    battery  low     2024-04-10 07:58:20 +0000 UTC  \n"
            "             missed  2024-04-10 07:30:05 +0000 UTC  \n"
            "\nGroups:\n"
            "\tB\n"
            "\ta\n"
            "\tb\n"
            "\nProps:\n"
            "    NAME  VALUE               LAST-UPDATED          \n"
            "    open  false               2024-04-10T08:02:11Z  \n"
            "    axes  map[x:1e+06 y:0.4]  2024-04-10T08:12:00Z  \n"
            "\nGateways:\n"
            "    STATUS      GATEWAY  LAST-SEEN             LAST-RSSI  HEALTH  \n"
            "    Assigned    G1       2024-04-10T08:15:42Z  -58        Warn    \n"
            "    Unassigned  G2       2024-04-10T08:15:42Z  N/A        N/A     \n"
            "\n");
}

TEST(DeviceHealthViewTest, OneRow) {
  model::DeviceHealth h;
  h.DeviceID = "D1";
  h.SiteName = "Lab";
  h.PrimaryGateway = "G1";
  h.Status = shared::health::kError;
  h.CreatedAt = At("2024-01-01T00:00:00Z");
  h.StatusChangedAt = At("2024-04-10T08:11:40Z");
  // SINCE is the status change time. UPDATED is the later of creation and status change, which
  // here is also the status change.
  EXPECT_EQ(Render([&](tablePrinter& p) { p.printDeviceHealth(h, false); }),
            "  ID  SITE  GATEWAY  STATUS  SINCE                 UPDATED               \n"
            "  D1  Lab   G1       Error   2024-04-10T08:11:40Z  2024-04-10T08:11:40Z  \n");
  // Created after its last status change: the creation is the last change.
  h.CreatedAt = At("2024-05-01T00:00:00Z");
  // Only the end of the data row is checked: the change time in SINCE, then the creation time in
  // UPDATED.
  EXPECT_NE(Render([&](tablePrinter& p) {
              p.printDeviceHealth(h, false);
            }).find("2024-04-10T08:11:40Z  2024-05-01T00:00:00Z  \n"),
            std::string::npos);
}

}  // namespace
}  // namespace norvik::cli::output
