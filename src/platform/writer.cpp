/*
 * Gives Writer a piece-by-piece default and a C-stream writer that flushes on each write, so a
 * write that reports success has left the process's buffer. Standard output and standard error
 * each get one shared writer, made on first use.
 */
#include "platform/writer.h"

#include <cerrno>
#include <cstring>

namespace norvik::platform {

Status Writer::WritePieces(std::span<const std::string> pieces) {
  for (const std::string& piece : pieces) {
    if (Status written = Write(piece); !written) return written;
  }
  return {};
}

namespace {

Status WriteFailure(std::FILE* file) {
  // errno is saved before anything else runs, then the stream's error and end-of-file indicators
  // are cleared.
  int err = errno;
  std::clearerr(file);
  return Fail(std::string("write: ") + std::strerror(err));
}

}  // namespace

Status FileWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      std::fflush(file_) != 0) {
    return WriteFailure(file_);
  }
  return {};
}

Status FileWriter::WritePieces(std::span<const std::string> pieces) {
  bool any = false;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    any = true;
    if (std::fwrite(piece.data(), 1, piece.size(), file_) != piece.size()) {
      return WriteFailure(file_);
    }
  }
  // A call whose pieces are all empty writes and flushes nothing.
  if (any && std::fflush(file_) != 0) return WriteFailure(file_);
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
