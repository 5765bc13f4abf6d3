// gateway add-, update-, remove-, list- and batch-configuration-variable: the
// values of the organization's variables on one gateway. Changes wait for the
// maintenance window unless the user overrides it.
#include "cmd/gateway/variables.h"

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cli/validators/validators.h"
#include "cmd/configurationvariables/variable_commands.h"
#include "cmd/gateway/commands.h"
#include "marshal/configuration_variables.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

using cli::Args;
using cli::Command;
using marshal::GatewayConfigurationVariable;
using marshal::GatewayConfigurationVariablesList;
namespace vars = configurationvariables;

// Listing sends no override query, unlike the writing calls below.
Result<GatewayConfigurationVariablesList> callServerGwConfigVars(const std::string& serial) {
  auto url = urls::ConfigurationVariablesGatewaySerial.Build(serial);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<GatewayConfigurationVariablesList>("GET", *url);
}

// Shared by create (POST) and update (PUT): the route and body are the same, and only the method
// differs. vars::WithOverride adds the override query before Build, and the answer is decoded as
// the stored variable.
Result<GatewayConfigurationVariable> sendGatewayConfigVar(
    const std::string& method, const std::string& serial,
    const GatewayConfigurationVariable& variable, bool overrideMaintenanceWindow) {
  auto url =
      vars::WithOverride(urls::ConfigurationVariablesGatewaySerial, overrideMaintenanceWindow)
          .Build(serial);
  if (!url) return Fail(url.error());
  // Encoding is checked only after the URL has built; either failure returns before any request is
  // sent.
  auto body = vars::RecordBody(variable);
  if (!body) return Fail(body.error());
  return cli::halvora::callAndDecode<GatewayConfigurationVariable>(method, *url, *body);
}

// POST creates the variable's value on this gateway.
Result<GatewayConfigurationVariable> callCreateGatewayConfigVar(
    const std::string& serial, const GatewayConfigurationVariable& variable,
    bool overrideMaintenanceWindow) {
  return sendGatewayConfigVar("POST", serial, variable, overrideMaintenanceWindow);
}

// PUT sends the same record to replace the existing value.
Result<GatewayConfigurationVariable> callUpdateGatewayConfigVar(
    const std::string& serial, const GatewayConfigurationVariable& variable,
    bool overrideMaintenanceWindow) {
  return sendGatewayConfigVar("PUT", serial, variable, overrideMaintenanceWindow);
}

// The answer's body says nothing the command needs.
Status callDeleteGwConfigVar(const std::string& serial, const std::string& name,
                             bool overrideMaintenanceWindow) {
  // The name is a second path part, built after the serial; the override query is added just as
  // for add and update.
  auto url =
      vars::WithOverride(urls::ConfigurationVariablesGatewaySerialName, overrideMaintenanceWindow)
          .Build(serial, name);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("DELETE", *url);
  if (!resp) return Fail(resp.error());
  return {};
}

// Reading, parsing and sending the file are left to vars::SendBatch. This function adds only the
// gateway batch route with the override, and the serial.
Result<GatewayConfigurationVariablesList> callGwBatchUpdate(const std::string& serial,
                                                            const std::string& filename,
                                                            bool overrideMaintenanceWindow) {
  return vars::SendBatch<GatewayConfigurationVariablesList>(
      vars::WithOverride(urls::ConfigurationVariablesGatewaySerialBatch, overrideMaintenanceWindow),
      serial, filename);
}

// The record of add and update from the flags; type and sensitivity are the
// organization's declaration, left for the service to fill in.
Result<GatewayConfigurationVariable> variableFromFlags(Command& self) {
  // The value flag's text goes through vars::ParseValue, and a parse error ends the command before
  // any request, so no half-built record is sent.
  auto value = vars::ParseValue(self.GetString(vars::kValueFlag));
  if (!value) return Fail(value.error());
  GatewayConfigurationVariable variable;
  variable.Name = self.GetString(vars::kNameFlag);
  variable.Value = std::move(*value);
  return variable;
}

// Remove counts its arguments with a message of its own before the serial
// check.
cli::ArgsCheck removeArgs() {
  // With two arguments the count message is returned and ValidateGatewaySerial is not called. With
  // exactly one argument, the result is whatever the serial validator returns.
  return [](Command&, const Args& args) -> Status {
    if (args.size() != 1) return Fail("Incorrect number of argument provided");
    return cli::validators::ValidateGatewaySerial(args[0]);
  };
}

