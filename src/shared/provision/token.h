// Provisioning tokens: what lets a containerized gateway enrol itself with
// the service. A token is scoped to the whole organization or to one gateway
// serial, expires at a set time, and is itself a signed token text that the
// gateway presents.
//
// The token text is a credential: it reaches the user through the token view
// and the JSON output only, never through a message. The records therefore
// print their %v and %+v forms with the text left out.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::shared::provision {

struct TokenMarshal {
  std::string OrgID;
  std::string ID;
  // "organization" or "gateway", as the service says.
  std::string Scope;
  // The gateway of a gateway-scoped token; empty otherwise.
  std::string Serial;
  // As the service sends it.
  std::string Expiration;
  // The token itself.
  std::string JWT;

  static constexpr std::string_view kFmtPackage = "provision";
  static constexpr std::string_view kFmtName = "TokenMarshal";
  static constexpr auto kFields = std::tuple{
      platform::record::F("OrgID", "orgID", &TokenMarshal::OrgID, platform::record::Omit::Empty),
      platform::record::F("ID", "tokenID", &TokenMarshal::ID),
      platform::record::F("Scope", "scope", &TokenMarshal::Scope),
      platform::record::F("Serial", "serial", &TokenMarshal::Serial, platform::record::Omit::Empty),
      platform::record::F("Expiration", "expiration", &TokenMarshal::Expiration),
      platform::record::F("JWT", "jwt", &TokenMarshal::JWT)};
  bool operator==(const TokenMarshal&) const = default;

  // In messages: the fields without the token text.
  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "provision.TokenMarshal"; }
};

struct TokenMarshalList {
  std::vector<TokenMarshal> Tokens;

  static constexpr std::string_view kFmtPackage = "provision";
  static constexpr std::string_view kFmtName = "TokenMarshalList";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Tokens", "tokens", &TokenMarshalList::Tokens)};
  bool operator==(const TokenMarshalList&) const = default;
};

}  // namespace norvik::shared::provision
