// The log archives that the simulator's log routes answer with: gzip files of
// made-up journal lines, small ones compressed in memory and large ones
// produced while they are sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "marshal/gateway_log_request.h"
#include "shared/errors/error.h"
#include "sim/router.h"

namespace norvik::sim {

// The journal lines of a small archive for `request`: more lines the more of
// the log it asks for, each naming the serial and the unit.
std::string LogText(const marshal::GatewayLogRequest& request);

// `text` compressed as one gzip member.
Result<std::string> GzipText(std::string_view text);

// A gzip archive of `dataBytes` bytes of generated journal lines, kept in
// stored (uncompressed) deflate blocks so that the archive's length is known
// before it is made and exceeds the text's by a few bytes only. Each piece is
// at most one block; memory stays at that, whatever the size.
class GeneratedLogArchive final : public BodyStream {
 public:
  GeneratedLogArchive(std::string serial, std::uint64_t dataBytes);

  // The archive's length for `dataBytes` bytes of text.
  static std::uint64_t ArchiveLength(std::uint64_t dataBytes);

  std::size_t Length() const override;
  bool Next(std::string& out) override;

 private:
  // Appends `n` more bytes of journal text to `out`.
  void AppendText(std::string& out, std::size_t n);

  enum class Stage { Header, Blocks, Trailer, Done };

  std::string serial_;
  std::uint64_t dataBytes_;
  std::uint64_t produced_ = 0;
  std::uint64_t line_ = 0;
  std::string pending_;
  unsigned long crc_ = 0;
  Stage stage_ = Stage::Header;
};

}  // namespace norvik::sim
