// Decodes arbitrary bytes as a network document, in its typed JSON form, from
// a generic object and inside a desired configuration. Whatever decodes must
// encode and decode again to an equal document, convert through a generic
// object and back unchanged, redact to a copy that redacting again leaves as
// it is, and validate and print without failing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/configs/desired_configuration.h"
#include "shared/configs/network_configuration.h"

namespace {

using namespace norvik;
namespace configs = shared::configs;
using platform::record::ToJson;

const configs::NetworkConfiguration* AsNetwork(const std::unique_ptr<configs::Settings>& doc) {
  return dynamic_cast<const configs::NetworkConfiguration*>(doc.get());
}

void CheckDocument(const configs::NetworkConfiguration& doc) {
  const std::string json = ToJson(doc);
  configs::NetworkConfiguration again;
  if (!again.DecodeJson(json) || !(again == doc)) std::abort();
  if (!doc.IsEqualTo(again).equal) std::abort();

  auto object = doc.ToJSONObject();
  if (!object) std::abort();
  configs::NetworkConfiguration fromObject;
  if (!fromObject.FromJSONObject(*object) || !(fromObject == doc)) std::abort();

  if (auto redacted = doc.Redacted()) {
    const auto* once = AsNetwork(*redacted);
    if (once == nullptr) std::abort();
    auto twice = once->Redacted();
    if (!twice || AsNetwork(*twice) == nullptr) std::abort();
    if (ToJson(*AsNetwork(*twice)) != ToJson(*once)) std::abort();
  }

  (void)doc.Validate();
  configs::NetworkConfiguration completed = doc;
  completed.AddDefaults();
  (void)completed.Validate();
  (void)doc.IsEqualTo(completed);
  (void)platform::Sprintf("%v %+v %#v", doc, doc, doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  configs::NetworkConfiguration doc;
  if (doc.DecodeJson(text)) CheckDocument(doc);

  const auto generic = nlohmann::json::parse(text, nullptr, false);
  if (!generic.is_discarded()) {
    configs::NetworkConfiguration fromObject;
    if (fromObject.FromJSONObject(generic)) CheckDocument(fromObject);
  }

  configs::DesiredConfiguration desired;
  if (desired.UnmarshalJSON(text)) {
    (void)desired.Validate();
    (void)platform::Sprintf("%+v", desired);
  }
  return 0;
}
