/*
 * Implements the app-set document, which holds a list of per-app option objects, and the JSON
 * codec for a single app configuration. Decoding reads an object keyed by app name into Apps in
 * byte order of the names. Encoding writes the list back through a by-name map, so names come out
 * sorted and a repeated name keeps only its last entry. Redacted makes its copy by encoding to
 * text, redacting that text and decoding the result into a new set of the same sub-type. Both
 * sub-types are one class and are registered with the factory under separate types.
 */
#include "shared/configs/app_settings.h"

#include <re2/re2.h>

#include <map>
#include <utility>

#include "platform/json_writer.h"
#include "shared/errors/error.h"
#include "shared/secrets/redactor.h"

namespace norvik::shared::configs {

using errors::Newf;
using platform::FmtValue;

namespace {

// Built once on first use, since a function-local static is initialised a single time. RE2 is told
// not to log pattern errors.
const RE2& OptionNamePattern() {
  static const RE2 re = [] {
    RE2::Options options;
    options.set_log_errors(false);
    return RE2(std::string(kOptionNamePattern), options);
  }();
  return re;
}

// A top-level option name: non-empty, made of dot-separated pieces that each
// match the pattern.
bool ValidOptionName(std::string_view name) {
  if (name.empty()) return false;
  std::size_t start = 0;
  while (true) {
    // Each piece runs up to the next dot. For "service.endpoint" the pieces are "service" and
    // "endpoint". In "a..b" or "a." one piece is empty, and an empty piece fails because the
    // pattern needs at least one letter.
    const std::size_t dot = name.find('.', start);
    const std::string_view piece =
        name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!RE2::FullMatch(piece, OptionNamePattern())) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// The Go-style name of a generic value's kind, for decoding errors.
std::string KindName(const nlohmann::json& value) {
  // Booleans and numbers are checked first so they read "bool" and "number". Any other kind uses
  // the library's own name, such as "string" or "array".
  if (value.is_boolean()) return "bool";
  if (value.is_number()) return "number";
  return value.type_name();
}

// The apps by name, the last one winning when a name occurs twice.
std::map<std::string, const nlohmann::json*> AppsByName(const std::vector<AppConfig>& apps) {
  std::map<std::string, const nlohmann::json*> out;
  // The pointers point into apps, so they are valid only while that vector is left unchanged.
  for (const auto& app : apps) out.insert_or_assign(app.AppName(), &app.Values());
  return out;
}

}  // namespace

// ---- app configuration ---------------------------------------------------------

norvik::Status AppConfig::Validate() const {
  if (appName_.empty()) {
    return Fail(Newf("missing required property %s (%+v)", "app name", *this));
  }
  return {};
}

norvik::Status AppConfig::FromGeneric(const nlohmann::json& object) {
  // The static gives the lambda a null it can return by reference. A non-object input and a
  // missing key both give null, and null then fails the type check that follows.
  static const nlohmann::json kNull;
  auto field = [&](const char* key) -> const nlohmann::json& {
    if (!object.is_object()) return kNull;
    auto it = object.find(key);
    return it == object.end() ? kNull : *it;
  };
  const nlohmann::json& name = field("name");
  if (!name.is_string()) {
    return Fail(Newf("expected a string value for name property, received %+v instead",
                     secrets::Redacted(name)));
  }
  const nlohmann::json& config = field("config");
  if (!config.is_object()) {
    return Fail(
        Newf("expected a map[string]interface{} value for values property, received %+v instead",
             secrets::Redacted(config)));
  }
  // Nothing is assigned until both checks pass, so a failed call leaves the configuration
  // unchanged.
  appName_ = name.get<std::string>();
  values_ = config;
  return {};
}

comparison::Equality AppConfig::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return comparison::Fields()
      .Values(appName_, b->appName_, "app configs' app names don't match %s, %s")
      .General(values_, b->values_, "app configs' values don't match - %v")
      .Result();
}

FmtValue AppConfig::ToFmtValue() const {
  // The values are redacted once, when this value is built, and the lambda keeps that redacted
  // copy for every later format.
  return FmtValue::Custom(FmtTypeName(), [name = appName_, values = secrets::Redact(values_)](
                                             const platform::FmtDirective& d) {
    return secrets::FormatFields(d, FmtTypeName(),
                                 {secrets::StructField{"appName", FmtValue::Str(name)},
                                  secrets::StructField{"values", platform::ToFmt(values)}});
  });
}

// ---- app set -------------------------------------------------------------------

norvik::Status appSettings::DecodeJson(std::string_view json) {
  // The map sorts the apps by name, and this sets the order of Apps after decoding.
  std::map<std::string, nlohmann::json> byName;
  if (auto st = platform::record::DecodeInto(json, byName); !st) return st;
  std::vector<AppConfig> apps;
  apps.reserve(byName.size());
  for (auto& [name, values] : byName) {
    // Returning here leaves the existing Apps untouched.
    if (!values.is_object()) {
      return Fail(Newf("json: cannot decode %s into the options of an app of type %s",
                       KindName(values), "map[string]interface {}"));
    }
    apps.emplace_back(name, std::move(values));
  }
  // Apps is replaced only after every entry has decoded.
  Apps = std::move(apps);
  return {};
}

void appSettings::EncodeJson(platform::record::JsonWriter& w) const {
  w.BeginObject();
  // Because the names pass through AppsByName, a list holding two apps of the same name encodes
  // only the later one.
  for (const auto& [name, values] : AppsByName(Apps)) {
    w.Key(name);
    platform::record::WriteJsonValue(w, *values);
  }
  w.EndObject();
}

Result<std::unique_ptr<Settings>> appSettings::Redacted() const {
  std::string json;
  platform::record::JsonWriter w(json);
  EncodeJson(w);
  // Writer failures are turned into an error by the redactor before any text is redacted.
  if (w.failed()) return Fail(secrets::Redactor::RedactStructError(w.error()));
  auto redacted = secrets::NewRedactor().RedactJsonText(json);
  if (!redacted) return Fail(redacted.error());
  auto copy = std::make_unique<appSettings>(subType_);
  // Decoding requires every value to be an object. If the redactor replaced an app's whole value
  // with its marker, the decode fails here.
  if (auto st = copy->DecodeJson(*redacted); !st) return Fail(st.error());
  return std::unique_ptr<Settings>(std::move(copy));
}

norvik::Status appSettings::Validate() const {
  for (const auto& app : Apps) {
    // A value that is not an object can come from the constructor or SetValues. Such a value is
    // skipped rather than reported.
    if (!app.Values().is_object()) continue;
    // Only top-level option names are checked. Keys nested inside a value are not.
    for (const auto& [option, value] : app.Values().items()) {
      if (!ValidOptionName(option)) {
        return Fail(Newf("invalid option %s for app %s - must match regular expression %s", option,
                         app.AppName(), kOptionNamePattern));
      }
    }
  }
  return {};
}

comparison::Equality appSettings::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  // Comparing the counts first makes the later matching a full multiset check.
  if (Apps.size() != b->Apps.size()) {
    return comparison::Equality::Differ(Newf(
        "app settings' app configs are different lengths: %d, %d", Apps.size(), b->Apps.size()));
  }
  // Both sets must be expressible as generic objects.
  if (auto mine = ToJSONObject(); !mine) return comparison::Equality::Differ(mine.error());
  if (auto theirs = b->ToJSONObject(); !theirs) {
    return comparison::Equality::Differ(theirs.error());
  }
  // Each app of A takes one app of B with the same name, an equal one when
  // there is one; with equal lengths, A and B are then the same multiset.
  std::vector<bool> taken(b->Apps.size(), false);
  for (const auto& app : Apps) {
    std::optional<std::size_t> sameName;
    std::optional<std::size_t> equal;
    // The loop stops at the first equal candidate. For A=[x{1}] and B=[x{2},x{1}], sameName
    // becomes 0, equal becomes 1, and only index 1 is taken.
    for (std::size_t i = 0; i < b->Apps.size() && !equal; ++i) {
      if (taken[i] || b->Apps[i].AppName() != app.AppName()) continue;
      if (!sameName) sameName = i;
      if (comparison::IsEqual(app.Values(), b->Apps[i].Values()).equal) equal = i;
    }
    if (!sameName) {
      return comparison::Equality::Differ(
          Newf("comparison app setting is missing a setting for app %s", app.AppName()));
    }
    if (!equal) {
      // The failing comparison is run again against the first same-name candidate, only to obtain
      // its reason.
      comparison::Equality e = comparison::IsEqual(app.Values(), b->Apps[*sameName].Values());
      return comparison::Equality::Differ(
          Newf("app settings' app configs don't match: %v", e.reason ? *e.reason : Error()));
    }
    // With A=[a,a] and B=[a,b], the first a takes B's a. The second a then finds no untaken a and
    // is reported as missing.
    taken[*equal] = true;
  }
  return comparison::Equality::Equal();
}

