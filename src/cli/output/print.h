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

[[nodiscard]] Status PrintAPIKey(const marshal::APIKey& key);
[[nodiscard]] Status PrintAPIKeysList(const marshal::APIKeysList& keys);
[[nodiscard]] Status PrintApp(const marshal::App& app);
[[nodiscard]] Status PrintAppRevision(const marshal::AppRevision& revision);
[[nodiscard]] Status PrintAppRevisionsList(const marshal::AppRevisionsList& revisions);
[[nodiscard]] Status PrintAppsList(const marshal::AppsList& apps);
[[nodiscard]] Status PrintBundle(const marshal::Bundle& bundle);
[[nodiscard]] Status PrintBundlesList(const marshal::BundlesList& bundles);
[[nodiscard]] Status PrintDevice(const model::DeviceContext& device);
[[nodiscard]] Status PrintDeviceHealth(bool flag, const model::DeviceHealth& health);
[[nodiscard]] Status PrintDevices(const DevicesList& devices);
[[nodiscard]] Status PrintFeature(const Feature& feature);
[[nodiscard]] Status PrintGateway(const marshal::Gateway& gateway);
[[nodiscard]] Status PrintGatewayConfigurationVariable(
    const marshal::GatewayConfigurationVariable& variable);
[[nodiscard]] Status PrintGatewayConfigurationVariablesList(
    const marshal::GatewayConfigurationVariablesList& list);
[[nodiscard]] Status PrintGatewayConfigurationsList(
    const std::vector<marshal::ConfigurationState>& configs);
[[nodiscard]] Status PrintGatewayHealth(bool flag, const model::GatewayHealth& health);
[[nodiscard]] Status PrintGatewayMetricsList(const marshal::GatewayMetricsList& metrics);
[[nodiscard]] Status PrintOrganizationConfigurationVariable(
    const marshal::OrganizationConfigurationVariable& variable);
[[nodiscard]] Status PrintOrganizationConfigurationvariablesList(
    const marshal::OrganizationConfigurationVariablesList& list);
[[nodiscard]] Status PrintProvisioningToken(const shared::provision::TokenMarshal& token);
[[nodiscard]] Status PrintProvisioningTokens(const shared::provision::TokenMarshalList& tokens);
[[nodiscard]] Status PrintSiteConfigurationVariable(
    const marshal::SiteConfigurationVariable& variable);
[[nodiscard]] Status PrintSiteConfigurationVariablesList(
    const marshal::SiteConfigurationVariablesList& list);
[[nodiscard]] Status PrintMaintenanceWindow(const model::MaintenanceWindow& window);
// The window as it is being changed: only what the change sets.
[[nodiscard]] Status PrintMaintenanceWindowUpdate(const model::MaintenanceWindow& window);
[[nodiscard]] Status PrintSite(const model::SiteMarshal& site);
[[nodiscard]] Status PrintSiteConfigurationsList(const marshal::SiteConfigurationsList& configs);
[[nodiscard]] Status PrintSiteHealth(const model::SiteHealth& health);
// JSON mode prints it indented, over several lines.
[[nodiscard]] Status PrintSiteUpdate(const model::SiteUpdate& update);
[[nodiscard]] Status PrintSitesList(const model::SitesList& sites);
[[nodiscard]] Status PrintSnapRevisionsList(const model::SnapRevisionList& revisions);
[[nodiscard]] Status PrintTag(const marshal::Tag& tag);
[[nodiscard]] Status PrintTagsList(const marshal::TagsList& tags);
// JSON shows the site names only; the text view names the user as well.
[[nodiscard]] Status PrintUserSitesList(const std::vector<std::string>& sites,
                                        const std::string& user);
[[nodiscard]] Status PrintUsers(const std::vector<marshal::User>& users);
[[nodiscard]] Status PrintWhoAmIResponse(const marshal::WhoAmI& whoami);

}  // namespace norvik::cli::output
