// A small streaming multipart/form-data uploader: form fields and files sent
// in one request whose body is produced while it goes out, with its exact
// length declared up front (no chunked transfer encoding). A file's bytes are
// read from disk in pieces of the chunk size straight into the transport's
// buffer, so memory does not grow with the file.
//
// The request goes through a plain HTTP client (NewPlainClient, or the one
// given to PostWith/PutWith): none of the service's credentials, cookies or
// headers travel with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/http.h"
#include "services/file_uploader.h"

namespace norvik::services::uploader {

// The copy size that UploadFile uses.
inline constexpr std::size_t kUploadChunkSize = 10240;

// Told how many more bytes of the files' contents went to the transport, as
// they go.
using ProgressObserver = std::function<void(std::uint64_t bytes)>;

class FormUploader {
 public:
  virtual ~FormUploader() = default;

  // Appends a form field; chainable.
  virtual FormUploader& AddField(std::string name, std::string value) = 0;
  // Appends the fields in the map's order; chainable.
  virtual FormUploader& AddFields(const std::map<std::string, std::string>& fields) = 0;
  // The values of the fields named `name`, in the order they were added.
  virtual std::vector<std::string> Fields(std::string_view name) const = 0;

  // Appends one file part per path, under `fieldName`. Each path is made
  // absolute (a failure is returned and nothing is added); the part is named
  // after the base name, or, when an earlier file of the same call already
  // took that name, "_%03d_%s" with the smallest free number from 1 to 999.
  virtual Status AddFiles(const std::string& fieldName, const std::vector<std::string>& paths) = 0;
  // The absolute paths of the files, in order.
  virtual std::vector<std::string> Files() const = 0;

  virtual std::size_t ChunkSize() const = 0;
  // Sizes below 1 are taken as 1.
  virtual void SetChunkSize(std::size_t size) = 0;

  // Sees the body go out.
  virtual void SetProgress(ProgressObserver observer) = 0;

  // Sends the form with POST or PUT through a new plain client (no time-out),
  // or through `client`. The answer comes back whatever its status. A file
  // that cannot be opened or whose size cannot be read fails before anything
  // is sent; one whose size changes while it is sent fails with "file size
  // (%v) != copy size (%v)" (the size read before sending, the bytes the file
  // gave).
  virtual Result<platform::http::Response> Post(const std::string& url) = 0;
  virtual Result<platform::http::Response> Put(const std::string& url) = 0;
  virtual Result<platform::http::Response> PostWith(const std::string& url,
                                                    platform::http::Client& client) = 0;
  virtual Result<platform::http::Response> PutWith(const std::string& url,
                                                   platform::http::Client& client) = 0;
};

std::unique_ptr<FormUploader> NewFormUploader(std::size_t chunkSize = kUploadChunkSize);

// A form part's header block for a file, as the uploader writes it after the
// boundary line: the disposition with the field and file names, and the
// content type application/octet-stream. Quotes and backslashes in the names
// are escaped with a backslash; line breaks, which would end the header, are
// written as %0D and %0A.
std::string FilePartHeader(std::string_view fieldName, std::string_view fileName);

// The FileUploader of the app commands: UploadFile sends the one file with
// the chunk size kUploadChunkSize through a plain client.
class FormUploaderWrapper final : public FileUploader {
 public:
  FormUploaderWrapper() = default;
  explicit FormUploaderWrapper(ProgressObserver progress) : progress_(std::move(progress)) {}

  Result<std::string> UploadFile(const std::string& endpoint, const std::string& fieldName,
                                 const std::string& path) override;

 private:
  ProgressObserver progress_;
};

}  // namespace norvik::services::uploader
