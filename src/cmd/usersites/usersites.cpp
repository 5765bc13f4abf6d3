// The usersites group: which sites a user of the organization may reach.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/groups.h"
#include "marshal/user.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::usersites {

namespace {

// Both add and remove register and read the flag under this one name, so renaming it changes both
// commands.
constexpr const char* kSiteFlag = "site";
constexpr const char* kSiteHelp = "Site Name (required)";

// The service grants and withdraws access with 204 and nothing else.
constexpr int kChanged = 204;
// The status the list call passes to Expecting, where grant and withdraw pass kChanged.
constexpr int kListed = 200;

// An empty site would ask the service to grant or withdraw a site without a
// name; it is refused before anything is sent.
Status requireSite(const std::string& site) {
  if (site.empty()) return Fail("a site is required: give its name with --site");
  return {};
}

// Shared by add and remove, which differ only in the method. The site is checked before the URL is
// built, so an empty --site fails with no request sent; a URL that cannot be built or a call that
// fails comes back as a failed Status, and no response body is read.
Status callSiteAccess(const std::string& method, const std::string& email,
                      const std::string& site) {
  if (Status s = requireSite(site); !s) return s;
  auto url = urls::Usersites.WithQueries({{"email", email}, {"site", site}}).Build();
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call(method, *url, cli::halvora::Options().Expecting(kChanged));
  if (!resp) return Fail(resp.error());
  return {};
}

Status callAddUserToSite(const std::string& email, const std::string& site) {
  return callSiteAccess("PUT", email, site);
}

Status callRemoveUserFromSite(const std::string& email, const std::string& site) {
  return callSiteAccess("DELETE", email, site);
}

// Sends only the email and decodes the 200 body into a UserSitesList; a body that does not decode
// fails with "error unmarshaling response" and the decoder's message.
Result<marshal::UserSitesList> callListUserSites(const std::string& email) {
  auto url = urls::Usersites.WithQueries({{"email", email}}).Build();
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("GET", *url, cli::halvora::Options().Expecting(kListed));
  if (!resp) return Fail(resp.error());
  auto sites = cli::halvora::DecodeBody<marshal::UserSitesList>(*resp);
  if (!sites) return Failf("error unmarshaling response: %s", sites.error().Message());
  return sites;
}

std::unique_ptr<cli::Command> newAddCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "add EMAIL --site SITE";
  cmd->shortDesc = "Adds a user to a site";
  // The single positional argument is the email, read as args[0] in run.
  cmd->args = cli::ExactArgs(1);
  // The flag defaults to empty, so leaving out --site gets past flag parsing and fails in
  // requireSite.
  cmd->StringFlag(kSiteFlag, 0, "", kSiteHelp);
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    const std::string site = self.GetString(kSiteFlag);
    if (Status s = callAddUserToSite(args[0], site); !s) return s;
    // Reached only after the call succeeded; a failure returns before it.
    platform::log::Infof("User '%+v' successfully added to site '%s'", args[0], site);
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newRemoveCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "remove EMAIL --site SITE";
  cmd->shortDesc = "Removes a user from a site";
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag(kSiteFlag, 0, "", kSiteHelp);
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    const std::string site = self.GetString(kSiteFlag);
    if (Status s = callRemoveUserFromSite(args[0], site); !s) return s;
    platform::log::Infof("User '%+v' successfully removed from site '%s'", args[0], site);
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list EMAIL";
  cmd->shortDesc = "lists the sites a user has access to";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto sites = callListUserSites(args[0]);
    if (!sites) return Fail(sites.error());
    // The email goes to the printer along with the sites.
    return cli::output::PrintUserSitesList(sites->Sites, args[0]);
  };
  return cmd;
}

}  // namespace

// The group's public entry point: it attaches the three subcommands built above, and "us" also
// reaches it.
std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "usersites";
  cmd->aliases = {"us"};
  cmd->shortDesc = "Interact with User Site Assignments";
  cmd->AddCommand(newAddCmd());
  cmd->AddCommand(newRemoveCmd());
  cmd->AddCommand(newListCmd());
  return cmd;
}

}  // namespace norvik::cmd::usersites
