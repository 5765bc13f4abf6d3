// The gateway routes: reading gateways, their health, metrics and
// configurations, and the commands sent to them. A gateway is found by its
// serial within the caller's organization; any other serial is unknown.
#include <algorithm>

#include "model/channel.h"
#include "model/constants/cloud.h"
#include "model/names.h"
#include "platform/ascii.h"
#include "platform/format.h"
#include "platform/record.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using platform::Sprintf;

// Base path of every per-gateway route. Sub-routes are built by appending to it.
constexpr const char* kSerial = "/v1/gateways/{serial}";

const std::string& Organization(const RouteContext& ctx) {
  return ctx.caller->identity.organization;
}

const std::string& SerialOf(const RouteContext& ctx) { return ctx.params.at("serial"); }

// Used wherever a serial is not found within the caller's organization.
Answer NotFound(const RouteContext& ctx) {
  return Answer::Error(404, "not_found", Sprintf("gateway %s not found", SerialOf(ctx)));
}

Answer BadRequest(std::string_view message) { return Answer::Error(400, "bad_request", message); }

// The cloud's own spelling of a name given in any case, or empty.
std::string CanonicalCloud(std::string_view cloud) {
  // Matches the name case-insensitively in ASCII and returns the constant's own spelling. Input
  // that matches nothing, including an empty string, gives an empty result.
  for (std::string_view known : {model::constants::kCloudAWS, model::constants::kCloudAzure,
                                 model::constants::kCloudUnmanaged}) {
    if (platform::EqualFoldAscii(known, cloud)) {
      return std::string(known);
    }
  }
  return {};
}

// The maintenance-window override as the query gives it.
bool OverrideRequested(const RouteContext& ctx) {
  // Only the exact text "true" turns the override on. Any other value, or no value, leaves it off.
  return ctx.Query("overrideMaintenanceWindow").value_or("") == "true";
}

// Reboot and network reset: recorded, and accepted for later delivery.
Handler GatewayCommandRoute(Service& service, GatewayCommand::Kind kind) {
  // The handler keeps a reference to the service and its own copy of the kind. The command is
  // queued under the lock only after the gateway is found, and the route answers 202 without
  // contacting the gateway.
  return [&service, kind](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    Fleet& fleet = service.state().fleet;
    if (fleet.Find(Organization(ctx), SerialOf(ctx)) == nullptr) return NotFound(ctx);
    GatewayCommand command;
    command.kind = kind;
    command.serial = SerialOf(ctx);
    command.overrideMaintenanceWindow = OverrideRequested(ctx);
    fleet.commands.push_back(std::move(command));
    return Answer::Empty(202);
  };
}

void AddReadRoutes(Router& router, Service& service) {
  router.Add("GET", "/v1/gateways", Access::Credentials, [&service](const RouteContext& ctx) {
    // Metrics are included only when the parameter is exactly "true".
    bool withMetrics = ctx.Query("includeLastMetrics").value_or("") == "true";
    std::lock_guard lock(service.state().mu);
    auto body = service.state().fleet.Listing(Organization(ctx), withMetrics);
    // Building the listing can fail. Such a failure answers 500 with the listing's error message.
    if (!body) return Answer::Error(500, "internal", body.error().Message());
    return Answer::SharedJSON(200, std::move(*body));
  });

  router.Add("GET", kSerial, Access::Credentials, [&service](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    const marshal::Gateway* gw = service.state().fleet.Find(Organization(ctx), SerialOf(ctx));
    if (gw == nullptr) return NotFound(ctx);
    return Answer::Record(200, *gw);
  });

  router.Add("GET", std::string(kSerial) + "/health", Access::Credentials,
             [&service](const RouteContext& ctx) {
               std::lock_guard lock(service.state().mu);
               const Fleet& fleet = service.state().fleet;
               if (fleet.Find(Organization(ctx), SerialOf(ctx)) == nullptr) return NotFound(ctx);
               auto it = fleet.health.find(SerialOf(ctx));
               if (it == fleet.health.end()) {
                 return Answer::Error(404, "not_found",
                                      Sprintf("no health record for gateway %s", SerialOf(ctx)));
               }
               return Answer::Record(200, it->second);
             });

  router.Add("GET", std::string(kSerial) + "/metrics", Access::Credentials,
             [&service](const RouteContext& ctx) {
               std::lock_guard lock(service.state().mu);
               const Fleet& fleet = service.state().fleet;
               if (fleet.Find(Organization(ctx), SerialOf(ctx)) == nullptr) return NotFound(ctx);
               marshal::GatewayMetricsList list;
               // A gateway with no metrics recorded answers 200 with an empty list.
               if (auto it = fleet.metrics.find(SerialOf(ctx)); it != fleet.metrics.end()) {
                 list.Metrics = it->second;
               }
               return Answer::Record(200, list);
             });

  router.Add("GET", std::string(kSerial) + "/configuration", Access::Credentials,
             [&service](const RouteContext& ctx) {
               std::lock_guard lock(service.state().mu);
               const Fleet& fleet = service.state().fleet;
               if (fleet.Find(Organization(ctx), SerialOf(ctx)) == nullptr) return NotFound(ctx);
               std::vector<marshal::ConfigurationState> states;
               // Reads fleet.configurations. These are not the requested states that POST
               // /v1/configurations stores in requestedConfigurations.
               if (auto it = fleet.configurations.find(SerialOf(ctx));
                   it != fleet.configurations.end()) {
                 states = it->second;
               }
               return Answer::Record(200, states);
             });
}

