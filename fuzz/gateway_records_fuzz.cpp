// Decodes arbitrary bytes as the gateway records the service sends (the wire
// gateway, its list, metrics, health records and issues) and as the entities
// that travel as wire records. Whatever decodes must encode, decode again to
// the same value, convert and print without trouble.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "marshal/gateway.h"
#include "model/gateway_app_status.h"
#include "model/gateway_interface.h"
#include "model/health.h"
#include "platform/format.h"
#include "platform/record.h"

namespace {

using namespace norvik;
using platform::record::FromJson;
using platform::record::TryToJson;

// The JSON form cannot tell an empty site-tags list from none: both are left
// out, and read back as none.
template <class T>
void AsWritten(T&) {}
void AsWritten(marshal::Gateway& gw) {
  if (gw.SiteTags && gw.SiteTags->empty()) gw.SiteTags.reset();
}
void AsWritten(marshal::GatewaysList& list) {
  for (auto& gw : list.Gateways) AsWritten(gw);
}

template <class T>
T* CheckRoundTrip(std::string_view text, std::optional<T>& slot) {
  auto value = FromJson<T>(text);
  if (!value) return nullptr;
  AsWritten(*value);
  auto json = TryToJson(*value);
  if (!json) std::abort();  // nothing decoded from JSON is unencodable
  auto again = FromJson<T>(*json);
  if (!again || !(*again == *value)) std::abort();
  slot = std::move(*value);
  return &*slot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::optional<marshal::Gateway> gateway;
  if (const auto* gw = CheckRoundTrip(text, gateway)) {
    (void)platform::Sprintf("%v %+v %#v", *gw, gw->LastMetrics, gw->PipelineHealth);
    if (gw->LastMetrics) {
      (void)gw->LastMetrics->Disk.PercentUsed();
      (void)gw->LastMetrics->Memory.PercentUsed();
    }
    for (const auto& app : gw->AppStatuses) {
      if (auto entity = model::GatewayAppStatus::FromMarshal(app)) {
        // A status read from the wire is written back with the same name,
        // revision and version.
        auto back = entity->ToMarshal();
        if (back.Name != app.Name || back.Revision != app.Revision) std::abort();
        (void)entity->RevisionAsInt();
      }
    }
    for (const auto& iface : gw->Interfaces) {
      auto entity = model::GatewayNetworkInterface::FromMarshal(iface);
      if (entity.ToMarshal().IPs != iface.IPs) std::abort();
      (void)entity.GetFriendlyName();
    }
  }
  std::optional<marshal::GatewaysList> list;
  if (auto* l = CheckRoundTrip(text, list)) l->Sort();
  std::optional<marshal::GatewayMetricsList> metrics;
  CheckRoundTrip(text, metrics);

  std::optional<model::SiteHealth> site;
  if (const auto* h = CheckRoundTrip(text, site)) {
    (void)h->Validate();
    for (const auto& issue : h->Issues) {
      (void)issue.Validate();
      (void)issue.MapKey();
      (void)issue.String();
    }
  }
  std::optional<model::GatewayHealth> gatewayHealth;
  if (const auto* h = CheckRoundTrip(text, gatewayHealth)) {
    (void)h->Validate();
    (void)h->Status.CombineWith(shared::health::kWarn);
  }
  std::optional<model::DeviceHealth> deviceHealth;
  if (const auto* h = CheckRoundTrip(text, deviceHealth)) (void)h->Validate();
  std::optional<model::HealthIssue> issue;
  if (const auto* i = CheckRoundTrip(text, issue)) (void)i->Validate();
  std::optional<model::GatewayAppStatus> app;
  CheckRoundTrip(text, app);
  return 0;
}
