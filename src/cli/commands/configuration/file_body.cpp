/*
 * Opens a configuration file before any request is made and turns it into a source for a streamed
 * request body. Open checks that the file exists, opens it, then reads its type and size from the
 * open descriptor itself. The descriptor is owned by a shared File, which closes it once the last
 * FileBody copy and the last stream source holding it are gone.
 */
#include "cli/commands/configuration/file_body.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/os_error.h"

namespace norvik::cli::commands::configuration {

namespace {

Error FileError(std::string_view op, const std::string& path, int err) {
  return Error(std::string(op) + " " + path + ": " + platform::ErrnoText(err));
}

}  // namespace

// The open descriptor, shared by the body source until the transfer ends.
struct FileBody::File {
  explicit File(int descriptor) : fd(descriptor) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

Result<FileBody> FileBody::Open(const std::string& path) {
  struct stat st {};
  // This earlier stat is used only to report a missing file in the "stat" wording. Any other stat
  // failure is left for open to report.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    return Fail(FileError("stat", path, ENOENT));
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(FileError("open", path, errno));
  // Wrapped before the checks below, so that their early returns still close the descriptor.
  auto file = std::make_shared<File>(fd);
  if (::fstat(fd, &st) != 0) return Fail(FileError("read", path, errno));
  if (S_ISDIR(st.st_mode)) return Fail(FileError("read", path, EISDIR));
  // For a pipe or a device this gives -1, which leaves the length to be found at end of input.
  const std::int64_t length = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
  return FileBody(path, std::move(file), length);
}

halvora::StreamedBody FileBody::Stream() const {
  auto source = [file = file_, path = path_](char* buf, std::size_t size) -> Result<std::size_t> {
    // Retries a read cut short by a signal. A return of 0 means end of file and ends the body.
    while (true) {
      const ssize_t n = ::read(file->fd, buf, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return Fail(FileError("read", path, errno));
    }
  };
  return halvora::StreamedBody{std::move(source), length_};
}

}  // namespace norvik::cli::commands::configuration
