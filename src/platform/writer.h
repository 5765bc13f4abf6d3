// A writable byte stream that can refuse writes: the view output, a file, a
// buffer in tests.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace norvik::platform {

class Writer {
 public:
  virtual ~Writer() = default;
  // A refused write is the caller's to report: dropping it would let a
  // result that never arrived pass for success.
  [[nodiscard]] virtual Status Write(std::string_view bytes) = 0;
  // The pieces one after the other, as one write of their concatenation
  // would put them (without making it): the first refusal ends the write and
  // is returned.
  [[nodiscard]] virtual Status WritePieces(std::span<const std::string> pieces);
};

// Writes to a C stream it does not own (standard output, standard error).
class FileWriter final : public Writer {
 public:
  explicit FileWriter(std::FILE* file) : file_(file) {}
  Status Write(std::string_view bytes) override;
  // Flushed once, after the last piece, as Write flushes once.
  Status WritePieces(std::span<const std::string> pieces) override;

 private:
  std::FILE* file_;
};

// Accepts and drops everything (silent mode).
class DiscardWriter final : public Writer {
 public:
  Status Write(std::string_view) override { return {}; }
};

// Collects everything in memory.
class StringWriter final : public Writer {
 public:
  Status Write(std::string_view bytes) override {
    text_.append(bytes);
    return {};
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

Writer& StandardOutput();
Writer& StandardError();

}  // namespace norvik::platform