FmtValue appSettings::ToFmtValue() const {
  std::vector<FmtValue> apps;
  apps.reserve(Apps.size());
  // Each app goes through AppConfig::ToFmtValue, so its values print redacted.
  for (const auto& app : Apps) apps.push_back(app.ToFmtValue());
  return FmtValue::Record(
      FmtTypeName(), {"subType", "Apps"},
      {subType_.ToFmtValue(), FmtValue::List("[]" + AppConfig::FmtTypeName(), std::move(apps))});
}

std::set<std::string> appSettings::AppsConfigured() const {
  std::set<std::string> out;
  for (const auto& app : Apps) out.insert(app.AppName());
  return out;
}

// This is a linear search. When a name occurs twice, the first entry wins.
const AppConfig* appSettings::Get(std::string_view appName) const {
  for (const auto& app : Apps) {
    if (app.AppName() == appName) return &app;
  }
  return nullptr;
}

norvik::Status appSettings::WithApp(AppConfig app) {
  // Only WithApp refuses duplicates. WithApps and WithAdminApps replace the whole list without any
  // check.
  if (Get(app.AppName()) != nullptr) {
    return Fail(Newf("a configuration already exists for app %s", app.AppName()));
  }
  Apps.push_back(std::move(app));
  return {};
}

AppSettings& appSettings::WithApps(std::vector<AppConfig> apps) {
  Apps = std::move(apps);
  return *this;
}

