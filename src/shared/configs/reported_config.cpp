#include "shared/configs/reported_config.h"

#include <cmath>
#include <limits>
#include <utility>

#include "shared/secrets/redactor.h"

namespace norvik::shared::configs {

using errors::Newf;

namespace {

const char* const kMissingProperty = "missing required property %s (%+v)";

}  // namespace

std::optional<std::int64_t> JsonInt64(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    return value.get<std::int64_t>();
  }
  double d = 0;
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(u);
    }
    d = static_cast<double>(u);
  } else if (value.is_number_float()) {
    d = value.get<double>();
  } else {
    return std::nullopt;
  }
  // Truncated toward zero; values beyond the range saturate instead of being
  // undefined.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (std::isnan(d)) return 0;
  if (d >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (d <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(d));
}

Error ExpectedValueError(std::string_view kind, std::string_view key,
                         const nlohmann::json& context) {
  return Newf("expected a %s value for `%s` (%v)", kind, key, secrets::Redact(context));
}

// ---- apply errors -----------------------------------------------------------

norvik::Status ApplyError::FromJSONObject(const nlohmann::json& object) {
  if (!object.is_object() || object.empty()) return {};
  if (auto it = object.find("occurred"); it != object.end()) {
    auto v = JsonInt64(*it);
    if (!v) return Fail(ExpectedValueError("int64", "occurred", object));
    Timestamp = *v;
  }
  if (auto it = object.find("message"); it != object.end()) {
    if (!it->is_string()) return Fail(ExpectedValueError("string", "message", object));
    Error = it->get<std::string>();
  }
  if (auto it = object.find("source"); it != object.end()) {
    if (!it->is_string()) return Fail(ExpectedValueError("string", "source", object));
    Source = it->get<std::string>();
  }
  return {};
}

nlohmann::json ApplyError::ToJSONObject() const {
  nlohmann::json out = nlohmann::json::object();
  out["occurred"] = static_cast<double>(Timestamp);
  out["message"] = Error;
  if (!Source.empty()) out["source"] = Source;
  return out;
}

norvik::Status ApplyError::Validate() const {
  if (Timestamp == 0) return Fail(Newf(kMissingProperty, "timestamp", *this));
  if (Error.empty()) return Fail(Newf(kMissingProperty, "error message", *this));
  return {};
}

// ---- status -------------------------------------------------------------------

norvik::Status DesiredConfigStatus::FromJSONObject(const nlohmann::json& object) {
  if (!object.is_object() || object.empty()) return {};
  if (auto it = object.find("state"); it != object.end()) {
    if (!it->is_string()) return Fail(ExpectedValueError("string", "state", object));
    auto state = ToValidState(it->get<std::string>());
    if (!state) return Fail(state.error());
    State = *state;
  }
  if (auto it = object.find("desiredVersion"); it != object.end()) {
    auto v = JsonInt64(*it);
    if (!v) return Fail(ExpectedValueError("int64", "desiredVersion", object));
    DesiredConfigVersion = *v;
  }
  if (auto it = object.find("errors"); it != object.end()) {
    if (!it->is_array()) return Fail(ExpectedValueError("[]*ConfigError", "errors", object));
    std::vector<ApplyError> errs;
    for (const auto& element : *it) {
      if (!element.is_object()) continue;
      ApplyError e;
      if (auto st = e.FromJSONObject(element); !st) return st;
      errs.push_back(std::move(e));
    }
    if (!errs.empty()) Errs = std::move(errs);
  }
  return {};
}

nlohmann::json DesiredConfigStatus::ToJSONObject() const {
  nlohmann::json out = nlohmann::json::object();
  if (!State.empty()) out["state"] = State.Text();
  if (DesiredConfigVersion != 0) out["desiredVersion"] = static_cast<double>(DesiredConfigVersion);
  if (!Errs.empty()) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : Errs) list.push_back(e.ToJSONObject());
    out["errors"] = std::move(list);
  }
  return out;
}

norvik::Status DesiredConfigStatus::Validate() const {
  if (State.empty()) return Fail(Newf(kMissingProperty, "state", *this));
  return {};
}

bool DesiredConfigStatus::ReadConfigErr() const {
  for (const auto& e : Errs) {
    if (e.Source == kReadConfigErrSource) return true;
  }
  return false;
}

bool DesiredConfigStatus::SitesManagerErr() const {
  for (const auto& e : Errs) {
    if (e.Source == kSitesManagerErrSource) return true;
  }
  return false;
}

std::string DesiredConfigStatus::ErrorsString() const {
  std::string out;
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
  if (!Data || (platform::record::JsonIsEmpty(Data->SettingsJSON) &&
                platform::record::JsonIsEmpty(Data->StatusJSON))) {
    return Fail(Newf(kMissingProperty, "data", *this));
  }
  if (!Meta.ValidFor(ConfigType)) {
    return Fail(Newf("meta value %s is not valid for reported %s configuration", Meta, ConfigType));
  }
  return {};
}

nlohmann::json ReportedConfig::SettingsJSON() const {
  if (!Data || Data->SettingsJSON.is_null()) return nlohmann::json::object();
  return Data->SettingsJSON;
}

nlohmann::json ReportedConfig::StatusJSON() const {
  if (!Data || Data->StatusJSON.is_null()) return nlohmann::json::object();
  return Data->StatusJSON;
}

Result<AnySettings> ReportedConfig::Settings() const { return Settings(settingsFactory()); }

Result<AnySettings> ReportedConfig::Settings(const SettingsFactory& factory) const {
  auto doc = factory.Make(ConfigType);
  if (!doc) return Fail(doc.error());
  const nlohmann::json settings = SettingsJSON();
  if (platform::record::JsonIsEmpty(settings)) return doc;
  if (auto st = (*doc)->FromJSONObject(settings); !st) {
    if (DiffFrom == 0) return Fail(st.error());
    return Fail(
        Newf("the reported setting is a diff, which cannot be safely converted to a ConfigSettings "
             "object - err %s (%#v)",
             st.error(), *this));
  }
  return doc;
}

Result<DesiredConfigStatus> ReportedConfig::Status() const {
  if (DiffFrom != 0) {
    return Fail(
        Newf("the reported status is a diff, which cannot be safely converted to a "
             "DesiredConfigStatus object (%#v)",
             *this));
  }
  DesiredConfigStatus status;
  if (auto st = status.FromJSONObject(StatusJSON()); !st) return Fail(st.error());
  return status;
}

Result<std::int64_t> ReportedConfig::DesiredConfigVersion() const {
  const nlohmann::json status = StatusJSON();
  if (!status.is_object() || status.empty()) return 0;
  auto it = status.find("desiredVersion");
  if (it == status.end()) return 0;
  auto v = JsonInt64(*it);
  if (!v) {
    return Fail(Newf("expected a %s value for `%s` (%v)", "int64", "desiredVersion", *this));
  }
  return *v;
}

}  // namespace norvik::shared::configs
