/*
 * Pairs a gateway's last reported document with the report's time, version and meta. The document
 * operations forward to Settings after checking that one is present. UpdateFrom is the write path:
 * it refuses a report of another type, ignores stale versions, copies the report's metadata and
 * then replaces or keeps the document. GetMarshalledState is the read path, producing the redacted
 * configuration state that the record codecs write as JSON.
 */
#include "model/current_config.h"

#include <utility>

#include "platform/time.h"
#include "shared/errors/error.h"
#include "shared/secrets/redactor.h"

namespace norvik::model {

namespace configs = shared::configs;
namespace comparison = shared::comparison;
using shared::errors::Newf;

namespace {

Error NoDocument() { return Newf("current configuration has no settings"); }

// A report at most 9 versions behind (or level with) the current one is
// stale; one 10 or more behind means the gateway's counter started over.
bool IsStale(std::int64_t current, std::int64_t reported) {
  // A report newer than the current version is never stale. With current 15, reported 7 is 8
  // behind and stale, reported 5 is 10 behind and accepted as a restart, and reported 15 is stale.
  if (current < reported) return false;
  // The difference of two 64-bit values always fits the unsigned type.
  const auto behind = static_cast<std::uint64_t>(current) - static_cast<std::uint64_t>(reported);
  return behind < 10;
}

}  // namespace

Result<configs::Type> CurrentConfig::ConfigType() const {
  if (!Settings) return Fail(NoDocument());
  return Settings->ConfigType();
}

norvik::Status CurrentConfig::FromJSONObject(const nlohmann::json& object) {
  if (!Settings) return Fail(NoDocument());
  return Settings->FromJSONObject(object);
}

Result<std::unique_ptr<configs::Settings>> CurrentConfig::Redacted() const {
  if (!Settings) return Fail(NoDocument());
  return Settings->Redacted();
}

Result<nlohmann::json> CurrentConfig::ToJSONObject() const {
  if (!Settings) return Fail(NoDocument());
  return Settings->ToJSONObject();
}

norvik::Status CurrentConfig::Validate() const {
  if (!Settings) return Fail(NoDocument());
  return Settings->Validate();
}

Result<CurrentConfig> CurrentConfig::UpdateFrom(const configs::ReportedConfig& report) const {
  return UpdateFrom(report, configs::settingsFactory());
}

Result<CurrentConfig> CurrentConfig::UpdateFrom(const configs::ReportedConfig& report,
                                                const configs::SettingsFactory& factory) const {
  // The type is checked only when a document is present, so an empty configuration accepts a
  // report of any type.
  if (Settings && Settings->ConfigType() != report.ConfigType) {
    return Fail(Newf("expected a %s config, but received %s (%+v)", Settings->ConfigType(),
                     report.ConfigType, report));
  }
  // A stale report returns an unchanged copy rather than an error, so delivering the same report
  // again yields the same configuration.
  if (IsStale(ReportVersion, report.Version)) return *this;

  // The work is done on a copy, so any failure below leaves this configuration untouched. The
  // time, meta and version are taken even when the old document is kept.
  CurrentConfig updated = *this;
  updated.ReportedAt = report.ReportedAt;
  updated.Meta = report.Meta;
  updated.ReportVersion = report.Version;

  // For a report without settings, a status that cannot be read fails the whole update. Any status
  // other than a read error falls through to building a document from the report.
  if (report.SettingsJSON().IsEmpty()) {
    auto status = report.Status();
    if (!status) {
      return Fail(
          Newf("could not determine configuration report's status while attempting to update "
               "gateway's current configurations - %s",
               status.error()));
    }
    // The gateway could not read its own configuration: what it reported is
    // not a document, so the one known is kept.
    if (status->ReadConfigErr()) return updated;
  }

  // The factory turns the report's settings into a typed document; the one-argument overload
  // passes the default settingsFactory.
  auto doc = report.Settings(factory);
  if (!doc) return Fail(doc.error());
  updated.Settings = std::move(*doc);
  return updated;
}

Result<std::optional<marshal::ConfigurationState>> CurrentConfig::GetMarshalledState() const {
  // No document gives no state rather than an error; the codec then writes null.
  if (!Settings) return std::optional<marshal::ConfigurationState>();
  auto request = marshal::ToConfigRequest(Settings->ConfigType());
  if (!request) return Fail(request.error());
  // The state carries a redacted copy, not the stored document.
  auto redacted = Settings->Redacted();
  if (!redacted) return Fail(redacted.error());

  marshal::ConfigurationState state;
  state.RequestType = *request;
  state.Settings = configs::AnySettings(std::move(*redacted));
  // The report time in the local zone, as RFC 3339 text.
  if (ReportedAt != 0) state.LastModified = platform::Time::Unix(ReportedAt).FormatRFC3339();
  state.Meta = Meta.Text();
  return std::optional<marshal::ConfigurationState>(std::move(state));
}

// Expect yields the other side as a CurrentConfig, or a ready answer when it is not one.
// DesiredVersion takes no part in the comparison.
comparison::Equality CurrentConfig::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return comparison::Fields()
      .Values(ReportedAt, b->ReportedAt, "current configs' updated timestamps don't match %d, %d")
      .Values(ReportVersion, b->ReportVersion,
              "current configs' report versions don't match %d, %d")
      .Values(Meta, b->Meta, "current configs' meta doesn't match: %s, %s")
      .General(Settings.AsValue(), b->Settings.AsValue())
      .Result();
}

platform::FmtValue CurrentConfig::ToFmtValue() const {
  return shared::secrets::RedactingFmt(*this);
}

Result<std::string> MarshalCurrentConfigurations(const CurrentConfigurations& configs) {
  return platform::record::TryToJson(configs);
}

}  // namespace norvik::model

namespace norvik::platform::record {

// A failed state still writes a null so the output stays well-formed JSON, and the failure is
// recorded on the writer.
void Codec<model::CurrentConfig>::Encode(JsonWriter& w, const model::CurrentConfig& v) {
  auto state = v.GetMarshalledState();
  if (!state) {
    w.Null();
    w.Fail(state.error());
    return;
  }
  if (!*state) {
    w.Null();
    return;
  }
  Codec<marshal::ConfigurationState>::Encode(w, **state);
}

void Codec<model::CurrentConfigurations>::Encode(JsonWriter& w,
                                                 const model::CurrentConfigurations& v) {
  w.BeginArray();
  for (const auto& [type, config] : v) {
    // Entries without a document are skipped rather than written as null, so the list holds only
    // real states, in map key order.
    if (!config.Settings) continue;
    Codec<model::CurrentConfig>::Encode(w, config);
  }
  w.EndArray();
}

}  // namespace norvik::platform::record
