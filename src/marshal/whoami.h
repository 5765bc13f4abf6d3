/*
 * Declares the record the service returns about the calling identity, listing each field's wire
 * key, the print name used in messages, and the rule that leaves empty fields out.
 */
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "platform/record.h"

namespace norvik::marshal {

// The service's answer to "who am I".
struct WhoAmI {
  std::string AuthenticatedBy;
  std::string OrganizationName;
  // Travels under the wire key "organization", beside the separate "organizationName".
  std::string Organization;
  std::string Role;
  std::vector<std::string> Permissions;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "WhoAmI";
  // Every field uses Omit::Empty, so an encoded record carries only the keys whose strings or
  // permission list are non-empty.
  static constexpr auto kFields = std::tuple{
      platform::record::F("AuthenticatedBy", "authenticatedBy", &WhoAmI::AuthenticatedBy,
                          platform::record::Omit::Empty),
      platform::record::F("OrganizationName", "organizationName", &WhoAmI::OrganizationName,
                          platform::record::Omit::Empty),
      platform::record::F("Organization", "organization", &WhoAmI::Organization,
                          platform::record::Omit::Empty),
      platform::record::F("Role", "role", &WhoAmI::Role, platform::record::Omit::Empty),
      platform::record::F("Permissions", "permissions", &WhoAmI::Permissions,
                          platform::record::Omit::Empty),
  };
  bool operator==(const WhoAmI&) const = default;
};

}  // namespace norvik::marshal
