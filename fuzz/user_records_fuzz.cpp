// Decodes arbitrary bytes as the user, user-site and API-key records the
// service sends. Whatever decodes must encode and decode again to the same
// value and print through its text view. The same bytes go through the
// redaction that an API-key answer passes before it is shown in an error: it
// must not crash, and an answer that decodes with a secret must, redacted,
// decode with none but the marker.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/output/printer.h"
#include "marshal/api_key.h"
#include "marshal/user.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/writer.h"
#include "shared/secrets/text_redaction.h"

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

// A secret must never reach a message: it may show there only where the
// message of the same key without a secret shows the same text (in another
// field, a field name or the marker's prefix).
void CheckMessage(const marshal::APIKey& key) {
  if (key.Secret.size() < 8) return;  // a short one may match a marker's digits
  marshal::APIKey without = key;
  without.Secret.clear();
  auto message = [](const marshal::APIKey& k) { return platform::Sprintf("%v %+v %#v", k, k, k); };
  if (message(key).find(key.Secret) != std::string::npos &&
      message(without).find(key.Secret) == std::string::npos) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::StringWriter out;
  cli::output::tablePrinter view = cli::output::newTablePrinter(out);

  if (auto user = FromJson<marshal::User>(text)) {
    CheckRoundTrip(*user);
    (void)platform::Sprintf("%+v", *user);
    (void)view.printUsers({*user});
  }
  if (auto users = FromJson<marshal::usersResponse>(text)) {
    CheckRoundTrip(*users);
    (void)view.printUsers(users->Users);
  }
  if (auto sites = FromJson<marshal::UserSitesList>(text)) {
    CheckRoundTrip(*sites);
    (void)view.printUserSitesList(sites->Sites, "user@example.test");
  }
  if (auto keys = FromJson<marshal::APIKeysList>(text)) {
    CheckRoundTrip(*keys);
    for (const auto& key : keys->Keys) CheckMessage(key);
    (void)view.printAPIKeysList(*keys);
  }

  const auto redaction = shared::secrets::RedactSensitiveValuesInText(text);
  (void)shared::secrets::ScrubRemovedValues(text.substr(0, 200), redaction);
  if (auto key = FromJson<marshal::APIKey>(text)) {
    CheckRoundTrip(*key);
    CheckMessage(*key);
    (void)view.printAPIKey(*key);
    if (!key->Secret.empty()) {
      auto redacted = FromJson<marshal::APIKey>(redaction.text);
      if (!redacted || redacted->Secret != "REDACTED") std::abort();
    }
  }
  return 0;
}
