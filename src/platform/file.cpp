#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

#include "platform/os_error.h"

namespace norvik::platform {
namespace {

// Attempts at finding an unused name for a temporary file.
constexpr int kTemporaryNameAttempts = 100;

// FIFOs, devices and sockets: reading one may block for ever or never end,
// and replacing one would take a name that is not ours to take.
bool IsSpecialFile(const struct stat& st) {
  return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Why a file of this kind cannot be read as a small file, if it cannot.
std::optional<Error> RefuseForReading(const struct stat& st, const std::string& path) {
  if (S_ISDIR(st.st_mode)) return Error(OsErrorText("read", path, EISDIR));
  if (!S_ISREG(st.st_mode)) return Error("read " + path + ": not a regular file");
  return std::nullopt;
}

// Whether `path` (relative to `directory`) names a FIFO, a device or a socket
// itself; a symbolic link is not followed.
bool NamesSpecialFile(int directory, const std::string& path) {
  struct stat st {};
  return ::fstatat(directory, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IsSpecialFile(st);
}

// A random suffix that makes a temporary file's name unlikely to be taken.
std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kChars) - 2);
  std::string out(8, 'x');
  for (char& c : out) c = kChars[pick(random)];
  return out;
}

// ---- temporary files removed when a signal ends the process -------------------
//
// A download interrupted with Ctrl-C or killed with SIGTERM never reaches the
// destructor that removes its temporary file, so the temporaries in the
// making are kept in a fixed table that the signal handler can read without
// allocating or locking: it removes each, then lets the signal end the
// process as it would have without us.

static_assert(std::atomic<int>::is_always_lock_free);

struct TemporarySlot {
  enum : int { kFree, kFilling, kLive };
  std::atomic<int> state{kFree};
  int directory = AT_FDCWD;
  std::array<char, PATH_MAX> path{};
};

// More temporary files than this at once are not expected; any beyond it are
// only left to their owners.
constexpr std::size_t kTemporarySlots = 16;
std::array<TemporarySlot, kTemporarySlots> temporarySlots;

constexpr std::array kCleanupSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndDie(int signo) {
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.state.load(std::memory_order_acquire) == TemporarySlot::kLive) {
      ::unlinkat(slot.directory, slot.path.data(), 0);
    }
  }
  // The signal is blocked while its handler runs: raised again under the
  // default action, it ends the process as soon as the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signo, &fallback, nullptr);
  ::raise(signo);
}

// Once per process, for the signals whose action is still the default: a
// signal that the user's shell chose to ignore (nohup, a background job)
// stays ignored.
void InstallCleanupHandlers() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int signal : kCleanupSignals) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = RemoveTemporariesAndDie;
      sigemptyset(&action.sa_mask);
      for (int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
      ::sigaction(signal, &action, nullptr);
    }
  });
}

// The slot now holding `path`, or -1 when the table is full or the path too
// long for it.
int RegisterTemporary(int directory, const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  InstallCleanupHandlers();
  for (std::size_t i = 0; i < temporarySlots.size(); ++i) {
    TemporarySlot& slot = temporarySlots[i];
    int expected = TemporarySlot::kFree;
    if (!slot.state.compare_exchange_strong(expected, TemporarySlot::kFilling,
                                            std::memory_order_acq_rel)) {
      continue;
    }
    slot.directory = directory;
    std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
    slot.state.store(TemporarySlot::kLive, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void UnregisterTemporary(int slot) {
  if (slot < 0) return;
  temporarySlots[static_cast<std::size_t>(slot)].state.store(TemporarySlot::kFree,
                                                             std::memory_order_release);
}

}  // namespace

void FileDescriptor::Reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  int rc = ::close(Release());
  return rc == 0 ? 0 : errno;
}

Result<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
  // Looked at before it is opened: opening a device can do things of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(OsErrorText("open", path, errno));
  if (auto refused = RefuseForReading(st, path)) return Fail(std::move(*refused));
  // O_NONBLOCK keeps a FIFO put in the file's place since from blocking the
  // open; it is refused below.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return Fail(OsErrorText("open", path, errno));
  if (::fstat(fd.get(), &st) != 0) return Fail(OsErrorText("read", path, errno));
  if (auto refused = RefuseForReading(st, path)) return Fail(std::move(*refused));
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
      return Fail(OsErrorText("read", path, err));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > limit) return tooLarge();
  text.resize(used);
  return text;
}

Status detail::WriteAllWith(const WriteFunction& write, std::string_view data,
                            std::string_view name) {
  while (!data.empty()) {
    ssize_t n = write(data.data(), data.size());
    if (n < 0) {
      int err = errno;
      if (err == EINTR) continue;
      return Fail(OsErrorText("write", name, err));
    }
    // write(2) takes at least one byte of a non-empty buffer or fails; a
    // function that does neither would have this loop spin for ever.
    if (n == 0) return Fail(OsErrorText("write", name, EIO));
    data.remove_prefix(std::min(static_cast<std::size_t>(n), data.size()));
  }
  return {};
}

