// Request bodies of the commands sent to one gateway: diagnostics, early
// access mode and a new tag.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/record.h"

namespace norvik::marshal {

// What diagnostics a gateway is asked for: advertise them over Bluetooth
// (on or off; absent leaves advertising as it is) and upload them.
struct GatewayDiagnosticsRequest {
  std::optional<bool> Advertise;
  bool Upload = false;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayDiagnosticsRequest";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Advertise", "advertise", &GatewayDiagnosticsRequest::Advertise,
                          platform::record::Omit::Absent),
      platform::record::F("Upload", "upload", &GatewayDiagnosticsRequest::Upload,
                          platform::record::Omit::Empty)};
  bool operator==(const GatewayDiagnosticsRequest&) const = default;
};

// Early-access mode on or off, and the channel the system apps then track.
struct GatewayEAPModeConfig {
  bool Enable = false;
  std::string Channel;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayEAPModeConfig";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Enable", "enable", &GatewayEAPModeConfig::Enable),
                 platform::record::F("Channel", "channel", &GatewayEAPModeConfig::Channel)};
  bool operator==(const GatewayEAPModeConfig&) const = default;
};

// A tag to put on a gateway.
struct GatewayTagRequest {
  std::string Tag;
  std::string Value;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayTagRequest";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Tag", "tag", &GatewayTagRequest::Tag),
                 platform::record::F("Value", "value", &GatewayTagRequest::Value)};
  bool operator==(const GatewayTagRequest&) const = default;
};

}  // namespace norvik::marshal
