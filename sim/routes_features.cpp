// Organization features: one feature's settings read, and the features that
// may be switched on and off switched.
#include <nlohmann/json.hpp>

#include "marshal/feature_setting.h"
#include "platform/format.h"
#include "platform/record.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using platform::Sprintf;

// The only feature an organization switches itself.
constexpr std::string_view kWifiAutoconnect = "WIFI_AUTOCONNECT";

// The organization that features are read from and written to.
const std::string& CallerOrganization(const RouteContext& ctx) {
  return ctx.caller->identity.organization;
}

}  // namespace

void AddFeatureRoutes(Router& router, Service& service) {
  router.Add("PUT", "/v1/features", Access::Credentials, [&service](const RouteContext& ctx) {
    // The body is decoded and validated before the name is checked. A malformed setting is
    // therefore reported as such, even for a feature that is not allowed.
    auto setting = platform::record::FromJson<marshal::FeatureSetting>(ctx.request.body);
    if (!setting) return Answer::Error(400, "bad_request", setting.error().Message());
    if (auto valid = setting->Validate(); !valid) {
      return Answer::Error(400, "bad_request", valid.error().Message());
    }
    // Any feature other than WIFI_AUTOCONNECT is refused with 400.
    if (setting->Name != kWifiAutoconnect) {
      return Answer::Error(
          400, "bad_request",
          Sprintf("feature %q cannot be enabled or disabled; valid features are: %s", setting->Name,
                  kWifiAutoconnect));
    }
    std::lock_guard lock(service.state().mu);
    // Only the "enabled" member of the feature's stored object is set. The entry is created if the
    // organization or feature has none yet.
    service.state().fleet.features[CallerOrganization(ctx)][setting->Name]["enabled"] =
        setting->Enable;
    return Answer::Empty(204);
  });

  router.Add("GET", "/v1/features/{name}", Access::Credentials,
             [&service](const RouteContext& ctx) {
               const std::string& name = ctx.params.at("name");
               std::lock_guard lock(service.state().mu);
               const auto& features = service.state().fleet.features;
               auto org = features.find(CallerOrganization(ctx));
               // Reading a feature that this organization has never stored answers 404.
               if (org == features.end() || !org->second.contains(name)) {
                 return Answer::Error(404, "not_found", Sprintf("feature %q not found", name));
               }
               // Answers with the feature's whole stored object, not only its enabled flag.
               return Answer::Record(200, org->second.at(name));
             });
}

}  // namespace norvik::sim
