/*
 * Holds the process-wide JSON switch and output stream in one lazily created static, beside a
 * discarding sink and a count formatter.
 */
#include "cli/output/output.h"

#include "platform/format.h"

namespace norvik::cli::output {
namespace {

struct State {
  bool json = false;
  platform::Writer* stream = nullptr;
};

State& Get() {
  static State state;
  return state;
}

}  // namespace

void SetJSON(bool on) { Get().json = on; }
bool JSON() { return Get().json; }

void SetOutputStream(platform::Writer& stream) { Get().stream = &stream; }
platform::Writer& OutputStream() {
  // Until SetOutputStream is called, standard output is used. The stored address must stay valid
  // for as long as results print.
  return Get().stream != nullptr ? *Get().stream : platform::StandardOutput();
}
platform::Writer& DiscardStream() {
  static platform::DiscardWriter discard;
  return discard;
}

std::string pluralize(std::string_view word, long long count) {
  return platform::Sprintf("%d %s%s", count, word, count == 1 ? "" : "s");
}

}  // namespace norvik::cli::output
