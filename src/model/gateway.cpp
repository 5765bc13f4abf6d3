/*
 * Implements the gateway entity's copy builders, derived answers, validation, comparison and wire
 * conversion, plus the bundled-app comparison and lookup and the JSON codec for a gateway. Each
 * builder copies the whole gateway and replaces one member through the private With template, so a
 * gateway is never changed in place. The feature and stateful-configuration questions both take
 * the agent app's revision from the app statuses and pass it, with the model text and serial, to
 * the constants layer. ToMarshal builds the wire record, and the codec's Encode calls it, writing
 * null and reporting the error when a configuration state cannot be converted.
 */
#include "model/gateway.h"

#include <algorithm>
#include <utility>

#include "model/constants/cloud.h"
#include "platform/ascii.h"
#include "shared/errors/error.h"
#include "util/alphabetical.h"

namespace norvik::model {

namespace comparison = shared::comparison;
using shared::errors::Newf;

namespace {

// Converts the tags in their stored order; reserving first means the output vector never regrows.
std::vector<marshal::Tag> TagsToMarshal(const std::vector<Tag>& tags) {
  std::vector<marshal::Tag> out;
  out.reserve(tags.size());
  for (const auto& t : tags) out.push_back(t.ToMarshal());
  return out;
}

// The comparison ignores ASCII case, so "Unassigned" and "UNASSIGNED" both count; the text must be
// exactly that word.
bool IsUnassigned(std::string_view site) { return platform::EqualFoldAscii(site, "unassigned"); }

}  // namespace

// ---- builders ------------------------------------------------------------------

Gateway Gateway::WithOrgID(std::string value) const {
  // Every builder returns a new gateway and leaves the receiver as it was, so a chain such as
  // WithOrgID(a).WithCloud(b) makes two copies.
  return With(&Gateway::organizationID_, std::move(value));
}
Gateway Gateway::WithLikelyUp(bool value) const {
  return With(&Gateway::likelyUp_, std::move(value));
}
Gateway Gateway::WithHealth(bool value) const { return With(&Gateway::health_, std::move(value)); }
Gateway Gateway::WithHealthStatus(shared::health::Status value) const {
  return With(&Gateway::healthStatus_, std::move(value));
}
Gateway Gateway::WithStatusTime(platform::Time value) const {
  return With(&Gateway::statusTime_, std::move(value));
}
Gateway Gateway::WithInterfaceHealth(std::optional<bool> value) const {
  return With(&Gateway::interfaceHealth_, std::move(value));
}
Gateway Gateway::WithPipelineHealth(std::optional<GatewayPipelineHealth> value) const {
  return With(&Gateway::pipelineHealth_, std::move(value));
}
Gateway Gateway::WithTags(std::vector<Tag> value) const {
  return With(&Gateway::tags_, std::move(value));
}
Gateway Gateway::WithAppStatuses(std::vector<GatewayAppStatus> value) const {
  return With(&Gateway::appStatuses_, std::move(value));
}
Gateway Gateway::WithConnections(std::vector<GatewayNetworkConnection> value) const {
  return With(&Gateway::connections_, std::move(value));
}
Gateway Gateway::WithStoreID(std::string value) const {
  return With(&Gateway::storeID_, std::move(value));
}
Gateway Gateway::WithLastMetrics(std::optional<GatewayMetricsV2> value) const {
  return With(&Gateway::lastMetrics_, std::move(value));
}
Gateway Gateway::WithPivoted(bool value) const {
  return With(&Gateway::pivoted_, std::move(value));
}
Gateway Gateway::WithModel(shared::model::GWModel value) const {
  return With(&Gateway::model_, std::move(value));
}
Gateway Gateway::WithUsers(std::vector<std::string> value) const {
  return With(&Gateway::users_, std::move(value));
}
Gateway Gateway::WithLastCheckedIn(platform::Time value) const {
  return With(&Gateway::lastCheckedIn_, std::move(value));
}
Gateway Gateway::WithLocation(std::string value) const {
  return With(&Gateway::location_, std::move(value));
}
Gateway Gateway::WithMetadata(std::map<std::string, std::string> value) const {
  return With(&Gateway::metadata_, std::move(value));
}
Gateway Gateway::WithEAPModeChannel(Channel value) const {
  return With(&Gateway::eapModeChannel_, std::move(value));
}
Gateway Gateway::WithInterfaces(std::vector<GatewayNetworkInterface> value) const {
  return With(&Gateway::interfaces_, std::move(value));
}
Gateway Gateway::WithCurrentConfigs(model::CurrentConfigurations value) const {
  return With(&Gateway::currentConfigs_, std::move(value));
}
Gateway Gateway::WithSiteName(std::string value) const {
  return With(&Gateway::siteName_, std::move(value));
}
Gateway Gateway::WithDockerManifest(shared::model::DockerImageManifest value) const {
  return With(&Gateway::manifest_, std::move(value));
}
Gateway Gateway::WithSiteTags(std::vector<Tag> value) const {
  return With(&Gateway::siteTags_, std::move(value));
}
Gateway Gateway::WithCloud(std::string value) const {
  return With(&Gateway::cloud_, std::move(value));
}

// ---- computed members ---------------------------------------------------------------

std::string Gateway::String() const {
  // For example, serial S1 in organization O1 gives "<Gateway S1 (O1)>".
  return platform::Sprintf("<Gateway %s (%s)>", serial_, organizationID_);
}

std::string Gateway::AssignedSiteName() const {
  // A site named "unassigned" in any case comes back as empty text; any other name comes back
  // unchanged.
  return IsUnassigned(siteName_) ? std::string() : siteName_;
}

shared::model::GWModel Gateway::Model() const {
  // Validate tests model_ itself, not this answer, so a gateway without a model still fails
  // validation even though this reports the default.
  return model_.empty() ? shared::model::kPellion : model_;
}

namespace {

// The revision text of the first app named exactly like the agent app.
std::optional<std::string_view> AgentRevision(const std::vector<GatewayAppStatus>& apps) {
  // The first app whose name equals the agent app's exactly wins; with no such app the checks
  // receive no revision.
  for (const auto& app : apps) {
    if (app.Name() == constants::kAgentApp) return std::string_view(app.Revision());
  }
  return std::nullopt;
}

}  // namespace

constants::FeatureAnswer Gateway::SupportsFeature(const constants::AgentFeature& feature) const {
  // Passes the raw stored model rather than Model(), so an unset model reaches the check as empty
  // text, not as the default.
  return constants::SupportsFeature(feature, model_.String(), serial_, AgentRevision(appStatuses_));
}

bool Gateway::ManagesConfigStatefully(const shared::configs::Type& type) const {
  // Uses the same model, serial and agent revision inputs as SupportsFeature.
  return constants::ManagesConfigStatefully(type.Text(), model_.String(), serial_,
                                            AgentRevision(appStatuses_));
}

norvik::Status Gateway::Validate() const {
  // Checks stop at the first failure, so a gateway missing both serial and organization reports
  // only the serial.
  if (serial_.empty()) return Fail(Newf("%v is required", "Serial"));
  if (organizationID_.empty()) return Fail(Newf("%v is required", "Organization ID"));
  if (model_.empty()) return Fail(Newf("%v is required", "Model"));
  // The constants layer decides which cloud texts are accepted.
  if (!constants::IsValidCloud(cloud_)) {
    return Fail(Newf("the cloud value must be one of AWS, Azure, or Unmanaged"));
  }
  return {};
}

comparison::Equality Gateway::IsEqualTo(const comparison::Value& other) const {
  // When other does not hold a gateway, b is null and Expect's own answer is returned unchanged.
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  comparison::Fields fields;
  // Model, site name, site tags, the health fields, pipeline health, manifest, cloud, EAP channel,
  // current configurations and Alias are not compared here, so two gateways that differ only in
  // those compare as equal.
  fields.Values(serial_, b->serial_, "gateway 'serial' doesn't match %v, %v")
      .Values(likelyUp_, b->likelyUp_, "gateway 'LikelyUp' doesn't match %v, %v")
      .Values(organizationID_, b->organizationID_, "gateway 'organizationID' doesn't match %v, %v")
      .Values(storeID_, b->storeID_, "gateway 'StoreID' doesn't match %v, %v")
      .Values(pivoted_, b->pivoted_, "gateway 'storeAccess' doesn't match %v, %v")
      .General(users_, b->users_)
      .Values(lastCheckedIn_, b->lastCheckedIn_, "gateway 'lastCheckedIn' doesn't match %v, %v")
      .General(tags_, b->tags_)
      .General(appStatuses_, b->appStatuses_)
      .General(lastMetrics_, b->lastMetrics_)
      .General(connections_, b->connections_)
      .General(interfaces_, b->interfaces_)
      .Values(location_, b->location_, "gateway 'location' doesn't match %v, %v");
  // Metadata is compared only when both sides carry some; the maps print with
  // the values of sensitive keys redacted.
  if (!metadata_.empty() && !b->metadata_.empty()) {
    // When either side has no metadata, the maps are skipped entirely.
    fields.Values(metadata_, b->metadata_, "gateway metadata does not match: %#v, %#v");
  }
  // The combined answer of every comparison queued above.
  return fields.Result();
}

Result<marshal::Gateway> Gateway::ToMarshal() const {
  marshal::Gateway wire;
  // Metrics are written only when present.
  if (lastMetrics_) wire.LastMetrics = lastMetrics_->ToMarshal();

  // Sorts pointers so no app status is copied, and the stored order of appStatuses_ stays
  // untouched; the stable sort keeps the stored order between apps that Alphabetical does not
  // separate.
  std::vector<const GatewayAppStatus*> apps;
  apps.reserve(appStatuses_.size());
  for (const auto& a : appStatuses_) apps.push_back(&a);
  std::stable_sort(apps.begin(), apps.end(), [](const auto* a, const auto* b) {
    return util::Alphabetical(a->Name(), b->Name());
  });
  wire.AppStatuses.reserve(apps.size());
  for (const auto* a : apps) wire.AppStatuses.push_back(a->ToMarshal());

  for (const auto& c : connections_) wire.Connections.push_back(c.ToMarshal());
  for (const auto& i : interfaces_) wire.Interfaces.push_back(i.ToMarshal());

  // A channel without a name is written as no channel.
  auto channel = eapModeChannel_.GetName();
  // GetName yields no value for an unnamed channel, which is written as empty text.
  wire.EAPModeChannel = channel ? *channel : std::string();

  wire.Serial = serial_;
  wire.OrganizationID = organizationID_;
  wire.LikelyUp = likelyUp_;
  wire.Health = health_;
  wire.InterfaceHealth = interfaceHealth_;
  wire.StoreID = storeID_;
  wire.Pivoted = pivoted_;
  wire.Tags = TagsToMarshal(tags_);
  // An empty list is not sent at all.
  if (!siteTags_.empty()) wire.SiteTags = TagsToMarshal(siteTags_);
  wire.Users = users_;
  wire.Location = location_;
  wire.Metadata = metadata_;
  wire.SiteName = siteName_;
  wire.Type = model_;
  wire.Manifest = manifest_;
  wire.Cloud = cloud_;
  wire.HealthStatus = healthStatus_;
  // The status time goes out under the wire record's HealthChangedAt.
  wire.HealthChangedAt = statusTime_;
  wire.Alias = Alias;
  if (pipelineHealth_) {
    wire.PipelineHealth = marshal::GatewayPipelineHealth{
        pipelineHealth_->Health, pipelineHealth_->Pipelines, pipelineHealth_->CloudConnectors};
  }

  // A zero time leaves LastCheckedIn unset rather than writing a formatted zero time.
  if (!lastCheckedIn_.IsZero()) wire.LastCheckedIn = lastCheckedIn_.FormatRFC3339();

  marshal::ConfigurationStatesList states;
  // The first configuration whose state cannot be converted aborts the whole conversion with its
  // error; configurations that yield no state are skipped.
  for (const auto& [type, config] : currentConfigs_) {
    auto state = config.GetMarshalledState();
    if (!state) return Fail(state.error());
    if (*state) states.Configs.push_back(std::move(**state));
  }
  // Sorting after collection makes the output order independent of the order in which the
  // configurations are iterated.
  states.Sort();
  wire.CurrentConfigurations = std::move(states.Configs);
  return wire;
}

platform::FmtValue Gateway::ToFmtValue() const {
  // Names and values are matched by position, 27 of each, so a new member needs an entry at the
  // same place in both lists.
  platform::FmtValue out = platform::FmtValue::Record(
      FmtTypeName(),
      {"serial",         "organizationID", "likelyUp",   "tags",           "appStatuses",
       "storeID",        "lastMetrics",    "pivoted",    "model",          "users",
       "location",       "connections",    "interfaces", "metadata",       "lastCheckedIn",
       "eapModeChannel", "currentConfigs", "siteName",   "siteTags",       "interfaceHealth",
       "health",         "healthStatus",   "statusTime", "pipelineHealth", "manifest",
       "cloud",          "Alias"},
      {platform::ToFmt(serial_),
       platform::ToFmt(organizationID_),
       platform::ToFmt(likelyUp_),
       platform::ToFmt(tags_),
       platform::ToFmt(appStatuses_),
       platform::ToFmt(storeID_),
       platform::ToFmt(lastMetrics_),
       platform::ToFmt(pivoted_),
       platform::ToFmt(model_),
       platform::ToFmt(users_),
       platform::ToFmt(location_),
       platform::ToFmt(connections_),
       platform::ToFmt(interfaces_),
       platform::ToFmt(metadata_),
       platform::ToFmt(lastCheckedIn_),
       platform::ToFmt(eapModeChannel_),
       platform::ToFmt(currentConfigs_),
       platform::ToFmt(siteName_),
       platform::ToFmt(siteTags_),
       platform::ToFmt(interfaceHealth_),
       platform::ToFmt(health_),
       platform::ToFmt(healthStatus_),
       platform::ToFmt(statusTime_),
       platform::ToFmt(pipelineHealth_),
       platform::ToFmt(manifest_),
       platform::ToFmt(cloud_),
       platform::ToFmt(Alias)});
  // The record also carries the String() form for printing.
  out.stringer = String();
  return out;
}

// ---- bundled apps ------------------------------------------------------------------

comparison::Equality GatewayBundledApps::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  // Compared up front so the deferred step below only reports the result; the maps are equal when
  // they have the same keys and equal channels.
  const bool sameApps = AppToChannelMap == b->AppToChannelMap;
  // Serial is compared first, then the organization, then the app-to-channel map.
  return comparison::Fields()
      .Values(Serial, b->Serial, "gateway bundled apps Serial doesn't match %v, %v")
      .Values(OrganizationID, b->OrganizationID,
              "gateway bundled apps organizationID doesn't match %v, %v")
      .Then([&] {
        if (sameApps) return comparison::Equality::Equal();
        return comparison::Equality::Differ(
            Newf("gateway bundled apps AppToChannelMap doesn't match %v, %v", AppToChannelMap,
                 b->AppToChannelMap));
      })
      .Result();
}

std::optional<GatewayBundledApps> GatewayAppMatrix::AppsFor(const std::string& serial) const {
  // Looks up the exact serial; the entry is returned as a copy.
  auto it = SerialToGatewayMap.find(serial);
  if (it == SerialToGatewayMap.end()) return std::nullopt;
  return it->second;
}

}  // namespace norvik::model

namespace norvik::platform::record {

void Codec<model::Gateway>::Encode(JsonWriter& w, const model::Gateway& v) {
  auto wire = v.ToMarshal();
  if (!wire) {
    // On failure a null is written in place of the record and the error goes to the writer, so the
    // surrounding JSON keeps its shape.
    w.Null();
    w.Fail(wire.error());
    return;
  }
  // On success the gateway is written exactly as its wire record's codec writes it.
  Codec<marshal::Gateway>::Encode(w, *wire);
}

}  // namespace norvik::platform::record
