// The SSH disabler document: whether SSH access to a gateway is switched off.
#pragma once

#include <memory>
#include <string_view>
#include <tuple>

#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/settings.h"

namespace norvik::shared::configs {

struct SSHDisablerMode : RecordSettings<SSHDisablerMode> {
  // True switches SSH off; absent means off.
  bool On = false;

  Type ConfigType() const override { return kSSHDisabler; }
  Result<std::unique_ptr<Settings>> Redacted() const override;
  // Every value is valid.
  norvik::Status Validate() const override;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.SSHDisablerMode to non-configs.SSHDisablerMode : %T";
  comparison::Equality IsEqualTo(const comparison::Value& other) const override;

  bool operator==(const SSHDisablerMode& o) const { return On == o.On; }

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "SSHDisablerMode";
  static constexpr auto kFields = std::tuple{platform::record::F("On", "on", &SSHDisablerMode::On)};
};

void RegisterSSHDisabler(SettingsFactory& factory);

}  // namespace norvik::shared::configs
