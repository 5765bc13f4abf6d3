/*
 * Implements the JSON forms, checks and readers of what a gateway reports about a configuration.
 * ApplyError and DesiredConfigStatus turn a generic JSON object into JSON text and read it with
 * their own record codecs, so both forms decode alike. ReportedConfig holds its settings and
 * status objects inside an optional Data. SettingsJSON and StatusJSON hand back empty objects when
 * Data is absent, and Settings, Status and DesiredConfigVersion all read through them. Settings
 * decodes through the process-wide SettingsFactory unless a factory is passed in.
 */
#include "shared/configs/reported_config.h"

#include <utility>

#include "shared/errors/error.h"
#include "shared/secrets/redactor.h"

namespace norvik::shared::configs {

using errors::Newf;

namespace {

// Shared message of the Validate methods: the property name fills %s, and %+v prints the whole
// record with its field names.
const char* const kMissingProperty = "missing required property %s (%+v)";

// The generic forms of a record: its own codec, through JSON text.
template <class T>
norvik::Status FromGeneric(const nlohmann::json& object, T& out) {
  // A failure to write the object as text is returned as is, before any decoding starts.
  auto text = platform::record::TryToJson(object);
  if (!text) return Fail(text.error());
  return platform::record::DecodeInto(*text, out);
}

template <class T>
Result<nlohmann::json> ToGeneric(const T& value) {
  return platform::record::FromJson<nlohmann::json>(platform::record::ToJson(value));
}

// The one key of a status object that DesiredConfigVersion reads, read as the
// status reads it.
struct DesiredVersionOnly {
  // Read::Truncated is the same rule the status's own field uses, so a version written as 12.7
  // reads as 12 here too.
  std::int64_t Version = 0;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "DesiredConfigStatus";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Version", "desiredVersion", &DesiredVersionOnly::Version,
                          platform::record::Omit::Never, platform::record::Read::Truncated)};
};

}  // namespace

// ---- apply errors -----------------------------------------------------------

norvik::Status ApplyError::FromJSONObject(const nlohmann::json& object) {
  return FromGeneric(object, *this);
}

Result<nlohmann::json> ApplyError::ToJSONObject() const { return ToGeneric(*this); }

norvik::Status ApplyError::Validate() const {
  // A zero timestamp and an empty message each count as missing; Source may stay empty, in line
  // with its Omit::Empty.
  if (Timestamp == 0) return Fail(Newf(kMissingProperty, "timestamp", *this));
  if (Error.empty()) return Fail(Newf(kMissingProperty, "error message", *this));
  return {};
}

// ---- status -------------------------------------------------------------------

norvik::Status DesiredConfigStatus::FromJSONObject(const nlohmann::json& object) {
  return FromGeneric(object, *this);
}

Result<nlohmann::json> DesiredConfigStatus::ToJSONObject() const { return ToGeneric(*this); }

norvik::Status DesiredConfigStatus::Validate() const {
  // Only State is required, so an empty error list and a zero version both pass.
  if (State.empty()) return Fail(Newf(kMissingProperty, "state", *this));
  return {};
}

bool DesiredConfigStatus::ReadConfigErr() const {
  // Source must equal the constant exactly, and the first match ends the scan.
  for (const auto& e : Errs) {
    if (e.Source == kReadConfigErrSource) return true;
  }
  return false;
}

bool DesiredConfigStatus::SitesManagerErr() const {
  // The same exact-match scan as ReadConfigErr, against kSitesManagerErrSource.
  for (const auto& e : Errs) {
    if (e.Source == kSitesManagerErrSource) return true;
  }
  return false;
}

std::string DesiredConfigStatus::ErrorsString() const {
  std::string out;
  // An empty Errs gives an empty string. Two errors give "[Time: 5; Source:a; Error: x], [Time: 6;
  // Source:b; Error: y]".
  for (std::size_t i = 0; i < Errs.size(); ++i) {
    if (i > 0) out += ", ";
    out += platform::Sprintf("[Time: %d; Source:%s; Error: %s]", Errs[i].Timestamp, Errs[i].Source,
                             Errs[i].Error);
  }
  return out;
}

