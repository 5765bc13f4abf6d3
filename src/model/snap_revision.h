// The snap revisions that an organization's gateways run: for every app, the
// revision in each channel.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/record.h"

namespace norvik::model {

// Channel name to revision number.
using SnapChannelRevisions = std::map<std::string, std::int64_t>;

struct SnapRevisionList {
  // App name to its channels; absent when the service has none.
  std::optional<std::map<std::string, SnapChannelRevisions>> SnapRevs;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SnapRevisionList";
  static constexpr auto kFields =
      std::tuple{platform::record::F("SnapRevs", "snapRevisions", &SnapRevisionList::SnapRevs)};

  bool operator==(const SnapRevisionList&) const = default;
};

}  // namespace norvik::model
