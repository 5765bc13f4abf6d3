// The clouds a gateway can connect through.
#pragma once

#include <string_view>

namespace norvik::model::constants {

inline constexpr std::string_view kCloudAWS = "AWS";
inline constexpr std::string_view kCloudAzure = "Azure";
inline constexpr std::string_view kCloudUnmanaged = "Unmanaged";

// True when `cloud` names one of the clouds, compared without regard to case.
bool IsValidCloud(std::string_view cloud);

}  // namespace norvik::model::constants
