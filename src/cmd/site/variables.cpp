// site add-, update-, remove-, list- and batch-configuration-variable: the
// values of the organization's variables at one site. Changes wait for the
// site's maintenance window unless the user overrides it.
#include "cmd/site/variables.h"

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/configurationvariables/variable_commands.h"
#include "marshal/configuration_variables.h"
#include "platform/log.h"
#include "shared/secrets/redactor.h"
#include "urls/catalogue.h"

namespace norvik::cmd::site {

namespace {

using cli::Args;
using cli::Command;
using marshal::SiteConfigurationVariable;
using marshal::SiteConfigurationVariablesList;
namespace vars = configurationvariables;

// Builds the site's collection URL, fails before any request if that build fails, then issues a
// GET and decodes the whole list.
Result<SiteConfigurationVariablesList> callListSiteConfigVars(const std::string& site) {
  auto url = urls::ConfigurationVariablesSiteSiteName.Build(site);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<SiteConfigurationVariablesList>("GET", *url);
}

// Shared by create and update, which differ only in the HTTP method; the URL and body are both
// built before anything is sent, so either failure stops the call.
Result<SiteConfigurationVariable> sendSiteConfigVar(const std::string& method,
                                                    const std::string& site,
                                                    const SiteConfigurationVariable& variable,
                                                    bool overrideMaintenanceWindow) {
  // WithOverride wraps the URL template so the override flag travels with the request; Build then
  // fills in the site.
  auto url = vars::WithOverride(urls::ConfigurationVariablesSiteSiteName, overrideMaintenanceWindow)
                 .Build(site);
  if (!url) return Fail(url.error());
  auto body = vars::RecordBody(variable);
  if (!body) return Fail(body.error());
  return cli::halvora::callAndDecode<SiteConfigurationVariable>(method, *url, *body);
}

Result<SiteConfigurationVariable> callCreateSiteConfigVar(const std::string& site,
                                                          const SiteConfigurationVariable& variable,
                                                          bool overrideMaintenanceWindow) {
  // POST adds a new variable at the site; the service's stored record is returned for printing.
  return sendSiteConfigVar("POST", site, variable, overrideMaintenanceWindow);
}

Result<SiteConfigurationVariable> callUpdateSiteConfigVar(const std::string& site,
                                                          const SiteConfigurationVariable& variable,
                                                          bool overrideMaintenanceWindow) {
  // PUT sends the same body as create, so the record read from the flags has identical shape in
  // both.
  return sendSiteConfigVar("PUT", site, variable, overrideMaintenanceWindow);
}

// The answer's body says nothing the command needs.
Status callDeleteSiteConfigVar(const std::string& site, const std::string& name,
                               bool overrideMaintenanceWindow) {
  // Unlike create and update, the variable's name is a path segment here, filled after the site.
  auto url =
      vars::WithOverride(urls::ConfigurationVariablesSiteSiteNameName, overrideMaintenanceWindow)
          .Build(site, name);
  if (!url) return Fail(url.error());
  // Only success or failure of the call matters; the response itself is discarded.
  auto resp = cli::halvora::call("DELETE", *url);
  if (!resp) return Fail(resp.error());
  return {};
}

Result<SiteConfigurationVariablesList> callGwBatchUpdate(const std::string& site,
                                                         const std::string& filename,
                                                         bool overrideMaintenanceWindow) {
  // Reading the file and sending its contents are left to SendBatch; the result is the list the
  // service returns, decoded as a site list.
  return vars::SendBatch<SiteConfigurationVariablesList>(
      vars::WithOverride(urls::ConfigurationVariablesSiteSiteNameBatch, overrideMaintenanceWindow),
      site, filename);
}

// The record of add and update from the flags; type and sensitivity are the
// organization's declaration, left for the service to fill in.
Result<SiteConfigurationVariable> variableFromFlags(Command& self) {
  // The value text is parsed before the record is built, so a bad value stops add or update before
  // any request.
  auto value = vars::ParseValue(self.GetString(vars::kValueFlag));
  if (!value) return Fail(value.error());
  SiteConfigurationVariable variable;
  variable.Name = self.GetString(vars::kNameFlag);
  variable.Value = std::move(*value);
  // Required comes from a boolean flag whose default is false, so omitting it sends false rather
  // than leaving it out.
  variable.Required = self.GetBool(vars::kRequiredFlag);
  return variable;
}

// The value may be a secret (the client cannot tell whether the variable is
// sensitive), so the record in the debug line shows its redaction marker.
void debugVariable(const SiteConfigurationVariable& variable) {
  // Returns before the copy and the hash when debug logging is off, so normal runs pay for
  // neither.
  if (!platform::log::DebugEnabled()) return;
  platform::log::Debugf("value passed in is type %s", variable.Value.TypeName());
  // A copy, so the caller's record keeps the real value for the request that follows.
  SiteConfigurationVariable shown = variable;
  // A null value is left null, so the log still shows when no value was given.
  if (!shown.Value.IsNull()) {
    shown.Value = marshal::VariableValue::FromString(shared::secrets::HashRedact(variable.Value));
  }
  platform::log::Debugf("%+v", shown);
}

// Shared setup for add and update: one positional SITENAME read as args[0], the name flags, the
// required flag and the override flag; the caller sets the run function.
std::unique_ptr<Command> newValueCmd(std::string use, std::string alias, std::string shortDesc) {
  auto cmd = std::make_unique<Command>();
  cmd->use = std::move(use);
  cmd->aliases = {std::move(alias)};
  cmd->shortDesc = std::move(shortDesc);
  cmd->args = cli::ExactArgs(1);
  vars::AddNameFlags(*cmd, true);
  cmd->BoolFlag(vars::kRequiredFlag, 0, false, vars::kRequiredHelp);
  vars::AddOverrideFlag(*cmd);
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> newAddConfigurationVariableCmd() {
  auto cmd = newValueCmd(
      "add-configuration-variable SITENAME --name CONFNAME --value CONFVALUE "
      "--required",
      "add-cv", "Adds a configuration variable to a site");
  // Order matters: the record is built from flags, logged, sent with POST, and only a successful
  // answer is printed.
  cmd->run = [](Command& self, const Args& args) -> Status {
    auto variable = variableFromFlags(self);
    if (!variable) return Fail(variable.error());
    // Logged before the request, so the redacted record appears in the debug output even when the
    // call fails.
    debugVariable(*variable);
    auto added = callCreateSiteConfigVar(args[0], *variable, self.GetBool(vars::kOverrideFlag));
    if (!added) return Fail(added.error());
    return cli::output::PrintSiteConfigurationVariable(*added);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newUpdateConfigurationVariableCmd() {
  auto cmd = newValueCmd(
      "update-configuration-variable SITENAME --name CONFNAME --value "
      "CONFVALUE --required",
      "update-cv", "Updates a configuration variable on a site");
  // Same flow as add, sent with PUT, but without the debug line.
  cmd->run = [](Command& self, const Args& args) -> Status {
    auto variable = variableFromFlags(self);
    if (!variable) return Fail(variable.error());
    auto updated = callUpdateSiteConfigVar(args[0], *variable, self.GetBool(vars::kOverrideFlag));
    if (!updated) return Fail(updated.error());
    return cli::output::PrintSiteConfigurationVariable(*updated);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newRemoveConfigurationVariableCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "remove-configuration-variable SITENAME --name CONFNAME";
  cmd->aliases = {"rm-cv"};
  cmd->shortDesc = "Removes a configuration variable from a site";
  cmd->args = cli::ExactArgs(1);
  vars::AddNameFlags(*cmd, false);
  vars::AddOverrideFlag(*cmd);
  // Only --name and the override flag are read; remove takes no value or required flag.
  cmd->run = [](Command& self, const Args& args) -> Status {
    const std::string name = self.GetString(vars::kNameFlag);
    if (Status s = callDeleteSiteConfigVar(args[0], name, self.GetBool(vars::kOverrideFlag)); !s) {
      return s;
    }
    // Logged only after the DELETE succeeded, since a failed status returns earlier.
    platform::log::Infof("Configuration variable '%s' removed from site %s", name, args[0]);
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newListConfigurationVariablesCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "list-configuration-variables SITENAME";
  cmd->aliases = {"list-cvs", "ls-cv"};
  cmd->shortDesc = "List configuration variables assigned to a site";
  cmd->args = cli::ExactArgs(1);
  // The command object is unused; the only input is the site name.
  cmd->run = [](Command&, const Args& args) -> Status {
    auto list = callListSiteConfigVars(args[0]);
    if (!list) return Fail(list.error());
    return cli::output::PrintSiteConfigurationVariablesList(*list);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newBatchConfigurationVariableCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "batch-configuration-variable SITENAME --filename FILENAME";
  cmd->aliases = {"batch-cv"};
  cmd->shortDesc = "Creates/Updates or deletes configuration variables for a site in a batch";
  // The long help embeds an example built from the batch-update type, so the example follows that
  // type's fields.
  cmd->longDesc =
      vars::BatchLongHelp("Site", "postsiteconfigurationvariablebatch",
                          vars::BatchExample<marshal::SiteConfigurationVariableBatchUpdate>());
  cmd->args = cli::ExactArgs(1);
  vars::AddFilenameFlag(*cmd);
  vars::AddOverrideFlag(*cmd);
  cmd->run = [](Command& self, const Args& args) -> Status {
    // Both flags are read when the command runs, after parsing, and passed straight to the batch
    // call.
    auto list = callGwBatchUpdate(args[0], self.GetString(vars::kFilenameFlag),
                                  self.GetBool(vars::kOverrideFlag));
    if (!list) return Fail(list.error());
    return cli::output::PrintSiteConfigurationVariablesList(*list);
  };
  return cmd;
}

}  // namespace norvik::cmd::site
