// Text views of gateways: one gateway, the gateway list, the metrics list,
// the configuration states and the health record.
#include "cli/output/views_gateway.h"

#include <utf8proc.h>

#include <charconv>
#include <cstdint>
#include <system_error>

#include "cli/output/output.h"
#include "cli/output/printer.h"
#include "platform/format.h"
#include "platform/json_value.h"
#include "platform/table.h"
#include "platform/time.h"

namespace norvik::cli::output {

using platform::Sprintf;

namespace {

// White space as the trimming of the app table's lines understands it: the
// Unicode White_Space characters.
bool IsWhiteSpace(utf8proc_int32_t cp) {
  // The ASCII cases come first, then the wider Unicode members of the set, with the 0x2000 to
  // 0x200A run handled by the range test in the default branch. The -1 that CodePointAt returns
  // for a malformed byte matches no case and falls outside that range, so it never counts as white
  // space.
  switch (cp) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// The code point that starts at `p` and its length; a byte that is not valid
// UTF-8 is one place of its own (and never white space).
std::pair<utf8proc_int32_t, std::size_t> CodePointAt(std::string_view text, std::size_t p) {
  utf8proc_int32_t cp = 0;
  // utf8proc_iterate reads only the bytes left after p and returns the length of the sequence, or
  // a negative error code when the sequence is malformed or cut short. In that case the scan
  // advances by exactly one byte, so the loop in TrimSpace always moves forward.
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + p),
                            static_cast<utf8proc_ssize_t>(text.size() - p), &cp);
  if (n <= 0) return {-1, 1};
  return {cp, static_cast<std::size_t>(n)};
}

// Works in a single forward pass. first marks where the first code point that is not white space
// starts, and last marks where the latest such code point ends, so trailing white space is never
// included. Example: "  ab \t" gives first 2, last 4 and the result "ab". Empty text, or text made
// only of white space, returns an empty view.
std::string_view TrimSpace(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = 0;  // just after the last code point that is not white space
  bool leading = true;
  for (std::size_t p = 0; p < text.size();) {
    auto [cp, n] = CodePointAt(text, p);
    if (!IsWhiteSpace(cp)) {
      if (leading) first = p;
      leading = false;
      last = p + n;
    }
    p += n;
  }
  if (leading) return {};
  return text.substr(first, last - first);
}

// Puts sep between parts but not after the last one. An empty vector gives an empty string.
std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

// Formats with two decimals and a percent sign, so 37.5 becomes "37.50 %". Zero or a negative
// value gives an empty string, and the cell stays blank.
std::string Percent(double value) { return value > 0 ? Sprintf("%.2f %%", value) : std::string(); }

// Adds up the addresses across every interface. The list's IP column counts addresses, not
// interfaces.
std::size_t AddressCount(const marshal::Gateway& gateway) {
  std::size_t n = 0;
  for (const auto& iface : gateway.Interfaces) n += iface.IPs.size();
  return n;
}

}  // namespace

// std::from_chars does not accept a leading plus, so one plus is removed first, but only when no
// second sign follows it. "+1.5" gives 1.5. "+-1", a lone "+", "1.5x" with trailing characters,
// empty text and out-of-range text all give 0, so a 0 can also mean the input could not be read.
double parseDecimal(std::string_view text) {
  std::string_view digits = text;
  // A leading "+" is allowed, as long as a number follows it.
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+') {
    digits.remove_prefix(1);
  }
  double value = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

// When the gateway has no last metrics, every field stays empty, and callers check upSince to
// detect that case. The load averages arrive as text and pass through parseDecimal, so an
// unreadable one prints as 0.00. They print in the order 1m, 15m, 1h.
gatewayMetricsStrings newGatewayMetricsStrings(const marshal::Gateway& gateway) {
  gatewayMetricsStrings out;
  if (!gateway.LastMetrics) return out;
  const marshal::GatewayMetrics& m = *gateway.LastMetrics;
  out.lastUpdated = m.Timestamp;
  out.load = Sprintf("%.2f, %.2f, %.2f", parseDecimal(m.CPU.Load1Min),
                     parseDecimal(m.CPU.Load15Min), parseDecimal(m.CPU.Load1Hr));
  out.memory = Percent(m.Memory.PercentUsed());
  out.disk = Percent(m.Disk.PercentUsed());
  out.upSince = m.UpSince;
  return out;
}

