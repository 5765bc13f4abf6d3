#include "platform/config_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/os_error.h"

namespace norvik::platform {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The extension of the file name part of a path, without the dot.
std::string_view Extension(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot + 1);
}

bool ExistsAsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

Result<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
  // O_NONBLOCK keeps a FIFO from blocking the open; such files are refused
  // below anyway.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    int err = errno;
    return Failf("open %s: %s", path, ErrnoText(err));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    int err = errno;
    return Failf("read %s: %s", path, ErrnoText(err));
  }
  if (S_ISDIR(st.st_mode)) return Failf("read %s: %s", path, ErrnoText(EISDIR));
  if (!S_ISREG(st.st_mode)) return Failf("read %s: not a regular file", path);
  auto tooLarge = [&] {
    return Failf("read %s: the file is larger than %d bytes", path,
                 static_cast<std::int64_t>(limit));
  };
  if (static_cast<std::uint64_t>(st.st_size) > limit) return tooLarge();
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  // The file may grow while it is read; reading stops one byte past the limit.
  while (true) {
    if (used == text.size()) {
      if (used > limit) return tooLarge();
      text.resize(std::min(limit + 1, used * 2 + 4096));
    }
    ssize_t n = ::read(fd.get(), text.data() + used, text.size() - used);
    if (n < 0) {
      int err = errno;
      if (err == EINTR) continue;
      return Failf("read %s: %s", path, ErrnoText(err));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > limit) return tooLarge();
  text.resize(used);
  return text;
}

ConfigStore::ConfigStore()
    : env_([](const std::string& name) -> std::optional<std::string> {
        // Read once at start-up, before any thread runs.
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

void ConfigStore::AutomaticEnv() { automaticEnv_ = true; }

void ConfigStore::SetEnvLookup(EnvLookup lookup) { env_ = std::move(lookup); }

void ConfigStore::SetConfigFile(std::string path) { configFile_ = std::move(path); }

void ConfigStore::SetConfigName(std::string name) { configName_ = std::move(name); }

void ConfigStore::AddConfigPath(std::string directory) {
  configPaths_.push_back(std::move(directory));
}

Result<std::string> ConfigStore::FindConfigFile() const {
  if (!configFile_.empty()) return configFile_;
  for (const auto& dir : configPaths_) {
    for (std::string_view ext : ConfigExtensions()) {
      std::string candidate = dir;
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
  fileUsed_ = *path;
  std::string_view ext = Extension(*path);
  auto format = ConfigFormatForExtension(ext);
  if (!format) return Failf("unsupported config type %q", std::string(ext));
  auto text = ReadSmallFile(*path, kMaxConfigBytes);
  if (!text) return Fail(text.error());
  auto entries = ParseConfig(*format, *text);
  if (!entries) return Fail(entries.error());
  file_ = std::move(*entries);
  return {};
}

std::optional<ConfigValue> ConfigStore::FromEnv(const std::string& key) const {
  if (!automaticEnv_ || !env_) return std::nullopt;
  auto value = env_(UpperAscii(key));
  if (!value || value->empty()) return std::nullopt;
  return ConfigValue(std::move(*value));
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
  if (Get(key)) return true;
  // A section: any key that starts with "key.".
  std::string prefix = ConfigKey(key) + ".";
  for (const ConfigEntries* entries : {&overrides_, &file_, &defaults_}) {
    auto it = entries->lower_bound(prefix);
    if (it != entries->end() && it->first.starts_with(prefix)) return true;
  }
  return false;
}

ConfigStore& Config() {
  static ConfigStore store;
  return store;
}

ConfigStore::EnvLookup EnvFromMap(std::map<std::string, std::string> variables) {
  return [vars = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace norvik::platform
