// What a gateway reports about its configurations: the reported document and
// the status of applying a desired configuration, with the errors met.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/configs/config_types.h"
#include "shared/configs/raw_object.h"
#include "shared/configs/settings.h"
#include "shared/errors/error.h"

namespace norvik::shared::configs {

// The source of an error the gateway met reading its own configuration.
inline constexpr std::string_view kReadConfigErrSource =
    "error reading gateway's current configuration";
// The source of an error raised by the service's site-configuration machinery.
inline constexpr std::string_view kSitesManagerErrSource = "Halvora Site Configurations Manager";

// One error met applying a desired configuration. Gateways may write its
// time as a double, so a fraction is truncated.
struct ApplyError {
  std::int64_t Timestamp = 0;  // Unix seconds
  std::string Error;
  std::string Source;

  // The generic forms of the record's own codec: the fields that `object`
  // holds are read (an empty object changes nothing).
  norvik::Status FromJSONObject(const nlohmann::json& object);
  Result<nlohmann::json> ToJSONObject() const;
  norvik::Status Validate() const;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "ApplyError";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Timestamp", "occurred", &ApplyError::Timestamp,
                          platform::record::Omit::Never, platform::record::Read::Truncated),
      platform::record::F("Error", "message", &ApplyError::Error),
      platform::record::F("Source", "source", &ApplyError::Source, platform::record::Omit::Empty)};
  bool operator==(const ApplyError&) const = default;
};

// How far a gateway got applying a desired configuration, as it reports it:
// the version may come as a double (a fraction is truncated), and entries of
// the error list that are not objects are passed over.
struct DesiredConfigStatus {
  configs::State State;
  std::int64_t DesiredConfigVersion = 0;
  std::vector<ApplyError> Errs;

  // The generic forms of the record's own codec: the fields that `object`
  // holds are read (an empty object changes nothing).
  norvik::Status FromJSONObject(const nlohmann::json& object);
  Result<nlohmann::json> ToJSONObject() const;
  norvik::Status Validate() const;
  // Some error came from the gateway failing to read its own configuration.
  bool ReadConfigErr() const;
  // Some error came from the service's site-configuration machinery.
  bool SitesManagerErr() const;
  // "[Time: %d; Source:%s; Error: %s]" per error, joined by ", ".
  std::string ErrorsString() const;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "DesiredConfigStatus";
  static constexpr auto kFields = std::tuple{
      platform::record::F("State", "state", &DesiredConfigStatus::State,
                          platform::record::Omit::Empty),
      platform::record::F("DesiredConfigVersion", "desiredVersion",
                          &DesiredConfigStatus::DesiredConfigVersion, platform::record::Omit::Empty,
                          platform::record::Read::Truncated),
      platform::record::F("Errs", "errors", &DesiredConfigStatus::Errs,
                          platform::record::Omit::Empty, platform::record::Read::ObjectsOnly)};
  bool operator==(const DesiredConfigStatus&) const = default;
};

// The two objects of a report. The settings stay as the gateway wrote them,
// to be read by the document's own codec. Prints in messages with sensitive
// values redacted.
struct ReportedData {
  RawJsonObject SettingsJSON;
  nlohmann::json StatusJSON = nlohmann::json::object();

  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "configs.ReportedData"; }

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "ReportedData";
  static constexpr auto kFields =
      std::tuple{platform::record::F("SettingsJSON", "settings", &ReportedData::SettingsJSON,
                                     platform::record::Omit::Empty),
                 platform::record::F("StatusJSON", "status", &ReportedData::StatusJSON,
                                     platform::record::Omit::Empty)};
  bool operator==(const ReportedData&) const = default;
};

// What a gateway reported for one configuration type.
struct ReportedConfig {
  Type ConfigType;
  std::int64_t Version = 0;     // the report's own version
  std::int64_t ReportedAt = 0;  // Unix seconds
  std::int64_t DiffFrom = 0;    // 0 for a whole report
  std::optional<ReportedData> Data;
  configs::Meta Meta;

  norvik::Status Validate() const;
  // The reported document: an empty document of the report's type, filled
  // from the settings object when there is one.
  Result<AnySettings> Settings() const;
  Result<AnySettings> Settings(const SettingsFactory& factory) const;
  // The reported status of applying the desired configuration.
  Result<DesiredConfigStatus> Status() const;
  // The "desiredVersion" of the status object, or 0.
  Result<std::int64_t> DesiredConfigVersion() const;
  // The objects of Data; empty objects when Data is absent.
  const RawJsonObject& SettingsJSON() const;
  nlohmann::json StatusJSON() const;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "ReportedConfig";
  static constexpr auto kFields = std::tuple{
      platform::record::F("ConfigType", "type", &ReportedConfig::ConfigType),
      platform::record::F("Version", "version", &ReportedConfig::Version),
      platform::record::F("ReportedAt", "reported", &ReportedConfig::ReportedAt),
      platform::record::F("DiffFrom", "diffFromVersion", &ReportedConfig::DiffFrom,
                          platform::record::Omit::Empty),
      platform::record::F("Data", "data", &ReportedConfig::Data),
      platform::record::F("Meta", "meta", &ReportedConfig::Meta, platform::record::Omit::Empty)};
  bool operator==(const ReportedConfig&) const = default;
};

}  // namespace norvik::shared::configs
