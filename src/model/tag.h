// The tag entity: a key, an optional value and whether it is meant for sites,
// owned by an organization.
#pragma once

#include <string>

#include "marshal/tags.h"
#include "platform/format.h"
#include "shared/errors/error.h"

namespace norvik::model {

class Tag {
 public:
  Tag() = default;
  Tag(std::string organizationID, std::string key, std::string value = {}, bool forSite = false)
      : organizationID_(std::move(organizationID)),
        key_(std::move(key)),
        value_(std::move(value)),
        forSite_(forSite) {}

  // The entity of a wire tag; the organization is not part of the wire form.
  static Tag FromMarshal(const marshal::Tag& wire, std::string organizationID = {});

  const std::string& OrganizationID() const { return organizationID_; }
  const std::string& Key() const { return key_; }
  const std::string& Value() const { return value_; }
  bool ForSite() const { return forSite_; }

  Tag WithOrganizationID(std::string organizationID) const;
  Tag WithKey(std::string key) const;
  Tag WithValue(std::string value) const;
  Tag WithForSite(bool forSite) const;

  // "%v is required" with "organization ID" or "key" when either is empty,
  // then the name rule on the key (whose failure carries status 400).
  Status Validate() const;

  // The wire tag, which is also the entity's JSON form.
  marshal::Tag ToMarshal() const;

  bool operator==(const Tag&) const = default;

  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "model.Tag"; }

 private:
  std::string organizationID_;
  std::string key_;
  std::string value_;
  bool forSite_ = false;
};

}  // namespace norvik::model

namespace norvik::platform::record {

// A tag entity travels as its wire tag.
template <>
struct Codec<model::Tag> {
  static constexpr bool MayFail() { return false; }
  static void Encode(JsonWriter& w, const model::Tag& v) {
    Codec<marshal::Tag>::Encode(w, v.ToMarshal());
  }
  static bool Decode(Cursor& c, model::Tag& v) {
    marshal::Tag wire = v.ToMarshal();
    if (!Codec<marshal::Tag>::Decode(c, wire)) return false;
    v = model::Tag::FromMarshal(wire, v.OrganizationID());
    return true;
  }
  static std::string TypeName() { return "model.Tag"; }
};

}  // namespace norvik::platform::record
