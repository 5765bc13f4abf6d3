/*
 * Turns stream and encoding failures into printer messages, and writes JSON encodings with their
 * closing line feed.
 */
#include "cli/output/printer.h"

#include <utility>

namespace norvik::cli::output {

Status printerWriter::Write(std::string_view bytes) {
  Status written = stream_.Write(bytes);
  if (!written) return Failf("Could not write to writer. Error: %v", written.error());
  return {};
}

Status printerWriter::WritePieces(std::span<const std::string> pieces) {
  Status written = stream_.WritePieces(pieces);
  if (!written) return Failf("Could not write to writer. Error: %v", written.error());
  return {};
}

Status jsonPrinter::writeEncoding(Result<std::vector<std::string>> encoded) {
  if (!encoded) return Failf("Could not print object in JSON format: %v", encoded.error());
  // The line feed joins the last piece so it leaves in the same single write. The encoding must
  // hold at least one piece.
  encoded->back().push_back('\n');
  return writer_.WritePieces(*encoded);
}

tablePrinter newTablePrinter(platform::Writer& stream) { return tablePrinter(stream); }

}  // namespace norvik::cli::output
