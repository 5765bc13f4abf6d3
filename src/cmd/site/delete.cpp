// site delete: a site, with its gateways moved to another site or left
// without one.
#include "cli/halvora/call.h"
#include "cmd/site/commands.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::site {

namespace {

// Holds the values of the --reassign and --unassign flags.
struct deleteOptions {
  std::string reassign;
  bool unassign = false;
};

// A site to move the gateways to wins over unassigning them.
Status deleteSite(const std::string& name, const deleteOptions& options) {
  // When both flags are given, only reassign is sent. For example, `--reassign B --unassign`
  // yields `?reassign=B`. With neither flag there is no query.
  urls::Route route = urls::SitesName;
  if (!options.reassign.empty()) {
    route = route.WithQueries({{"reassign", options.reassign}});
  } else if (options.unassign) {
    route = route.WithQueries({{"unassign", "true"}});
  }
  auto url = route.Build(name);
  if (!url) return Fail(url.error());
  // Only success or failure of the DELETE matters; the answer is not read.
  auto resp = cli::halvora::call("DELETE", *url);
  if (!resp) return Fail(resp.error());
  return {};
}

}  // namespace

std::unique_ptr<cli::Command> newDeleteCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "delete NAME [--reassign OTHER|--unassign]";
  cmd->shortDesc = "Delete a Site";
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag(
      "reassign", 0, "",
      "The name of the Site to reassign Gateways to, in the event the deleted Site has Gateways");
  cmd->BoolFlag("unassign", 0, false,
                "Verify unassigning Gateways from this Site, before deleting it");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    deleteOptions options{self.GetString("reassign"), self.GetBool("unassign")};
    if (Status s = deleteSite(args[0], options); !s) return s;
    // The message is logged only after the DELETE has succeeded.
    platform::log::Infof("Site '%s' deleted", args[0]);
    return {};
  };
  return cmd;
}

}  // namespace norvik::cmd::site