// Returns either one indented "No metrics available" line or four indented lines. Neither form
// ends with a line break; printGateway supplies it. The gateway list passes no indent and places
// the whole text in a single cell.
std::string gatewayMetricsString(const marshal::Gateway& gateway, std::string_view indent) {
  gatewayMetricsStrings m = newGatewayMetricsStrings(gateway);
  if (m.upSince.empty()) return std::string(indent) + "No metrics available";
  std::string out;
  out += Sprintf("%vLoad Average (1m, 15m, 1h): %v\n", indent, m.load);
  out += Sprintf("%vMemory Usage: %v\n", indent, m.memory);
  out += Sprintf("%vDisk Usage: %v\n", indent, m.disk);
  out += Sprintf("%vUp Since: %v", indent, m.upSince);
  return out;
}

std::string gatewayAppsTable(const std::vector<marshal::GatewayAppStatus>& apps,
                             std::string_view indent) {
  // The app table renders through a separate tablePrinter over a string buffer, so the rendered
  // text can be reshaped before it joins the gateway's text.
  platform::StringWriter buffer;
  tablePrinter p = newTablePrinter(buffer);
  p.table().SetHeader(
      {"Rev", "Name", "Version", "Status", "Channel", "Health", "Update Available"});
  for (const auto& app : apps) {
    std::string update;
    // Only an app with a pending refresh fills the Update Available column; every other app leaves
    // it empty.
    if (app.Refreshable()) {
      update = Sprintf("rev %v (v%v), %v bytes", app.Refresh.Revision, app.Refresh.Version,
                       app.Refresh.DownloadSize);
    }
    p.table().Append(
        {app.Revision, app.Name, app.Version, app.Status, app.Channel, app.Health.Status, update});
  }
  std::string rendered = p.table().RenderToString();

  // Each rendered line is trimmed of white space at both ends, which removes column padding at
  // line ends, and then gets the indent in front. If the rendering ends with a line break, the
  // final empty piece still receives the indent.
  std::string out;
  std::string_view rest = rendered;
  while (true) {
    std::size_t nl = rest.find('\n');
    out += indent;
    out += TrimSpace(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    out += '\n';
    rest.remove_prefix(nl + 1);
  }
  return out;
}

// A JSON object prints as "key:value" pairs joined by ", " in key order, so an object with keys b
// and a lists the a pair first. Any value that is not an object prints in its default text form.
std::string pipelineMapString(const nlohmann::json& value) {
  if (!value.is_object()) return platform::record::DefaultText(value);
  std::string out;
  // nlohmann::json keeps object keys in ascending order.
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!out.empty()) out += ", ";
    out += it.key();
    out += ':';
    out += platform::record::DefaultText(it.value());
  }
  return out;
}

std::string gatewayPipelineHealthString(const marshal::GatewayPipelineHealth& health,
                                        std::string_view indent) {
  std::string out;
  // Each section appears only when its map is present and not empty, and every entry line ends
  // with a line break. The blank line between the two sections is added only if the pipelines
  // section was written, so the result is empty when neither map has entries.
  if (health.Pipelines && !health.Pipelines->empty()) {
    out += indent;
    out += "Pipelines:\n";
    for (const auto& [name, value] : *health.Pipelines) {
      out += Sprintf("%v%v: %+v\n", indent, name, pipelineMapString(value));
    }
  }
  if (health.CloudConnectors && !health.CloudConnectors->empty()) {
    if (!out.empty()) out += '\n';
    out += indent;
    out += "Cloud connectors:\n";
    for (const auto& [name, value] : *health.CloudConnectors) {
      out += Sprintf("%v%v: %v\n", indent, name, pipelineMapString(value));
    }
  }
  return out;
}

