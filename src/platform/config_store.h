// The configuration store: defaults, one configuration file and the
// environment, looked up by case-insensitive keys.
//
// A value comes from the first of these that has it: a value set in code
// (Set), the environment (after AutomaticEnv; the variable is the key in upper
// case, and a variable that is set but empty counts as unset), the
// configuration file, the default. The settings that only the environment
// gives (GetEnvSetting) skip the file. The process uses one store, Config();
// tests make their own, or Set a setting on it for a while (and Unset it).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/config_readers.h"
#include "platform/error.h"

namespace norvik::platform {

class ConfigStore {
 public:
  // Looks up one environment variable by name; nullopt when it is not set.
  using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

  ConfigStore();

  void SetDefault(std::string_view key, ConfigValue value);
  // A value that wins over every other source.
  void Set(std::string_view key, ConfigValue value);
  // Removes a value Set in code.
  void Unset(std::string_view key);
  // The value Set in code, if any.
  std::optional<ConfigValue> Override(std::string_view key) const;

  // Turns on the environment lookup for every key.
  void AutomaticEnv();
  // Replaces where environment variables come from (getenv by default).
  void SetEnvLookup(EnvLookup lookup);

  // Reads exactly this file; its extension selects the format.
  void SetConfigFile(std::string path);
  // Otherwise ReadInConfig searches the added directories, in the order they
  // were added, for `name` with each extension of ConfigExtensions() in turn;
  // the first file that exists is used.
  void SetConfigName(std::string name);
  void AddConfigPath(std::string directory);

  // Finds and reads the configuration file. On failure the values read
  // before stay as they were. Error texts: "open <path>: no such file or
  // directory", "unsupported config type \"xml\"", a reader's syntax error
  // with its line, or, when a search finds nothing,
  // "no config file named \"halvora\" in [<dir> ...]".
  Status ReadInConfig();
  // The file that ReadInConfig used or tried (empty when a search found
  // none).
  const std::string& ConfigFileUsed() const { return fileUsed_; }

  // The value of a key from the first source that has it.
  std::optional<ConfigValue> Get(std::string_view key) const;
  // The value's default text form; "" when the key has no value.
  std::string GetString(std::string_view key) const;
  // ConfigValue::ToBool of the value; false when the key has no value.
  bool GetBool(std::string_view key) const;
  // Whether any source, the defaults included, has a value for the key (or,
  // for a key that names a section of the file, for a key inside it).
  bool IsSet(std::string_view key) const;

  // A setting of the program that the environment gives and the
  // configuration file does not (BROWSER, NORVIK_AUTH_URL, the API
  // credentials, ...): a value Set in code, else the environment variable
  // named by the key in upper case (set but empty counts as unset; looked up
  // whether AutomaticEnv is on or not), else the default; "" when none has it.
  std::string GetEnvSetting(std::string_view key) const;

 private:
  // The environment's value of a key, AutomaticEnv or not.
  std::optional<ConfigValue> LookUpEnv(const std::string& key) const;
  std::optional<ConfigValue> FromEnv(const std::string& key) const;
  Result<std::string> FindConfigFile() const;

  ConfigEntries defaults_;
  ConfigEntries overrides_;
  ConfigEntries file_;
  bool automaticEnv_ = false;
  EnvLookup env_;
  std::string configFile_;
  std::string configName_;
  std::vector<std::string> configPaths_;
  std::string fileUsed_;
};

// The process-wide store.
ConfigStore& Config();

// A pause or a time limit that tests shorten: the GetEnvSetting of `key`
// read as a whole number of milliseconds from 0 to `max`. Nothing when the
// setting is not given; an error naming the setting when it is not such a
// number, which callers report and then go on with their default.
Result<std::optional<std::chrono::milliseconds>> MillisecondsSetting(const ConfigStore& store,
                                                                     std::string_view key,
                                                                     std::chrono::milliseconds max);

// An environment made of a fixed set of variables (tests).
ConfigStore::EnvLookup EnvFromMap(std::map<std::string, std::string> variables);

}  // namespace norvik::platform
