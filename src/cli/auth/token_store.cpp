#include "cli/auth/token_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/config_store.h"
#include "platform/log.h"
#include "platform/user_home.h"

namespace norvik::cli::auth {

namespace {

constexpr std::string_view kTokenFileKey = "NORVIK_ACCESS_TOKEN_FILENAME";
// A token file is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxTokenFileSize = 1 << 20;

std::string SystemError(std::string_view op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + std::strerror(err);
}

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

Status MakeParentDirs(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return {};
  std::string current;
  for (const auto& part : parent) {
    current = current.empty()  ? part.string()
              : current == "/" ? current + part.string()
                               : current + "/" + part.string();
    if (::mkdir(current.c_str(), 0755) != 0 && errno != EEXIST) {
      return Fail(SystemError("mkdir", current, errno));
    }
  }
  return {};
}

Status WriteAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SystemError("write", path, errno));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Status RegisterDefaultTokenFilePath() {
  auto home = platform::UserHomeDir();
  if (!home) return Fail(platform::log::Fatal(home.error().Message()));
  platform::Config().SetDefault(std::string(kTokenFileKey),
                                *home + "/.norvik/Halvora.RefreshToken");
  return {};
}

std::string TokenFilePath() { return platform::Config().GetString(std::string(kTokenFileKey)); }

Result<SavedRefreshTokenFile> LoadTokenFile() {
  std::string path = TokenFilePath();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Fail(SystemError("open", path, errno));
  std::string data;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SystemError("read", path, errno));
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > kMaxTokenFileSize) return Fail("token file " + path + " is too large");
  }
  return platform::record::FromJson<SavedRefreshTokenFile>(data);
}

Status SaveTokenFile(const SavedRefreshTokenFile& tokens) {
  std::string path = TokenFilePath();
  if (Status s = MakeParentDirs(path); !s) return s;
  // A temporary file beside the real one, renamed over it: a crash or a full
  // disk never leaves a truncated token file behind.
  std::string tmp = path + ".XXXXXX";
  Fd fd(::mkstemp(tmp.data()));
  if (fd.get() < 0) return Fail(SystemError("open", path, errno));
  auto cleanup = [&tmp] { ::unlink(tmp.c_str()); };
  if (::fchmod(fd.get(), 0600) != 0) {
    int err = errno;
    cleanup();
    return Fail(SystemError("chmod", path, err));
  }
  if (Status s = WriteAll(fd.get(), platform::record::ToJson(tokens), path); !s) {
    cleanup();
    return s;
  }
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
    int err = errno;
    cleanup();
    return Fail(SystemError("write", path, err));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    cleanup();
    return Fail(SystemError("rename", path, err));
  }
  return {};
}

Status EmptyTokenFile() {
  std::string path = TokenFilePath();
  if (::truncate(path.c_str(), 0) != 0 && errno != ENOENT) {
    return Fail(SystemError("truncate", path, errno));
  }
  return {};
}

}  // namespace norvik::cli::auth