std::string gatewayInterfacesString(const std::vector<marshal::GatewayNetworkInterface>& interfaces,
                                    std::string_view indent) {
  // Every property line is the indent, a tab, the label and the value. The format string is built
  // once per call.
  const std::string lineFormat = std::string(indent) + "\t%s: %+v";
  std::string out;
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    const auto& iface = interfaces[i];
    out += indent;
    out += iface.Name;
    out += ":\n";
    // An interface with no addresses shows "None" instead of an empty value.
    out += Sprintf(lineFormat, "IP addresses", iface.IPs.empty() ? "None" : Join(iface.IPs, ", "));
    out += '\n';
    out += Sprintf(lineFormat, "MAC address", iface.MAC);
    out += '\n';
    out += Sprintf(lineFormat, "MTU", iface.MTU);
    // Cell metadata is added only when the interface has a Cell record, and each of its fields
    // only when that field is not empty.
    if (iface.Cell) {
      const auto& cell = *iface.Cell;
      std::string cellText;
      if (!cell.SIM.empty()) cellText += "\t\t\tSIM: " + cell.SIM;
      if (!cell.IMEI.empty()) cellText += "\n\t\t\tIMEI: " + cell.IMEI;
      if (!cell.APN.empty()) cellText += "\n\t\t\tAPN: " + cell.APN;
      if (!cell.PhoneNumber.empty()) cellText += "\n\t\t\tPhoneNumber: " + cell.PhoneNumber;
      out = "\n" + out + std::string(indent) + "\n\t\tCell metadata:\n" + cellText;
    }
    // Interfaces are separated by one line break, with none after the last; printGateway adds the
    // closing breaks.
    if (i + 1 < interfaces.size()) out += '\n';
  }
  return out;
}

std::string gatewayConnectionsString(
    const std::vector<marshal::GatewayNetworkConnection>& connections, std::string_view indent) {
  std::string out;
  // Each connection becomes a block. It shows the name, then indented lines for the address and
  // the interface, using "No IP" and "No Interface" when those are empty. The SSID line appears
  // only when an SSID is set, followed by the active and primary flags. Blocks are separated by
  // one line break.
  for (std::size_t i = 0; i < connections.size(); ++i) {
    const auto& c = connections[i];
    out += indent;
    out += c.Name;
    out += ":\n";
    out += indent;
    out += '\t';
    out += c.IP.empty() ? "No IP" : c.IP;
    out += " on ";
    out += c.Interface.empty() ? "No Interface" : c.Interface;
    out += '\n';
    if (!c.SSID.empty()) out += Sprintf("%v\tSSID: %s\n", indent, c.SSID);
    out += indent;
    out += '\t';
    out += c.Active ? "Active" : "Not Active";
    out += ", ";
    out += c.Primary ? "Primary" : "Not Primary";
    if (i + 1 < connections.size()) out += '\n';
  }
  return out;
}

// Each error becomes one line: the source followed by a colon when a source is present, then the
// message, then the timestamp in parentheses. Every line starts with a space because each piece is
// joined to the text so far with a space. Example: source "agent" and error "bad" give " agent:
// bad (...)".
std::string configErrorsString(const std::vector<shared::configs::ApplyError>& errors) {
  std::string out;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const auto& e = errors[i];
    if (!e.Source.empty()) out = Sprintf("%s %s:", out, e.Source);
    out = Sprintf("%s %s (%s)", out, e.Error, platform::Time::Unix(e.Timestamp).String());
    if (i + 1 < errors.size()) out += '\n';
  }
  return out;
}

