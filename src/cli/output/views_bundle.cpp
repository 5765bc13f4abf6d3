// Text views of bundles.
#include "cli/output/views_bundle.h"

#include "cli/output/printer.h"
#include "cli/output/views_gateway.h"
#include "platform/format.h"
#include "platform/utf8.h"

namespace norvik::cli::output {

using platform::Sprintf;

// Example: a 100-byte ASCII description keeps 64 bytes and gains "...", 67 bytes in all, while a
// 64-byte description comes back unchanged with no marker.
std::string bundleDescriptionCell(std::string_view description) {
  if (description.size() <= kBundleDescriptionLimit) return std::string(description);
  const std::size_t cut = platform::Utf8PrefixLength(description, kBundleDescriptionLimit);
  return std::string(description.substr(0, cut)) + "...";
}

std::string appsToInstallString(const std::vector<marshal::AppToInstall>& apps,
                                std::string_view indent) {
  std::string out;
  for (std::size_t i = 0; i < apps.size(); ++i) {
    if (i > 0) out += '\n';
    out += indent;
    out += apps[i].Name;
    out += '/';
    out += apps[i].Channel;
  }
  return out;
}

std::string bundleTagsCell(const std::vector<marshal::Tag>& tags) {
  std::string out;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) out += '\n';
    out += tags[i].Key;
    out += " = ";
    out += tags[i].Value;
  }
  return out;
}

// Tags use the gateway view's tab-indented tagsString and apps get the same tab indent, so both
// lists sit under their headings. An empty list leaves just the heading and a blank line.
Status tablePrinter::printBundle(const marshal::Bundle& bundle) {
  std::string out = Sprintf("Name: %s\n", bundle.Name);
  out += Sprintf("Description: %s\n\n", bundle.Description);
  out += Sprintf("Tags:\n%s\n", tagsString(bundle.Tags));
  out += Sprintf("Apps:\n%s\n", appsToInstallString(bundle.Apps, "\t"));
  return writer_.Write(out);
}

// Cells span several lines: one line per tag and one per app, without indent. The description is
// cut to kBundleDescriptionLimit bytes.
Status tablePrinter::printBundlesList(const marshal::BundlesList& list) {
  if (list.Bundles.empty()) return writer_.Write("No bundles found\n");
  table_.SetHeader({"Name", "Tags", "Apps", "Description"});
  for (const auto& bundle : list.Bundles) {
    table_.Append({bundle.Name, bundleTagsCell(bundle.Tags), appsToInstallString(bundle.Apps, ""),
                   bundleDescriptionCell(bundle.Description)});
  }
  return table_.Render();
}

}  // namespace norvik::cli::output
