#include "cli/output/print.h"

namespace norvik::cli::output {

Status PrintApp(const marshal::App& app) {
  return WithPrinter([&](printer& p) { return p.printApp(app); });
}

Status PrintAppRevision(const marshal::AppRevision& revision) {
  return WithPrinter([&](printer& p) { return p.printAppRevision(revision); });
}

Status PrintAppRevisionsList(const marshal::AppRevisionsList& revisions) {
  return WithPrinter([&](printer& p) { return p.printAppRevisionsList(revisions); });
}

Status PrintAppsList(const marshal::AppsList& apps) {
  return WithPrinter([&](printer& p) { return p.printAppsList(apps); });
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

Status PrintSnapRevisionsList(const model::SnapRevisionList& revisions) {
  return WithPrinter([&](printer& p) { return p.printSnapRevisionsList(revisions); });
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
