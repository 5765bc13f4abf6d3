/*
 * Converts tags between their wire form and the entity, derives changed copies, and checks a tag
 * before use. Each With method copies the whole tag and replaces one field, so the original stays
 * as it was. FromMarshal takes the organization as a separate argument because the wire tag
 * carries only key, value and the site flag. Validate checks that organization and key are present
 * before it applies the name rule.
 */
#include "model/tag.h"

#include "model/names.h"
#include "shared/errors/error.h"

namespace norvik::model {

using shared::errors::Newf;

// With the default empty organization, the tag fails Validate until WithOrganizationID gives it
// one.
Tag Tag::FromMarshal(const marshal::Tag& wire, std::string organizationID) {
  return Tag(std::move(organizationID), wire.Key, wire.Value, wire.ForSite);
}

Tag Tag::WithOrganizationID(std::string organizationID) const {
  Tag t = *this;
  t.organizationID_ = std::move(organizationID);
  return t;
}

Tag Tag::WithKey(std::string key) const {
  Tag t = *this;
  t.key_ = std::move(key);
  return t;
}

Tag Tag::WithValue(std::string value) const {
  Tag t = *this;
  t.value_ = std::move(value);
  return t;
}

Tag Tag::WithForSite(bool forSite) const {
  Tag t = *this;
  t.forSite_ = forSite;
  return t;
}

Status Tag::Validate() const {
  // The organization is checked before the key, so a tag missing both reports only the
  // organization.
  if (organizationID_.empty()) return Fail(Newf("%v is required", "organization ID"));
  if (key_.empty()) return Fail(Newf("%v is required", "key"));
  return validateNameForHV(key_);
}

marshal::Tag Tag::ToMarshal() const { return marshal::Tag{key_, value_, forSite_}; }

platform::FmtValue Tag::ToFmtValue() const {
  // The field names and the values are given in the same order, so each name must stay at the same
  // position as its value.
  return platform::FmtValue::Record(FmtTypeName(), {"OrganizationID", "Key", "Value", "ForSite"},
                                    {platform::ToFmt(organizationID_), platform::ToFmt(key_),
                                     platform::ToFmt(value_), platform::ToFmt(forSite_)});
}

}  // namespace norvik::model
