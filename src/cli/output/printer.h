// The two printers behind every Print… operation: JSON, and labelled text
// with aligned tables. Views add their record's operation here; the JSON side
// of every operation is the record's own JSON form.
//
// Every operation returns its status, and the command returns it in turn: a
// result the user never saw (a full disk, a closed standard output, a record
// that cannot be encoded) fails the command instead of passing for success.
// A new record takes a few lines in four places, beside its neighbours:
//   printer:      virtual Status printSite(const marshal::Site& site) = 0;
//   jsonPrinter:  Status printSite(const marshal::Site& site) override {
//                   return printObject(site); }
//   tablePrinter: Status printSite(const marshal::Site& site) override;
//                 defined in its views_*.cpp, which ends with
//                 `return writer_.Write(text);` or `return table_.Render();`
//                 (both already carry the failure's message);
//   print.h/.cpp: the PrintSite of print.h, and in the command
//                 `return cli::output::PrintSite(*site);`.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "marshal/api_key.h"
#include "marshal/app.h"
#include "marshal/bundle.h"
#include "marshal/configuration_state.h"
#include "marshal/configuration_variables.h"
#include "marshal/gateway.h"
#include "marshal/tags.h"
#include "marshal/user.h"
#include "marshal/whoami.h"
#include "model/device.h"
#include "model/health.h"
#include "model/site.h"
#include "model/snap_revision.h"
#include "platform/record.h"
#include "platform/table.h"
#include "platform/writer.h"
#include "shared/provision/token.h"

namespace norvik::cli::output {

// A feature: its settings by name, values of any shape.
using Feature = std::map<std::string, nlohmann::json>;

// A device list addressed to a gateway, a site or the organization.
using DevicesList =
    std::variant<model::GWDevicesContext, model::SiteDevicesContext, model::OrgDevicesContext>;

// Where a printer writes: the output stream, whose refusal comes back as
// "Could not write to writer. Error: %v" filled with the stream's error.
class printerWriter final : public platform::Writer {
 public:
  explicit printerWriter(platform::Writer& stream) : stream_(stream) {}
  Status Write(std::string_view bytes) override;
  Status WritePieces(std::span<const std::string> pieces) override;

 private:
  platform::Writer& stream_;
};

// The operations in slot order. The flags of printDeviceHealth, printGateway
// and printGatewayHealth, and the first flag of printGatewaysList, change nothing
// in this program's views; the second flag of printGatewaysList adds the
// metrics column.
class printer {
 public:
  virtual ~printer() = default;
  virtual Status printAPIKey(const marshal::APIKey& key) = 0;
  virtual Status printAPIKeysList(const marshal::APIKeysList& keys) = 0;
  virtual Status printApp(const marshal::App& app) = 0;
  virtual Status printAppRevision(const marshal::AppRevision& revision) = 0;
  virtual Status printAppRevisionsList(const marshal::AppRevisionsList& revisions) = 0;
  virtual Status printAppsList(const marshal::AppsList& apps) = 0;
  virtual Status printBundle(const marshal::Bundle& bundle) = 0;
  virtual Status printBundlesList(const marshal::BundlesList& bundles) = 0;
  virtual Status printDevice(const model::DeviceContext& device) = 0;
  virtual Status printDeviceHealth(const model::DeviceHealth& health, bool flag) = 0;
  virtual Status printDevices(const DevicesList& devices) = 0;
  virtual Status printFeature(const Feature& feature) = 0;
  virtual Status printGateway(const marshal::Gateway& gateway, bool flag) = 0;
  virtual Status printGatewayConfigurationVariable(
      const marshal::GatewayConfigurationVariable& variable) = 0;
  virtual Status printGatewayConfigurationVariablesList(
      const marshal::GatewayConfigurationVariablesList& list) = 0;
  virtual Status printGatewayHealth(const model::GatewayHealth& health, bool flag) = 0;
  virtual Status printGatewayMetricsList(const marshal::GatewayMetricsList& metrics) = 0;
  virtual Status printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) = 0;
  virtual Status printGatewaysList(const marshal::GatewaysList& gateways, bool flag,
                                   bool includeMetrics) = 0;
  virtual Status printOrganizationConfigurationVariable(
      const marshal::OrganizationConfigurationVariable& variable) = 0;
  virtual Status printOrganizationConfigurationvariablesList(
      const marshal::OrganizationConfigurationVariablesList& list) = 0;
  virtual Status printProvisionToken(const shared::provision::TokenMarshal& token) = 0;
  virtual Status printProvisionTokens(const shared::provision::TokenMarshalList& tokens) = 0;
  virtual Status printSiteConfigurationVariable(
      const marshal::SiteConfigurationVariable& variable) = 0;
  virtual Status printSiteConfigurationVariablesList(
      const marshal::SiteConfigurationVariablesList& list) = 0;
  virtual Status printMaintenanceWindow(const model::MaintenanceWindow& window) = 0;
  virtual Status printMaintenanceWindowUpdate(const model::MaintenanceWindow& window) = 0;
  virtual Status printSite(const model::SiteMarshal& site) = 0;
  virtual Status printSiteConfigurationsList(const marshal::SiteConfigurationsList& configs) = 0;
  virtual Status printSiteHealth(const model::SiteHealth& health) = 0;
  virtual Status printSiteUpdate(const model::SiteUpdate& update) = 0;
  virtual Status printSitesList(const model::SitesList& sites) = 0;
  virtual Status printSnapRevisionsList(const model::SnapRevisionList& revisions) = 0;
  virtual Status printTag(const marshal::Tag& tag) = 0;
  virtual Status printTagsList(const marshal::TagsList& tags) = 0;
  // The user text (the user's e-mail) appears in the text view only.
  virtual Status printUserSitesList(const std::vector<std::string>& sites,
                                    const std::string& user) = 0;
  virtual Status printUsers(const std::vector<marshal::User>& users) = 0;
  virtual Status printWhoAmIResponse(const marshal::WhoAmI& whoami) = 0;
};

