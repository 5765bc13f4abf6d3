// The app-set document: per-app option values that a gateway hands to the
// apps installed on it. The admin app set is the same document under another
// stored type, reserved to administrators.
//
// Its JSON form is an object whose keys are app names and whose values are
// the apps' option objects:
//   {"my-custom-app": {"service": {"endpoint": "http://localhost:8080"}}}
// Decoding orders the apps by name (byte order); encoding writes the names in
// that order too.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/settings.h"

namespace norvik::shared::configs {

// The pattern every dot-separated piece of a top-level option name matches:
// lower-case letters, digits and single inner hyphens, at least one letter.
inline constexpr std::string_view kOptionNamePattern = "^(?:[a-z0-9]+-?)*[a-z](?:-?[a-z0-9])*$";

// The options of one app. Prints in messages with sensitive option values
// redacted.
class AppConfig {
 public:
  AppConfig() = default;
  AppConfig(std::string appName, nlohmann::json values)
      : appName_(std::move(appName)), values_(std::move(values)) {}

  const std::string& AppName() const { return appName_; }
  // A generic object: option name to any JSON value, nesting allowed.
  const nlohmann::json& Values() const { return values_; }
  void SetAppName(std::string appName) { appName_ = std::move(appName); }
  void SetValues(nlohmann::json values) { values_ = std::move(values); }

  // An empty app name is "missing required property %s (%+v)".
  norvik::Status Validate() const;

  // Fills the configuration from its own JSON form, {"name": ..., "config":
  // {...}}, read as a generic object: "name" must be a text and "config" an
  // object.
  norvik::Status FromGeneric(const nlohmann::json& object);

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.AppConfig to non-configs.AppConfig : %T";
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  // With %#v "configs.AppConfig"; then {appName:... values:...} (names with
  // %+v and %#v), the values redacted.
  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "configs.AppConfig"; }

  bool operator==(const AppConfig& o) const {
    return appName_ == o.appName_ && values_ == o.values_;
  }

 private:
  std::string appName_;
  nlohmann::json values_ = nlohmann::json::object();
};

class appSettings;

// The app-set operations, as users of the app set see them.
class AppSettings {
 public:
  virtual ~AppSettings() = default;
  // The names of the configured apps.
  virtual std::set<std::string> AppsConfigured() const = 0;
  // The configuration of one app, or null.
  virtual const AppConfig* Get(std::string_view appName) const = 0;
  virtual const std::vector<AppConfig>& GetApps() const = 0;
  // Appends the app; an app of that name already present leaves the list
  // unchanged and fails with "a configuration already exists for app %s".
  virtual norvik::Status WithApp(AppConfig app) = 0;
  // Replaces the list.
  virtual AppSettings& WithApps(std::vector<AppConfig> apps) = 0;
};

// The same operations, as administrators see them on the admin app set.
class AdminAppSettings {
 public:
  virtual ~AdminAppSettings() = default;
  virtual std::set<std::string> AppsConfigured() const = 0;
  virtual const AppConfig* Get(std::string_view appName) const = 0;
  virtual const std::vector<AppConfig>& GetApps() const = 0;
  virtual norvik::Status WithAdminApp(AppConfig app) = 0;
  virtual AdminAppSettings& WithAdminApps(std::vector<AppConfig> apps) = 0;
};

class appSettings final : public Settings, public AppSettings, public AdminAppSettings {
 public:
  // subType is kAppSets or kAdminAppSets; copies keep it.
  explicit appSettings(Type subType) : subType_(std::move(subType)) {}

  std::vector<AppConfig> Apps;

  // The sub-type.
  Type ConfigType() const override { return subType_; }
  // Every key at every depth that is a sensitive name (app names included)
  // has its whole value replaced by its marker. An app whose name is itself
  // sensitive no longer fits the form, and redaction fails.
  Result<std::unique_ptr<Settings>> Redacted() const override;
  // Every top-level option name of every app is made of dot-separated pieces
  // that match kOptionNamePattern.
  norvik::Status Validate() const override;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.AppSettings to non-configs.AppSettings: %T";
  // The number of apps, then each app's options; the sub-type is not
  // compared. Apps are matched by name as a multiset, so [a, a] and [a, b]
  // differ even though every app of the first occurs in the second.
  comparison::Equality IsEqualTo(const comparison::Value& other) const override;
  comparison::Value AsValue() const override { return comparison::Value(*this); }

  // Every app's options must be an object.
  norvik::Status DecodeJson(std::string_view json) override;
  void EncodeJson(platform::record::JsonWriter& w) const override;
  std::unique_ptr<Settings> Clone() const override { return std::make_unique<appSettings>(*this); }
  platform::FmtValue ToFmtValue() const override;
  static std::string FmtTypeName() { return "configs.appSettings"; }

  std::set<std::string> AppsConfigured() const override;
  const AppConfig* Get(std::string_view appName) const override;
  const std::vector<AppConfig>& GetApps() const override { return Apps; }
  norvik::Status WithApp(AppConfig app) override;
  AppSettings& WithApps(std::vector<AppConfig> apps) override;
  norvik::Status WithAdminApp(AppConfig app) override { return WithApp(std::move(app)); }
  AdminAppSettings& WithAdminApps(std::vector<AppConfig> apps) override;

  bool operator==(const appSettings& o) const { return subType_ == o.subType_ && Apps == o.Apps; }

 private:
  Type subType_;
};

// Empty app sets of the two sub-types.
std::unique_ptr<appSettings> NewAppSettings();
std::unique_ptr<appSettings> NewAdminAppSettings();

void RegisterAppSettings(SettingsFactory& factory);

}  // namespace norvik::shared::configs

namespace norvik::platform::record {

// An app configuration encoded alone: {"name": app name, "config": values}.
template <>
struct Codec<shared::configs::AppConfig> {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const shared::configs::AppConfig& v);
  static bool Decode(Cursor& c, shared::configs::AppConfig& v);
  static std::string TypeName() { return "configs.AppConfig"; }
};

}  // namespace norvik::platform::record
