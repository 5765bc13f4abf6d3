/*
 * Provides gateway helpers: classifying an interface by its exact name, percent-used figures that
 * give −1 for a zero total, and ordering gateway lists by serial.
 */
#include "marshal/gateway.h"

#include <algorithm>

#include "util/alphabetical.h"

namespace norvik::marshal {

std::string InterfaceKind(std::string_view name) {
  // Matching is exact and case-sensitive, so "wlan1" or "eth1" fall through to custom.
  if (name == "wwan0" || name == "ppp0") return "cellular";
  if (name == "wlan0") return "wi-fi";
  if (name == "eth0") return "ethernet";
  return "custom";
}

// Computed in floating point: the sums of two 64-bit figures may not fit an
// integer.
double DiskMetrics::PercentUsed() const {
  const double total = static_cast<double>(Available) + static_cast<double>(Used);
  if (total == 0) return -1;
  return static_cast<double>(Used) / total * 100;
}

double MemoryMetrics::PercentUsed() const {
  if (Total == 0) return -1;
  // Converting before subtracting keeps a value of Available above Total from wrapping; the result
  // is then simply negative.
  const double used = static_cast<double>(Total) - static_cast<double>(Available);
  // For example, total 8 and available 2 give 6 × 100 ÷ 8 = 75.
  return used * 100 / static_cast<double>(Total);
}

void GatewaysList::Sort() {
  std::sort(Gateways.begin(), Gateways.end(), [](const Gateway& a, const Gateway& b) {
    return util::Alphabetical(a.Serial, b.Serial);
  });
}

}  // namespace norvik::marshal
