// The `config` group: configuration documents sent to single gateways, and
// the configuration states requested of them.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cli/commands/configuration/examples.h"
#include "cli/commands/configuration/file_body.h"
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/groups.h"
#include "marshal/configuration_state.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::configuration {

namespace files = cli::commands::configuration;
using cli::Args;
using cli::Command;

namespace {

// Shared by create and list-requested so that both show the same --serial help.
constexpr std::string_view kSerialHelp =
    "The serial number of the gateway unit the configuration is for. (required)";
constexpr std::string_view kFilenameHelp = "Filename containing configuration JSON (required)";

// The types list-requested accepts, in the order its help names them.
const std::vector<std::string>& AcceptedTypes() {
  // A function-local static, built on first use, that feeds both the --type help and the check in
  // list-requested, so the list and its order live in one place.
  static const std::vector<std::string> types = {"APP_SET", "TIME", "NETWORK", "EAP_MODE"};
  return types;
}

// Places sep only between items: {"A","B","C"} with ", " gives "A, B, C", one item gives that item
// alone, and an empty list gives an empty text.
std::string Join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

// Sends the file to the configuration-state management of the service, or
// only has it checked, outside the call log; only status 200 is success.
Status callCreateConfiguration(const std::string& serial, const std::string& filename,
                               bool dryRun) {
  // The file is opened first, so a missing or unreadable file fails before any URL is built or any
  // request is sent.
  auto body = files::FileBody::Open(filename);
  if (!body) return Fail(body.error());
  // dryRun is always sent, as "true" or "false", next to the serial, so the service decides
  // whether to only check the file or to apply it.
  auto url =
      urls::Configurations.WithQueries({{"serial", serial}, {"dryRun", dryRun ? "true" : "false"}})
          .Build();
  if (!url) return Fail(url.error());
  // The opened file is streamed as the request body and the response content is dropped; success
  // rests only on the accepted status.
  auto resp = cli::halvora::callDirect(
      "POST", *url, cli::halvora::Options().WithStream(body->Stream()).Accepting({200}));
  if (!resp) return Fail(resp.error());
  return {};
}

Result<std::vector<marshal::ConfigurationState>> callListRequestedConfigurations(
    const std::string& serial, const std::string& type, bool all) {
  // mostRecent=false is added only with --all, and type only when one is given; a call with just
  // the serial asks for the latest state of each type, as the help describes.
  std::map<std::string, std::string> queries = {{"serial", serial}};
  if (all) queries["mostRecent"] = "false";
  if (!type.empty()) queries["type"] = type;
  auto url = urls::Configurations.WithQueries(queries).Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<std::vector<marshal::ConfigurationState>>("GET", *url);
}

// The help is built at run time because the examples come from functions; each example follows a
// blank line and a tab.
std::string CreateLongHelp() {
  return "Configures a gateway from the contents of a JSON file.\n\n"
         "The format of configuration files is described in the Pellion Halvora documentation. "
         "Halvora manages app set, time, network and EAP mode configurations for gateways whose "
         "agent revision supports configuration states, whether or not the gateway is online "
         "when the configuration is sent.\n\n"
         "The \"default-ethernet-dhcp\" connection of network configurations cannot be changed; "
         "including it in the file is an error.\n\n"
         "Examples:\n\n\t" +
         files::AppSetExample() + "\n\n\t" + files::TimeExample() + "\n\n\t" +
         files::NetworkExample() + "\n\n\t" + files::EAPModeExample() + "\n";
}

constexpr std::string_view kListRequestedLongHelp =
    "Retrieves the configuration states requested for a gateway.\n\n"
    "By default only the most recent configuration of each type is listed. With --all every "
    "requested configuration of the type given with --type is listed; --all needs --type.\n\n"
    "Configuration states are only stored for gateways and organizations that have the "
    "configuration-states feature enabled. Without it, requested configurations are sent to the "
    "gateway and not stored.";

// Takes no positional arguments; serial and filename are required flags, so run reads them without
// checking whether they were given.
std::unique_ptr<Command> newCreateCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "create --serial SERIAL_NUMBER --filename FILENAME [--dry-run]";
  cmd->shortDesc = "Send an app set, time, network, or EAP mode command to a gateway";
  cmd->longDesc = CreateLongHelp();
  cmd->args = cli::ExactArgs(0);
  cmd->StringFlag("serial", 0, "", std::string(kSerialHelp));
  cmd->MarkFlagRequired("serial");
  cmd->StringFlag("filename", 0, "", std::string(kFilenameHelp));
  cmd->MarkFlagRequired("filename");
  cmd->BoolFlag("dry-run", 0, false,
                "Only check the validity of the form of the configuration JSON given the "
                "configuration type without performing the configuration operation.");
  cmd->run = [](Command& c, const Args&) -> Status {
    // Read once and used for both the dryRun query and the choice of success message.
    const bool dryRun = c.GetBool("dry-run");
    if (Status s = callCreateConfiguration(c.GetString("serial"), c.GetString("filename"), dryRun);
        !s) {
      return s;
    }
    // The two messages differ because a dry run only validated the file, while a real send may
    // reach the gateway later.
    if (dryRun) {
      platform::log::Info("Successfully validated settings for gateway configuration");
    } else {
      platform::log::Info(
          "Successfully sent configuration to Halvora. Gateway may not update immediately.");
    }
    return {};
  };
  return cmd;
}

std::unique_ptr<Command> newListRequestedCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "list-requested --serial SERIAL --type CONFIG_TYPE [--all]";
  cmd->shortDesc = "Retrieve the requested configuration state(s) for a gateway";
  cmd->longDesc = std::string(kListRequestedLongHelp);
  cmd->args = cli::ExactArgs(0);
  cmd->StringFlag("serial", 0, "", std::string(kSerialHelp));
  cmd->MarkFlagRequired("serial");
  // The valid values in the help come from AcceptedTypes, so a type added there shows up in the
  // help and passes the check together.
  cmd->StringFlag("type", 0, "",
                  platform::Sprintf("The type of configuration. Valid values are %s.\n",
                                    Join(AcceptedTypes(), ", ")));
  cmd->BoolFlag("all", 0, false,
                "False by default. If set to true, return all requested configurations of the "
                "requested type.");
  cmd->run = [](Command& c, const Args&) -> Status {
    const std::string type = c.GetString("type");
    const bool all = c.GetBool("all");
    // --all without --type fails before any request, which enforces the help's rule that --all
    // needs --type.
    if (all && type.empty()) return Fail("When using --all, you must specify a --type");
    // The match is exact and case-sensitive: "time" fails and the error lists APP_SET, TIME,
    // NETWORK, EAP_MODE, while an empty type skips the check entirely.
    if (!type.empty() &&
        std::find(AcceptedTypes().begin(), AcceptedTypes().end(), type) == AcceptedTypes().end()) {
      return Failf("Invalid type %s. Valid types are %s", type, Join(AcceptedTypes(), ", "));
    }
    auto states = callListRequestedConfigurations(c.GetString("serial"), type, all);
    if (!states) return Fail(states.error());
    return cli::output::PrintGatewayConfigurationsList(*states);
  };
  return cmd;
}

}  // namespace

std::unique_ptr<Command> NewCommand() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "config";
  cmd->aliases = {"configuration", "c"};
  cmd->shortDesc = "Interacts with configurations for gateways in your organization";
  cmd->AddCommand(newCreateCmd());
  cmd->AddCommand(newListRequestedCmd());
  return cmd;
}

}  // namespace norvik::cmd::configuration
