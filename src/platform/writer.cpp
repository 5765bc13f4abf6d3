#include "platform/writer.h"

#include <cerrno>
#include <cstring>

namespace norvik::platform {

Status FileWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      std::fflush(file_) != 0) {
    int err = errno;
    std::clearerr(file_);
    return Fail(std::string("write: ") + std::strerror(err));
  }
  return {};
}

Writer& StandardOutput() {
  static FileWriter out(stdout);
  return out;
}

Writer& StandardError() {
  static FileWriter err(stderr);
  return err;
}

}  // namespace norvik::platform