class jsonPrinter final : public printer {
 public:
  explicit jsonPrinter(platform::Writer& writer) : writer_(writer) {}

  Status printAPIKey(const marshal::APIKey& key) override { return printObject(key); }
  Status printAPIKeysList(const marshal::APIKeysList& keys) override { return printObject(keys); }
  Status printApp(const marshal::App& app) override { return printObject(app); }
  Status printAppRevision(const marshal::AppRevision& revision) override {
    return printObject(revision);
  }
  Status printAppRevisionsList(const marshal::AppRevisionsList& revisions) override {
    return printObject(revisions);
  }
  Status printAppsList(const marshal::AppsList& apps) override { return printObject(apps); }
  Status printBundle(const marshal::Bundle& bundle) override { return printObject(bundle); }
  Status printBundlesList(const marshal::BundlesList& bundles) override {
    return printObject(bundles);
  }
  Status printDevice(const model::DeviceContext& device) override { return printObject(device); }
  Status printDeviceHealth(const model::DeviceHealth& health, bool) override {
    return printObject(health);
  }
  Status printDevices(const DevicesList& devices) override {
    return std::visit([this](const auto& list) { return printObject(list); }, devices);
  }
  Status printFeature(const Feature& feature) override { return printObject(feature); }
  Status printGateway(const marshal::Gateway& gateway, bool) override {
    return printObject(gateway);
  }
  Status printGatewayConfigurationVariable(
      const marshal::GatewayConfigurationVariable& variable) override {
    return printObject(variable);
  }
  Status printGatewayConfigurationVariablesList(
      const marshal::GatewayConfigurationVariablesList& list) override {
    return printObject(list);
  }
  Status printGatewayHealth(const model::GatewayHealth& health, bool) override {
    return printObject(health);
  }
  Status printGatewayMetricsList(const marshal::GatewayMetricsList& metrics) override {
    return printObject(metrics);
  }
  Status printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) override {
    return printObject(configs);
  }
  Status printGatewaysList(const marshal::GatewaysList& gateways, bool, bool) override {
    return printObject(gateways);
  }
  Status printOrganizationConfigurationVariable(
      const marshal::OrganizationConfigurationVariable& variable) override {
    return printObject(variable);
  }
  Status printOrganizationConfigurationvariablesList(
      const marshal::OrganizationConfigurationVariablesList& list) override {
    return printObject(list);
  }
  Status printProvisionToken(const shared::provision::TokenMarshal& token) override {
    return printObject(token);
  }
  Status printProvisionTokens(const shared::provision::TokenMarshalList& tokens) override {
    return printObject(tokens);
  }
  Status printSiteConfigurationVariable(
      const marshal::SiteConfigurationVariable& variable) override {
    return printObject(variable);
  }
  Status printSiteConfigurationVariablesList(
      const marshal::SiteConfigurationVariablesList& list) override {
    return printObject(list);
  }
  Status printMaintenanceWindow(const model::MaintenanceWindow& window) override {
    return printObject(window);
  }
  Status printMaintenanceWindowUpdate(const model::MaintenanceWindow& window) override {
    return printObject(window);
  }
  Status printSite(const model::SiteMarshal& site) override { return printObject(site); }
  Status printSiteConfigurationsList(const marshal::SiteConfigurationsList& configs) override {
    return printObject(configs);
  }
  Status printSiteHealth(const model::SiteHealth& health) override { return printObject(health); }
  // The one result printed over several lines.
  Status printSiteUpdate(const model::SiteUpdate& update) override {
    return printObjectIndented(update);
  }
  Status printSitesList(const model::SitesList& sites) override { return printObject(sites); }
  Status printSnapRevisionsList(const model::SnapRevisionList& revisions) override {
    return printObject(revisions);
  }
  Status printTag(const marshal::Tag& tag) override { return printObject(tag); }
  Status printTagsList(const marshal::TagsList& tags) override { return printObject(tags); }
  Status printUserSitesList(const std::vector<std::string>& sites, const std::string&) override {
    return printObject(sites);
  }
  // Always an object with the one key "users", the list empty or not.
  Status printUsers(const std::vector<marshal::User>& users) override {
    return printObject(std::map<std::string, std::vector<marshal::User>>{{"users", users}});
  }
  Status printWhoAmIResponse(const marshal::WhoAmI& whoami) override { return printObject(whoami); }

  // Compact JSON and a line feed, in one write. A large encoding is made in
  // pieces, so that it is neither copied while it grows nor joined to be
  // written.
  template <class T>
  Status printObject(const T& value) {
    return writeEncoding(platform::record::TryToJsonPieces(value, kPieceSize));
  }
  // Every element on its own line, two spaces per level.
  template <class T>
  Status printObjectIndented(const T& value) {
    auto encoded = platform::record::TryToJsonIndented(value, "  ");
    if (!encoded) return writeEncoding(Fail(encoded.error()));
    std::vector<std::string> pieces;
    pieces.push_back(std::move(*encoded));
    return writeEncoding(std::move(pieces));
  }

  // The size of the pieces of a large encoding.
  static constexpr std::size_t kPieceSize = std::size_t{4} << 20;

  // Prints an encoding made elsewhere, in pieces (a list encoded as it is
  // read): the line feed goes after the last piece, and all pieces out in one
  // write of the stream. A value that could not be encoded writes nothing and
  // fails with "Could not print object in JSON format: %v".
  Status writeEncoding(Result<std::vector<std::string>> encoded);

 private:
  printerWriter writer_;
};

