// The store's reader of multipart/form-data bodies. It is fed the body piece
// by piece as it arrives and keeps only what it has not decided on yet (at
// most a boundary's length of content, or one part's header block), so an
// upload of any size passes through in constant memory. Of each part it
// keeps the headers that matter, the length and the first bytes; the content
// itself is only looked at for the delimiter, so the store reads as fast as
// its connection delivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/errors/error.h"

namespace norvik::sim {

struct FormPart {
  // From Content-Disposition: form-data; name="..."; filename="...".
  std::string name;
  std::optional<std::string> fileName;
  // The part's own Content-Type, empty without one.
  std::string contentType;
  std::uint64_t size = 0;
  // The content's first bytes, up to the reader's limit.
  std::string head;

  bool operator==(const FormPart&) const = default;
};

class MultipartReader {
 public:
  struct Limits {
    // The longest header block of one part.
    std::size_t headerBytes = 16 * 1024;
    std::size_t parts = 64;
    // How much of each part's content FormPart::head keeps.
    std::size_t keptBytes = 64 * 1024;
  };

  explicit MultipartReader(std::string boundary);
  MultipartReader(std::string boundary, Limits limits);

  // Reads the next piece. After the first error every later call returns it
  // again without reading.
  Status Feed(std::string_view piece);
  // After the last piece: the parts, or why the body is not one whole form.
  Result<std::vector<FormPart>> Finish();

  std::uint64_t BytesRead() const { return bytesRead_; }

 private:
  enum class Stage { Preamble, AfterDelimiter, Headers, Content, Epilogue };

  // Each returns false when it needs more input.
  bool ScanForDelimiter();
  Result<bool> ReadAfterDelimiter();
  Result<bool> ReadHeaders();
  void Emit(std::string_view content);

  std::string delimiter_;  // "\r\n--" + boundary
  Limits limits_;
  Stage stage_ = Stage::Preamble;
  // Input not yet decided on; starts with the "\r\n" that lets the first
  // delimiter, at the very start of the body, be found like every other.
  std::string pending_;
  std::vector<FormPart> parts_;
  std::optional<Error> failure_;
  std::uint64_t bytesRead_ = 0;
};

// The boundary parameter of a multipart/form-data content type.
Result<std::string> FormBoundary(std::string_view contentType);

}  // namespace norvik::sim
