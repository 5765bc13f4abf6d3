#include "cli/output/print.h"

namespace norvik::cli::output {

Status PrintBundle(const marshal::Bundle& bundle) {
  return WithPrinter([&](printer& p) { return p.printBundle(bundle); });
}

Status PrintBundlesList(const marshal::BundlesList& bundles) {
  return WithPrinter([&](printer& p) { return p.printBundlesList(bundles); });
}

Status PrintFeature(const Feature& feature) {
  return WithPrinter([&](printer& p) { return p.printFeature(feature); });
}

Status PrintGateway(const marshal::Gateway& gateway) {
  return WithPrinter([&](printer& p) { return p.printGateway(gateway, false); });
}

Status PrintGatewayConfigurationsList(const std::vector<marshal::ConfigurationState>& configs) {
  return WithPrinter([&](printer& p) { return p.printGatewaysConfigurationsList(configs); });
}

Status PrintGatewayHealth(bool flag, const model::GatewayHealth& health) {
  return WithPrinter([&](printer& p) { return p.printGatewayHealth(health, flag); });
}

Status PrintGatewayMetricsList(const marshal::GatewayMetricsList& metrics) {
  return WithPrinter([&](printer& p) { return p.printGatewayMetricsList(metrics); });
}

Status PrintGatewaysList(const marshal::GatewaysList& gateways, bool includeMetrics) {
  return WithPrinter(
      [&](printer& p) { return p.printGatewaysList(gateways, false, includeMetrics); });
}

Status PrintProvisioningToken(const shared::provision::TokenMarshal& token) {
  return WithPrinter([&](printer& p) { return p.printProvisionToken(token); });
}

Status PrintProvisioningTokens(const shared::provision::TokenMarshalList& tokens) {
  return WithPrinter([&](printer& p) { return p.printProvisionTokens(tokens); });
}

Status PrintTag(const marshal::Tag& tag) {
  return WithPrinter([&](printer& p) { return p.printTag(tag); });
}

Status PrintTagsList(const marshal::TagsList& tags) {
  return WithPrinter([&](printer& p) { return p.printTagsList(tags); });
}

Status PrintWhoAmIResponse(const marshal::WhoAmI& whoami) {
  return WithPrinter([&](printer& p) { return p.printWhoAmIResponse(whoami); });
}

}  // namespace norvik::cli::output
