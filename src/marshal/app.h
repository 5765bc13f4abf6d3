// Wire records of apps: the apps an organization publishes, their revisions,
// the release of a revision to channels and the processing of an uploaded
// revision, as the service sends and receives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/record.h"

namespace norvik::marshal {

// The revision currently released in each channel; 0 for none.
struct AppReleaseStatus {
  std::int64_t Stable = 0;
  std::int64_t Candidate = 0;
  std::int64_t Beta = 0;
  std::int64_t Edge = 0;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppReleaseStatus";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Stable", "stable", &AppReleaseStatus::Stable),
                 platform::record::F("Candidate", "candidate", &AppReleaseStatus::Candidate),
                 platform::record::F("Beta", "beta", &AppReleaseStatus::Beta),
                 platform::record::F("Edge", "edge", &AppReleaseStatus::Edge)};

  // "Stable #3, Candidate --, Beta --, Edge #5": each place "#" and the
  // revision when one is released there, else "--".
  std::string String() const;

  bool operator==(const AppReleaseStatus&) const = default;
};

struct App {
  std::string Name;
  std::string Description;
  std::string Summary;
  bool Managed = false;
  AppReleaseStatus ReleaseStatus;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "App";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Name", "name", &App::Name),
      platform::record::F("Description", "description", &App::Description,
                          platform::record::Omit::Empty),
      platform::record::F("Summary", "summary", &App::Summary, platform::record::Omit::Empty),
      platform::record::F("Managed", "managed", &App::Managed),
      platform::record::F("ReleaseStatus", "releaseStatus", &App::ReleaseStatus)};

  bool operator==(const App&) const = default;
};

struct AppsList {
  std::vector<App> Apps;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppsList";
  static constexpr auto kFields = std::tuple{platform::record::F("Apps", "apps", &AppsList::Apps)};

  bool operator==(const AppsList&) const = default;
};

// A channel a revision is listed in, and whether it is released there.
struct ChannelReleaseStatus {
  std::string Channel;
  bool Released = false;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "ChannelReleaseStatus";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Channel", "channel", &ChannelReleaseStatus::Channel),
                 platform::record::F("Released", "released", &ChannelReleaseStatus::Released)};

  bool operator==(const ChannelReleaseStatus&) const = default;
};

struct AppRevision {
  std::string Name;
  // Times as the service writes them; the views show them unchanged.
  std::string Created;
  std::string Updated;
  std::string Revision;
  std::string Architecture;
  std::int64_t BinaryFileSize = 0;
  std::vector<ChannelReleaseStatus> Channels;
  std::string Version;
  std::string Organization;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppRevision";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Name", "name", &AppRevision::Name),
      platform::record::F("Created", "created", &AppRevision::Created),
      platform::record::F("Updated", "updated", &AppRevision::Updated),
      platform::record::F("Revision", "revision", &AppRevision::Revision),
      platform::record::F("Architecture", "architecture", &AppRevision::Architecture),
      platform::record::F("BinaryFileSize", "binaryFileSize", &AppRevision::BinaryFileSize),
      platform::record::F("Channels", "channels", &AppRevision::Channels),
      platform::record::F("Version", "version", &AppRevision::Version),
      platform::record::F("Organization", "organization", &AppRevision::Organization)};

  // Each channel's name, with "*" when the revision is released there, joined
  // with ", ".
  std::string ChannelsText() const;

  bool operator==(const AppRevision&) const = default;
};

struct AppRevisionsList {
  std::vector<AppRevision> AppRevs;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppRevisionsList";
  static constexpr auto kFields =
      std::tuple{platform::record::F("AppRevs", "appRevisions", &AppRevisionsList::AppRevs)};

  bool operator==(const AppRevisionsList&) const = default;
};

// How the processing of an uploaded revision stands: an error, or processed
// with the new revision's number, or neither yet.
struct AppRevisionUploadStatus {
  std::string Error;
  std::int64_t Revision = 0;
  bool Processed = false;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppRevisionUploadStatus";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Error", "error", &AppRevisionUploadStatus::Error,
                          platform::record::Omit::Empty),
      platform::record::F("Revision", "revision", &AppRevisionUploadStatus::Revision,
                          platform::record::Omit::Empty),
      platform::record::F("Processed", "processed", &AppRevisionUploadStatus::Processed)};

  bool operator==(const AppRevisionUploadStatus&) const = default;
};

// The body that releases a revision: the channels' names, in order.
struct AppReleaseRequest {
  std::vector<std::string> Channels;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppReleaseRequest";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Channels", "channels", &AppReleaseRequest::Channels)};

  bool operator==(const AppReleaseRequest&) const = default;
};

// The body that hands a finished store upload over to the service.
struct AppUploadHandOver {
  std::string UpDownID;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppUploadHandOver";
  static constexpr auto kFields =
      std::tuple{platform::record::F("UpDownID", "updown_id", &AppUploadHandOver::UpDownID)};

  bool operator==(const AppUploadHandOver&) const = default;
};

}  // namespace norvik::marshal
