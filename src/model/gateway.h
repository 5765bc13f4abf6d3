// The gateway entity: the data model's richer view of a gateway, with
// accessors, copy builders, validation, comparison and the conversion into
// the wire record, which is always its JSON form.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "marshal/gateway.h"
#include "model/channel.h"
#include "model/constants/agent_features.h"
#include "model/current_config.h"
#include "model/gateway_app_status.h"
#include "model/gateway_interface.h"
#include "model/gateway_metrics.h"
#include "model/tag.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/time.h"
#include "shared/comparison/comparison.h"
#include "shared/health/health_status.h"
#include "shared/model/gateway_model.h"

namespace norvik::model {

// Health of the gateway's data-pipeline app (the same shape as the wire
// record).
struct GatewayPipelineHealth {
  std::string Health;
  std::optional<std::map<std::string, nlohmann::json>> Pipelines;
  std::optional<std::map<std::string, nlohmann::json>> CloudConnectors;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "GatewayPipelineHealth";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Health", "health", &GatewayPipelineHealth::Health),
      platform::record::F("Pipelines", "pipelines", &GatewayPipelineHealth::Pipelines,
                          platform::record::Omit::Absent),
      platform::record::F("CloudConnectors", "cloudConnectors",
                          &GatewayPipelineHealth::CloudConnectors, platform::record::Omit::Absent)};
  bool operator==(const GatewayPipelineHealth&) const = default;
};

class Gateway {
 public:
  Gateway() = default;
  explicit Gateway(std::string serial) : serial_(std::move(serial)) {}

  const std::string& Serial() const { return serial_; }
  const std::string& OrganizationID() const { return organizationID_; }
  bool LikelyUp() const { return likelyUp_; }
  const std::vector<Tag>& Tags() const { return tags_; }
  const std::vector<GatewayAppStatus>& AppStatuses() const { return appStatuses_; }
  const std::string& StoreID() const { return storeID_; }
  const std::optional<GatewayMetricsV2>& LastMetrics() const { return lastMetrics_; }
  bool Pivoted() const { return pivoted_; }
  const std::vector<std::string>& Users() const { return users_; }
  const std::string& Location() const { return location_; }
  const std::vector<GatewayNetworkConnection>& Connections() const { return connections_; }
  const std::vector<GatewayNetworkInterface>& Interfaces() const { return interfaces_; }
  const std::map<std::string, std::string>& Metadata() const { return metadata_; }
  const platform::Time& LastCheckedIn() const { return lastCheckedIn_; }
  Channel EAPModeChannel() const { return eapModeChannel_; }
  const std::string& SiteName() const { return siteName_; }
  const std::vector<Tag>& SiteTags() const { return siteTags_; }
  const std::optional<bool>& InterfaceHealth() const { return interfaceHealth_; }
  bool Health() const { return health_; }
  const shared::health::Status& HealthStatus() const { return healthStatus_; }
  const platform::Time& StatusTime() const { return statusTime_; }
  const std::optional<GatewayPipelineHealth>& PipelineHealth() const { return pipelineHealth_; }
  const shared::model::DockerImageManifest& Manifest() const { return manifest_; }
  const std::string& Cloud() const { return cloud_; }

  Gateway WithOrgID(std::string organizationID) const;
  Gateway WithLikelyUp(bool likelyUp) const;
  Gateway WithHealth(bool health) const;
  Gateway WithHealthStatus(shared::health::Status status) const;
  Gateway WithStatusTime(platform::Time t) const;
  Gateway WithInterfaceHealth(std::optional<bool> interfaceHealth) const;
  Gateway WithPipelineHealth(std::optional<GatewayPipelineHealth> pipelineHealth) const;
  Gateway WithTags(std::vector<Tag> tags) const;
  Gateway WithAppStatuses(std::vector<GatewayAppStatus> appStatuses) const;
  Gateway WithConnections(std::vector<GatewayNetworkConnection> connections) const;
  Gateway WithStoreID(std::string storeID) const;
  Gateway WithLastMetrics(std::optional<GatewayMetricsV2> metrics) const;
  Gateway WithPivoted(bool pivoted) const;
  Gateway WithModel(shared::model::GWModel model) const;
  Gateway WithUsers(std::vector<std::string> users) const;
  Gateway WithLastCheckedIn(platform::Time t) const;
  Gateway WithLocation(std::string location) const;
  Gateway WithMetadata(std::map<std::string, std::string> metadata) const;
  Gateway WithEAPModeChannel(Channel channel) const;
  Gateway WithInterfaces(std::vector<GatewayNetworkInterface> interfaces) const;
  Gateway WithCurrentConfigs(model::CurrentConfigurations configs) const;
  Gateway WithSiteName(std::string siteName) const;
  Gateway WithDockerManifest(shared::model::DockerImageManifest manifest) const;
  Gateway WithSiteTags(std::vector<Tag> siteTags) const;
  Gateway WithCloud(std::string cloud) const;