Status WriteAll(int fd, std::string_view data, std::string_view name) {
  return detail::WriteAllWith(
      [fd](const char* bytes, std::size_t size) { return ::write(fd, bytes, size); }, data, name);
}

Status CreateParentDirectories(const std::string& path, mode_t mode) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  std::string parent = path.substr(0, slash);
  // Each folder from the top down; "a//b" and a trailing "/" name the same
  // folders as "a/b".
  for (std::size_t end = parent.find('/', 1);; end = parent.find('/', end + 1)) {
    std::string folder = parent.substr(0, end);
    if (!folder.empty() && folder.back() != '/' && ::mkdir(folder.c_str(), mode) != 0 &&
        errno != EEXIST) {
      return Fail(OsErrorText("mkdir", folder, errno));
    }
    if (end == std::string::npos) break;
  }
  return {};
}

Status EmptyFileIfExists(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return Fail(OsErrorText("truncate", path, errno));
  }
  if (!S_ISREG(st.st_mode)) return Failf("truncate %s: not a regular file", path);
  if (::truncate(path.c_str(), 0) != 0 && errno != ENOENT) {
    return Fail(OsErrorText("truncate", path, errno));
  }
  return {};
}

// ---- ReplacementFile ---------------------------------------------------------

ReplacementFile::ReplacementFile(int directory, std::string path, std::string temporary,
                                 FileDescriptor fd, int cleanupSlot)
    : directory_(directory),
      path_(std::move(path)),
      temporary_(std::move(temporary)),
      fd_(std::move(fd)),
      cleanupSlot_(cleanupSlot) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : directory_(other.directory_),
      path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::move(other.fd_)),
      cleanupSlot_(std::exchange(other.cleanupSlot_, -1)) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    directory_ = other.directory_;
    path_ = std::move(other.path_);
    temporary_ = std::exchange(other.temporary_, {});
    fd_ = std::move(other.fd_);
    cleanupSlot_ = std::exchange(other.cleanupSlot_, -1);
  }
  return *this;
}

ReplacementFile::~ReplacementFile() { Abandon(); }

Result<ReplacementFile> ReplacementFile::Create(int directory, std::string path, Options options) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    return Fail(OsErrorText("open", path, EISDIR));
  }
  if (NamesSpecialFile(directory, path)) return Failf("open %s: not a regular file", path);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string temporary = folder + "." + name + ".part-" + RandomSuffix();
    // O_EXCL: a new file only, never an existing file or a link's target.
    // Known to the signal handler before it exists, so that no moment
    // passes in which an interruption could leave it behind.
    const int slot = RegisterTemporary(directory, temporary);
    FileDescriptor fd(::openat(directory, temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode));
    if (!fd.valid()) {
      const int err = errno;
      UnregisterTemporary(slot);
      if (err == EEXIST) continue;
      return Fail(OsErrorText("open", path, err));
    }
    ReplacementFile file(directory, std::move(path), std::move(temporary), std::move(fd), slot);
    if (options.exactMode && ::fchmod(file.fd_.get(), options.mode) != 0) {
      return Fail(OsErrorText("chmod", file.path_, errno));
    }
    return file;
  }
  return Fail(OsErrorText("open", path, EEXIST));
}

Status ReplacementFile::Write(std::string_view piece) {
  if (!fd_.valid()) return Failf("write %s: the file is not open", path_);
  return WriteAll(fd_.get(), piece, path_);
}

Status ReplacementFile::Commit() {
  if (!fd_.valid()) return Failf("write %s: the file is not open", path_);
  int err = ::fsync(fd_.get()) == 0 ? 0 : errno;
  if (int closeErr = fd_.Close(); err == 0) err = closeErr;
  if (err != 0) {
    Abandon();
    return Fail(OsErrorText("write", path_, err));
  }
  // Looked at again: something may have taken the name while we wrote.
  if (NamesSpecialFile(directory_, path_)) {
    Abandon();
    return Failf("rename %s: not a regular file", path_);
  }
  // rename replaces whatever holds the name, a link included, without
  // following it; the new contents appear whole or not at all.
  if (::renameat(directory_, temporary_.c_str(), directory_, path_.c_str()) != 0) {
    err = errno;
    Abandon();
    return Fail(OsErrorText("rename", path_, err));
  }
  temporary_.clear();
  UnregisterTemporary(std::exchange(cleanupSlot_, -1));
  return {};
}

void ReplacementFile::Abandon() {
  fd_.Reset();
  if (!temporary_.empty()) {
    ::unlinkat(directory_, temporary_.c_str(), 0);
    temporary_.clear();
  }
  UnregisterTemporary(std::exchange(cleanupSlot_, -1));
}

Status ReplaceFile(const std::string& path, std::string_view contents,
                   ReplacementFile::Options options) {
  auto file = ReplacementFile::Create(AT_FDCWD, path, options);
  if (!file) return Fail(file.error());
  if (Status written = file->Write(contents); !written) return written;
  return file->Commit();
}

}  // namespace norvik::platform
