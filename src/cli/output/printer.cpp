#include "cli/output/printer.h"

#include <cstdio>
#include <utility>

#include "platform/format.h"

namespace norvik::cli::output {

using platform::Sprintf;

void jsonPrinter::writeEncoding(Result<std::string> encoded) {
  std::string line;
  if (!encoded) {
    std::string message = Sprintf("Could not print object in JSON format: %v", encoded.error());
    if (!writer_.Write(message)) std::printf("%s\n", message.c_str());
  } else {
    line = std::move(*encoded);
  }
  line.push_back('\n');
  if (Status s = writer_.Write(line); !s) {
    std::printf("%s", Sprintf("Could not write to writer. Error: %v\n", s.error()).c_str());
  }
}

tablePrinter newTablePrinter(platform::Writer& stream) { return tablePrinter(stream); }

}  // namespace norvik::cli::output
