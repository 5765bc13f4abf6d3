// Decodes arbitrary bytes as the bundle records (bundle, list, update body)
// and the provisioning-token records the service sends. Whatever decodes must
// encode and decode again to the same value, and print through the text views
// without trouble. Every description the bundle list shows is cut between two
// characters: decoded texts are valid UTF-8, so the cell must be too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/output/printer.h"
#include "cli/output/views_bundle.h"
#include "marshal/bundle.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/writer.h"
#include "shared/provision/token.h"

namespace {

using namespace norvik;
using platform::record::FromJson;
using platform::record::TryToJson;

template <class T>
void CheckRoundTrip(const T& value) {
  auto text = TryToJson(value);
  if (!text) std::abort();  // nothing decoded from JSON is unencodable
  auto again = FromJson<T>(*text);
  if (!again || !(*again == value)) std::abort();
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void CheckDescriptionCell(std::string_view description) {
  const std::string cell = cli::output::bundleDescriptionCell(description);
  constexpr std::size_t limit = cli::output::kBundleDescriptionLimit;
  if (description.size() <= limit) {
    if (cell != description) std::abort();
    return;
  }
  if (!cell.ends_with("...")) std::abort();
  const std::string_view kept = std::string_view(cell).substr(0, cell.size() - 3);
  // At most three bytes of a character are given up, and the cut falls
  // before a character's first byte.
  if (kept.size() > limit || kept.size() + 3 < limit) std::abort();
  if (!description.starts_with(kept)) std::abort();
  if (IsContinuation(description[kept.size()])) std::abort();
}

void Print(const auto& view) {
  platform::StringWriter out;
  cli::output::tablePrinter p = cli::output::newTablePrinter(out);
  if (!view(p)) std::abort();  // a string writer never refuses
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto bundle = FromJson<marshal::Bundle>(text)) {
    CheckRoundTrip(*bundle);
    CheckDescriptionCell(bundle->Description);
    Print([&](cli::output::tablePrinter& p) { return p.printBundle(*bundle); });
    (void)platform::Sprintf("%v %+v", *bundle, bundle->Apps);
  }
  if (auto list = FromJson<marshal::BundlesList>(text)) {
    CheckRoundTrip(*list);
    for (const auto& b : list->Bundles) CheckDescriptionCell(b.Description);
    Print([&](cli::output::tablePrinter& p) { return p.printBundlesList(*list); });
  }
  if (auto update = FromJson<marshal::BundleUpdate>(text)) CheckRoundTrip(*update);

  if (auto token = FromJson<shared::provision::TokenMarshal>(text)) {
    CheckRoundTrip(*token);
    Print([&](cli::output::tablePrinter& p) { return p.printProvisionToken(*token); });
    (void)platform::Sprintf("%v %+v %#v", *token, *token, *token);
  }
  if (auto tokens = FromJson<shared::provision::TokenMarshalList>(text)) {
    CheckRoundTrip(*tokens);
    Print([&](cli::output::tablePrinter& p) { return p.printProvisionTokens(*tokens); });
  }
  return 0;
}
