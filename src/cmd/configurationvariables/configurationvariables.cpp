// The `configuration-variables` group: the variables the organization
// declares (name, type, whether the value is sensitive), before sites and
// gateways give them values.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/configurationvariables/variable_commands.h"
#include "cmd/groups.h"
#include "marshal/configuration_variables.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::configurationvariables {

namespace {

using cli::Args;
using cli::Command;

// Points the user to the site and gateway commands that give these variables values.
constexpr const char* kListLong =
    "Lists configuration variables. These can be applied to sites and to gateways. See also: "
    "`norvik site add-configuration-variable -h` and `norvik gateway add-configuration-variable "
    "-h`.";

// Fetches the variables the organization declares with one GET on the organization URL and decodes
// the list.
Result<marshal::OrganizationConfigurationVariablesList> callServerOrgConfigVars() {
  auto url = urls::ConfigurationVariablesOrganization.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::OrganizationConfigurationVariablesList>("GET", *url);
}

// The type is the service's to check.
Result<marshal::OrganizationConfigurationVariable> callUpdateOrgConfigVar(
    const marshal::OrganizationConfigurationVariable& variable) {
  // Create posts to the same organization URL that list reads with a GET.
  auto url = urls::ConfigurationVariablesOrganization.Build();
  if (!url) return Fail(url.error());
  // Turning the record into JSON can fail, and when it does nothing is sent.
  auto body = RecordBody(variable);
  if (!body) return Fail(body.error());
  return cli::halvora::callAndDecode<marshal::OrganizationConfigurationVariable>("POST", *url,
                                                                                 *body);
}

// The variable name becomes the last path segment; a name the route builder rejects fails before
// the request, and the answer's body is dropped.
Status callDeleteGwConfigVar(const std::string& name) {
  auto url = urls::ConfigurationVariablesOrganizationName.Build(name);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("DELETE", *url);
  if (!resp) return Fail(resp.error());
  return {};
}

std::unique_ptr<Command> newListCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "list";
  cmd->shortDesc = "Lists configuration variables";
  cmd->longDesc = kListLong;
  cmd->run = [](Command&, const Args&) -> Status {
    auto list = callServerOrgConfigVars();
    if (!list) return Fail(list.error());
    return cli::output::PrintOrganizationConfigurationvariablesList(*list);
  };
  return cmd;
}

// Creates a variable; the service answers the declared variable.
std::unique_ptr<Command> newUpdateCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "create --name CONFNAME --type CONFTYPE [--sensitive]";
  cmd->shortDesc = "Creates a configuration variable.";
  cmd->StringFlag("name", 0, "", "The name of the configuration variable");
  cmd->MarkFlagRequired("name");
  // The valid values appear only in this help; run copies --type into the record without comparing
  // it to them.
  cmd->StringFlag("type", 0, "",
                  "The type of the configuration variable. Valid values are [boolean, number, "
                  "string, array, object]");
  cmd->MarkFlagRequired("type");
  cmd->BoolFlag("sensitive", 0, false,
                "Whether the variable value is sensitive and therefore redacted");
  cmd->run = [](Command& self, const Args&) -> Status {
    // Only Name, Type and Sensitive are set from the flags; every other field of the record keeps
    // its default.
    marshal::OrganizationConfigurationVariable variable;
    variable.Name = self.GetString("name");
    variable.Type = self.GetString("type");
    variable.Sensitive = self.GetBool("sensitive");
    auto created = callUpdateOrgConfigVar(variable);
    if (!created) return Fail(created.error());
    return cli::output::PrintOrganizationConfigurationVariable(*created);
  };
  return cmd;
}

std::unique_ptr<Command> newDeleteCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "delete CONFNAME";
  cmd->shortDesc = "Deletes a configuration variable.";
  // Exactly one argument, the variable name, which is passed straight to the delete route.
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](Command&, const Args& args) -> Status {
    if (Status s = callDeleteGwConfigVar(args[0]); !s) return s;
    // Success is reported only through the log, after the delete call returns.
    platform::log::Infof("ConfigurationVariable '%s' deleted", args[0]);
    return {};
  };
  return cmd;
}

}  // namespace

// Registers list, the create command built by newUpdateCmd, and delete under
// configuration-variables, with the aliases conf-vars and cv.
std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "configuration-variables";
  cmd->aliases = {"conf-vars", "cv"};
  cmd->shortDesc = "Interacts with configuration variables";
  cmd->AddCommand(newListCmd());
  cmd->AddCommand(newUpdateCmd());
  cmd->AddCommand(newDeleteCmd());
  return cmd;
}

}  // namespace norvik::cmd::configurationvariables
