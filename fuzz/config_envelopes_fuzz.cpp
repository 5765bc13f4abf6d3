// Decodes arbitrary bytes as the configuration envelopes: desired
// configurations, configuration states, site configurations, reports, and
// the status and apply errors read from generic objects. A small document
// type stands in for the documents, registered in a factory of its own.
// Whatever decodes must encode and decode again to the same value; messages
// built from what was read must never fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "marshal/configuration_state.h"
#include "model/current_config.h"
#include "platform/format.h"
#include "platform/record.h"
#include "shared/configs/desired_configuration.h"
#include "shared/configs/raw_object.h"
#include "shared/configs/reported_config.h"
#include "shared/secrets/redactor.h"

namespace {

using namespace norvik;
namespace configs = shared::configs;
using platform::record::FromJson;
using platform::record::TryToJson;

// A document with a list, a nested record and a sensitive field.
struct Server {
  // Element type of Doc's list, so decoding and comparison go through a nested record inside a
  // sequence.
  std::string Host;
  bool Backup = false;
  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "Server";
  // Each entry pairs a member pointer with two names; the record codec walks this tuple to read
  // and write the fields.
  static constexpr auto kFields =
      std::tuple{platform::record::F("Host", "host", &Server::Host),
                 platform::record::F("Backup", "backup", &Server::Backup)};
  bool operator==(const Server&) const = default;
};

// Registered in Factory under kTime, the same type ConfigType reports, so envelopes naming that
// type decode their document into a Doc.
struct Doc : configs::RecordSettings<Doc> {
  std::string Zone;
  std::vector<Server> Servers;
  std::string Password;

  configs::Type ConfigType() const override { return configs::kTime; }
  // Redaction goes through JSON: RedactStruct writes the redacted form, which is decoded into a
  // fresh Doc; an error from either step is passed on instead of a partial copy.
  Result<std::unique_ptr<configs::Settings>> Redacted() const override {
    auto json = shared::secrets::RedactStruct(*this);
    if (!json) return Fail(json.error());
    auto copy = std::make_unique<Doc>();
    if (auto st = copy->DecodeJson(*json); !st) return Fail(st.error());
    return std::unique_ptr<configs::Settings>(std::move(copy));
  }
  norvik::Status Validate() const override { return {}; }
  // Only Zone and Servers are compared; Password plays no part in equality. Expect gives a null
  // pointer when other is not a Doc, and its answer is then returned as is.
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const override {
    auto [b, answer] = shared::comparison::Expect(*this, other, "wrong type %T");
    if (b == nullptr) return answer;
    return shared::comparison::Fields()
        .Values(Zone, b->Zone, "zones %s, %s")
        .General(Servers, b->Servers, "servers: %s")
        .Result();
  }
  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "Doc";
  // Servers and Password are marked Omit::Empty, while Zone is always written.
  static constexpr auto kFields = std::tuple{
      platform::record::F("Zone", "zone", &Doc::Zone),
      platform::record::F("Servers", "servers", &Doc::Servers, platform::record::Omit::Empty),
      platform::record::F("Password", "password", &Doc::Password, platform::record::Omit::Empty)};
};

// Built once on first use, as a function-local static; its only registration is kTime to Doc.
const configs::SettingsFactory& Factory() {
  static const configs::SettingsFactory factory = [] {
    configs::SettingsFactory f;
    f.Register(configs::kTime,
               []() -> std::unique_ptr<configs::Settings> { return std::make_unique<Doc>(); });
    return f;
  }();
  return factory;
}

// Decoding failure is not an error: it only means the input is not this envelope, and the check
// stops.
template <class T>
void CheckEnvelope(std::string_view text) {
  T value;
  if (!value.UnmarshalJSON(text, Factory())) return;
  auto json = TryToJson(value);
  if (!json) std::abort();
  T again;
  // The second decode uses the same factory, so documents inside the envelope are rebuilt as Doc
  // again and must compare equal.
  if (!again.UnmarshalJSON(*json, Factory()) || !(again == value)) std::abort();
  if (!value.IsEqualTo(again).equal) std::abort();
  (void)platform::Sprintf("%v %+v %#v", value, value, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  CheckEnvelope<configs::DesiredConfiguration>(text);
  CheckEnvelope<marshal::ConfigurationState>(text);

  // Site configurations decode without a factory; they get the same encode-and-decode check.
  marshal::SiteConfiguration site;
  if (site.UnmarshalJSON(text)) {
    auto json = TryToJson(site);
    if (!json) std::abort();
    marshal::SiteConfiguration again;
    if (!again.UnmarshalJSON(*json) || !(again == site)) std::abort();
  }

  // Each accessor's result is ignored: only a crash or a hang counts as a failure here.
  if (auto report = FromJson<configs::ReportedConfig>(text)) {
    (void)report->Validate();
    (void)report->Settings(Factory());
    (void)report->Status();
    (void)report->DesiredConfigVersion();
    // UpdateFrom runs against a current config whose ReportVersion is set to 3; only an update
    // that succeeds is marshalled and printed.
    model::CurrentConfig current;
    current.ReportVersion = 3;
    if (auto updated = current.UpdateFrom(*report, Factory())) {
      (void)updated->GetMarshalledState();
      (void)platform::Sprintf("%+v", *updated);
    }
  }

  // Redaction of a raw object has to survive whatever nesting was parsed.
  if (auto raw = configs::ParseRawObject(text)) (void)raw->Redacted();

  // With no callback and exceptions turned off, malformed text gives a discarded value instead of
  // throwing, so bad JSON skips both generic-object checks.
  const auto generic = nlohmann::json::parse(text, nullptr, false);
  if (!generic.is_discarded()) {
    configs::DesiredConfigStatus status;
    if (status.FromJSONObject(generic)) {
      // What a status writes reads back to the same status.
      auto written = status.ToJSONObject();
      if (!written) std::abort();
      configs::DesiredConfigStatus again;
      if (!again.FromJSONObject(*written) || !(again == status)) std::abort();
      (void)status.ErrorsString();
    }
    configs::ApplyError error;
    // An apply error read from the generic object must write an object that reads back to an equal
    // error.
    if (error.FromJSONObject(generic)) {
      auto written = error.ToJSONObject();
      configs::ApplyError again;
      if (!written || !again.FromJSONObject(*written) || !(again == error)) std::abort();
    }
  }
  return 0;
}