void AddTagRoutes(Router& router, Service& service) {
  router.Add(
      "POST", std::string(kSerial) + "/tags", Access::Credentials,
      [&service](const RouteContext& ctx) {
        auto request = platform::record::FromJson<marshal::GatewayTagRequest>(ctx.request.body);
        if (!request) return BadRequest(request.error().Message());
        // The tag is checked for emptiness and name rules before the lock is taken, so an invalid
        // request never touches the fleet.
        if (request->Tag.empty()) return BadRequest("tag is required");
        if (auto valid = model::validateNameForHV(request->Tag); !valid) {
          return BadRequest(valid.error().Message());
        }
        std::lock_guard lock(service.state().mu);
        marshal::Gateway* gw = service.state().fleet.Change(Organization(ctx), SerialOf(ctx));
        if (gw == nullptr) return NotFound(ctx);
        auto same = [&](const marshal::Tag& t) { return t.Key == request->Tag; };
        // An existing key keeps its entry and gets only the new value. A new key is appended at
        // the end.
        if (auto it = std::find_if(gw->Tags.begin(), gw->Tags.end(), same); it != gw->Tags.end()) {
          it->Value = request->Value;
        } else {
          gw->Tags.push_back(marshal::Tag{request->Tag, request->Value, false});
        }
        return Answer::Record(200, *gw);
      });

  router.Add("DELETE", std::string(kSerial) + "/tags/{tag}", Access::Credentials,
             [&service](const RouteContext& ctx) {
               const std::string& key = ctx.params.at("tag");
               std::lock_guard lock(service.state().mu);
               Fleet& fleet = service.state().fleet;
               const marshal::Gateway* found = fleet.Find(Organization(ctx), SerialOf(ctx));
               if (found == nullptr) return NotFound(ctx);
               auto same = [&](const marshal::Tag& t) { return t.Key == key; };
               // Both 404 cases are settled with the read-only Find. Change is called only once
               // the tag is known to exist.
               if (std::none_of(found->Tags.begin(), found->Tags.end(), same)) {
                 return Answer::Error(404, "not_found",
                                      Sprintf("gateway %s has no tag %q", SerialOf(ctx), key));
               }
               marshal::Gateway* gw = fleet.Change(Organization(ctx), SerialOf(ctx));
               // Every tag with this key is removed.
               std::erase_if(gw->Tags, same);
               return Answer::Record(200, *gw);
             });
}

