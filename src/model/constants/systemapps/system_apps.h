// The fixed set of platform apps of a gateway.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::model::constants::systemapps {

// A set of app names.
class Set {
 public:
  Set() = default;
  Set(std::initializer_list<std::string> names) : names_(names) {}

  bool Has(std::string_view name) const { return names_.contains(name); }
  std::size_t Size() const { return names_.size(); }
  void Add(std::string name) { names_.insert(std::move(name)); }
  void Remove(std::string_view name);

  // The members; callers must not rely on their order.
  std::vector<std::string> Slice() const { return {names_.begin(), names_.end()}; }

  bool operator==(const Set&) const = default;

 private:
  std::set<std::string, std::less<>> names_;
};

// The fifteen system apps: "bluez", "pellion", "pellion-configuration",
// "pellion-kernel", "core", "core18", "core20", "modem-manager",
// "network-manager", "tarn-agent", "norvik-zaverozaz", "norvik-quillon",
// "norvik-fw-loader", "norvik-network-config", "wifi-ap". Built once on first
// use and read-only afterwards.
const Set& SystemApps();

// Every system app except "norvik-quillon".
const Set& SystemAppsExceptQuillon();

}  // namespace norvik::model::constants::systemapps
