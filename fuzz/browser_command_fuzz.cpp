// Feeds the splitting of the BROWSER command line with arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/browser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto words = norvik::platform::browser::SplitCommandLine(text);
  if (words) {
    // No word is longer than the line it came from, and together they are
    // never longer either (quotes and escapes only ever drop characters).
    std::size_t total = 0;
    for (const auto& w : *words) total += w.size();
    if (total > size) std::abort();
  }
  return 0;
}
