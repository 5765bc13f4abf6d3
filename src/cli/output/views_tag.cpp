// Text views of tags and features.
#include "cli/output/printer.h"
#include "platform/format.h"
#include "platform/json_value.h"
#include "platform/table.h"

namespace norvik::cli::output {

using platform::Sprintf;

Status tablePrinter::printTag(const marshal::Tag& tag) {
  return writer_.Write(Sprintf("Tag: %v\n", tag.Key));
}

Status tablePrinter::printTagsList(const marshal::TagsList& list) {
  if (list.Tags.empty()) return writer_.Write("No tags found\n");
  table_.SetHeader({"Tag", "For Sites"});
  for (const auto& tag : list.Tags) table_.Append({tag.Key, tag.ForSite ? "true" : "false"});
  return table_.Render();
}

// Entries in ascending order of their keys, the map's own order.
Status tablePrinter::printFeature(const Feature& feature) {
  std::string out = "\n";
  for (const auto& [key, value] : feature) {
    out += Sprintf("%s:  %+v\n", platform::UpperCase(key), platform::record::DefaultText(value));
  }
  out += '\n';
  return writer_.Write(out);
}

}  // namespace norvik::cli::output
