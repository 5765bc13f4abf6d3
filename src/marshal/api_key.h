// Wire records of the organization's API keys: the token and secret pair that
// scripts use instead of a user's login.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::marshal {

struct APIKey {
  // The key's public identifier.
  std::string Token;
  // Shown by the service only where it chooses to; empty otherwise.
  std::string Secret;
  std::string Updated;
  std::string Created;
  // Marks a key that provisions gateways.
  bool Provisioner = false;
  std::string OrganizationID;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "APIKey";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Token", "token", &APIKey::Token),
      platform::record::F("Secret", "secret", &APIKey::Secret),
      platform::record::F("Updated", "updated", &APIKey::Updated),
      platform::record::F("Created", "created", &APIKey::Created),
      platform::record::F("Provisioner", "provisioner", &APIKey::Provisioner,
                          platform::record::Omit::Empty),
      platform::record::F("OrganizationID", "organization", &APIKey::OrganizationID),
  };

  // In a message a key shows markers in place of its token and secret, so
  // that no log line or error text can carry the secret; only the API-key
  // views print it.
  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "marshal.APIKey"; }

  bool operator==(const APIKey&) const = default;
};

struct APIKeysList {
  std::vector<APIKey> Keys;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "APIKeysList";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Keys", "apiKeys", &APIKeysList::Keys)};
  bool operator==(const APIKeysList&) const = default;
};

}  // namespace norvik::marshal
