// Configuration envelopes as the service answers them: the configuration
// states of a gateway and the configurations of a site.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "marshal/config_request.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/config_types.h"
#include "shared/configs/desired_configuration.h"
#include "shared/configs/raw_object.h"
#include "shared/configs/reported_config.h"
#include "shared/configs/settings.h"

namespace norvik::marshal {

// One requested or current configuration of a gateway. The document is typed
// by the request type.
struct ConfigurationState {
  ConfigRequest RequestType;
  shared::configs::AnySettings Settings;
  shared::configs::State State;
  std::vector<shared::configs::ApplyError> Errs;
  std::string LastModified;
  std::string Meta;
  std::int64_t Version = 0;

  // Decodes the JSON form: "type" is required and must be a request type;
  // the document is an empty one of its stored type from `factory`, filled
  // from "settings" when present.
  norvik::Status UnmarshalJSON(std::string_view json);
  norvik::Status UnmarshalJSON(std::string_view json,
                               const shared::configs::SettingsFactory& factory);
  norvik::Status FromRawObject(const shared::configs::RawObject& raw,
                               const shared::configs::SettingsFactory& factory);

  // The request type of the desired configuration and its redacted document.
  static Result<ConfigurationState> FromDesired(const shared::configs::DesiredConfiguration& d);

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of marshal.ConfigurationState to non-marshal.ConfigurationState: %+v";
  // Request type, state, updated text, meta, errors and document; the version
  // is not compared.
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "ConfigurationState";
  static constexpr auto kFields = std::tuple{
      platform::record::F("RequestType", "type", &ConfigurationState::RequestType),
      platform::record::F("Settings", "settings", &ConfigurationState::Settings),
      platform::record::F("State", "state", &ConfigurationState::State,
                          platform::record::Omit::Empty),
      platform::record::F("Errs", "errors", &ConfigurationState::Errs,
                          platform::record::Omit::Empty),
      platform::record::F("LastModified", "updated", &ConfigurationState::LastModified,
                          platform::record::Omit::Empty),
      platform::record::F("Meta", "meta", &ConfigurationState::Meta, platform::record::Omit::Empty),
      platform::record::F("Version", "version", &ConfigurationState::Version,
                          platform::record::Omit::Empty)};
  bool operator==(const ConfigurationState&) const = default;
};

struct ConfigurationStatesList {
  std::vector<ConfigurationState> Configs;

  // Orders the states by request type (or, without one, by the document's
  // stored type), alphabetically. Not stable.
  void Sort();

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "ConfigurationStatesList";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Configs", "configurations", &ConfigurationStatesList::Configs)};
  bool operator==(const ConfigurationStatesList&) const = default;
};

// How many gateways of a site stand where with one configuration.
struct ConfigurationStatusTally {
  std::int64_t Applied = 0;
  std::int64_t Errored = 0;
  std::int64_t Pending = 0;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "ConfigurationStatusTally";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Applied", "applied", &ConfigurationStatusTally::Applied),
                 platform::record::F("Errored", "errored", &ConfigurationStatusTally::Errored),
                 platform::record::F("Pending", "pending", &ConfigurationStatusTally::Pending)};
  bool operator==(const ConfigurationStatusTally&) const = default;
};

// One current or scheduled configuration of a site. The document is kept as
// a generic object.
struct SiteConfiguration {
  std::string SiteName;
  ConfigRequest RequestType;
  nlohmann::json SettingsJSON;
  bool Current = false;
  bool Scheduled = false;
  std::optional<ConfigurationStatusTally> StatusTally;
  std::int64_t Version = 0;

  // Decodes the JSON form: "type" is required and must be a request type.
  norvik::Status UnmarshalJSON(std::string_view json);
  norvik::Status FromRawObject(const shared::configs::RawObject& raw);

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "SiteConfiguration";
  static constexpr auto kFields =
      std::tuple{platform::record::F("SiteName", "siteName", &SiteConfiguration::SiteName),
                 platform::record::F("RequestType", "type", &SiteConfiguration::RequestType),
                 platform::record::F("SettingsJSON", "settings", &SiteConfiguration::SettingsJSON),
                 platform::record::F("Current", "current", &SiteConfiguration::Current,
                                     platform::record::Omit::Empty),
                 platform::record::F("Scheduled", "scheduled", &SiteConfiguration::Scheduled,
                                     platform::record::Omit::Empty),
                 platform::record::F("StatusTally", "status", &SiteConfiguration::StatusTally,
                                     platform::record::Omit::Absent),
                 platform::record::F("Version", "version", &SiteConfiguration::Version,
                                     platform::record::Omit::Empty)};
  bool operator==(const SiteConfiguration&) const = default;
};

struct SiteConfigurationsList {
  std::vector<SiteConfiguration> Configs;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "SiteConfigurationsList";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Configs", "configurations", &SiteConfigurationsList::Configs)};
  bool operator==(const SiteConfigurationsList&) const = default;
};

}  // namespace norvik::marshal

namespace norvik::platform::record {

// Both envelopes are written from their record tables and read through their
// UnmarshalJSON rules (documents from the process-wide factory).
template <>
struct Codec<marshal::ConfigurationState> : TableEncodedCodec<marshal::ConfigurationState> {
  static bool Decode(Cursor& c, marshal::ConfigurationState& v);
};

template <>
struct Codec<marshal::SiteConfiguration> : TableEncodedCodec<marshal::SiteConfiguration> {
  static bool Decode(Cursor& c, marshal::SiteConfiguration& v);
};

}  // namespace norvik::platform::record