  // "<Gateway %s (%s)>" with serial and organization.
  std::string String() const;
  bool ProbablyUp() const { return likelyUp_; }
  // A gateway with users is managed.
  bool Managed() const { return !users_.empty(); }
  // The site name, or empty text when it is "unassigned" (any case).
  std::string AssignedSiteName() const;
  // The stored model, or "pellion" when none is recorded.
  shared::model::GWModel Model() const;
  const model::CurrentConfigurations& CurrentConfigurations() const { return currentConfigs_; }
  // The same serial.
  bool Matches(const Gateway& other) const { return serial_ == other.serial_; }

  // Whether the gateway supports a feature of its device-operations app, and
  // why not (or with which warnings).
  constants::FeatureAnswer SupportsFeature(const constants::AgentFeature& feature) const;
  // Whether configurations of a stored type are managed statefully on this
  // gateway; a feature supported with warnings counts.
  bool ManagesConfigStatefully(const shared::configs::Type& type) const;

  // Serial, organization, model and cloud, in that order.
  norvik::Status Validate() const;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of model.Gateway to non-model.Gateway: %T";
  // Serial, likely-up flag, organization, store, pivoted flag, users, last
  // check-in, tags, apps, last metrics, connections, interfaces, location and,
  // when both sides have some, the metadata.
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const;

  // The wire record: apps sorted by name, configurations converted and sorted
  // by type, the last check-in as RFC 3339 text (empty when never).
  Result<marshal::Gateway> ToMarshal() const;

  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "model.Gateway"; }

  bool operator==(const Gateway&) const = default;

  std::string Alias;

 private:
  // A copy with one member replaced: what every builder does.
  template <class M>
  Gateway With(M Gateway::*member, M value) const {
    Gateway copy = *this;
    copy.*member = std::move(value);
    return copy;
  }

  std::string serial_;
  std::string organizationID_;
  bool likelyUp_ = false;
  std::vector<Tag> tags_;
  std::vector<GatewayAppStatus> appStatuses_;
  std::string storeID_;
  std::optional<GatewayMetricsV2> lastMetrics_;
  bool pivoted_ = false;
  shared::model::GWModel model_;
  std::vector<std::string> users_;
  std::string location_;
  std::vector<GatewayNetworkConnection> connections_;
  std::vector<GatewayNetworkInterface> interfaces_;
  std::map<std::string, std::string> metadata_;
  platform::Time lastCheckedIn_;
  Channel eapModeChannel_;
  model::CurrentConfigurations currentConfigs_;
  std::string siteName_;
  std::vector<Tag> siteTags_;
  std::optional<bool> interfaceHealth_;
  bool health_ = false;
  shared::health::Status healthStatus_;
  platform::Time statusTime_;
  std::optional<GatewayPipelineHealth> pipelineHealth_;
  shared::model::DockerImageManifest manifest_;
  std::string cloud_;
};

// The release channel of each app bundled for one gateway.
struct GatewayBundledApps {
  std::string Serial;
  std::string OrganizationID;
  std::map<std::string, Channel> AppToChannelMap;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of model.GatewayBundledApps to non-model.GatewayBundledApps: %T";
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "GatewayBundledApps";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Serial", "Serial", &GatewayBundledApps::Serial),
      platform::record::F("OrganizationID", "OrganizationID", &GatewayBundledApps::OrganizationID),
      platform::record::F("AppToChannelMap", "AppToChannelMap",
                          &GatewayBundledApps::AppToChannelMap)};
  bool operator==(const GatewayBundledApps&) const = default;
};

// The bundled apps of many gateways, by serial.
struct GatewayAppMatrix {
  std::map<std::string, GatewayBundledApps> SerialToGatewayMap;

  // The entry of one gateway, or nothing.
  std::optional<GatewayBundledApps> AppsFor(const std::string& serial) const;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "GatewayAppMatrix";
  static constexpr auto kFields = std::tuple{platform::record::F(
      "SerialToGatewayMap", "SerialToGatewayMap", &GatewayAppMatrix::SerialToGatewayMap)};
  bool operator==(const GatewayAppMatrix&) const = default;
};

}  // namespace norvik::model

namespace norvik::platform::record {

// A gateway entity is written as its wire record.
template <>
struct Codec<model::Gateway> {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const model::Gateway& v);
  static std::string TypeName() { return "model.Gateway"; }
};

}  // namespace norvik::platform::record
