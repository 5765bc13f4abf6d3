// The device group: the Bluetooth devices that gateways see, listed for a
// gateway, a site or the whole organization, and one device with its health.
#include "model/device.h"

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/groups.h"
#include "model/health.h"
#include "platform/format.h"
#include "platform/writer.h"
#include "urls/catalogue.h"

namespace norvik::cmd::device {

namespace {

// The list command's three selectors; callListDevices enforces that exactly one of them is set.
struct listParams {
  std::string site;
  std::string gateway;
  bool organization = false;
};

template <class Context>
Result<cli::output::DevicesList> callDevices(const Result<std::string>& url) {
  if (!url) return Fail(url.error());
  auto context = cli::halvora::callAndDecode<Context>("GET", *url);
  if (!context) return Fail(context.error());
  return cli::output::DevicesList(std::move(*context));
}

// Exactly one of the three selects the list; the serial and the site name go
// to the service unchecked.
Result<cli::output::DevicesList> callListDevices(const listParams& params) {
  // The organization flag is checked first, so --org together with --site or --gateway fails
  // before any request.
  if (params.organization) {
    if (!params.site.empty() || !params.gateway.empty()) {
      return Fail("'organization' flag incompatible with 'site' or 'gateway' flag");
    }
    return callDevices<model::OrgDevicesContext>(urls::Devices.Build());
  }
  if (!params.site.empty()) {
    // Site together with gateway fails here; organization is already ruled out by the branch
    // above, though the message also names it.
    if (!params.gateway.empty()) {
      return Fail("'site' flag incompatible with 'gateway' or 'organization' flag");
    }
    return callDevices<model::SiteDevicesContext>(urls::DevicesSiteSite.Build(params.site));
  }
  // Reached only when organization and site are both unset, so gateway alone needs no conflict
  // check.
  if (!params.gateway.empty()) {
    return callDevices<model::GWDevicesContext>(urls::DevicesGatewayGateway.Build(params.gateway));
  }
  // Reached when no selector is set, so no request is made.
  return Fail("exactly one of the 'organization', 'site' or 'gateway' flags must be used");
}

// Fetches one device by its ID and decodes it with its context.
Result<model::DeviceContext> callDeviceInfo(const std::string& id) {
  auto url = urls::DevicesDeviceID.Build(id);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<model::DeviceContext>("GET", *url);
}

// A body that does not decode fails with the decoder's own error.
Result<model::DeviceHealth> callDeviceHealth(const std::string& id) {
  auto url = urls::DevicesDeviceIDHealth.Build(id);
  // When the URL cannot be built, the error is also written to standard output, and the result of
  // that write is ignored.
  if (!url) {
    (void)platform::StandardOutput().Write(
        platform::Sprintf("error building url: %v \n", url.error()));
    return Fail(url.error());
  }
  // The call and the decoding are separate steps, so a failed call fails here before any decoding
  // is tried.
  auto resp = cli::halvora::call("GET", *url);
  if (!resp) return Fail(resp.error());
  return cli::halvora::DecodeBody<model::DeviceHealth>(*resp);
}

std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = std::make_unique<cli::Command>();
  // None of the flags is marked required; the exactly-one rule is enforced in callListDevices
  // instead.
  cmd->use = "list [--gateway SERIAL | --site SITE | --org] ";
  cmd->shortDesc = "Lists the devices for the given entity";
  cmd->StringFlag("site", 0, "", "Halvora Site Name");
  cmd->StringFlag("gateway", 0, "", "Halvora Gateway Serial");
  cmd->BoolFlag("org", 0, false, "List All Devices for Org");
  cmd->run = [](cli::Command& self, const cli::Args&) -> Status {
    listParams params{self.GetString("site"), self.GetString("gateway"), self.GetBool("org")};
    auto devices = callListDevices(params);
    if (!devices) return Fail(devices.error());
    return cli::output::PrintDevices(*devices);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newInfoCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "info DEVICE_ID";
  cmd->shortDesc = "Retrieves info about a specific device";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto device = callDeviceInfo(args[0]);
    if (!device) return Fail(device.error());
    return cli::output::PrintDevice(*device);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newHealthCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "health DEVICE_ID";
  cmd->shortDesc = "Fetches health status for a device";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto health = callDeviceHealth(args[0]);
    if (!health) return Fail(health.error());
    return cli::output::PrintDeviceHealth(false, *health);
  };
  return cmd;
}

}  // namespace

// Registers list, info and health under device, with the aliases dev and d.
std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "device";
  cmd->aliases = {"dev", "d"};
  cmd->shortDesc = "Interacts with devices";
  cmd->AddCommand(newListCmd());
  cmd->AddCommand(newInfoCmd());
  cmd->AddCommand(newHealthCmd());
  return cmd;
}

}  // namespace norvik::cmd::device
