// Connection profiles for the network document tests: each one valid on its
// own, so that a test changes one thing and sees the one rule it breaks.
#pragma once

#include <string>
#include <utility>

#include "shared/configs/network_configuration.h"

namespace norvik::testfakes {

using shared::configs::NetworkConfiguration;
using shared::configs::NetworkManagerFormat;
using shared::configs::NM80211Wireless;
using shared::configs::NM80211WirelessSecurity;
using shared::configs::NM8021x;
using shared::configs::NMConnection;
using shared::configs::NMGSM;
using shared::configs::NMIPv4;

// A wired profile with a static address.
inline NetworkManagerFormat WiredProfile(const std::string& name) {
  NetworkManagerFormat p;
  p.Connection = NMConnection{"802-3-ethernet", name, 10, "eth0"};
  p.IPv4 = NMIPv4{"192.168.0.10,24,192.168.0.1",
                  {"8.8.8.8", "2001:4860:4860::8888"},
                  "manual",
                  false,
                  -5,
                  true};
  return p;
}

// A Wi-Fi profile with a pre-shared key.
inline NetworkManagerFormat WifiProfile(const std::string& name, std::string psk = "hunter2") {
  NetworkManagerFormat p;
  p.Connection = NMConnection{"802-11-wireless", name, std::nullopt, "wlan0"};
  p.IPv4 = NMIPv4{"", {}, "auto", true, std::nullopt, false};
  p.Wireless = NM80211Wireless{6, "bg", "office", "802-11-wireless-security"};
  p.WirelessSecurity = NM80211WirelessSecurity{std::move(psk), "wpa-psk"};
  return p;
}

// A WPA-Enterprise profile.
inline NetworkManagerFormat EnterpriseProfile(const std::string& name,
                                              std::string password = "s3cret-eap") {
  NetworkManagerFormat p = WifiProfile(name);
  p.WirelessSecurity = NM80211WirelessSecurity{std::nullopt, "wpa-eap"};
  p.EAP = NM8021x{{"peap", "ttls"}, "alice", "mschapv2", std::move(password), "0"};
  return p;
}

// A cellular profile.
inline NetworkManagerFormat CellularProfile(const std::string& name,
                                            std::string password = "gsm-pass") {
  NetworkManagerFormat p;
  p.Connection = NMConnection{"gsm", name, std::nullopt, ""};
  p.IPv4 = NMIPv4{"", {}, "auto", true, 100, std::nullopt};
  p.GSM = NMGSM{"user", std::move(password), "internet"};
  return p;
}

// One connection of each kind, and a region.
inline NetworkConfiguration SampleNetwork() {
  NetworkConfiguration doc;
  doc.Region = "DE";
  doc.NamedConnections.emplace("eth0", WiredProfile("eth0"));
  doc.NamedConnections.emplace("lte", CellularProfile("lte"));
  doc.NamedConnections.emplace("office", EnterpriseProfile("office"));
  doc.NamedConnections.emplace("home", WifiProfile("home"));
  return doc;
}

}  // namespace norvik::testfakes
