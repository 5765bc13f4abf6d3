/*
 * Holds the state of one app on a gateway as an immutable value and converts it to and from the
 * wire record. Each With method copies the whole value and changes one field, so callers can chain
 * them and the original stays as it was. ToMarshal and FromMarshal rename two statuses through the
 * helpers below and write the channel by name. Health and refresh are carried only when they hold
 * something. Vendor, dev mode, confinement and tracking channel are not written, so after a round
 * trip they come back at their defaults (vendor "snapcraft"). The record codec decodes by reading
 * the wire record and passing it through FromMarshal.
 */
#include "model/gateway_app_status.h"

#include <charconv>
#include <utility>

#include "shared/errors/error.h"

namespace norvik::model {

using shared::errors::Newf;

namespace {

// Status names differ between the entity and the wire.
constexpr std::string_view kActive = "active";
constexpr std::string_view kInstalled = "installed";
constexpr std::string_view kEnabled = "enabled";
constexpr std::string_view kDisabled = "disabled";

// Any status other than "active" or "installed" passes through unchanged; for example, "broken" is
// written as "broken".
std::string StatusToWire(const std::string& status) {
  if (status == kActive) return std::string(kEnabled);
  if (status == kInstalled) return std::string(kDisabled);
  return status;
}

// This is the inverse of StatusToWire for the two renamed values, and every other text is kept as
// read.
std::string StatusFromWire(const std::string& status) {
  if (status == kEnabled) return std::string(kActive);
  if (status == kDisabled) return std::string(kInstalled);
  return status;
}

}  // namespace

// The whole value is copied, so the receiver is unchanged and calls can be chained, as in
// app.WithStatus("active").WithRevision("12").
GatewayAppStatus GatewayAppStatus::WithStatus(std::string status) const {
  GatewayAppStatus copy = *this;
  copy.status_ = std::move(status);
  return copy;
}
GatewayAppStatus GatewayAppStatus::WithRevision(std::string revision) const {
  GatewayAppStatus copy = *this;
  copy.revision_ = std::move(revision);
  return copy;
}
GatewayAppStatus GatewayAppStatus::WithVersion(std::string version) const {
  GatewayAppStatus copy = *this;
  copy.version_ = std::move(version);
  return copy;
}
GatewayAppStatus GatewayAppStatus::WithDevMode(bool devMode) const {
  GatewayAppStatus copy = *this;
  copy.devMode_ = devMode;
  return copy;
}
GatewayAppStatus GatewayAppStatus::WithChannel(model::Channel channel) const {
  GatewayAppStatus copy = *this;
  copy.channel_ = channel;
  return copy;
}
GatewayAppStatus GatewayAppStatus::WithConfinement(std::string confinement) const {
  GatewayAppStatus copy = *this;
  copy.confinement_ = std::move(confinement);
  return copy;
}
GatewayAppStatus GatewayAppStatus::WithTrackingChannel(std::string trackingChannel) const {
  GatewayAppStatus copy = *this;
  copy.trackingChannel_ = std::move(trackingChannel);
  return copy;
}
GatewayAppStatus GatewayAppStatus::WithRefresh(std::optional<GatewayAppRefresh> refresh) const {
  GatewayAppStatus copy = *this;
  copy.refresh_ = std::move(refresh);
  return copy;
}
GatewayAppStatus GatewayAppStatus::WithHealth(SnapHealth health) const {
  GatewayAppStatus copy = *this;
  copy.health_ = std::move(health);
  return copy;
}

bool GatewayAppStatus::Refreshable() const {
  // A refresh that holds only defaults (empty version and revision, size 0) counts as no update,
  // so ToMarshal leaves it out exactly as if it were absent.
  return refresh_.has_value() && *refresh_ != GatewayAppRefresh{};
}

Result<std::int64_t> GatewayAppStatus::RevisionAsInt() const {
  // An optional sign, then decimal digits only.
  std::string_view digits = revision_;
  // The sign is noted before it is stripped, so "-7" keeps its minus while "+7" reads as 7.
  const bool negative = !digits.empty() && digits[0] == '-';
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  // An empty text, a lone sign, or any non-digit such as "12a" or "+-5" fails here with the
  // invalid-syntax error.
  const bool allDigits =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!allDigits) return Failf("strconv.Atoi: parsing %q: invalid syntax", revision_);
  // Read with the sign in place, so that the most negative value fits.
  const std::string text = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  // The digits were checked above, so the only error left is overflow; for example,
  // "9223372036854775808" gives the out-of-range error.
  if (ec != std::errc()) return Failf("strconv.Atoi: parsing %q: value out of range", revision_);
  return value;
}

