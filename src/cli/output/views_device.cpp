// Text views of devices: a device list, one device, a device's health.
#include <algorithm>
#include <string>
#include <variant>

#include "cli/output/printer.h"
#include "platform/format.h"
#include "platform/json_value.h"
#include "platform/table.h"
#include "platform/writer.h"

namespace norvik::cli::output {

namespace {

using platform::Sprintf;

// A signal strength of 0 is one never measured.
std::string rssiString(int rssi) { return rssi == 0 ? "N/A" : Sprintf("%d", rssi); }

std::string rfc3339(const platform::Time& t) { return t.FormatRFC3339(); }

// As the apply errors of a configuration show theirs: the local time, to the
// second, with offset and zone.
std::string errorTimeString(const platform::Time& t) {
  return platform::Time::Unix(t.Unix()).String();
}

// Each table of a view is a new table on the view's text, which goes to the
// stream in one write once it is complete.
void appendErrorsTable(platform::StringWriter& view, const model::Device& device) {
  platform::Table table(view);
  table.SetHeader({"", "Tag", "Error", "Time"});
  for (const auto& e : device.Errors) {
    table.Append({"", e.Tag, e.Error, errorTimeString(e.Time)});
  }
  (void)table.Render();
}

void appendPropsTable(platform::StringWriter& view, const std::vector<model::DeviceProp>& props) {
  platform::Table table(view);
  table.SetHeader({"", "Name", "Value", "Last-Updated"});
  for (const auto& p : props) {
    table.Append({"", p.Name, platform::record::DefaultText(p.Value), rfc3339(p.LastUpdated)});
  }
  (void)table.Render();
}

// The gateways that know the device: the one it is assigned to, and those
// that only see it.
void appendGatewaysTable(platform::StringWriter& view, const model::DevicesContext& context) {
  platform::Table table(view);
  table.SetHeader({"", "Status", "Gateway", "Last-Seen", "Last-RSSI", "Health"});
  for (const auto& d : context.Assigned) {
    table.Append(
        {"", "Assigned", d.Gateway, rfc3339(d.LastSeen), rssiString(d.LastRSSI), d.Health.Text()});
  }
  for (const auto& d : context.Unassigned) {
    table.Append({"", "Unassigned", d.Gateway, rfc3339(d.LastSeen), rssiString(d.LastRSSI), "N/A"});
  }
  (void)table.Render();
}

}  // namespace

Status tablePrinter::printDevices(const DevicesList& devices) {
  const model::DevicesContext& context =
      std::visit([](const auto& c) -> const model::DevicesContext& { return c; }, devices);
  platform::StringWriter view;
  (void)view.Write("ASSIGNED:\n");
  platform::Table assigned(view);
  assigned.SetHeader({"Device-ID", "Gateway", "Site", "Type", "Last-Seen", "Last-RSSI", "Health"});
  for (const auto& d : context.Assigned) {
    assigned.Append({d.ID, d.Gateway, d.Site, d.Type, rfc3339(d.LastSeen), rssiString(d.LastRSSI),
                     d.Health.Text()});
  }
  (void)assigned.Render();

  (void)view.Write("SEEN:\n");
  platform::Table seen(view);
  seen.SetHeader({"Device-ID", "Gateway", "Site", "Type", "Last-Seen", "Last-RSSI"});
  for (const auto& d : context.Unassigned) {
    seen.Append({d.ID, d.Gateway, d.Site, d.Type, rfc3339(d.LastSeen), rssiString(d.LastRSSI)});
  }
  (void)seen.Render();
  return writer_.Write(view.str());
}

Status tablePrinter::printDevice(const model::DeviceContext& context) {
  const model::Device& d = context.Device;
  std::string head;
  head += Sprintf("\nDevice ID: %s\n", d.ID);
  head += Sprintf("MAC: %s\n", d.MAC);
  head += Sprintf("Type: %s\n", d.Type);
  head += Sprintf("Gateway: %s\n", d.Gateway);
  head += Sprintf("Site: %s\n", d.Site);
  head += Sprintf("Org: %s\n", d.Org);
  head += Sprintf("Last Seen: %s\n", rfc3339(d.LastSeen));
  head += Sprintf("First Seen: %s\n", rfc3339(d.FirstSeen));
  head += Sprintf("Last RSSI: %s\n", rssiString(d.LastRSSI));
  head += Sprintf("Smoothed RSSI: %s\n", rssiString(d.SmoothedRSSI));
  head += Sprintf("Adv Interval: %d\n", d.AdvInterval);
  head += Sprintf("Last Updated: %s\n", rfc3339(d.LastUpdated));
  head += Sprintf("Update Interval: %s\n", d.SnapshotInterval.String());
  if (!d.Health.empty()) head += Sprintf("Health: %s\n", d.Health.Text());

  platform::StringWriter view;
  (void)view.Write(head);
  if (!d.Errors.empty()) {
    (void)view.Write("\nErrors:\n");
    appendErrorsTable(view, d);
  }
  if (!d.Groups.empty()) {
    std::vector<std::string> groups = d.Groups;
    std::sort(groups.begin(), groups.end());
    std::string text = "\nGroups:\n";
    for (const auto& g : groups) text += Sprintf("\t%s\n", g);
    (void)view.Write(text);
  }
  if (!context.Props.empty()) {
    (void)view.Write("\nProps:\n");
    appendPropsTable(view, context.Props);
  }
  if (!context.Assigned.empty() || !context.Unassigned.empty()) {
    (void)view.Write("\nGateways:\n");
    appendGatewaysTable(view, context);
  }
  (void)view.Write("\n");
  return writer_.Write(view.str());
}

// The record's update time is the service's own and never travels in JSON;
// as for a gateway's health, the column then shows the last change the
// record is known to have had: its status change, or its creation when that
// came later.
Status tablePrinter::printDeviceHealth(const model::DeviceHealth& health, bool) {
  const platform::Time& updated = !health.UpdatedAt.IsZero() ? health.UpdatedAt
                                  : health.CreatedAt.After(health.StatusChangedAt)
                                      ? health.CreatedAt
                                      : health.StatusChangedAt;
  table_.SetHeader({"ID", "Site", "Gateway", "Status", "Since", "Updated"});
  table_.Append({health.DeviceID, health.SiteName, health.PrimaryGateway, health.Status.Text(),
                 rfc3339(health.StatusChangedAt), rfc3339(updated)});
  return table_.Render();
}

}  // namespace norvik::cli::output
