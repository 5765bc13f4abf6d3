/*
 * Merges four sources of values, each a ConfigEntries map keyed by lower-cased key: overrides set
 * in code, the environment, one file's flattened entries, and defaults. The setters only record
 * how to find the file. ReadInConfig later finds it, picks a reader by extension, and replaces the
 * file entries only after a complete parse. Get tries overrides, then the environment if
 * AutomaticEnv was called, then the file, then the defaults. GetEnvSetting skips the file and
 * ignores AutomaticEnv. Environment reads go through a replaceable EnvLookup, which tests swap for
 * EnvFromMap.
 */
#include "platform/config_store.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <utility>

#include "platform/ascii.h"
#include "platform/file.h"

namespace norvik::platform {
namespace {

// The extension of the file name part of a path, without the dot.
std::string_view Extension(std::string_view path) {
  // Only the last path component counts. "conf.d/app" gives "", ".env" gives "env" and
  // "a.tar.json" gives "json".
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot + 1);
}

bool ExistsAsFile(const std::string& path) {
  struct stat st {};
  // Anything stat succeeds on that is not a directory counts, and stat follows symbolic links.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

ConfigStore::ConfigStore()
    : env_([](const std::string& name) -> std::optional<std::string> {
        // Nothing changes the environment while the program runs, so any
        // thread may read it.
        const char* v = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe)
        if (v == nullptr) return std::nullopt;
        return std::string(v);
      }) {}

void ConfigStore::SetDefault(std::string_view key, ConfigValue value) {
  defaults_.insert_or_assign(ConfigKey(key), std::move(value));
}

void ConfigStore::Set(std::string_view key, ConfigValue value) {
  overrides_.insert_or_assign(ConfigKey(key), std::move(value));
}

void ConfigStore::Unset(std::string_view key) { overrides_.erase(ConfigKey(key)); }

std::optional<ConfigValue> ConfigStore::Override(std::string_view key) const {
  if (auto it = overrides_.find(ConfigKey(key)); it != overrides_.end()) return it->second;
  return std::nullopt;
}

void ConfigStore::AutomaticEnv() { automaticEnv_ = true; }

void ConfigStore::SetEnvLookup(EnvLookup lookup) { env_ = std::move(lookup); }

void ConfigStore::SetConfigFile(std::string path) { configFile_ = std::move(path); }

void ConfigStore::SetConfigName(std::string name) { configName_ = std::move(name); }

void ConfigStore::AddConfigPath(std::string directory) {
  configPaths_.push_back(std::move(directory));
}

Result<std::string> ConfigStore::FindConfigFile() const {
  // An explicit file is returned without checking it exists. A missing file surfaces as
  // ReadSmallFile's error.
  if (!configFile_.empty()) return configFile_;
  for (const auto& dir : configPaths_) {
    for (std::string_view ext : ConfigExtensions()) {
      std::string candidate = dir;
      // An empty directory gives the bare relative name "name.ext".
      if (!candidate.empty() && candidate.back() != '/') candidate += '/';
      candidate += configName_;
      candidate += '.';
      candidate += ext;
      if (ExistsAsFile(candidate)) return candidate;
    }
  }
  return Failf("no config file named %q in %v", configName_, configPaths_);
}

Status ConfigStore::ReadInConfig() {
  auto path = FindConfigFile();
  if (!path) {
    fileUsed_.clear();
    return Fail(path.error());
  }
  // Recorded before the format and read checks, so ConfigFileUsed names the tried file even when
  // reading it fails.
  fileUsed_ = *path;
  std::string_view ext = Extension(*path);
  auto format = ConfigFormatForExtension(ext);
  if (!format) return Failf("unsupported config type %q", std::string(ext));
  auto text = ReadSmallFile(*path, kMaxConfigBytes);
  if (!text) return Fail(text.error());
  auto entries = ParseConfig(*format, *text);
  if (!entries) return Fail(entries.error());
  // Replaced only here, so a failed read leaves the earlier entries in place.
  file_ = std::move(*entries);
  return {};
}

std::optional<ConfigValue> ConfigStore::LookUpEnv(const std::string& key) const {
  if (!env_) return std::nullopt;
  // Keys arrive lower-cased and are upper-cased for the lookup, so "output.json" asks for
  // "OUTPUT.JSON", with dots kept.
  auto value = env_(ToUpperAscii(key));
  if (!value || value->empty()) return std::nullopt;
  return ConfigValue(std::move(*value));
}

std::optional<ConfigValue> ConfigStore::FromEnv(const std::string& key) const {
  if (!automaticEnv_) return std::nullopt;
  return LookUpEnv(key);
}

std::optional<ConfigValue> ConfigStore::Get(std::string_view key) const {
  std::string k = ConfigKey(key);
  if (auto it = overrides_.find(k); it != overrides_.end()) return it->second;
  if (auto v = FromEnv(k)) return v;
  if (auto it = file_.find(k); it != file_.end()) return it->second;
  if (auto it = defaults_.find(k); it != defaults_.end()) return it->second;
  return std::nullopt;
}

std::string ConfigStore::GetString(std::string_view key) const {
  auto v = Get(key);
  return v ? v->ToString() : std::string();
}

bool ConfigStore::GetBool(std::string_view key) const {
  auto v = Get(key);
  return v && v->ToBool();
}

bool ConfigStore::IsSet(std::string_view key) const {
  // For a section, lower_bound finds the first key not less than "key." in each map. If that key
  // starts with the prefix, the section exists: "output" is set when "output.json" is. The
  // environment is not searched for sections.
  if (Get(key)) return true;
  // A section: any key that starts with "key.".
  std::string prefix = ConfigKey(key) + ".";
  for (const ConfigEntries* entries : {&overrides_, &file_, &defaults_}) {
    auto it = entries->lower_bound(prefix);
    if (it != entries->end() && it->first.starts_with(prefix)) return true;
  }
  return false;
}

std::string ConfigStore::GetEnvSetting(std::string_view key) const {
  std::string k = ConfigKey(key);
  if (auto it = overrides_.find(k); it != overrides_.end()) return it->second.ToString();
  // Calls LookUpEnv directly, so the variable is read even without AutomaticEnv.
  if (auto v = LookUpEnv(k)) return v->ToString();
  if (auto it = defaults_.find(k); it != defaults_.end()) return it->second.ToString();
  return {};
}

ConfigStore& Config() {
  // A function-local static, created once on first call, and thread-safely since C++11.
  static ConfigStore store;
  return store;
}

Result<std::optional<std::chrono::milliseconds>> MillisecondsSetting(
    const ConfigStore& store, std::string_view key, std::chrono::milliseconds max) {
  std::string text = store.GetEnvSetting(key);
  if (text.empty()) return std::nullopt;
  long long ms = -1;
  // from_chars rejects a leading '+' or white space. "250ms" fails because parsing stops before
  // the end, and "-5" fails the range check.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc() || end != text.data() + text.size() || ms < 0 || ms > max.count()) {
    return Failf("%v=%q is not a number of milliseconds from 0 to %v", key, text, max.count());
  }
  return std::chrono::milliseconds(ms);
}

ConfigStore::EnvLookup EnvFromMap(std::map<std::string, std::string> variables) {
  // Names are matched exactly and case-sensitively. Lookups ask for upper-case names, so the map's
  // keys must be upper case.
  return [vars = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace norvik::platform
