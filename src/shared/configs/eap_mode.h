// The early-access (EAP) mode document: whether a gateway's system apps
// follow an early-access channel, and which one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/settings.h"

namespace norvik::shared::configs {

struct EAPMode : RecordSettings<EAPMode> {
  // Always stated: a document that does not say whether the mode is on is
  // not read as off.
  bool Enabled = false;
  // "edge", "beta" or "candidate" when enabled.
  std::string Channel;

  Type ConfigType() const override { return kEAP; }
  // The document has no sensitive values: a plain copy.
  Result<std::unique_ptr<Settings>> Redacted() const override;
  // A disabled document is valid whatever its channel; an enabled one needs
  // one of the early-access channels.
  norvik::Status Validate() const override;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.EAPMode to non-configs.EAPMode : %T";
  comparison::Equality IsEqualTo(const comparison::Value& other) const override;

  bool operator==(const EAPMode& o) const { return Enabled == o.Enabled && Channel == o.Channel; }

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "EAPMode";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Enabled", "enabled", &EAPMode::Enabled, platform::record::Omit::Never,
                          platform::record::Read::Required),
      platform::record::F("Channel", "channel", &EAPMode::Channel, platform::record::Omit::Empty)};
};

// The channels an enabled EAP mode may follow.
inline constexpr std::string_view kEAPChannels[] = {"edge", "beta", "candidate"};

void RegisterEAPMode(SettingsFactory& factory);

}  // namespace norvik::shared::configs
