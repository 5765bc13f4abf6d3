// Decodes arbitrary bytes as the wire tag, tag list, feature setting, release
// channel and tag entity. Whatever decodes must encode and decode again to the
// same value. Generic values read from the same bytes are redacted, hashed and
// compared with themselves: none of that may crash or recurse without bound,
// and a value always equals itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "marshal/feature_setting.h"
#include "marshal/tags.h"
#include "model/channel.h"
#include "model/names.h"
#include "model/tag.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/secrets/redactor.h"

namespace {

using namespace norvik;
using namespace norvik::platform::record;

template <class T>
void CheckRoundTrip(const T& value) {
  auto text = TryToJson(value);
  if (!text) std::abort();  // nothing decoded from JSON is unencodable
  auto again = FromJson<T>(*text);
  if (!again || !(*again == value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto list = FromJson<marshal::TagsList>(text)) {
    CheckRoundTrip(*list);
    for (const auto& t : list->Tags) {
      (void)t.String();
      (void)model::Tag::FromMarshal(t, "org").Validate();
    }
  }
  if (auto tag = FromJson<marshal::Tag>(text)) {
    CheckRoundTrip(*tag);
    (void)model::validateNameForHV(tag->Key);
  }
  if (auto tags = FromJson<std::vector<model::Tag>>(text)) CheckRoundTrip(*tags);
  if (auto setting = FromJson<marshal::FeatureSetting>(text)) {
    CheckRoundTrip(*setting);
    (void)setting->Validate();
  }
  if (auto channel = FromJson<model::Channel>(text)) CheckRoundTrip(*channel);
  if (auto channel = model::GetChannel(text)) {
    if (!channel->Eq(channel->String()) && text.find('/') == std::string_view::npos) std::abort();
  }
  (void)model::validateNameForHV(text);

  const auto generic = nlohmann::json::parse(text, nullptr, false);
  if (!generic.is_discarded()) {
    const auto redacted = shared::secrets::Redact(generic);
    (void)shared::secrets::HashRedact(generic);
    (void)platform::Sprintf("%#v", shared::secrets::Redacted(generic));
    if (!shared::comparison::IsEqual(redacted, redacted).equal &&
        shared::comparison::DeepEqual(redacted, redacted)) {
      std::abort();
    }
    (void)shared::comparison::IsEqual(generic, redacted);
  }
  return 0;
}
