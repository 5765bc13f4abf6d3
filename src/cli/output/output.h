// The output framework: one process-wide switch between JSON and text, one
// output stream, and the Print… operations through which every result is
// shown.
#pragma once

#include "platform/writer.h"

namespace norvik::cli::output {

// The JSON switch: set by the pre-run hook from --json or outputJSON.
void SetJSON(bool on);
bool JSON();

// The stream results are written to: standard output, or a discarding sink
// in silent mode.
void SetOutputStream(platform::Writer& stream);
platform::Writer& OutputStream();
platform::Writer& DiscardStream();

// "%d %s%s": the count, the word and an "s" unless the count is exactly 1.
std::string pluralize(std::string_view word, long long count);

}  // namespace norvik::cli::output
