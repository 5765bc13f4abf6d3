// The file layer: every file the program reads or writes on the user's disk
// goes through here (the token file, the configuration file, downloaded log
// archives).
//
// Small files are read whole, with a size bound, and only when they are
// regular files: a path that names a FIFO, a device or a socket is refused at
// once instead of blocking on it or reading it without end. Files are written
// by replacement: the new contents go to a temporary file beside the old one,
// are synced, and are renamed over it, so that a crash, a full disk or a cut
// download never leaves a half-written file under the real name. Error texts
// have the shape "<operation> <path>: <reason>".
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace norvik::platform {

// Owns one open descriptor and closes it when it goes out of scope.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held (if any) and holds `fd` instead.
  void Reset(int fd = -1);
  // Closes now; the error number close reported, or 0. A file that was
  // written learns of a failed write as late as here on some file systems.
  int Close();

 private:
  int fd_ = -1;
};

// Reads a whole regular file of at most `limit` bytes. Anything else is
// refused without opening or blocking on it: "read <path>: is a directory",
// "read <path>: not a regular file", "read <path>: the file is larger than
// <limit> bytes"; a file that cannot be opened is "open <path>: <reason>".
Result<std::string> ReadSmallFile(const std::string& path, std::size_t limit);

// Writes all of `data` to `fd`, again after a short or interrupted write.
// `name` names the file in the error text "write <name>: <reason>".
Status WriteAll(int fd, std::string_view data, std::string_view name);

// Creates the folders above `path` that do not exist yet, with `mode`
// ("mkdir <folder>: <reason>").
Status CreateParentDirectories(const std::string& path, mode_t mode);

// Cuts a regular file to length 0. A file that does not exist is not an error;
// a path that names anything but a regular file is ("truncate <path>: not a
// regular file").
Status EmptyFileIfExists(const std::string& path);

// New contents for a file, written beside it and put in its place at once.
//
// Create makes a hidden temporary file in the folder of `path` (exclusively,
// so that no existing file or link is ever opened); Write appends to it;
// Commit syncs it, closes it and renames it over `path`; a signal that ends
// the process before then (SIGINT, SIGTERM, SIGHUP, when their action was the
// default) removes it on the way. Whatever held the
// name is replaced: a regular file, or a symbolic link (the link itself,
// never its target). A FIFO, a device or a socket under the name is refused
// (by Create and again by Commit), and a folder makes the rename fail. Until
// Commit succeeds the old file stays as it was; Abandon, or destruction
// before Commit, removes the temporary file.
class ReplacementFile {
 public:
  struct Options {
    // The permissions of the new file, before the process's umask...
    mode_t mode = 0666;
    // ...or exactly these, whatever the umask and the replaced file's were.
    bool exactMode = false;
  };

  // `path` is relative to the folder `directory` refers to (AT_FDCWD: the
  // working directory), or absolute.
  static Result<ReplacementFile> Create(int directory, std::string path, Options options);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  const std::string& path() const { return path_; }
  Status Write(std::string_view piece);
  Status Commit();
  void Abandon();

 private:
  ReplacementFile(int directory, std::string path, std::string temporary, FileDescriptor fd,
                  int cleanupSlot);

  int directory_;
  std::string path_;
  std::string temporary_;
  FileDescriptor fd_;
  // Where the signal handler finds the temporary file; -1: nowhere.
  int cleanupSlot_ = -1;
};

// Replaces the file at `path` with `contents` through a ReplacementFile.
Status ReplaceFile(const std::string& path, std::string_view contents,
                   ReplacementFile::Options options);

namespace detail {
// WriteAll over any write function that behaves like write(2): it returns the
// number of bytes taken, or -1 with errno set.
using WriteFunction = std::function<ssize_t(const char* data, std::size_t size)>;
Status WriteAllWith(const WriteFunction& write, std::string_view data, std::string_view name);
}  // namespace detail

}  // namespace norvik::platform
