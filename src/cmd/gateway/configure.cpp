/*
 * Builds `gateway configure`, which sends a JSON file as the body of a PUT to a gateway's config
 * route. The file is opened before the URL is built and is handed over as a stream rather than as
 * a string. The long help embeds ExampleGatewayConfig rendered as indented JSON, so changing the
 * example changes the help text.
 */
#include "cmd/gateway/configure.h"

#include "cli/commands/configuration/examples.h"
#include "cli/commands/configuration/file_body.h"
#include "cli/halvora/call.h"
#include "cli/validators/validators.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace configuration = cli::commands::configuration;
using cli::Args;
using cli::Command;

namespace {

// Sends the file to the gateway's configuration route, outside the call log;
// only status 200 is success.
Status callConfigureGateway(const std::string& serial, const std::string& filename) {
  // Opening the file first means a missing or unreadable file fails before any URL is built or
  // request sent.
  auto body = configuration::FileBody::Open(filename);
  if (!body) return Fail(body.error());
  auto url = urls::GatewaysSerialConfig.Build(serial);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::callDirect(
      "PUT", *url, cli::halvora::Options().WithStream(body->Stream()).Accepting({200}));
  if (!resp) return Fail(resp.error());
  return {};
}

std::string ConfigureLongHelp() {
  // If the example cannot be rendered, the help is still built, with an empty example instead of a
  // failure.
  auto example = platform::record::TryToJsonIndented(ExampleGatewayConfig(), "  ");
  return "Sends configuration information to a Gateway based on the contents of a JSON file.\n\n"
         "The format of the file is described in the Pellion Halvora documentation. An "
         "example:\n\n\t" +
         configuration::IndentForHelp(example ? *example : std::string()) +
         "\n\nSetting the NTP server requires a reboot of the gateway, which happens "
         "immediately after the command is processed.";
}

}  // namespace

// Map entries are created through operator[]; the keys are the app and connection names that
// appear in the example.
marshal::GatewayConfig ExampleGatewayConfig() {
  marshal::GatewayConfig config;
  config.Apps["my-app"].Values = {{"parameter.name", "value"},
                                  {"password", "example-password"},
                                  {"extra.logging.enabled", false}};
  config.Apps["my-other-app"].Values = {{"worker.count", 33}};

  config.Network.Region = "CN";
  // Only the optional parts that are emplaced are set: the Wi-Fi connection has no cellular part,
  // and the cellular one has no wireless part.
  marshal::NetworkConnection wifi;
  wifi.Wireless.emplace();
  wifi.Wireless->SSID = "office";
  wifi.Wireless->Security.emplace();
  wifi.Wireless->Security->Password = "example-wifi-password";
  config.Network.Connections["office-wifi"] = wifi;
  marshal::NetworkConnection cell;
  cell.Cellular.emplace();
  cell.Cellular->Username = "example-user";
  cell.Cellular->Password = "example-cellular-password";
  cell.Cellular->APN = "internet.example.com";
  config.Network.Connections["cell-network"] = cell;

  config.Time.NTP.Server = "ntp1.example.com";
  config.Time.NTP.Backup = "ntp2.example.com";
  config.Time.Zone = "America/Los_Angeles";
  return config;
}

std::unique_ptr<Command> newConfigureCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "configure SERIAL_NUMBER --filename FILENAME";
  cmd->shortDesc = "Sends configuration information to a Gateway";
  // The help is built once, when the command is created, not each time help is shown.
  cmd->longDesc = ConfigureLongHelp();
  // Checks the single argument with GatewayAsOnlyArg, the same check that gatewayArg wraps.
  cmd->args = [](Command&, const Args& args) { return cli::validators::GatewayAsOnlyArg(args); };
  cmd->StringFlag("filename", 0, "", "Filename containing configuration JSON (required)");
  cmd->MarkFlagRequired("filename");
  cmd->run = [](Command& c, const Args& args) -> Status {
    if (Status s = callConfigureGateway(args[0], c.GetString("filename")); !s) return s;
    platform::log::Info("Configuration sent to Gateway.");
    return {};
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
