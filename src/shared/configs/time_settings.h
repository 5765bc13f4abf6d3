// The time document: a gateway's time zone and its NTP servers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/settings.h"

namespace norvik::shared::configs {

// The primary and the backup NTP server names; a document that names NTP
// servers names both.
struct NTPConfig {
  std::string Server;
  std::string Backup;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.NTPConfig to non-configs.NTPConfig : %+v";
  // Backup first, then server. The caller checks absence first.
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NTPConfig";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Server", "server", &NTPConfig::Server, platform::record::Omit::Never,
                          platform::record::Read::Required),
      platform::record::F("Backup", "backup", &NTPConfig::Backup, platform::record::Omit::Never,
                          platform::record::Read::Required)};
  bool operator==(const NTPConfig&) const = default;
};

struct TimeSettings : RecordSettings<TimeSettings> {
  std::optional<NTPConfig> NTP;
  // An IANA time-zone name; empty means UTC.
  std::string Zone;

  Type ConfigType() const override { return kTime; }
  Result<std::unique_ptr<Settings>> Redacted() const override;
  // The zone must load from the time-zone database ("" and "UTC" do).
  norvik::Status Validate() const override;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.TimeSettings to non-configs.TimeSettings : %T";
  comparison::Equality IsEqualTo(const comparison::Value& other) const override;

  bool operator==(const TimeSettings& o) const { return NTP == o.NTP && Zone == o.Zone; }

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "TimeSettings";
  static constexpr auto kFields =
      std::tuple{platform::record::F("NTP", "ntp", &TimeSettings::NTP),
                 platform::record::F("Zone", "zone", &TimeSettings::Zone)};
};

void RegisterTimeSettings(SettingsFactory& factory);

}  // namespace norvik::shared::configs
