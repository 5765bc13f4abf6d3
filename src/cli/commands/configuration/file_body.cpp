#include "cli/commands/configuration/file_body.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/auth/auth.h"
#include "cli/config/endpoint.h"
#include "cli/halvora/call.h"
#include "cli/output/errors.h"
#include "platform/os_error.h"

namespace norvik::cli::commands::configuration {

namespace http = platform::http;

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
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    return Fail(FileError("stat", path, ENOENT));
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(FileError("open", path, errno));
  auto file = std::make_shared<File>(fd);
  if (::fstat(fd, &st) != 0) return Fail(FileError("read", path, errno));
  if (S_ISDIR(st.st_mode)) return Fail(FileError("read", path, EISDIR));
  const std::int64_t length = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
  return FileBody(path, std::move(file), length);
}

void FileBody::AttachTo(http::Request& request) const {
  request.body.reset();
  request.bodyLength = length_;
  request.bodySource = [file = file_, path = path_](char* buf,
                                                    std::size_t size) -> Result<std::size_t> {
    while (true) {
      const ssize_t n = ::read(file->fd, buf, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return Fail(FileError("read", path, errno));
    }
  };
}

Result<http::Response> SendFile(const std::string& method, const urls::Route& route,
                                const std::vector<platform::FmtValue>& args, const FileBody& body) {
  auto req = auth::CreateAuthedRequest();
  if (!req) return Fail(req.error());
  const std::string& endpoint = config::Endpoint();
  if (endpoint.empty()) {
    return Fail("This tool doesn't have a ServerEndpoint set! Contact Norvik support");
  }
  auto url = route.WithHost(endpoint).BuildValues(args);
  if (!url) return Fail(url.error());
  req->method = method;
  req->url = *url;
  body.AttachTo(*req);
  auto resp = http::SharedClient().Do(*req);
  if (!resp) return Fail(halvora::SendError(resp.error()));
  if (resp->status != 200) return Fail(output::APIError(*resp));
  return resp;
}

}  // namespace norvik::cli::commands::configuration
