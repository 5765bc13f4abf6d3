// Route building on arbitrary arguments and query values.
//
// Input: byte 0 picks a catalogue entry, byte 1 holds flags (bit 0: build on a
// base address, bit 1: add queries, bits 2-3: one argument fewer or more), the
// rest is a list of fields separated by line feeds: the arguments, then query
// names and values in turn.
//
// Build must never crash, and a URL it returns keeps the template's shape:
// every argument is exactly one segment holding the argument's encoded text,
// and no segment is "." or "..".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "urls/catalogue.h"
#include "urls/route.h"

namespace {

using norvik::urls::Route;

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find(sep, start);
    out.emplace_back(s.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto catalogue = norvik::urls::Catalogue();
  Route route = *catalogue[data[0] % catalogue.size()].route;
  const std::uint8_t flags = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::string> fields = Split(rest, '\n');

  const bool withHost = (flags & 1) != 0;
  if (withHost) route = route.WithHost("https://api.example.com/v1");
  std::size_t argCount = route.partNames.size();
  const int delta = (flags >> 2) & 3;
  if (delta == 1 && argCount > 0) --argCount;
  if (delta == 2) ++argCount;

  std::vector<norvik::platform::FmtValue> args;
  std::vector<std::string> argTexts;
  for (std::size_t i = 0; i < argCount; ++i) {
    std::string text = i < fields.size() ? fields[i] : std::string();
    args.push_back(norvik::platform::FmtValue::Str(text));
    argTexts.push_back(std::move(text));
  }
  if ((flags & 2) != 0) {
    std::map<std::string, std::string> queries;
    for (std::size_t i = argCount; i + 1 < fields.size(); i += 2)
      queries[fields[i]] = fields[i + 1];
    route = route.WithQueries(queries);
  }

  auto url = route.BuildValues(args);
  if (!url) {
    Check(!url.error().Message().empty());
    return 0;
  }
  // A built URL only comes from the right number of usable arguments.
  Check(argCount == route.partNames.size());
  for (const auto& text : argTexts) Check(!text.empty() && text != "." && text != "..");

  std::string_view built = *url;
  built = built.substr(0, built.find('?'));
  std::string_view prefix = withHost ? "https://api.example.com/v1/" : "";
  Check(built.starts_with(prefix));
  built.remove_prefix(prefix.size());

  const auto want = Split(route.pathFragment, '/');
  const auto got = Split(built, '/');
  Check(got.size() == want.size());
  std::size_t part = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    Check(got[i] != "." && got[i] != ".." && !got[i].empty());
    if (want[i] == "%s" || want[i] == "%v") {
      Check(got[i] == norvik::urls::EscapePathSegment(argTexts[part++]));
    }
  }
  return 0;
}
