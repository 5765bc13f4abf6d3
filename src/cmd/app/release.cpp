// app release and app snap-revisions: publishing a revision in channels, and
// the revisions the organization's gateways run.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/app/commands.h"
#include "model/snap_revision.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::app {

namespace {

// Help text only; the sample output in it is fixed text, not produced by running the command.
constexpr const char* kReleaseHelp =
    "Releases an app revision of your app to one or more channels.\n"
    "\n"
    "Example: release revision 3 of the app acme-hello-world to the edge channel\n"
    "\n"
    "  $ norvik app release acme-hello-world --revision 3 --channel edge\n"
    "  info: Revision released.\n"
    "  Name: acme-hello-world\n"
    "  Channels: edge*\n"
    "  Version: 1.0.2\n"
    "  Revision: 3\n"
    "  Creation Time: 2024-03-01T09:30:00Z\n"
    "\n"
    "Release to several channels at once by joining them with \",\":\n"
    "\n"
    "  $ norvik app release acme-hello-world --revision 3 --channel edge,beta";

Result<model::SnapRevisionList> callSnapRevisions(bool clearCache) {
  // route is a local copy of the shared route; with -c it gains clearCache=true, otherwise the
  // plain route is asked.
  urls::Route route = urls::AppsSnapsRevisions;
  if (clearCache) route = route.WithQueries({{"clearCache", "true"}});
  auto url = route.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<model::SnapRevisionList>("GET", *url);
}

}  // namespace

// Shared with upload, which passes the new revision number formatted as text; in both callers the
// channels are canonical names already produced by parseChannels.
Result<marshal::AppRevision> callReleaseRevision(const std::string& name,
                                                 const std::string& revision,
                                                 const std::vector<std::string>& channels) {
  auto url = urls::AppsNameRevisionsRevision.Build(name, revision);
  if (!url) return Fail(url.error());
  // The body is built from the channel list alone; the name and revision travel only in the URL.
  return cli::halvora::callAndDecode<marshal::AppRevision>(
      "POST", *url, cli::halvora::JSONBody(marshal::AppReleaseRequest{channels}));
}

std::unique_ptr<cli::Command> newReleaseCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "release APP_NAME --revision REVISION --channel CHANNEL";
  cmd->shortDesc = "Releases an app revision of your app to one or more channels.";
  cmd->longDesc = kReleaseHelp;
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("revision", 0, "", "app revision number to release (required)");
  cmd->StringFlag("channel", 0, "",
                  "One or more channels to release the revision to, comma-delimited (required)");
  cmd->MarkFlagRequired("revision");
  cmd->MarkFlagRequired("channel");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    // Channels are read before any request, so a bad name fails without touching the service;
    // "edge,beta" becomes two canonical names.
    auto channels = parseChannels(self.GetString("channel"));
    if (!channels) return Fail(channels.error());
    // The revision flag goes into the URL as typed, with no check that it is a number.
    auto revision = callReleaseRevision(args[0], self.GetString("revision"), *channels);
    if (!revision) return Fail(revision.error());
    // Logged before the revision is printed, matching the order shown in the help text.
    platform::log::Info("Revision released.");
    return cli::output::PrintAppRevision(*revision);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newSnapRevisionsCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "snap-revisions";
  cmd->shortDesc = "Lists all snap revisions in your organization";
  // The flag's long name is "c"; when it is set, the listing is asked for with clearCache=true.
  cmd->BoolFlag("c", 0, false, "clear previously cached snap revisions");
  cmd->run = [](cli::Command& self, const cli::Args&) -> Status {
    // The cache choice is only passed on to the service; this command keeps no cache of its own.
    auto revisions = callSnapRevisions(self.GetBool("c"));
    if (!revisions) return Fail(revisions.error());
    return cli::output::PrintSnapRevisionsList(*revisions);
  };
  return cmd;
}

}  // namespace norvik::cmd::app
