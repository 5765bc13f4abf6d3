// Wire records of the organization's users and of the sites a user may reach.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/record.h"

namespace norvik::marshal {

// A user of the organization, identified by the e-mail address. Every key is
// left out when empty, so that a request carries only what it sets.
struct User {
  std::string Email;
  std::string CreationTime;
  std::string OrganizationID;
  std::string OrganizationName;
  std::string Role;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "User";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Email", "email", &User::Email, platform::record::Omit::Empty),
      platform::record::F("CreationTime", "creationTime", &User::CreationTime,
                          platform::record::Omit::Empty),
      platform::record::F("OrganizationID", "organization", &User::OrganizationID,
                          platform::record::Omit::Empty),
      platform::record::F("OrganizationName", "organizationName", &User::OrganizationName,
                          platform::record::Omit::Empty),
      platform::record::F("Role", "role", &User::Role, platform::record::Omit::Empty),
  };
  bool operator==(const User&) const = default;
};

// The answer of the user listing.
struct usersResponse {
  std::vector<User> Users;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "usersResponse";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Users", "users", &usersResponse::Users, platform::record::Omit::Empty)};
  bool operator==(const usersResponse&) const = default;
};

// The names of the sites a user has access to.
struct UserSitesList {
  std::vector<std::string> Sites;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "UserSitesList";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Sites", "sites", &UserSitesList::Sites)};
  bool operator==(const UserSitesList&) const = default;
};

}  // namespace norvik::marshal
