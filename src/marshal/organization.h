// The JSON form of an organization.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/record.h"

namespace norvik::marshal {

// The five string fields are always written; the two counts are optional and their keys are left
// out when absent.
struct Organization {
  std::string ID;
  std::string Name;
  std::string StoreID;
  std::string Created;
  std::string Updated;
  // Counts the service adds where it knows them.
  std::optional<std::int64_t> Gateways;
  // An absent count is distinct from zero: nullopt omits the key, while an engaged 0 is written.
  std::optional<std::int64_t> Users;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Organization";
  static constexpr auto kFields = std::tuple{
      platform::record::F("ID", "id", &Organization::ID),
      platform::record::F("Name", "name", &Organization::Name),
      platform::record::F("StoreID", "storeId", &Organization::StoreID),
      platform::record::F("Created", "created", &Organization::Created),
      platform::record::F("Updated", "updated", &Organization::Updated),
      platform::record::F("Gateways", "gateways", &Organization::Gateways,
                          platform::record::Omit::Absent),
      platform::record::F("Users", "users", &Organization::Users, platform::record::Omit::Absent),
  };
  // Defaulted equality also compares the optional counts, so a record without them differs from
  // one holding zeros.
  bool operator==(const Organization&) const = default;
};

}  // namespace norvik::marshal