AdminAppSettings& appSettings::WithAdminApps(std::vector<AppConfig> apps) {
  Apps = std::move(apps);
  return *this;
}

std::unique_ptr<appSettings> NewAppSettings() { return std::make_unique<appSettings>(kAppSets); }

std::unique_ptr<appSettings> NewAdminAppSettings() {
  return std::make_unique<appSettings>(kAdminAppSets);
}

// Both types build the same class and differ only in the sub-type that ConfigType reports.
void RegisterAppSettings(SettingsFactory& factory) {
  factory.Register(kAppSets, [] { return std::unique_ptr<Settings>(NewAppSettings()); });
  factory.Register(kAdminAppSets, [] { return std::unique_ptr<Settings>(NewAdminAppSettings()); });
}

}  // namespace norvik::shared::configs

namespace norvik::platform::record {

void Codec<shared::configs::AppConfig>::Encode(JsonWriter& w, const shared::configs::AppConfig& v) {
  w.BeginObject();
  w.PlainKey("name");
  w.String(v.AppName());
  w.PlainKey("config");
  WriteJsonValue(w, v.Values());
  w.EndObject();
}

bool Codec<shared::configs::AppConfig>::Decode(Cursor& c, shared::configs::AppConfig& v) {
  nlohmann::json object;
  if (!ReadJson(c, object)) return false;
  // A failure in FromGeneric is reported through the cursor, and false ends decoding.
  if (auto st = v.FromGeneric(object); !st) return FailDecode(c, st.error());
  return true;
}

}  // namespace norvik::platform::record
