/*
 * Keeps four example configuration documents as raw JSON text and hands each one out with a tab
 * after every line break, so that it sits indented when placed in a help text. Each accessor
 * builds its indented copy on its first call, in a function-local static, and then returns a
 * reference to that same string. Repeated help output therefore does no new work, and the
 * reference stays valid until the program ends. The language makes that first-call initialization
 * thread-safe.
 */
#include "cli/commands/configuration/examples.h"

#include <string_view>

namespace norvik::cli::commands::configuration {

namespace {

// Only the lines after a break get a tab. The opening brace gets none, and the closing brace gets
// one.
constexpr std::string_view kAppSet = R"({
  "type": "APP_SET",
  "settings": {
    "my-custom-app": {
      "service": {
        "token": "example-token-0123456789",
        "endpoint": "http://localhost:8080",
        "scanner": true
      }
    }
  }
})";

constexpr std::string_view kTime = R"({
  "type": "TIME",
  "settings": {
    "ntp": {
      "server": "ntp1.example.com",
      "backup": "ntp2.example.com"
    },
    "zone": "America/Los_Angeles"
  }
})";

// This is the only example with a "meta" field. Its four connections sit under
// "settings.connections", and each one repeats its own "connection" and "ipv4" blocks.
constexpr std::string_view kNetwork = R"({
  "type": "NETWORK",
  "meta": "APPLY_AFTER_RESET",
  "settings": {
    "connections": {
      "cellular": {
        "connection": {
          "type": "gsm",
          "id": "cellular"
        },
        "ipv4": {
          "addresses": "10.0.0.10,8,10.0.0.1",
          "dns": ["10.0.0.2", "10.0.0.3"],
          "method": "manual",
          "may-fail": true,
          "route-metric": -1
        },
        "gsm": {
          "username": "example-user",
          "password": "example-password",
          "apn": "internet.example.com"
        }
      },
      "ethernet": {
        "connection": {
          "type": "802-3-ethernet",
          "id": "ethernet",
          "interface-name": "eth0"
        },
        "ipv4": {
          "addresses": "10.0.0.10,8,10.0.0.1",
          "dns": ["10.0.0.2", "10.0.0.3"],
          "method": "manual",
          "may-fail": true,
          "route-metric": -1
        }
      },
      "wifi": {
        "connection": {
          "type": "802-11-wireless",
          "id": "wifi",
          "interface-name": "wlan0",
          "autoconnect-priority": 99
        },
        "ipv4": {
          "addresses": "10.0.0.10,8,10.0.0.1",
          "dns": ["10.0.0.2", "10.0.0.3"],
          "method": "manual",
          "may-fail": true,
          "route-metric": -1
        },
        "802-11-wireless": {
          "channel": 23,
          "band": "bg",
          "ssid": "example-network"
        }
      },
      "wifi-enterprise": {
        "connection": {
          "type": "802-11-wireless",
          "id": "wifi-enterprise",
          "interface-name": "wlan0",
          "autoconnect-priority": 99
        },
        "ipv4": {
          "addresses": "10.0.0.10,8,10.0.0.1",
          "dns": ["10.0.0.2", "10.0.0.3"],
          "method": "manual",
          "may-fail": true,
          "route-metric": -1
        },
        "802-11-wireless": {
          "channel": 23,
          "band": "bg",
          "ssid": "example-enterprise-network"
        },
        "802-11-wireless-security": {
          "key-mgmt": "wpa-eap"
        },
        "802-1x": {
          "eap": ["peap", "ttls"],
          "identity": "example-identity",
          "phase2-auth": "mschapv2",
          "password": "example-password"
        }
      }
    }
  }
})";

constexpr std::string_view kEAPMode = R"({
  "type": "EAP_MODE",
  "settings": {
    "enabled": true,
    "channel": "edge"
  }
})";

}  // namespace

// Walks the text once and copies each character, adding a tab right after each newline. For
// example, "{\n  x\n}" becomes "{\n\t  x\n\t}". An empty text gives an empty string, and a text
// ending in a newline ends in a tab.
std::string IndentForHelp(std::string_view text) {
  std::string out;
  // The extra sixteenth only presizes the buffer; a text with more line breaks than that just
  // makes the string grow past it.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out.push_back('\t');
  }
  return out;
}

const std::string& AppSetExample() {
  // Built once, on the first call; every later call returns this same string.
  static const std::string text = IndentForHelp(kAppSet);
  return text;
}

const std::string& TimeExample() {
  static const std::string text = IndentForHelp(kTime);
  return text;
}

const std::string& NetworkExample() {
  static const std::string text = IndentForHelp(kNetwork);
  return text;
}

const std::string& EAPModeExample() {
  static const std::string text = IndentForHelp(kEAPMode);
  return text;
}

}  // namespace norvik::cli::commands::configuration