std::string GatewayAppStatus::String() const {
  return platform::Sprintf("App status for app %s", name_);
}

norvik::Status GatewayAppStatus::Validate() const {
  // Only the name is checked, and every other field may be empty.
  if (name_.empty()) return Fail(Newf("%v is required", "Name"));
  return {};
}

bool GatewayAppStatus::Matches(const GatewayAppStatus& other) const {
  // If either side has no refresh, nothing matches, even two values that are otherwise equal.
  // Status, version, vendor and health are never compared.
  if (!refresh_ || !other.refresh_) return false;
  return name_ == other.name_ && channel_ == other.channel_ && revision_ == other.revision_ &&
         trackingChannel_ == other.trackingChannel_ && *refresh_ == *other.refresh_;
}

marshal::GatewayAppStatus GatewayAppStatus::ToMarshal() const {
  marshal::GatewayAppStatus wire;
  wire.Name = name_;
  wire.Revision = revision_;
  wire.Version = version_;
  // A channel without a name is written as the empty channel.
  auto channelName = channel_.GetName();
  wire.Channel = channelName ? *channelName : std::string();
  wire.Status = StatusToWire(status_);
  // Health is written only when it has a status, and its revision is not part of the wire form.
  if (health_.Valid()) {
    wire.Health =
        marshal::AppHealth{health_.Timestamp, health_.Status, health_.Message, health_.Code};
  }
  if (Refreshable()) {
    wire.Refresh =
        marshal::GatewayAppRefresh{refresh_->Version, refresh_->Revision, refresh_->DownloadSize};
  }
  return wire;
}

Result<GatewayAppStatus> GatewayAppStatus::FromMarshal(const marshal::GatewayAppStatus& wire) {
  auto channel = GetChannel(wire.Channel);
  // An unknown channel name fails the whole conversion with the error from GetChannel.
  if (!channel) return Fail(channel.error());
  // The vendor is not read from the wire, so every decoded app gets "snapcraft".
  GatewayAppStatus app(wire.Name, std::string(kDefaultAppVendor));
  app.channel_ = *channel;
  app.revision_ = wire.Revision;
  app.version_ = wire.Version;
  app.status_ = StatusFromWire(wire.Status);
  // This mirrors the Valid check in ToMarshal. The health revision stays empty because the wire
  // form has none.
  if (!wire.Health.Status.empty()) {
    app.health_ = SnapHealth{"", wire.Health.Timestamp, wire.Health.Status, wire.Health.Message,
                             wire.Health.Code};
  }
  if (wire.Refreshable()) {
    app.refresh_ =
        GatewayAppRefresh{wire.Refresh.Version, wire.Refresh.Revision, wire.Refresh.DownloadSize};
  }
  return app;
}

platform::FmtValue GatewayAppStatus::ToFmtValue() const {
  platform::FmtValue out = platform::FmtValue::Record(
      FmtTypeName(),
      {"vendor", "name", "status", "revision", "version", "channel", "devMode", "confinement",
       "trackingChannel", "refresh", "health"},
      {platform::ToFmt(vendor_), platform::ToFmt(name_), platform::ToFmt(status_),
       platform::ToFmt(revision_), platform::ToFmt(version_), platform::ToFmt(channel_),
       platform::ToFmt(devMode_), platform::ToFmt(confinement_), platform::ToFmt(trackingChannel_),
       platform::ToFmt(refresh_), platform::ToFmt(health_)});
  // Sets the summary text, so formatted output can show "App status for app <name>" beside the
  // fields.
  out.stringer = String();
  return out;
}

}  // namespace norvik::model

namespace norvik::platform::record {

// null reads as the wire status without fields, so that what it gives
// writes and reads back to itself (the vendor, for one, is "snapcraft").
bool Codec<model::GatewayAppStatus>::Decode(Cursor& c, model::GatewayAppStatus& v) {
  marshal::GatewayAppStatus wire;
  if (!Codec<marshal::GatewayAppStatus>::Decode(c, wire)) return false;
  auto app = model::GatewayAppStatus::FromMarshal(wire);
  // A wire record with an unknown channel fails decoding with the error from FromMarshal, and v is
  // not assigned.
  if (!app) return FailDecode(c, app.error());
  v = std::move(*app);
  return true;
}

}  // namespace norvik::platform::record
