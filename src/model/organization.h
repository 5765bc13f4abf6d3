// The organization entity: the owner of sites, gateways and users, with the
// caches and store credentials the service keeps for it. Its JSON form is the
// wire organization (marshal/organization.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "marshal/organization.h"
#include "model/gateway.h"
#include "platform/format.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/errors/error.h"

namespace norvik::model {

// The store revisions last seen, by app and channel.
struct SnapRevisionsCache {
  std::optional<std::map<std::string, std::map<std::string, std::int64_t>>> Revisions;
  std::int64_t Updated = 0;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SnapRevisionsCache";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Revisions", "Revisions", &SnapRevisionsCache::Revisions),
                 platform::record::F("Updated", "Updated", &SnapRevisionsCache::Updated)};
  bool operator==(const SnapRevisionsCache&) const = default;
};

// The organization's store credentials. They are secrets: in messages both
// texts print as redaction markers.
struct SnapcraftStoreMacaroon {
  std::string Root;
  std::string Discharge;

  bool operator==(const SnapcraftStoreMacaroon&) const = default;

  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "model.SnapcraftStoreMacaroon"; }
};

class Organization {
 public:
  Organization() = default;
  // Name and store identifier are fixed for the entity's life.
  Organization(std::string name, std::string storeID)
      : name_(std::move(name)), storeID_(std::move(storeID)) {}

  const std::string& ID() const { return id_; }
  const std::string& Name() const { return name_; }
  const std::string& StoreID() const { return storeID_; }
  const std::string& Created() const { return created_; }
  const std::string& Updated() const { return updated_; }
  const std::optional<GatewayAppMatrix>& GatewayAppMatrixCache() const { return appMatrixCache_; }
  const std::optional<model::SnapRevisionsCache>& SnapRevisionsCache() const {
    return revisionsCache_;
  }
  const SnapcraftStoreMacaroon& StoreMacaroon() const { return storeMacaroon_; }
  bool SupportsDevices() const { return supportsDevices_; }
  std::uint64_t UsersCount() const { return usersCount_; }
  std::uint64_t GatewaysCount() const { return gatewaysCount_; }

  // The setters change this entity and return it, so that they chain.
  Organization& WithID(std::string id);
  Organization& WithCreated(std::string created);
  Organization& WithUpdated(std::string updated);
  Organization& WithGatewayAppMatrixCache(std::optional<GatewayAppMatrix> cache);
  Organization& WithSnapRevisionsCache(std::optional<model::SnapRevisionsCache> cache);
  Organization& WithSnapcraftStoreMacaroon(SnapcraftStoreMacaroon macaroon);
  Organization& WithSupportsDevices(bool supportsDevices);
  Organization& WithUsersCount(std::uint64_t count);
  Organization& WithGatewaysCount(std::uint64_t count);

  // A name that obeys the name rule, and a store identifier:
  // "Missing attribute %s required for %s".
  Status Validate() const;

  // The wire organization without the two counts.
  marshal::Organization ToMarshal() const;
  // The JSON text of ToMarshal.
  std::string MarshalJSON() const;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing model.Organization to non-model.Organization: %v";
  // Identifier, name, store identifier, the two times, then the gateway-app
  // matrix cache serial by serial.
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const;

  bool operator==(const Organization&) const = default;

  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "model.Organization"; }

 private:
  std::string id_;
  std::string name_;
  std::string storeID_;
  std::optional<GatewayAppMatrix> appMatrixCache_;
  std::optional<model::SnapRevisionsCache> revisionsCache_;
  std::string created_;
  std::string updated_;
  SnapcraftStoreMacaroon storeMacaroon_;
  bool supportsDevices_ = false;
  std::uint64_t usersCount_ = 0;
  std::uint64_t gatewaysCount_ = 0;
};

}  // namespace norvik::model

namespace norvik::platform::record {

// An organization is written as its wire organization.
template <>
struct Codec<model::Organization> {
  static constexpr bool MayFail() { return false; }
  static void Encode(JsonWriter& w, const model::Organization& v) {
    Codec<marshal::Organization>::Encode(w, v.ToMarshal());
  }
  static std::string TypeName() { return "model.Organization"; }
};

}  // namespace norvik::platform::record
