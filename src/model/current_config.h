// The current configurations of a gateway: the last reported document of
// each configuration type.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "marshal/configuration_state.h"
#include "platform/format.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/config_types.h"
#include "shared/configs/reported_config.h"
#include "shared/configs/settings.h"

namespace norvik::model {

struct CurrentConfig {
  std::int64_t ReportedAt = 0;  // Unix seconds
  std::int64_t ReportVersion = 0;
  std::int64_t DesiredVersion = 0;
  shared::configs::AnySettings Settings;
  shared::configs::Meta Meta;

  // The document operations, forwarded to the document; without one they
  // fail with "current configuration has no settings".
  Result<shared::configs::Type> ConfigType() const;
  norvik::Status FromJSONObject(const nlohmann::json& object);
  Result<std::unique_ptr<shared::configs::Settings>> Redacted() const;
  Result<nlohmann::json> ToJSONObject() const;
  norvik::Status Validate() const;

  // This configuration updated from a report: a stale report (a version at
  // most 9 below the current one, or equal) changes nothing; otherwise the
  // report's time, meta and version are taken and its document replaces the
  // current one, unless the report has no settings and says the gateway could
  // not read its configuration.
  Result<CurrentConfig> UpdateFrom(const shared::configs::ReportedConfig& report) const;
  Result<CurrentConfig> UpdateFrom(const shared::configs::ReportedConfig& report,
                                   const shared::configs::SettingsFactory& factory) const;

  // The configuration as a configuration state with its document redacted;
  // nothing without a document. This is also its JSON form.
  Result<std::optional<marshal::ConfigurationState>> GetMarshalledState() const;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing *model.CurrentConfig to non-*model.CurrentConfig: %v";
  // Report time, report version, meta, then the document.
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const;

  // Prints with sensitive values redacted under every verb.
  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "model.CurrentConfig"; }

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "CurrentConfig";
  static constexpr auto kFields = std::tuple{
      platform::record::F("ReportedAt", "reportedAt", &CurrentConfig::ReportedAt),
      platform::record::F("ReportVersion", "reportVersion", &CurrentConfig::ReportVersion),
      platform::record::F("DesiredVersion", "desiredVersion", &CurrentConfig::DesiredVersion),
      platform::record::F("Settings", "settings", &CurrentConfig::Settings),
      platform::record::F("Meta", "meta", &CurrentConfig::Meta, platform::record::Omit::Empty)};
  bool operator==(const CurrentConfig&) const = default;
};

// One current configuration per stored type.
using CurrentConfigurations = std::map<shared::configs::Type, CurrentConfig>;

// The states of all entries with a document, as a JSON list ([] when there
// are none), in the order of their types.
Result<std::string> MarshalCurrentConfigurations(const CurrentConfigurations& configs);

}  // namespace norvik::model

namespace norvik::platform::record {

// A current configuration is written as its configuration state (null
// without a document); a table of them as the list of their states.
template <>
struct Codec<model::CurrentConfig> {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const model::CurrentConfig& v);
  static std::string TypeName() { return "model.CurrentConfig"; }
};

template <>
struct Codec<model::CurrentConfigurations> {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const model::CurrentConfigurations& v);
  static bool IsEmpty(const model::CurrentConfigurations& v) { return v.empty(); }
  static std::string TypeName() { return "model.CurrentConfigurations"; }
};

}  // namespace norvik::platform::record
