// The Print… operations: each shows one kind of result as JSON or as its text
// view, on the output stream.
#pragma once

#include "cli/output/output.h"
#include "cli/output/printer.h"

namespace norvik::cli::output {

// Runs one printer operation on the printer the JSON switch selects.
template <class Op>
void WithPrinter(Op&& op) {
  if (JSON()) {
    jsonPrinter p(OutputStream());
    op(static_cast<printer&>(p));
  } else {
    tablePrinter p = newTablePrinter(OutputStream());
    op(static_cast<printer&>(p));
  }
}

void PrintFeature(const Feature& feature);
void PrintGateway(const marshal::Gateway& gateway);
void PrintGatewayConfigurationsList(const std::vector<marshal::ConfigurationState>& configs);
void PrintGatewayHealth(bool flag, const model::GatewayHealth& health);
void PrintGatewayMetricsList(const marshal::GatewayMetricsList& metrics);
// With includeMetrics the text view adds a metrics column.
void PrintGatewaysList(const marshal::GatewaysList& gateways, bool includeMetrics);
void PrintTag(const marshal::Tag& tag);
void PrintTagsList(const marshal::TagsList& tags);
void PrintWhoAmIResponse(const marshal::WhoAmI& whoami);

}  // namespace norvik::cli::output
