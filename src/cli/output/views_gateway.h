// The pieces of the gateway views: each turns one part of a gateway record
// into text, placing an indent text (the gateway view passes a tab) where
// its description says. The views themselves are tablePrinter operations.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "marshal/gateway.h"
#include "shared/configs/reported_config.h"

namespace norvik::cli::output {

// The five metrics texts of a gateway; all empty without last metrics.
struct gatewayMetricsStrings {
  std::string lastUpdated;
  // "%.2f, %.2f, %.2f" of the 1-minute, 15-minute and 1-hour loads.
  std::string load;
  // "%.2f %%" of the percentage used, only when above 0.
  std::string memory;
  std::string disk;
  std::string upSince;
};
gatewayMetricsStrings newGatewayMetricsStrings(const marshal::Gateway& gateway);

// "No metrics available" after the indent when the gateway was never up,
// otherwise the load, memory, disk and up-since lines.
std::string gatewayMetricsString(const marshal::Gateway& gateway, std::string_view indent);

// The header and one gateway's row of the gateway list's table; with
// includeMetrics a metrics column follows the deployed apps.
std::vector<std::string> gatewaysListHeader(bool includeMetrics);
std::vector<std::string> gatewaysListRow(const marshal::Gateway& gateway, bool includeMetrics);

// The apps as a table, every line trimmed and indented; the text ends with a
// line that holds only the indent.
std::string gatewayAppsTable(const std::vector<marshal::GatewayAppStatus>& apps,
                             std::string_view indent);

// The pipelines and cloud connectors of the pipeline health, entries in
// ascending order of their names.
std::string gatewayPipelineHealthString(const marshal::GatewayPipelineHealth& health,
                                        std::string_view indent);

// One pipeline or cloud-connector value: an object's entries as key:value
// separated by ", " in ascending key order, anything else in its default text
// form.
std::string pipelineMapString(const nlohmann::json& value);

std::string gatewayInterfacesString(const std::vector<marshal::GatewayNetworkInterface>& interfaces,
                                    std::string_view indent);

std::string gatewayConnectionsString(
    const std::vector<marshal::GatewayNetworkConnection>& connections, std::string_view indent);

// The apply errors of a configuration, one a line: " source: message (time)",
// the time as a local time in the message form.
std::string configErrorsString(const std::vector<shared::configs::ApplyError>& errors);

// Tab, key, " = ", value for each tag; no line break after the last.
std::string tagsString(const std::vector<marshal::Tag>& tags);

// The text read as a decimal number, or 0 when it does not read as one.
double parseDecimal(std::string_view text);

}  // namespace norvik::cli::output
