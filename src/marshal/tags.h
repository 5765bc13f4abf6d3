// Wire records of tags: the JSON form in which the service sends and receives
// the key/value tags of gateways, sites and bundles.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/record.h"

namespace norvik::marshal {

struct Tag {
  std::string Key;
  std::string Value;
  // True for a tag meant to be used with sites.
  bool ForSite = false;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Tag";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Key", "key", &Tag::Key),
      platform::record::F("Value", "value", &Tag::Value, platform::record::Omit::Empty),
      platform::record::F("ForSite", "forSite", &Tag::ForSite, platform::record::Omit::Empty)};

  // "{Key: %s, Value: %s, ForSite: %s}", the flag written true or false.
  std::string String() const;

  bool operator==(const Tag&) const = default;
};

struct TagsList {
  std::vector<Tag> Tags;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "TagsList";
  static constexpr auto kFields = std::tuple{platform::record::F("Tags", "tags", &TagsList::Tags)};

  bool operator==(const TagsList&) const = default;
};

}  // namespace norvik::marshal