void AddCommandRoutes(Router& router, Service& service) {
  router.Add("POST", std::string(kSerial) + "/reboot", Access::Credentials,
             GatewayCommandRoute(service, GatewayCommand::Kind::Reboot));
  router.Add("POST", std::string(kSerial) + "/network-reset", Access::Credentials,
             GatewayCommandRoute(service, GatewayCommand::Kind::NetworkReset));

  router.Add("POST", std::string(kSerial) + "/diagnostics", Access::Credentials,
             [&service](const RouteContext& ctx) {
               auto request =
                   platform::record::FromJson<marshal::GatewayDiagnosticsRequest>(ctx.request.body);
               if (!request) return BadRequest(request.error().Message());
               // The request must ask for at least one of advertising or uploading.
               if (!request->Advertise && !request->Upload) {
                 return BadRequest("nothing requested: give advertise or upload");
               }
               std::lock_guard lock(service.state().mu);
               Fleet& fleet = service.state().fleet;
               const marshal::Gateway* gw = fleet.Find(Organization(ctx), SerialOf(ctx));
               if (gw == nullptr) return NotFound(ctx);
               // An offline gateway answers 409, and no command is queued. The maintenance-window
               // override plays no part in this route.
               if (!gw->LikelyUp) {
                 return Answer::Error(409, "conflict",
                                      Sprintf("gateway %s is offline", SerialOf(ctx)));
               }
               GatewayCommand command;
               command.kind = GatewayCommand::Kind::Diagnostics;
               command.serial = SerialOf(ctx);
               command.diagnostics = *request;
               fleet.commands.push_back(std::move(command));
               return Answer::Empty(202);
             });

  router.Add(
      "PUT", std::string(kSerial) + "/cloud", Access::Credentials,
      [&service](const RouteContext& ctx) {
        std::string given = ctx.Query("cloud").value_or("");
        std::string cloud = CanonicalCloud(given);
        if (cloud.empty()) {
          return BadRequest(
              Sprintf("invalid cloud %q: must be one of AWS, Azure, or Unmanaged", given));
        }
        std::lock_guard lock(service.state().mu);
        Fleet& fleet = service.state().fleet;
        const marshal::Gateway* found = fleet.Find(Organization(ctx), SerialOf(ctx));
        if (found == nullptr) return NotFound(ctx);
        // A gateway that belongs to a site cannot have its own cloud set. Only gateways without a
        // site name accept the change.
        if (!found->SiteName.empty()) {
          return BadRequest(Sprintf("gateway %s belongs to site %s and uses the site's cloud",
                                    SerialOf(ctx), found->SiteName));
        }
        // The new cloud is stored on the gateway and queued as a command, both under the same
        // lock.
        fleet.Change(Organization(ctx), SerialOf(ctx))->Cloud = cloud;
        GatewayCommand command;
        command.kind = GatewayCommand::Kind::Cloud;
        command.serial = SerialOf(ctx);
        command.cloud = cloud;
        fleet.commands.push_back(std::move(command));
        return Answer::Empty(200);
      });

  router.Add(
      "PUT", std::string(kSerial) + "/eapmode", Access::Credentials,
      [&service](const RouteContext& ctx) {
        auto request = platform::record::FromJson<marshal::GatewayEAPModeConfig>(ctx.request.body);
        if (!request) return BadRequest(request.error().Message());
        std::string channelName;
        // When EAP mode is disabled, channelName stays empty, so the gateway's EAP channel is
        // cleared. A channel given in the request is then not checked.
        if (request->Enable) {
          auto channel = model::GetChannel(request->Channel);
          if (!channel) return BadRequest(channel.error().Message());
          // The two refused channels make the request fail with 400 before the fleet is read.
          if (*channel == model::kNoChannel || *channel == model::kStable) {
            return BadRequest(
                Sprintf("channel %q cannot be tracked in EAP mode", request->Channel));
          }
          channelName = channel->String();
        }
        std::lock_guard lock(service.state().mu);
        Fleet& fleet = service.state().fleet;
        const marshal::Gateway* found = fleet.Find(Organization(ctx), SerialOf(ctx));
        if (found == nullptr) return NotFound(ctx);
        if (!found->LikelyUp) {
          return Answer::Error(409, "conflict", Sprintf("gateway %s is offline", SerialOf(ctx)));
        }
        fleet.Change(Organization(ctx), SerialOf(ctx))->EAPModeChannel = channelName;
        GatewayCommand command;
        command.kind = GatewayCommand::Kind::EAPMode;
        command.serial = SerialOf(ctx);
        // The whole request is queued, not only the canonical channel name.
        command.eapMode = *request;
        fleet.commands.push_back(std::move(command));
        return Answer::Empty(200);
      });
}

}  // namespace

// Registers the read routes first, then the tag routes, then the command routes.
void AddGatewayRoutes(Router& router, Service& service) {
  AddReadRoutes(router, service);
  AddTagRoutes(router, service);
  AddCommandRoutes(router, service);
}

}  // namespace norvik::sim