// Writes one tab-indented "key = value" line per tag, with no break after the last. The bundle
// detail view also uses this, while the bundle list uses an unindented variant.
std::string tagsString(const std::vector<marshal::Tag>& tags) {
  std::string out;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) out += '\n';
    out += '\t';
    out += tags[i].Key;
    out += " = ";
    out += tags[i].Value;
  }
  return out;
}

// The bool parameter is unused. Sections are written in a fixed order, each closed by blank lines.
// The site name, site tags, stateful-configuration line, pipeline health and deployed apps appear
// only when present. The EAP mode reads disabled when no channel is set.
Status tablePrinter::printGateway(const marshal::Gateway& gateway, bool) {
  const std::string_view indent = "\t";
  std::string out;
  out += Sprintf("Serial: %s\n", gateway.Serial);
  if (!gateway.SiteName.empty()) out += Sprintf("Site: %s\n", gateway.SiteName);
  if (gateway.SiteTags) out += Sprintf("Site Tags:\n%s\n\n", tagsString(*gateway.SiteTags));
  out += Sprintf("EAP Mode: %s\n",
                 gateway.EAPModeChannel.empty() ? std::string("disabled") : gateway.EAPModeChannel);
  // SupportsStatefulConfigs has three states. When it is unset the line is left out; otherwise the
  // line reads supported or not supported.
  if (gateway.SupportsStatefulConfigs) {
    out += Sprintf("Stateful configuration: %s\n",
                   *gateway.SupportsStatefulConfigs ? "supported" : "not supported");
  }
  out += Sprintf("Last Checkin: %s\n", gateway.LastCheckedIn);
  out += Sprintf("Health: %s\n", gateway.Health ? "present" : "not ok");
  out +=
      Sprintf("Health Status: %s\n\n",
              gateway.HealthStatus.empty() ? std::string("Unknown") : gateway.HealthStatus.Text());
  if (gateway.PipelineHealth) {
    out += Sprintf("Pipeline health: %s\n%s\n\n", gateway.PipelineHealth->Health,
                   gatewayPipelineHealthString(*gateway.PipelineHealth, indent));
  }
  out += Sprintf("Tags:\n%s\n\n", tagsString(gateway.Tags));
  if (!gateway.AppStatuses.empty()) {
    out += Sprintf("Deployed Apps:\n%s\n\n", gatewayAppsTable(gateway.AppStatuses, indent));
  }
  // The metrics heading says "never" exactly when gatewayMetricsString prints its no-metrics line,
  // because both check upSince.
  gatewayMetricsStrings metrics = newGatewayMetricsStrings(gateway);
  out += Sprintf("Metrics (last updated %s):\n%s\n\n",
                 metrics.upSince.empty() ? std::string("never") : metrics.lastUpdated,
                 gatewayMetricsString(gateway, indent));
  out += Sprintf("Interfaces:\n%s\n\n", gatewayInterfacesString(gateway.Interfaces, indent));
  out += Sprintf("Connections:\n%s\n\n", gatewayConnectionsString(gateway.Connections, indent));
  std::string users;
  for (std::size_t i = 0; i < gateway.Users.size(); ++i) {
    if (i > 0) users += '\n';
    users += '\t';
    users += gateway.Users[i];
  }
  out += Sprintf("Users:\n%s\n\n", users);
  std::string metadata;
  for (const auto& [key, value] : gateway.Metadata) {
    if (!metadata.empty()) metadata += '\n';
    metadata += '\t';
    metadata += key;
    metadata += " = ";
    metadata += value;
  }
  out += Sprintf("Metadata:\n%s\n\n", metadata);
  out += Sprintf("Type: %s\n\n", gateway.Type.String());
  return writer_.Write(out);
}

// This must stay in step with gatewaysListRow. In both, the optional Metrics column comes right
// after Deployed Apps, giving 7 columns without metrics and 8 with them.
std::vector<std::string> gatewaysListHeader(bool includeMetrics) {
  std::vector<std::string> header = {"Serial", "Site", "Tags", "Deployed Apps"};
  if (includeMetrics) header.emplace_back("Metrics");
  for (const char* h : {"Interfaces", "Users", "Type"}) header.emplace_back(h);
  return header;
}

