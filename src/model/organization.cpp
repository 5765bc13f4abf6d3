/*
 * Implements the organization entity's chained setters, its validation, its conversion to the wire
 * organization and to JSON, its comparison, and the record used when it is printed in messages.
 * MarshalJSON goes through ToMarshal, so JSON carries only the five fields that ToMarshal copies.
 * Printing does include the store macaroon, whose own record hands Root and Discharge to
 * HashRedact before formatting.
 */
#include "model/organization.h"

#include "model/names.h"
#include "shared/errors/error.h"
#include "shared/secrets/redactor.h"

namespace norvik::model {

using platform::FmtValue;
using platform::ToFmt;
using shared::comparison::Equality;
using shared::comparison::Fields;
using shared::errors::Newf;

namespace {

// Filled with the attribute and the entity, e.g. Newf(kMissingAttribute, "name", "organization")
// gives "Missing attribute name required for organization".
constexpr std::string_view kMissingAttribute = "Missing attribute %s required for %s";

}  // namespace

FmtValue SnapcraftStoreMacaroon::ToFmtValue() const {
  // Both credential texts go through HashRedact before ToFmt, so a message that prints an
  // organization shows redaction markers instead of the root and discharge texts.
  return FmtValue::Record(
      FmtTypeName(), {"Root", "Discharge"},
      {ToFmt(shared::secrets::HashRedact(Root)), ToFmt(shared::secrets::HashRedact(Discharge))});
}

Organization& Organization::WithID(std::string id) {
  id_ = std::move(id);
  return *this;
}

Organization& Organization::WithCreated(std::string created) {
  created_ = std::move(created);
  return *this;
}

Organization& Organization::WithUpdated(std::string updated) {
  updated_ = std::move(updated);
  return *this;
}

Organization& Organization::WithGatewayAppMatrixCache(std::optional<GatewayAppMatrix> cache) {
  appMatrixCache_ = std::move(cache);
  return *this;
}

Organization& Organization::WithSnapRevisionsCache(std::optional<model::SnapRevisionsCache> cache) {
  revisionsCache_ = std::move(cache);
  return *this;
}

Organization& Organization::WithSnapcraftStoreMacaroon(SnapcraftStoreMacaroon macaroon) {
  storeMacaroon_ = std::move(macaroon);
  return *this;
}

Organization& Organization::WithSupportsDevices(bool supportsDevices) {
  supportsDevices_ = supportsDevices;
  return *this;
}

Organization& Organization::WithUsersCount(std::uint64_t count) {
  usersCount_ = count;
  return *this;
}

Organization& Organization::WithGatewaysCount(std::uint64_t count) {
  gatewaysCount_ = count;
  return *this;
}

Status Organization::Validate() const {
  // Emptiness is tested here because validateNameForHV lets the empty name pass. A name-rule
  // failure comes back as is, with status 400, while these missing-attribute errors set no status.
  if (name_.empty()) return Fail(Newf(kMissingAttribute, "name", "organization"));
  if (auto s = validateNameForHV(name_); !s) return s;
  // Checked only after the name, so an organization lacking both reports only the name.
  if (storeID_.empty()) return Fail(Newf(kMissingAttribute, "storeId", "organization"));
  return {};
}

marshal::Organization Organization::ToMarshal() const {
  // Counts, caches, macaroon and the device flag are left out of the wire organization.
  marshal::Organization wire;
  wire.ID = id_;
  wire.Name = name_;
  wire.StoreID = storeID_;
  wire.Created = created_;
  wire.Updated = updated_;
  return wire;
}

std::string Organization::MarshalJSON() const { return platform::record::ToJson(ToMarshal()); }

Equality Organization::IsEqualTo(const shared::comparison::Value& other) const {
  auto [b, answer] = shared::comparison::Expect(*this, other);
  // When Expect finds no organization in other, its answer is returned unchanged.
  if (b == nullptr) return answer;
  // The revisions cache, macaroon, device flag and counts take no part in the comparison.
  return Fields()
      .Values(id_, b->id_, "organization ID doesn't match %v, %v")
      .Values(name_, b->name_, "organization Name doesn't match %v, %v")
      .Values(storeID_, b->storeID_, "organization StoreID doesn't match %v, %v")
      .Values(created_, b->created_, "organization Created doesn't match %v, %v")
      .Values(updated_, b->updated_, "organization Updated doesn't match %v, %v")
      .Then([&] {
        const auto& a = appMatrixCache_;
        const auto& c = b->appMatrixCache_;
        // Two absent caches are equal. One absent, or two maps of different sizes, differ at once.
        if (!a && !c) return Equality::Equal();
        auto differ = [&] {
          return Equality::Differ(
              Newf("organization GatewayAppMatrixCache doesn't match %v, %v", a, c));
        };
        if (!a || !c || a->SerialToGatewayMap.size() != c->SerialToGatewayMap.size()) {
          return differ();
        }
        // With equal sizes, finding each serial of this map in the other proves both hold the same
        // keys. For example, {S1,S2} against {S1,S3} fails at S2. Otherwise the first pair whose
        // apps differ puts its reason text into the message.
        for (const auto& [serial, apps] : a->SerialToGatewayMap) {
          auto it = c->SerialToGatewayMap.find(serial);
          if (it == c->SerialToGatewayMap.end()) return differ();
          Equality same = apps.IsEqualTo(it->second);
          if (!same.equal) {
            return Equality::Differ(
                Newf("organization GatewayAppMatrixCache doesn't match (%s) %v, %v",
                     same.ReasonText(), apps, it->second));
          }
        }
        return Equality::Equal();
      })
      .Result();
}

FmtValue Organization::ToFmtValue() const {
  return FmtValue::Record(
      FmtTypeName(),
      {"id", "name", "storeID", "gatewayAppMatrixCache", "snapRevisionsCache", "created", "updated",
       "storeMacaroon", "supportsDevices", "usersCount", "gatewaysCount"},
      {ToFmt(id_), ToFmt(name_), ToFmt(storeID_), ToFmt(appMatrixCache_), ToFmt(revisionsCache_),
       ToFmt(created_), ToFmt(updated_), ToFmt(storeMacaroon_), ToFmt(supportsDevices_),
       ToFmt(usersCount_), ToFmt(gatewaysCount_)});
}

}  // namespace norvik::model
