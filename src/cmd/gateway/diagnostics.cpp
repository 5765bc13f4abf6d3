// gateway diagnostics: asks an online gateway to advertise its diagnostic
// information over Bluetooth, or to upload it.
#include "cli/halvora/call.h"
#include "cmd/gateway/commands.h"
#include "marshal/gateway_commands.h"
#include "platform/log.h"
#include "platform/writer.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

// Raw flag values: advertise is empty when the flag was not given, and uploadCount is how many
// times --upload appeared.
struct diagnosticsOptions {
  std::string advertise;
  std::int64_t uploadCount = 0;
};

constexpr const char* kDiagnosticsLong =
    R"(Request diagnostic information from the Gateway. The gateway must be online.

With --upload the gateway collects its diagnostic information and uploads it to
Pellion Halvora, retrying until the upload succeeds or the gateway reboots.

With "--advertise on" the gateway transmits diagnostic information over
Bluetooth periodically for 6 hours, or until "--advertise off". Repeating "on"
starts a new 6-hour interval; "off" to a gateway that is not advertising has no
effect.)";

// The progress lines go straight to the process's standard output, before
// the request is sent; when they cannot be written nothing is sent.
Result<marshal::GatewayDiagnosticsRequest> diagnosticsRequest(const diagnosticsOptions& options) {
  // The checks run in order: nothing given, then repeated --upload, then the advertise value. For
  // example, `--advertise yes --upload` fails on the value, and nothing is printed.
  if (options.advertise.empty() && options.uploadCount == 0) {
    return Fail("at least one of --advertise or --upload must be provided");
  }
  if (options.uploadCount > 1) return Fail("--upload cannot be specified more than once");
  marshal::GatewayDiagnosticsRequest request;
  std::string progress;
  // Only exact lowercase "on" and "off" match; "On" falls through to the error branch.
  if (options.advertise == "on") {
    request.Advertise = true;
    progress += "Turning on diagnostics advertisement over BLE\n";
  } else if (options.advertise == "off") {
    request.Advertise = false;
    progress += "Turning off diagnostics advertisement over BLE\n";
  } else if (!options.advertise.empty()) {
    return Fail("valid --advertise option values are \"on\" or \"off\"");
  }
  if (options.uploadCount == 1) {
    request.Upload = true;
    progress += "Requesting diagnostics upload\n";
  }
  // By this point progress holds at least one line, because a request with neither option was
  // refused above.
  if (Status s = platform::StandardOutput().Write(progress); !s) return Fail(s.error());
  return request;
}

Status callDiagnostics(const std::string& serial,
                       const marshal::GatewayDiagnosticsRequest& request) {
  auto url = urls::GatewaysSerialDiagnostics.Build(serial);
  if (!url) return Fail(url.error());
  // POST with the request as a JSON body; the answer body is not read.
  auto resp = cli::halvora::call("POST", *url, cli::halvora::JSONBody(request));
  if (!resp) return Fail(resp.error());
  return {};
}

}  // namespace

std::unique_ptr<cli::Command> newDiagnosticsCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "diagnostics SERIAL [--advertise [on | off]] [ --upload ]";
  cmd->shortDesc = "Request diagnostic information from the Gateway";
  cmd->longDesc = kDiagnosticsLong;
  cmd->args = gatewayArg();
  cmd->StringFlag("advertise", 0, "",
                  "turn advertisement of diagnostics information via Bluetooth \"on\" or \"off\"");
  // A count flag, so `--upload --upload` gives 2, which diagnosticsRequest refuses.
  cmd->CountFlag("upload", 0, "request upload of diagnostics information to Pellion Halvora");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    diagnosticsOptions options{self.GetString("advertise"), self.GetInt64("upload")};
    auto request = diagnosticsRequest(options);
    if (!request) return Fail(request.error());
    // The request is sent only after it was built and its progress lines were written.
    if (Status s = callDiagnostics(args[0], *request); !s) return s;
    platform::log::Info("Diagnostics command sent to Gateway.");
    return {};
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
