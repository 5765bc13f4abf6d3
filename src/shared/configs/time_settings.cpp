/*
 * Implements the comparison of NTP server pairs and the time document's redaction, zone check,
 * comparison and factory registration.
 */
#include "shared/configs/time_settings.h"

#include "platform/time.h"
#include "shared/errors/error.h"

namespace norvik::shared::configs {

using errors::Newf;

comparison::Equality NTPConfig::IsEqualTo(const comparison::Value& other) const {
  // A value of another type is reported with the type's wrong-type message. A held but null record
  // is reported as a comparison of nil values.
  if (!other.Holds<NTPConfig>()) return comparison::WrongType(kWrongTypeFormat, other);
  const NTPConfig* b = other.Get<NTPConfig>();
  if (b == nullptr) return comparison::ComparingNilValues<NTPConfig>(this, nullptr);
  // Both messages show the two records in full.
  auto differ = [&](std::string_view format) {
    return comparison::Equality::Differ(Newf(format, *this, *b));
  };
  // Backup is checked before Server, so when both differ only the backup message comes back.
  if (Backup != b->Backup) return differ("backup property for NTPConfigs don't match %+v, %+v");
  if (Server != b->Server) return differ("server property for NTPConfigs don't match %+v, %+v");
  return comparison::Equality::Equal();
}

Result<std::unique_ptr<Settings>> TimeSettings::Redacted() const { return Clone(); }

norvik::Status TimeSettings::Validate() const {
  // Only the zone decides validity; the NTP server names are not checked here.
  if (!platform::Location::Load(Zone)) {
    return Fail(Newf("time configuration requires a valid timezone; (%s) is invalid", Zone));
  }
  return {};
}

comparison::Equality TimeSettings::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  // Zone is compared first and the optional NTP record second, each with its own message.
  return comparison::Fields()
      .General(Zone, b->Zone, "time configs' zones don't match: %s")
      .Optional(NTP, b->NTP, "time configs' ntp configs don't match: %s")
      .Result();
}

void RegisterTimeSettings(SettingsFactory& factory) {
  factory.Register(kTime,
                   [] { return std::unique_ptr<Settings>(std::make_unique<TimeSettings>()); });
}

}  // namespace norvik::shared::configs
