/*
 * Holds the fixed system-app name sets as function-local statics, built once on first call. The
 * set without "norvik-quillon" is a copy of the full set with that one name removed, so it follows
 * any change to the full list.
 */
#include "model/constants/systemapps/system_apps.h"

namespace norvik::model::constants::systemapps {

void Set::Remove(std::string_view name) {
  auto it = names_.find(name);
  if (it != names_.end()) names_.erase(it);
}

const Set& SystemApps() {
  static const Set apps = {
      "bluez",
      "pellion",
      "pellion-configuration",
      "pellion-kernel",
      "core",
      "core18",
      "core20",
      "modem-manager",
      "network-manager",
      "tarn-agent",
      "norvik-zaverozaz",
      "norvik-quillon",
      "norvik-fw-loader",
      "norvik-network-config",
      "wifi-ap",
  };
  return apps;
}

const Set& SystemAppsExceptQuillon() {
  static const Set apps = [] {
    Set s = SystemApps();
    s.Remove("norvik-quillon");
    return s;
  }();
  return apps;
}

}  // namespace norvik::model::constants::systemapps
