/*
 * Decodes the configuration envelopes from raw JSON objects. Both envelopes first read the
 * required "type" key as a request type. ConfigurationState then builds a typed document from the
 * matching stored type, while SiteConfiguration keeps "settings" as a generic JSON object. The
 * optional keys are decoded one after another and decoding stops at the first failure, so fields
 * set before it stay set. The record-codec specializations route cursor decoding through the same
 * FromRawObject paths. ConfigurationState can also be built from a desired configuration, compared
 * field by field and sorted.
 */
#include "marshal/configuration_state.h"

#include <algorithm>
#include <utility>

#include "shared/errors/error.h"
#include "util/alphabetical.h"

namespace norvik::marshal {

namespace configs = shared::configs;
using shared::errors::Newf;

namespace {

// The request type named by the required key "type".
Result<ConfigRequest> RequiredRequestType(const configs::RawObject& raw) {
  auto value = raw.Get("type");
  // A missing key fails here. A present value that is not a string fails in DecodeInto, and an
  // unknown text fails with status 400 in ConfigRequestType.
  if (!value) return Fail(Newf("missing required property %s", "type"));
  std::string text;
  if (auto st = platform::record::DecodeInto(*value, text); !st) return Fail(st.error());
  return ConfigRequestType(text);
}

}  // namespace

// ---- configuration state ------------------------------------------------------

norvik::Status ConfigurationState::UnmarshalJSON(std::string_view json) {
  // Uses the process-wide settings factory; the other overload lets callers supply their own.
  return UnmarshalJSON(json, configs::settingsFactory());
}

norvik::Status ConfigurationState::UnmarshalJSON(std::string_view json,
                                                 const configs::SettingsFactory& factory) {
  auto raw = configs::ParseRawObject(json);
  if (!raw) return Fail(raw.error());
  return FromRawObject(*raw, factory);
}

norvik::Status ConfigurationState::FromRawObject(const configs::RawObject& raw,
                                                 const configs::SettingsFactory& factory) {
  auto request = RequiredRequestType(raw);
  if (!request) return Fail(request.error());
  // RequestType is assigned before the stored-type lookup and the document decode, so it stays
  // changed even when a later step fails.
  RequestType = *request;

  auto stored = RequestType.Type();
  if (!stored) return Fail(stored.error());
  // When "settings" is absent, Get yields nothing and the factory receives that empty value for
  // the stored type.
  auto doc = factory.Decode(*stored, raw.Get("settings"));
  if (!doc) return Fail(doc.error());
  Settings = std::move(*doc);

  // A present key that fails to decode returns its status at once, leaving this field and every
  // later one as they were.
  if (auto st = raw.DecodeOptional("state", State); !st) return st;
  if (auto st = raw.DecodeOptional("errors", Errs); !st) return st;
  if (auto st = raw.DecodeOptional("updated", LastModified); !st) return st;
  if (auto st = raw.DecodeOptional("meta", Meta); !st) return st;
  if (auto st = raw.DecodeOptional("version", Version); !st) return st;
  return {};
}

Result<ConfigurationState> ConfigurationState::FromDesired(
    const configs::DesiredConfiguration& desired) {
  auto request = ToConfigRequest(desired.ConfigType);
  if (!request) return Fail(request.error());
  ConfigurationState state;
  state.RequestType = *request;
  // Without a document, Settings keeps its default. With one, only the redacted copy is stored,
  // and a redaction failure fails the whole conversion.
  if (desired.Settings) {
    auto redacted = desired.Settings->Redacted();
    if (!redacted) return Fail(redacted.error());
    state.Settings = configs::AnySettings(std::move(*redacted));
  }
  return state;
}

shared::comparison::Equality ConfigurationState::IsEqualTo(
    const shared::comparison::Value& other) const {
  namespace comparison = shared::comparison;
  // Expect gives a null pointer plus its own answer when other is not a ConfigurationState.
  // Version never enters the chain below.
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return comparison::Fields()
      .Values(RequestType, b->RequestType,
              "configuration state config request types doesn't match: %s, %s")
      .Values(State, b->State, "configuration state states doesn't match: %s, %s")
      .Values(LastModified, b->LastModified,
              "configuration state updated timestamp doesn't match: %s, %s")
      .Values(Meta, b->Meta, "configuration state meta doesn't match: %s, %s")
      .General(Errs, b->Errs, "configuration state errors don't match: %s")
      .General(Settings.AsValue(), b->Settings.AsValue(),
               "configuration state settings don't match: %s")
      .Result();
}

void ConfigurationStatesList::Sort() {
  auto key = [](const ConfigurationState& s) -> std::string {
    // Falls back to the document's stored type text, then to an empty key. Ties between equal keys
    // may be reordered, because std::sort is not stable.
    if (!s.RequestType.empty()) return s.RequestType.Text();
    if (s.Settings) return s.Settings->ConfigType().Text();
    return {};
  };
  std::sort(Configs.begin(), Configs.end(),
            [&](const ConfigurationState& a, const ConfigurationState& b) {
              return util::Alphabetical(key(a), key(b));
            });
}

// ---- site configuration ---------------------------------------------------------

norvik::Status SiteConfiguration::UnmarshalJSON(std::string_view json) {
  auto raw = configs::ParseRawObject(json);
  if (!raw) return Fail(raw.error());
  return FromRawObject(*raw);
}

norvik::Status SiteConfiguration::FromRawObject(const configs::RawObject& raw) {
  auto request = RequiredRequestType(raw);
  if (!request) return Fail(request.error());
  RequestType = *request;

  if (auto value = raw.Get("settings")) {
    // Only a JSON object is accepted. For a value true, type_name gives "boolean", which is
    // rewritten to "bool" in the message; other kind names such as "array" pass through unchanged.
    nlohmann::json settings;
    if (auto st = platform::record::DecodeInto(*value, settings); !st) return st;
    if (!settings.is_object()) {
      std::string kind = settings.type_name();
      if (kind == "boolean") kind = "bool";
      return Fail(
          Error("json: cannot decode " + kind +
                " into marshal.SiteConfiguration.settings of type map[string]interface {}"));
    }
    SettingsJSON = std::move(settings);
  }
  if (auto st = raw.DecodeOptional("siteName", SiteName); !st) return st;
  if (auto st = raw.DecodeOptional("current", Current); !st) return st;
  if (auto st = raw.DecodeOptional("version", Version); !st) return st;
  if (auto st = raw.DecodeOptional("scheduled", Scheduled); !st) return st;
  // StatusTally becomes present only when "status" exists and decodes; otherwise it keeps whatever
  // it held before.
  if (auto value = raw.Get("status")) {
    ConfigurationStatusTally tally;
    if (auto st = platform::record::DecodeInto(*value, tally); !st) return st;
    StatusTally = tally;
  }
  return {};
}

}  // namespace norvik::marshal

namespace norvik::platform::record {

// Both envelopes read null as an object without keys, as UnmarshalJSON reads
// it: the type is missing.
bool Codec<marshal::ConfigurationState>::Decode(Cursor& c, marshal::ConfigurationState& v) {
  shared::configs::RawObject raw;
  if (!Codec<shared::configs::RawObject>::Decode(c, raw)) return false;
  // A Status failure from FromRawObject is turned into a cursor failure through FailDecode,
  // because Decode reports only true or false.
  if (auto st = v.FromRawObject(raw, shared::configs::settingsFactory()); !st) {
    return FailDecode(c, st.error());
  }
  return true;
}

bool Codec<marshal::SiteConfiguration>::Decode(Cursor& c, marshal::SiteConfiguration& v) {
  shared::configs::RawObject raw;
  if (!Codec<shared::configs::RawObject>::Decode(c, raw)) return false;
  if (auto st = v.FromRawObject(raw); !st) return FailDecode(c, st.error());
  return true;
}

}  // namespace norvik::platform::record
