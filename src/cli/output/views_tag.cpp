// Text views of tags and features.
#include <utf8proc.h>

#include "cli/output/printer.h"
#include "platform/format.h"
#include "platform/json_value.h"

namespace norvik::cli::output {

using platform::Sprintf;

namespace {

// Every letter in its upper-case form; a byte that is not UTF-8 becomes the
// replacement character.
std::string ToUpper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) {
      cp = 0xFFFD;
      n = 1;
    }
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t len = utf8proc_encode_char(utf8proc_toupper(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
    p += n;
    left -= n;
  }
  return out;
}

}  // namespace

void tablePrinter::printTag(const marshal::Tag& tag) {
  (void)writer_.Write(Sprintf("Tag: %v\n", tag.Key));
}

void tablePrinter::printTagsList(const marshal::TagsList& list) {
  if (list.Tags.empty()) {
    (void)writer_.Write("No tags found\n");
    return;
  }
  table_.SetHeader({"Tag", "For Sites"});
  for (const auto& tag : list.Tags) table_.Append({tag.Key, tag.ForSite ? "true" : "false"});
  (void)table_.Render();
}

// Entries in ascending order of their keys, the map's own order.
void tablePrinter::printFeature(const Feature& feature) {
  std::string out = "\n";
  for (const auto& [key, value] : feature) {
    out += Sprintf("%s:  %+v\n", ToUpper(key), platform::record::DefaultText(value));
  }
  out += '\n';
  (void)writer_.Write(out);
}

}  // namespace norvik::cli::output
