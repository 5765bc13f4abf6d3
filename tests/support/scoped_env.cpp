/*
 * Test-scoped overrides that put things back when they go out of scope. ScopedSetting changes one
 * key in the configuration store, and ScopedEnv changes one process environment variable. Each
 * remembers the earlier value at construction and restores it in its destructor, or removes the
 * entry if there was none.
 */
#include "support/scoped_env.h"

#include <stdlib.h>

#include <utility>

namespace norvik::testing {

// The store's override for key_ is read before Set replaces it. This lets the destructor restore
// it, or Unset the key when no override existed.
ScopedSetting::ScopedSetting(std::string key, platform::ConfigValue value)
    : key_(std::move(key)), previous_(platform::Config().Override(key_)) {
  platform::Config().Set(key_, std::move(value));
}

ScopedSetting::~ScopedSetting() {
  if (previous_) {
    platform::Config().Set(key_, std::move(*previous_));
  } else {
    platform::Config().Unset(key_);
  }
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // getenv gives null for an unset variable, so previous_ stays empty and the destructor removes
  // the variable.
  if (const char* old = ::getenv(name_.c_str())) previous_ = old;
  Put(name_, value);
}

ScopedEnv::~ScopedEnv() { Put(name_, previous_); }

void ScopedEnv::Put(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace norvik::testing