// Common shape of add and update: usage, one alias, the gateway argument check, the name flags and
// the override flag. The caller sets run.
std::unique_ptr<Command> newValueCmd(std::string use, std::string alias, std::string shortDesc) {
  auto cmd = std::make_unique<Command>();
  cmd->use = std::move(use);
  cmd->aliases = {std::move(alias)};
  cmd->shortDesc = std::move(shortDesc);
  cmd->args = gatewayArg();
  vars::AddNameFlags(*cmd, true);
  vars::AddOverrideFlag(*cmd);
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> newAddConfigurationVariableCmd() {
  auto cmd = newValueCmd("add-configuration-variable SERIAL --name CONFNAME --value CONFVALUE",
                         "add-cv", "Adds a configuration variable to a gateway");
  // Builds the record before any request, sends it with the override flag read from the command,
  // and prints the service's answer rather than the flags.
  cmd->run = [](Command& self, const Args& args) -> Status {
    auto variable = variableFromFlags(self);
    if (!variable) return Fail(variable.error());
    auto added = callCreateGatewayConfigVar(args[0], *variable, self.GetBool(vars::kOverrideFlag));
    if (!added) return Fail(added.error());
    return cli::output::PrintGatewayConfigurationVariable(*added);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newUpdateConfigurationVariableCmd() {
  auto cmd = newValueCmd("update-configuration-variable SERIAL --name CONFNAME --value CONFVALUE",
                         "update-cv", "Updates a configuration variable on a gateway");
  // Same order as add, but the record goes out with PUT.
  cmd->run = [](Command& self, const Args& args) -> Status {
    auto variable = variableFromFlags(self);
    if (!variable) return Fail(variable.error());
    auto updated =
        callUpdateGatewayConfigVar(args[0], *variable, self.GetBool(vars::kOverrideFlag));
    if (!updated) return Fail(updated.error());
    return cli::output::PrintGatewayConfigurationVariable(*updated);
  };
  return cmd;
}

// Built by hand rather than with newValueCmd: it uses removeArgs, passes false to AddNameFlags and
// has no value parsing.
std::unique_ptr<cli::Command> newRemoveConfigurationVariableCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "remove-configuration-variable SERIAL --name CONFNAME";
  cmd->aliases = {"rm-cv"};
  cmd->shortDesc = "Removes a configuration variable from a gateway";
  cmd->args = removeArgs();
  vars::AddNameFlags(*cmd, false);
  vars::AddOverrideFlag(*cmd);
  cmd->run = [](Command& self, const Args& args) -> Status {
    // Kept in a local so that the log line names the variable that was sent for deletion.
    const std::string name = self.GetString(vars::kNameFlag);
    if (Status s = callDeleteGwConfigVar(args[0], name, self.GetBool(vars::kOverrideFlag)); !s) {
      return s;
    }
    // Logged only after the DELETE succeeded. A failure returns its status and nothing is logged.
    platform::log::Infof("ConfigurationVariable '%s' deleted from gateway %s", name, args[0]);
    return {};
  };
  return cmd;
}

// No override flag here, since listing changes nothing.
std::unique_ptr<cli::Command> newListConfigurationVariablesCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "list-configuration-variables SERIAL";
  cmd->aliases = {"list-cvs", "ls-cv"};
  cmd->shortDesc = "List configuration variables assigned to a gateway";
  cmd->args = gatewayArg();
  cmd->run = [](Command&, const Args& args) -> Status {
    auto list = callServerGwConfigVars(args[0]);
    if (!list) return Fail(list.error());
    return cli::output::PrintGatewayConfigurationVariablesList(*list);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newBatchConfigurationVariableCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "batch-configuration-variable SERIAL --filename FILENAME";
  cmd->aliases = {"batch-cv"};
  cmd->shortDesc = "Creates/Updates or deletes configuration variables for a gateway in a batch";
  // The long help is the shared batch text, filled with the gateway's name, an operation
  // identifier and an example generated from the gateway batch update record type.
  cmd->longDesc =
      vars::BatchLongHelp("Gateway", "postgatewayconfigurationvariablebatch",
                          vars::BatchExample<marshal::GatewayConfigurationVariableBatchUpdate>());
  cmd->args = gatewayArg();
  vars::AddFilenameFlag(*cmd);
  vars::AddOverrideFlag(*cmd);
  cmd->run = [](Command& self, const Args& args) -> Status {
    // Prints the list the service answers, which shows the variables after the batch rather than
    // the file's contents.
    auto list = callGwBatchUpdate(args[0], self.GetString(vars::kFilenameFlag),
                                  self.GetBool(vars::kOverrideFlag));
    if (!list) return Fail(list.error());
    return cli::output::PrintGatewayConfigurationVariablesList(*list);
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
