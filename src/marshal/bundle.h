// Wire records of bundles: the named sets of apps, each at a channel, that the
// service deploys to the gateways associated with the bundle, with their
// tags, and the bodies of the requests that change them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "marshal/tags.h"
#include "platform/record.h"

namespace norvik::marshal {

// One app of a bundle. The channel is the service's text, as stored; the
// client neither reads it as a channel nor checks it.
struct AppToInstall {
  std::string Name;
  std::string Channel;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppToInstall";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Name", "name", &AppToInstall::Name),
                 platform::record::F("Channel", "channel", &AppToInstall::Channel)};
  bool operator==(const AppToInstall&) const = default;
};

struct Bundle {
  std::string ID;
  std::string Name;
  std::string Description;
  std::vector<AppToInstall> Apps;
  std::vector<Tag> Tags;
  std::string OrganizationID;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Bundle";
  static constexpr auto kFields =
      std::tuple{platform::record::F("ID", "id", &Bundle::ID),
                 platform::record::F("Name", "name", &Bundle::Name),
                 platform::record::F("Description", "description", &Bundle::Description),
                 platform::record::F("Apps", "apps", &Bundle::Apps),
                 platform::record::F("Tags", "tags", &Bundle::Tags),
                 platform::record::F("OrganizationID", "organization", &Bundle::OrganizationID)};
  bool operator==(const Bundle&) const = default;
};

struct BundlesList {
  std::vector<Bundle> Bundles;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "BundlesList";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Bundles", "bundles", &BundlesList::Bundles)};
  bool operator==(const BundlesList&) const = default;
};

// The body of a bundle update. Every member travels, an absent one as null:
// null leaves that part of the bundle as it is, so the client, which never
// fills the lists, cannot clear a bundle's apps or tags by updating its name.
struct BundleUpdate {
  std::optional<std::string> NewName;
  std::optional<std::string> Description;
  std::optional<std::vector<AppToInstall>> Apps;
  std::optional<std::vector<Tag>> Tags;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "BundleUpdate";
  static constexpr auto kFields =
      std::tuple{platform::record::F("NewName", "name", &BundleUpdate::NewName),
                 platform::record::F("Description", "description", &BundleUpdate::Description),
                 platform::record::F("Apps", "apps", &BundleUpdate::Apps),
                 platform::record::F("Tags", "tags", &BundleUpdate::Tags)};
  bool operator==(const BundleUpdate&) const = default;
};

// The body of a bundle's creation.
struct BundleCreateRequest {
  std::string Description;
  std::string Name;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "BundleCreateRequest";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Description", "description", &BundleCreateRequest::Description),
      platform::record::F("Name", "name", &BundleCreateRequest::Name)};
  bool operator==(const BundleCreateRequest&) const = default;
};

// The body that adds an app to a bundle; the channel as the user typed it.
struct BundleAppRequest {
  std::string App;
  std::string Channel;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "BundleAppRequest";
  static constexpr auto kFields =
      std::tuple{platform::record::F("App", "app", &BundleAppRequest::App),
                 platform::record::F("Channel", "channel", &BundleAppRequest::Channel)};
  bool operator==(const BundleAppRequest&) const = default;
};

// The body that puts a tag on a bundle.
struct BundleTagRequest {
  std::string Tag;
  std::string Value;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "BundleTagRequest";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Tag", "tag", &BundleTagRequest::Tag),
                 platform::record::F("Value", "value", &BundleTagRequest::Value)};
  bool operator==(const BundleTagRequest&) const = default;
};

}  // namespace norvik::marshal
