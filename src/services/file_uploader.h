// The one thing the app commands need of an upload service: a file sent to an
// endpoint as a form, and the endpoint's answer.
#pragma once

#include <string>

#include "platform/error.h"

namespace norvik::services {

class FileUploader {
 public:
  virtual ~FileUploader() = default;
  // Sends the file at `path` as the form field `fieldName` to `endpoint` and
  // returns the answer's body as text, whatever its status: judging it is the
  // caller's. Failures to read the file or to get an answer are errors.
  virtual Result<std::string> UploadFile(const std::string& endpoint, const std::string& fieldName,
                                         const std::string& path) = 0;
};

}  // namespace norvik::services
