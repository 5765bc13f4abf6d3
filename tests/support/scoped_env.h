// Settings for the length of one test, put back as they were afterwards.
//
// The program's own settings (BROWSER, NORVIK_AUTH_URL, NORVIK_LOGIN_PORT,
// the API credentials, the token file's path, ...) are read through the
// configuration store, so a test hands them to the store with ScopedSetting
// and leaves the process environment alone. ScopedEnv is for what only the
// environment can say: a library's own variables (proxies), or the store's
// lookup of the environment itself.
#pragma once

#include <optional>
#include <string>

#include "platform/config_store.h"

namespace norvik::testing {

// Sets, in the process-wide configuration store, a value that wins over the
// environment and the configuration file. An empty text stands for a setting
// that is not given, whatever the environment holds.
class ScopedSetting {
 public:
  ScopedSetting(std::string key, platform::ConfigValue value);
  ~ScopedSetting();
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  std::string key_;
  std::optional<platform::ConfigValue> previous_;
};

// Sets one variable of this process's environment (nothing: removes it).
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  static void Put(const std::string& name, const std::optional<std::string>& value);

  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace norvik::testing
