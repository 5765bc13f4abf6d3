// Decodes arbitrary bytes as an app set (from its JSON form and as a generic
// object) and as one app configuration in its own form. Option names are
// checked against their pattern; redaction runs over whatever nesting the
// input has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document_check.h"
#include "platform/record.h"
#include "shared/configs/app_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvik;
  using shared::configs::appSettings;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzzing::CheckDocument<appSettings>(text, [] { return appSettings(shared::configs::kAppSets); });

  if (auto app = platform::record::FromJson<shared::configs::AppConfig>(text)) {
    auto json = platform::record::TryToJson(*app);
    if (!json) std::abort();
    auto again = platform::record::FromJson<shared::configs::AppConfig>(*json);
    if (!again || !(*again == *app) || !app->IsEqualTo(*again).equal) std::abort();
    (void)app->Validate();
    (void)platform::Sprintf("%v %+v %#v", *app, *app, *app);
  }
  return 0;
}
