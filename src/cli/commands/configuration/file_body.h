// Configuration files sent to the service as they are: the file's bytes are
// the request body, read from the file while the request goes out, so that
// neither its content is interpreted by the client nor the whole file is
// held in memory. The request itself goes through the call layer
// (halvora::callDirect or halvora::call with the file as the streamed body).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/halvora/call.h"
#include "shared/errors/error.h"

namespace norvik::cli::commands::configuration {

// A file opened to be sent as a request body.
class FileBody {
 public:
  // Checks and opens the file, so that a file that cannot be sent fails
  // before any request is made: a file that does not exist fails with "stat
  // <path>: no such file or directory" (other status errors are left to the
  // opening), an opening error with "open <path>: <reason>", a folder with
  // "read <path>: is a directory".
  static Result<FileBody> Open(const std::string& path);

  const std::string& Path() const { return path_; }
  // The number of bytes to send, or -1 when the file is not a regular file
  // and its length is only known at its end (it then goes out in chunks).
  std::int64_t Length() const { return length_; }

  // The file as a request's streamed body. A read error ends the transfer
  // with "read <path>: <reason>".
  halvora::StreamedBody Stream() const;

 private:
  struct File;
  FileBody(std::string path, std::shared_ptr<File> file, std::int64_t length)
      : path_(std::move(path)), file_(std::move(file)), length_(length) {}

  std::string path_;
  std::shared_ptr<File> file_;
  std::int64_t length_ = -1;
};

}  // namespace norvik::cli::commands::configuration
