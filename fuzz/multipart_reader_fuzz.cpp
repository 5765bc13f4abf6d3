// Feeds arbitrary bytes to the simulator's store as a form body, once whole
// and once in pieces of a size the input chooses: the reader must neither
// crash nor depend on where the pieces end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/multipart.h"

namespace {

using norvik::Result;
using norvik::sim::FormPart;
using norvik::sim::MultipartReader;

Result<std::vector<FormPart>> Read(std::string_view body, std::size_t piece) {
  MultipartReader::Limits limits;
  limits.headerBytes = 512;
  limits.parts = 8;
  limits.keptBytes = 64;
  MultipartReader reader("XyZ", limits);
  for (std::size_t at = 0; at < body.size(); at += piece) {
    if (auto fed = reader.Feed(body.substr(at, piece)); !fed) return std::unexpected(fed.error());
  }
  auto parts = reader.Finish();
  if (reader.BytesRead() != body.size() && parts) std::abort();
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto whole = Read(body, body.size() + 1);
  auto pieces = Read(body, piece);
  if (whole.has_value() != pieces.has_value()) std::abort();
  if (whole) {
    if (*whole != *pieces) std::abort();
    for (const auto& part : *whole) {
      if (part.head.size() > 64 || part.head.size() > part.size) std::abort();
    }
  } else if (whole.error().Message() != pieces.error().Message()) {
    std::abort();
  }
  return 0;
}
