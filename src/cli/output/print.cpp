#include "cli/output/print.h"

namespace norvik::cli::output {

void PrintFeature(const Feature& feature) {
  WithPrinter([&](printer& p) { p.printFeature(feature); });
}

void PrintGateway(const marshal::Gateway& gateway) {
  WithPrinter([&](printer& p) { p.printGateway(gateway, false); });
}

void PrintGatewayConfigurationsList(const std::vector<marshal::ConfigurationState>& configs) {
  WithPrinter([&](printer& p) { p.printGatewaysConfigurationsList(configs); });
}

void PrintGatewayHealth(bool flag, const model::GatewayHealth& health) {
  WithPrinter([&](printer& p) { p.printGatewayHealth(health, flag); });
}

void PrintGatewayMetricsList(const marshal::GatewayMetricsList& metrics) {
  WithPrinter([&](printer& p) { p.printGatewayMetricsList(metrics); });
}

void PrintGatewaysList(const marshal::GatewaysList& gateways, bool includeMetrics) {
  WithPrinter([&](printer& p) { p.printGatewaysList(gateways, false, includeMetrics); });
}

void PrintTag(const marshal::Tag& tag) {
  WithPrinter([&](printer& p) { p.printTag(tag); });
}

void PrintTagsList(const marshal::TagsList& tags) {
  WithPrinter([&](printer& p) { p.printTagsList(tags); });
}

void PrintWhoAmIResponse(const marshal::WhoAmI& whoami) {
  WithPrinter([&](printer& p) { p.printWhoAmIResponse(whoami); });
}

}  // namespace norvik::cli::output