// ---- reports -------------------------------------------------------------------

platform::FmtValue ReportedData::ToFmtValue() const { return secrets::RedactingFmt(*this); }

norvik::Status ReportedConfig::Validate() const {
  if (ConfigType.empty()) return Fail(Newf(kMissingProperty, "config type", *this));
  if (Version == 0) return Fail(Newf(kMissingProperty, "(report) version", *this));
  if (ReportedAt == 0) return Fail(Newf(kMissingProperty, "reported timestamp", *this));
  // Data must be present and hold at least one non-empty object. Settings text with an empty
  // status passes, and so does a status with no settings.
  if (!Data || (Data->SettingsJSON.IsEmpty() && platform::record::JsonIsEmpty(Data->StatusJSON))) {
    return Fail(Newf(kMissingProperty, "data", *this));
  }
  // Meta is checked last, against the config type, once every required field has passed.
  if (!Meta.ValidFor(ConfigType)) {
    return Fail(Newf("meta value %s is not valid for reported %s configuration", Meta, ConfigType));
  }
  return {};
}

const RawJsonObject& ReportedConfig::SettingsJSON() const {
  // The static empty object lets the method return a reference even when Data is absent. When Data
  // is present, the reference lives only as long as this report.
  static const RawJsonObject kNone;
  return Data ? Data->SettingsJSON : kNone;
}

nlohmann::json ReportedConfig::StatusJSON() const {
  // A null status reads as an empty object, the same as an absent Data. Status then decodes an
  // empty object, and DesiredConfigVersion answers 0.
  if (!Data || Data->StatusJSON.is_null()) return nlohmann::json::object();
  return Data->StatusJSON;
}

Result<AnySettings> ReportedConfig::Settings() const { return Settings(settingsFactory()); }

Result<AnySettings> ReportedConfig::Settings(const SettingsFactory& factory) const {
  const RawJsonObject& settings = SettingsJSON();
  // With no settings text, the result is the type's empty document from Make, or Make's no-decoder
  // error.
  if (settings.IsEmpty()) return factory.Make(ConfigType);
  auto doc = factory.Decode(ConfigType, settings.Text());
  // A success is returned whatever DiffFrom holds, and so is a failure of a whole report (DiffFrom
  // 0). Only a failure on a diff is wrapped in the message saying the settings are a diff.
  if (doc || DiffFrom == 0) return doc;
  return Fail(
      Newf("the reported setting is a diff, which cannot be safely converted to a ConfigSettings "
           "object - err %s (%#v)",
           doc.error(), *this));
}

Result<DesiredConfigStatus> ReportedConfig::Status() const {
  // A diff report is refused outright, before the status object is looked at.
  if (DiffFrom != 0) {
    return Fail(
        Newf("the reported status is a diff, which cannot be safely converted to a "
             "DesiredConfigStatus object (%#v)",
             *this));
  }
  DesiredConfigStatus status;
  // The status starts from its defaults, so keys missing from the object leave State empty, the
  // version 0 and Errs empty. Validate is not called here.
  if (auto st = status.FromJSONObject(StatusJSON()); !st) return Fail(st.error());
  return status;
}

Result<std::int64_t> ReportedConfig::DesiredConfigVersion() const {
  const nlohmann::json status = StatusJSON();
  // A status that is not an object, or is empty, answers 0 without decoding.
  if (!status.is_object() || status.empty()) return 0;
  DesiredVersionOnly version;
  // Any decode failure is replaced by one fixed message that names desiredVersion as an int64, and
  // the underlying error is dropped.
  if (!FromGeneric(status, version)) {
    return Fail(Newf("expected a %s value for `%s` (%v)", "int64", "desiredVersion", *this));
  }
  return version.Version;
}

}  // namespace norvik::shared::configs
