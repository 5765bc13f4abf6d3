/*
 * Maps each public Print operation onto the matching printer operation through WithPrinter.
 * WithPrinter reads the JSON switch and output stream anew on every call and builds a fresh
 * printer for it, so a change to either takes effect from the next print. The status the printer
 * returns, including a write or encoding failure, is passed back unchanged. The lambdas capture
 * their arguments by reference, which holds because the printer is used and dropped before the
 * Print function returns.
 */
#include "cli/output/print.h"

namespace norvik::cli::output {

Status PrintAPIKey(const marshal::APIKey& key) {
  // One printer is built per call, so none of a printer's state, such as its table, carries over
  // between prints.
  return WithPrinter([&](printer& p) { return p.printAPIKey(key); });
}

Status PrintAPIKeysList(const marshal::APIKeysList& keys) {
  return WithPrinter([&](printer& p) { return p.printAPIKeysList(keys); });
}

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

Status PrintBundle(const marshal::Bundle& bundle) {
  return WithPrinter([&](printer& p) { return p.printBundle(bundle); });
}

Status PrintBundlesList(const marshal::BundlesList& bundles) {
  return WithPrinter([&](printer& p) { return p.printBundlesList(bundles); });
}

Status PrintDevice(const model::DeviceContext& device) {
  return WithPrinter([&](printer& p) { return p.printDevice(device); });
}

// The flag comes first here but second in the printer operation, and the lambda swaps the order.
Status PrintDeviceHealth(bool flag, const model::DeviceHealth& health) {
  return WithPrinter([&](printer& p) { return p.printDeviceHealth(health, flag); });
}

// The variant goes on as it is, and the JSON printer encodes whichever list it holds.
Status PrintDevices(const DevicesList& devices) {
  return WithPrinter([&](printer& p) { return p.printDevices(devices); });
}

Status PrintFeature(const Feature& feature) {
  return WithPrinter([&](printer& p) { return p.printFeature(feature); });
}

Status PrintGateway(const marshal::Gateway& gateway) {
  // The printer's flag is fixed at false, so callers cannot choose it.
  return WithPrinter([&](printer& p) { return p.printGateway(gateway, false); });
}

Status PrintGatewayConfigurationVariable(const marshal::GatewayConfigurationVariable& variable) {
  return WithPrinter([&](printer& p) { return p.printGatewayConfigurationVariable(variable); });
}

Status PrintGatewayConfigurationVariablesList(
    const marshal::GatewayConfigurationVariablesList& list) {
  return WithPrinter([&](printer& p) { return p.printGatewayConfigurationVariablesList(list); });
}

Status PrintGatewayConfigurationsList(const std::vector<marshal::ConfigurationState>& configs) {
  // On the printer side this operation is named printGatewaysConfigurationsList.
  return WithPrinter([&](printer& p) { return p.printGatewaysConfigurationsList(configs); });
}

// This makes the same argument swap as PrintDeviceHealth: the flag is passed second.
Status PrintGatewayHealth(bool flag, const model::GatewayHealth& health) {
  return WithPrinter([&](printer& p) { return p.printGatewayHealth(health, flag); });
}

Status PrintGatewayMetricsList(const marshal::GatewayMetricsList& metrics) {
  return WithPrinter([&](printer& p) { return p.printGatewayMetricsList(metrics); });
}

Status PrintMaintenanceWindow(const model::MaintenanceWindow& window) {
  return WithPrinter([&](printer& p) { return p.printMaintenanceWindow(window); });
}

Status PrintMaintenanceWindowUpdate(const model::MaintenanceWindow& window) {
  // This goes to its own printer operation, separate from printMaintenanceWindow, though both take
  // the same window type.
  return WithPrinter([&](printer& p) { return p.printMaintenanceWindowUpdate(window); });
}

Status PrintOrganizationConfigurationVariable(
    const marshal::OrganizationConfigurationVariable& variable) {
  return WithPrinter(
      [&](printer& p) { return p.printOrganizationConfigurationVariable(variable); });
}

Status PrintOrganizationConfigurationvariablesList(
    const marshal::OrganizationConfigurationVariablesList& list) {
  // The name keeps the lower-case "variables" of the printer operation's name, and callers must
  // spell it the same way.
  return WithPrinter(
      [&](printer& p) { return p.printOrganizationConfigurationvariablesList(list); });
}

Status PrintProvisioningToken(const shared::provision::TokenMarshal& token) {
  // This forwards to printProvisionToken, although the public name says Provisioning.
  return WithPrinter([&](printer& p) { return p.printProvisionToken(token); });
}

Status PrintProvisioningTokens(const shared::provision::TokenMarshalList& tokens) {
  return WithPrinter([&](printer& p) { return p.printProvisionTokens(tokens); });
}

Status PrintSite(const model::SiteMarshal& site) {
  return WithPrinter([&](printer& p) { return p.printSite(site); });
}

Status PrintSiteConfigurationVariable(const marshal::SiteConfigurationVariable& variable) {
  return WithPrinter([&](printer& p) { return p.printSiteConfigurationVariable(variable); });
}

Status PrintSiteConfigurationVariablesList(const marshal::SiteConfigurationVariablesList& list) {
  return WithPrinter([&](printer& p) { return p.printSiteConfigurationVariablesList(list); });
}

Status PrintSiteConfigurationsList(const marshal::SiteConfigurationsList& configs) {
  return WithPrinter([&](printer& p) { return p.printSiteConfigurationsList(configs); });
}

Status PrintSiteHealth(const model::SiteHealth& health) {
  return WithPrinter([&](printer& p) { return p.printSiteHealth(health); });
}

Status PrintSiteUpdate(const model::SiteUpdate& update) {
  return WithPrinter([&](printer& p) { return p.printSiteUpdate(update); });
}

Status PrintSitesList(const model::SitesList& sites) {
  return WithPrinter([&](printer& p) { return p.printSitesList(sites); });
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

Status PrintUserSitesList(const std::vector<std::string>& sites, const std::string& user) {
  // Both arguments reach the printer, and whether the user text is shown is up to the printer
  // chosen.
  return WithPrinter([&](printer& p) { return p.printUserSitesList(sites, user); });
}

Status PrintUsers(const std::vector<marshal::User>& users) {
  // An empty vector is forwarded like any other, and what an empty result looks like is left to
  // the printer.
  return WithPrinter([&](printer& p) { return p.printUsers(users); });
}

Status PrintWhoAmIResponse(const marshal::WhoAmI& whoami) {
  // Like every operation here, this returns the printer's status untouched, so the command can
  // return it directly.
  return WithPrinter([&](printer& p) { return p.printWhoAmIResponse(whoami); });
}

}  // namespace norvik::cli::output
