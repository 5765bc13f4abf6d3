/*
 * Keeps the gateways by serial with a change counter, and builds each organization's JSON listing
 * once, caching it until the counter moves. Put and Change bump the counter, and Find does not, so
 * any edit must go through Change for the next Listing to see it. Listing compares each cached
 * body's version with the counter.
 */
#include "sim/fleet.h"

#include "platform/json_writer.h"
#include "platform/record.h"

namespace norvik::sim {

namespace rec = platform::record;

void Fleet::Put(marshal::Gateway gateway) {
  ++version_;
  std::string serial = gateway.Serial;
  gateways_.insert_or_assign(std::move(serial), std::move(gateway));
}

const marshal::Gateway* Fleet::Find(const std::string& organization,
                                    const std::string& serial) const {
  auto it = gateways_.find(serial);
  if (it == gateways_.end() || it->second.OrganizationID != organization) return nullptr;
  return &it->second;
}

marshal::Gateway* Fleet::Change(const std::string& organization, const std::string& serial) {
  auto it = gateways_.find(serial);
  if (it == gateways_.end() || it->second.OrganizationID != organization) return nullptr;
  ++version_;
  return &it->second;
}

Result<std::shared_ptr<const std::string>> Fleet::Listing(const std::string& organization,
                                                          bool includeLastMetrics) {
  // One slot per organization and metrics choice; operator[] makes an empty slot on first use, and
  // its null body forces a build.
  CachedListing& cached = listings_[{organization, includeLastMetrics}];
  if (cached.body && cached.version == version_) return cached.body;

  // The envelope is the GatewaysList record; its gateways are written one by
  // one so that a listing without metrics needs no copy of the whole fleet.
  auto body = std::make_shared<std::string>();
  rec::JsonWriter w(*body);
  w.BeginObject();
  w.PlainKey(std::get<0>(marshal::GatewaysList::kFields).key);
  w.BeginArray();
  for (const auto& [serial, gateway] : gateways_) {
    if (gateway.OrganizationID != organization) continue;
    if (!includeLastMetrics && gateway.LastMetrics) {
      marshal::Gateway withoutMetrics = gateway;
      withoutMetrics.LastMetrics.reset();
      rec::Codec<marshal::Gateway>::Encode(w, withoutMetrics);
    } else {
      rec::Codec<marshal::Gateway>::Encode(w, gateway);
    }
  }
  w.EndArray();
  w.EndObject();
  // A failed write leaves the slot untouched, so the next call builds again.
  if (w.failed()) return Fail(w.error());
  body->shrink_to_fit();
  cached.version = version_;
  cached.body = std::move(body);
  return cached.body;
}

}  // namespace norvik::sim
