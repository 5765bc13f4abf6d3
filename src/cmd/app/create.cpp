// app create and app delete: registering an app name, removing a revision.
#include <tuple>

#include "cli/halvora/call.h"
#include "cmd/app/commands.h"
#include "platform/log.h"
#include "platform/record.h"
#include "urls/catalogue.h"

namespace norvik::cmd::app {

namespace {

// The registration body.
struct request {
  // Body of the registration POST; each F entry below pairs a member with the key it is written
  // under, so the JSON reads {"name": ..., "dryRun": ...}.
  std::string Name;
  bool DryRun = false;

  static constexpr std::string_view kFmtPackage = "app";
  static constexpr std::string_view kFmtName = "request";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Name", "name", &request::Name),
                 platform::record::F("DryRun", "dryRun", &request::DryRun)};
};

// Only success matters here: the answer body is not read, and a failed URL build or call is passed
// up unchanged.
Status callCreateApp(const std::string& name, bool dryRun) {
  auto url = urls::Apps.Build();
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("POST", *url, cli::halvora::JSONBody(request{name, dryRun}));
  if (!resp) return Fail(resp.error());
  return {};
}

Status callDeleteRevision(const std::string& name, const std::string& revision) {
  // Both parts go into the URL as given; the revision is not checked to be a number.
  auto url = urls::AppsNameRevisionsRevision.Build(name, revision);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("DELETE", *url);
  if (!resp) return Fail(resp.error());
  return {};
}

}  // namespace

std::unique_ptr<cli::Command> newCreateCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "create APP_NAME [--dry-run]";
  cmd->shortDesc = "Adds a new app to your organization";
  cmd->args = cli::ExactArgs(1);
  cmd->BoolFlag("dry-run", 0, false, "Check name availability without reserving it");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    const std::string& name = args[0];
    // ExactArgs(1) already ensures there is one argument, so this only catches an empty one such
    // as ''.
    if (Status s = requireAppName(name); !s) return s;
    const bool dryRun = self.GetBool("dry-run");
    // A dry run sends the same POST with DryRun set to true; only the closing message differs.
    if (Status s = callCreateApp(name, dryRun); !s) return s;
    if (dryRun) {
      platform::log::Infof("App name %v is available.", name);
    } else {
      platform::log::Infof("App %v registered.", name);
    }
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newDeleteCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "delete APP_NAME --revision REVISION";
  cmd->shortDesc = "Deletes an app revision from your organization";
  cmd->hidden = true;
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("revision", 0, "", "app revision number (required)");
  // The revision has no useful default, so the flag is marked as one the command needs.
  cmd->MarkFlagRequired("revision");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    const std::string& name = args[0];
    // Same empty-name check as create, since ExactArgs alone lets '' through.
    if (Status s = requireAppName(name); !s) return s;
    if (Status s = callDeleteRevision(name, self.GetString("revision")); !s) return s;
    platform::log::Infof("App '%v' deleted.", name);
    return {};
  };
  return cmd;
}

}  // namespace norvik::cmd::app
