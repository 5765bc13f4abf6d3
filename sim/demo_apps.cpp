// The demo organization's apps: the apps its gateways run, and one to try
// uploads with, each with revisions on several channels.
#include "platform/format.h"
#include "sim/demo.h"

namespace norvik::sim::demo {

namespace {

// One revision to seed, turned into a full AppRevision by MakeRevision.
struct RevisionSeed {
  std::int64_t number;
  const char* version;
  const char* created;
  std::int64_t size;
  // Listed channels; a "*" after the name marks it released there.
  std::vector<std::string> channels;
};

// The number becomes decimal text, for example 87 becomes "87". Every revision gets amd64 and the
// demo organization, and its update time equals its creation time.
marshal::AppRevision MakeRevision(const std::string& app, const RevisionSeed& seed) {
  marshal::AppRevision rev;
  rev.Name = app;
  rev.Created = rev.Updated = seed.created;
  rev.Revision = platform::Sprintf("%d", seed.number);
  rev.Architecture = "amd64";
  rev.BinaryFileSize = seed.size;
  rev.Version = seed.version;
  rev.Organization = std::string(kOrganizationID);
  // Each channel is copied, so pop_back does not change the seed. "stable*" becomes {"stable",
  // true}, and "edge" becomes {"edge", false}.
  for (std::string channel : seed.channels) {
    bool released = channel.ends_with('*');
    if (released) channel.pop_back();
    rev.Channels.push_back({channel, released});
  }
  return rev;
}

// Revisions are appended in the order given, so each seed list is written in ascending revision
// numbers to keep AppEntry's order. Assigning replaces any app of the same name, so seeding twice
// does not duplicate it.
void AddApp(State& state, marshal::App app, const std::vector<RevisionSeed>& revisions) {
  AppEntry entry;
  // The revisions are built while app is still intact, because the app is moved into the entry on
  // the next line.
  for (const auto& seed : revisions) entry.revisions.push_back(MakeRevision(app.Name, seed));
  entry.app = std::move(app);
  state.apps.apps[std::string(kOrganizationID)][entry.app.Name] = std::move(entry);
}

}  // namespace

// The caller holds the state's mutex; nothing here locks it.
void SeedApps(State& state) {
  AddApp(state,
         {"acme-hello-world",
          "Says hello from every gateway, to try publishing with.",
          "A greeting service",
          false,
          {3, 0, 0, 5}},
         {{3, "1.0.2", "2024-03-01T09:30:00Z", 4096000, {"stable*", "edge"}},
          {5, "1.1.0", "2024-03-08T14:05:00Z", 4104192, {"edge*"}}});
  AddApp(state,
         {"data-pipeline",
          "Collects readings from the site's sensors, buffers them while the uplink is down "
          "and forwards them to the cloud connector.",
          "Sensor data pipeline",
          true,
          {87, 87, 88, 88}},
         {{80, "1.8.0", "2023-11-20T08:00:00Z", 18341888, {"stable"}},
          {87, "1.9.3", "2024-02-12T10:15:00Z", 18567168, {"stable*", "candidate*"}},
          {88, "1.10.0-beta1", "2024-03-05T16:40:00Z", 18612224, {"beta*", "edge*"}}});
  AddApp(state, {"log-shipper", "", "", false, {0, 0, 0, 5}},
         {{5, "1.0.0", "2024-01-09T12:00:00Z", 2125824, {"edge*"}}});
  AddApp(state,
         {"modbus-bridge",
          "Reads Modbus TCP and RTU devices.",
          "Modbus bridge",
          false,
          {0, 14, 0, 15}},
         {{14, "0.4.1", "2024-02-02T07:45:00Z", 6361088, {"candidate*"}},
          {15, "0.5.0-dev", "2024-03-11T18:20:00Z", 6418432, {"edge*"}}});
  AddApp(state, {"vision-inspect", "", "Camera-based inspection", true, {0, 0, 33, 0}},
         {{33, "0.9.0", "2024-02-28T11:10:00Z", 96468992, {"beta*"}}});
}

}  // namespace norvik::sim::demo
