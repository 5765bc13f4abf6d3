// The organization feature setting used by the feature commands.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "platform/record.h"
#include "shared/errors/error.h"

namespace norvik::marshal {

struct FeatureSetting {
  std::string Name;
  bool Enable = false;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "FeatureSetting";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Name", "name", &FeatureSetting::Name),
                 platform::record::F("Enable", "enable", &FeatureSetting::Enable)};

  // "feature settings is missing required property name" when the name is
  // empty.
  Status Validate() const;

  bool operator==(const FeatureSetting&) const = default;
};

}  // namespace norvik::marshal
