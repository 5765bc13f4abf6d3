// An app deployed on a gateway, as the data model keeps it. Its JSON form is
// the wire app status: the conversions rename two statuses ("active" is
// "enabled" on the wire, "installed" is "disabled") and write the channel by
// name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "marshal/gateway.h"
#include "model/channel.h"
#include "platform/format.h"
#include "platform/record.h"
#include "shared/errors/error.h"

namespace norvik::model {

// An update waiting on the gateway for one app.
struct GatewayAppRefresh {
  std::string Version;
  std::string Revision;
  std::int64_t DownloadSize = 0;

  // Nothing is pending: no version, no revision and no download size.
  bool IsEmpty() const { return Version.empty() && Revision.empty() && DownloadSize == 0; }

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "GatewayAppRefresh";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Version", "version", &GatewayAppRefresh::Version),
      platform::record::F("Revision", "revision", &GatewayAppRefresh::Revision),
      platform::record::F("DownloadSize", "downloadSize", &GatewayAppRefresh::DownloadSize)};
  bool operator==(const GatewayAppRefresh&) const = default;
};

// What an app reports about its own health.
struct SnapHealth {
  std::string Revision;
  std::string Timestamp;
  std::string Status;
  std::string Message;
  std::string Code;

  // A health report is there when it has a status.
  bool Valid() const { return !Status.empty(); }

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SnapHealth";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Revision", "revision", &SnapHealth::Revision,
                          platform::record::Omit::Empty),
      platform::record::F("Timestamp", "timestamp", &SnapHealth::Timestamp,
                          platform::record::Omit::Empty),
      platform::record::F("Status", "status", &SnapHealth::Status, platform::record::Omit::Empty),
      platform::record::F("Message", "message", &SnapHealth::Message,
                          platform::record::Omit::Empty),
      platform::record::F("Code", "code", &SnapHealth::Code, platform::record::Omit::Empty)};
  bool operator==(const SnapHealth&) const = default;
};

inline constexpr std::string_view kDefaultAppVendor = "snapcraft";

class GatewayAppStatus {
 public:
  GatewayAppStatus() = default;
  explicit GatewayAppStatus(std::string name, std::string vendor = "")
      : vendor_(std::move(vendor)), name_(std::move(name)) {}

  // The vendor, "snapcraft" when none is recorded.
  std::string Vendor() const { return vendor_.empty() ? std::string(kDefaultAppVendor) : vendor_; }
  const std::string& Name() const { return name_; }
  const std::string& Status() const { return status_; }
  const std::string& Revision() const { return revision_; }
  const std::string& Version() const { return version_; }
  model::Channel Channel() const { return channel_; }
  bool DevMode() const { return devMode_; }
  const std::string& Confinement() const { return confinement_; }
  const std::string& TrackingChannel() const { return trackingChannel_; }
  const std::optional<GatewayAppRefresh>& Refresh() const { return refresh_; }
  const SnapHealth& Health() const { return health_; }

  GatewayAppStatus WithStatus(std::string status) const;
  GatewayAppStatus WithRevision(std::string revision) const;
  GatewayAppStatus WithVersion(std::string version) const;
  GatewayAppStatus WithDevMode(bool devMode) const;
  GatewayAppStatus WithChannel(model::Channel channel) const;
  GatewayAppStatus WithConfinement(std::string confinement) const;
  GatewayAppStatus WithTrackingChannel(std::string trackingChannel) const;
  GatewayAppStatus WithRefresh(std::optional<GatewayAppRefresh> refresh) const;
  GatewayAppStatus WithHealth(SnapHealth health) const;

  // An update is waiting: a refresh is present and not all empty.
  bool Refreshable() const;
  // The revision as a decimal integer.
  Result<std::int64_t> RevisionAsInt() const;
  // "App status for app %s".
  std::string String() const;
  // "%v is required" with "Name" when the name is empty.
  norvik::Status Validate() const;
  // The same app at the same channel, revision and tracking channel, both
  // with the same refresh waiting; a status without a refresh matches
  // nothing.
  bool Matches(const GatewayAppStatus& other) const;

  // The wire form: "active" written as "enabled", "installed" as "disabled",
  // the channel by name; health only when it has a status (without its
  // revision), the refresh only when refreshable.
  marshal::GatewayAppStatus ToMarshal() const;
  // From the wire form: the channel read by name ("invalid channel - %v" for
  // an unknown one), "enabled" read as "active", "disabled" as "installed",
  // the vendor "snapcraft".
  static Result<GatewayAppStatus> FromMarshal(const marshal::GatewayAppStatus& wire);

  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "model.GatewayAppStatus"; }

  bool operator==(const GatewayAppStatus&) const = default;

 private:
  std::string vendor_;
  std::string name_;
  std::string status_;
  std::string revision_;
  std::string version_;
  model::Channel channel_;
  bool devMode_ = false;
  std::string confinement_;
  std::string trackingChannel_;
  std::optional<GatewayAppRefresh> refresh_;
  SnapHealth health_;
};

}  // namespace norvik::model

namespace norvik::platform::record {

template <>
struct Codec<model::GatewayAppStatus> {
  static constexpr bool MayFail() { return false; }
  static void Encode(JsonWriter& w, const model::GatewayAppStatus& v) {
    Codec<marshal::GatewayAppStatus>::Encode(w, v.ToMarshal());
  }
  static bool Decode(Cursor& c, model::GatewayAppStatus& v);
  static std::string TypeName() { return "model.GatewayAppStatus"; }
};

}  // namespace norvik::platform::record