std::vector<std::string> gatewaysListRow(const marshal::Gateway& gw, bool includeMetrics) {
  std::vector<std::string> row;
  // Eight is the widest possible row, the one that includes metrics.
  row.reserve(8);
  row.push_back(gw.Serial);
  row.push_back(gw.SiteName);
  row.push_back(pluralize("tag", static_cast<long long>(gw.Tags.size())));
  row.push_back(pluralize("app", static_cast<long long>(gw.AppStatuses.size())));
  if (includeMetrics) row.push_back(gatewayMetricsString(gw, ""));
  row.push_back(pluralize("IP", static_cast<long long>(AddressCount(gw))));
  // All users share one cell, separated by commas, unlike the detail view, which lists one user
  // per line.
  row.push_back(Join(gw.Users, ", "));
  row.push_back(gw.Type.String());
  return row;
}

// The unnamed flag is unused. An empty list prints a message instead of an empty table.
Status tablePrinter::printGatewaysList(const marshal::GatewaysList& list, bool,
                                       bool includeMetrics) {
  if (list.Gateways.empty()) return writer_.Write("No gateways found\n");
  table_.SetHeader(gatewaysListHeader(includeMetrics));
  for (const auto& gw : list.Gateways) table_.Append(gatewaysListRow(gw, includeMetrics));
  return table_.Render();
}

Status tablePrinter::printGatewayMetricsList(const marshal::GatewayMetricsList& list) {
  if (list.Metrics.empty()) return writer_.Write("No metrics found for this gateway\n");
  table_.SetHeader({"Timestamp", "CPU Usage", "Memory Usage", "Disk Usage"});
  for (const auto& m : list.Metrics) {
    // CPU comes as a stored percentage, while memory and disk are computed by PercentUsed. All
    // three print with two decimals and no percent sign, and zero values still print.
    table_.Append({m.Timestamp, Sprintf("%.2f", m.CPU.Percent),
                   Sprintf("%.2f", m.Memory.PercentUsed()), Sprintf("%.2f", m.Disk.PercentUsed())});
  }
  return table_.Render();
}

Status tablePrinter::printGatewaysConfigurationsList(
    const std::vector<marshal::ConfigurationState>& configs) {
  if (configs.empty()) return writer_.Write("No configurations found for this gateway\n");
  table_.SetHeader({"Type", "State", "Errors", "Settings", "Updated", "Meta"});
  for (const auto& c : configs) {
    // Settings render as JSON indented by two spaces. If the conversion gives nothing, that cell
    // stays empty and the rest of the row still prints.
    auto settings = platform::record::TryToJsonIndented(c.Settings, "  ");
    table_.Append({c.RequestType.Text(), c.State.Text(), configErrorsString(c.Errs),
                   settings ? std::move(*settings) : std::string(), c.LastModified, c.Meta});
  }
  return table_.Render();
}

// The record's update time is the service's own and never travels in JSON;
// without it the column shows the last change the record is known to have
// had: its status change, or its creation when that came later.
Status tablePrinter::printGatewayHealth(const model::GatewayHealth& health, bool) {
  // Example: with UpdatedAt zero, CreatedAt at 10:05 and StatusChangedAt at 10:00, the Updated
  // column shows 10:05.
  const platform::Time& updated = !health.UpdatedAt.IsZero() ? health.UpdatedAt
                                  : health.CreatedAt.After(health.StatusChangedAt)
                                      ? health.CreatedAt
                                      : health.StatusChangedAt;
  table_.SetHeader({"Serial", "Site", "Status", "Since", "Updated"});
  table_.Append({health.GatewaySerial, health.SiteName, health.Status.Text(),
                 health.StatusChangedAt.FormatRFC3339(), updated.FormatRFC3339()});
  return table_.Render();
}

}  // namespace norvik::cli::output