class tablePrinter final : public printer {
 public:
  explicit tablePrinter(platform::Writer& writer) : writer_(writer), table_(writer_) {}
  // The table keeps the address of the writer beside it.
  tablePrinter(const tablePrinter&) = delete;
  tablePrinter& operator=(const tablePrinter&) = delete;

  Status printAPIKey(const marshal::APIKey& key) override;
  Status printAPIKeysList(const marshal::APIKeysList& keys) override;
  Status printApp(const marshal::App& app) override;
  Status printAppRevision(const marshal::AppRevision& revision) override;
  Status printAppRevisionsList(const marshal::AppRevisionsList& revisions) override;
  Status printAppsList(const marshal::AppsList& apps) override;
  Status printBundle(const marshal::Bundle& bundle) override;
  Status printBundlesList(const marshal::BundlesList& bundles) override;
  Status printDevice(const model::DeviceContext& device) override;
  Status printDeviceHealth(const model::DeviceHealth& health, bool flag) override;
  Status printDevices(const DevicesList& devices) override;
  Status printFeature(const Feature& feature) override;
  Status printGateway(const marshal::Gateway& gateway, bool flag) override;
  Status printGatewayConfigurationVariable(
      const marshal::GatewayConfigurationVariable& variable) override;
  Status printGatewayConfigurationVariablesList(
      const marshal::GatewayConfigurationVariablesList& list) override;
  Status printGatewayHealth(const model::GatewayHealth& health, bool flag) override;
  Status printGatewayMetricsList(const marshal::GatewayMetricsList& metrics) override;
  Status printGatewaysConfigurationsList(
      const std::vector<marshal::ConfigurationState>& configs) override;
  Status printGatewaysList(const marshal::GatewaysList& gateways, bool flag,
                           bool includeMetrics) override;
  Status printOrganizationConfigurationVariable(
      const marshal::OrganizationConfigurationVariable& variable) override;
  Status printOrganizationConfigurationvariablesList(
      const marshal::OrganizationConfigurationVariablesList& list) override;
  Status printProvisionToken(const shared::provision::TokenMarshal& token) override;
  Status printProvisionTokens(const shared::provision::TokenMarshalList& tokens) override;
  Status printSiteConfigurationVariable(
      const marshal::SiteConfigurationVariable& variable) override;
  Status printSiteConfigurationVariablesList(
      const marshal::SiteConfigurationVariablesList& list) override;
  Status printMaintenanceWindow(const model::MaintenanceWindow& window) override;
  Status printMaintenanceWindowUpdate(const model::MaintenanceWindow& window) override;
  Status printSite(const model::SiteMarshal& site) override;
  Status printSiteConfigurationsList(const marshal::SiteConfigurationsList& configs) override;
  Status printSiteHealth(const model::SiteHealth& health) override;
  Status printSiteUpdate(const model::SiteUpdate& update) override;
  Status printSitesList(const model::SitesList& sites) override;
  Status printSnapRevisionsList(const model::SnapRevisionList& revisions) override;
  Status printTag(const marshal::Tag& tag) override;
  Status printTagsList(const marshal::TagsList& tags) override;
  Status printUserSitesList(const std::vector<std::string>& sites,
                            const std::string& user) override;
  Status printUsers(const std::vector<marshal::User>& users) override;
  Status printWhoAmIResponse(const marshal::WhoAmI& whoami) override;

  platform::Table& table() { return table_; }
  platform::Writer& writer() { return writer_; }

 private:
  printerWriter writer_;
  platform::Table table_;
};

// A text printer on the stream, its table set up as every view expects.
tablePrinter newTablePrinter(platform::Writer& stream);

}  // namespace norvik::cli::output
