// The Print… operations: each shows one kind of result as JSON or as its text
// view, on the output stream, and returns the status that the command returns
// in turn (`return cli::output::PrintGateway(*gw);`): a result that did not
// reach the stream fails the command.
#pragma once

#include "cli/output/output.h"
#include "cli/output/printer.h"

namespace norvik::cli::output {

// Runs one printer operation on the printer the JSON switch selects:
// `return WithPrinter([&](printer& p) { return p.printTag(tag); });`.
template <class Op>
Status WithPrinter(Op&& op) {
  if (JSON()) {
    jsonPrinter p(OutputStream());
    return op(static_cast<printer&>(p));
  }
  tablePrinter p = newTablePrinter(OutputStream());
  return op(static_cast<printer&>(p));
}

[[nodiscard]] Status PrintApp(const marshal::App& app);
[[nodiscard]] Status PrintAppRevision(const marshal::AppRevision& revision);
[[nodiscard]] Status PrintAppRevisionsList(const marshal::AppRevisionsList& revisions);
[[nodiscard]] Status PrintAppsList(const marshal::AppsList& apps);
[[nodiscard]] Status PrintFeature(const Feature& feature);
[[nodiscard]] Status PrintGateway(const marshal::Gateway& gateway);
[[nodiscard]] Status PrintGatewayConfigurationsList(
    const std::vector<marshal::ConfigurationState>& configs);
[[nodiscard]] Status PrintGatewayHealth(bool flag, const model::GatewayHealth& health);
[[nodiscard]] Status PrintGatewayMetricsList(const marshal::GatewayMetricsList& metrics);
// With includeMetrics the text view adds a metrics column.
[[nodiscard]] Status PrintGatewaysList(const marshal::GatewaysList& gateways, bool includeMetrics);
[[nodiscard]] Status PrintSnapRevisionsList(const model::SnapRevisionList& revisions);
[[nodiscard]] Status PrintTag(const marshal::Tag& tag);
[[nodiscard]] Status PrintTagsList(const marshal::TagsList& tags);
[[nodiscard]] Status PrintWhoAmIResponse(const marshal::WhoAmI& whoami);

}  // namespace norvik::cli::output
