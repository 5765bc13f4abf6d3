// The simulator's gateways and what belongs to them: health records, metrics
// history, current configurations, organization tags and features, and the
// commands the service passed on to gateways. Everything is kept as the
// records the client decodes, so what the simulator answers is what those
// records encode to.
//
// Part of State: guarded by State::mu like every other member.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "marshal/configuration_state.h"
#include "marshal/gateway.h"
#include "marshal/gateway_commands.h"
#include "marshal/tags.h"
#include "model/health.h"

namespace norvik::sim {

// A command sent to a gateway, as the service accepted it.
struct GatewayCommand {
  enum class Kind { Reboot, NetworkReset, Diagnostics, Cloud, EAPMode };

  Kind kind = Kind::Reboot;
  std::string serial;
  // Reboot and network reset: given with the maintenance-window override.
  bool overrideMaintenanceWindow = false;
  // Diagnostics: the request as received.
  marshal::GatewayDiagnosticsRequest diagnostics;
  // Cloud: the cloud's canonical name ("AWS", "Azure", "Unmanaged").
  std::string cloud;
  // EAP mode: the request as received.
  marshal::GatewayEAPModeConfig eapMode;

  bool operator==(const GatewayCommand&) const = default;
};

class Fleet {
 public:
  // Feature name to its settings.
  using Features = std::map<std::string, std::map<std::string, nlohmann::json>>;

  // Adds or replaces a gateway (keyed by serial; its OrganizationID says
  // whose it is).
  void Put(marshal::Gateway gateway);
  // The gateway with that serial in that organization, or null.
  const marshal::Gateway* Find(const std::string& organization, const std::string& serial) const;
  // For a change: the gateway, or null. Every change is counted, so cached
  // listings are made again.
  marshal::Gateway* Change(const std::string& organization, const std::string& serial);
  std::size_t Size() const { return gateways_.size(); }
  const std::map<std::string, marshal::Gateway>& Gateways() const { return gateways_; }

  // The JSON answer of the gateway listing of an organization, ordered by
  // serial; the last metrics only when asked for. Encoded once and kept
  // until the fleet changes.
  Result<std::shared_ptr<const std::string>> Listing(const std::string& organization,
                                                     bool includeLastMetrics);

  // Per serial, oldest sample first.
  std::map<std::string, std::vector<marshal::GatewayMetrics>> metrics;
  std::map<std::string, model::GatewayHealth> health;
  std::map<std::string, std::vector<marshal::ConfigurationState>> configurations;
  // Per organization.
  std::map<std::string, std::vector<marshal::Tag>> tags;
  std::map<std::string, Features> features;
  // In the order the service accepted them.
  std::vector<GatewayCommand> commands;

 private:
  struct CachedListing {
    std::uint64_t version = 0;
    std::shared_ptr<const std::string> body;
  };

  std::map<std::string, marshal::Gateway> gateways_;
  std::uint64_t version_ = 0;
  std::map<std::pair<std::string, bool>, CachedListing> listings_;
};

}  // namespace norvik::sim
