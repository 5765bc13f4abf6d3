// Network interfaces and connections of a gateway, as the data model keeps
// them. Their JSON forms are the wire records.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "marshal/gateway.h"
#include "platform/format.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"

namespace norvik::model {

// The cellular modem behind an interface.
class GatewayCellMetadata {
 public:
  // All four fields default to empty, which ToMap turns into an empty map.
  GatewayCellMetadata() = default;
  GatewayCellMetadata(std::string imei, std::string sim, std::string phoneNumber, std::string apn)
      : imei_(std::move(imei)),
        sim_(std::move(sim)),
        phoneNumber_(std::move(phoneNumber)),
        apn_(std::move(apn)) {}

  const std::string& IMEI() const { return imei_; }
  const std::string& SIM() const { return sim_; }
  const std::string& PhoneNumber() const { return phoneNumber_; }
  const std::string& APN() const { return apn_; }

  // The non-empty fields under their JSON keys.
  std::map<std::string, std::string> ToMap() const;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of model.GatewayCellMetadata to non-model.GatewayCellMetadata: %T";
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const;

  // The record is built positionally, so the wire record's fields must stay in the order IMEI,
  // SIM, phone number, APN.
  marshal::GatewayCellMetadata ToMarshal() const { return {imei_, sim_, phoneNumber_, apn_}; }
  static GatewayCellMetadata FromMarshal(const marshal::GatewayCellMetadata& wire) {
    // Uses the same positional order as ToMarshal, so a value that is written and read back equals
    // itself.
    return {wire.IMEI, wire.SIM, wire.PhoneNumber, wire.APN};
  }

  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "model.GatewayCellMetadata"; }

  // Compares all four fields, but unlike IsEqualTo it gives only true or false, with no message.
  bool operator==(const GatewayCellMetadata&) const = default;

 private:
  std::string imei_;
  std::string sim_;
  std::string phoneNumber_;
  std::string apn_;
};

class GatewayNetworkInterface {
 public:
  GatewayNetworkInterface() = default;
  // Builds an interface without cell metadata; WithCell adds one as a changed copy.
  GatewayNetworkInterface(std::string name, std::string mac, int mtu, std::vector<std::string> ips)
      : name_(std::move(name)), mac_(std::move(mac)), mtu_(mtu), ips_(std::move(ips)) {}

  const std::string& Name() const { return name_; }
  const std::string& MAC() const { return mac_; }
  int MTU() const { return mtu_; }
  const std::vector<std::string>& IPs() const { return ips_; }
  const std::optional<GatewayCellMetadata>& Cell() const { return cell_; }

  GatewayNetworkInterface WithCell(std::optional<GatewayCellMetadata> cell) const;

  // The interface kind by its name: "cellular", "wi-fi", "ethernet" or
  // "custom".
  std::string GetFriendlyName() const { return marshal::InterfaceKind(name_); }

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of model.GatewayNetworkInterface to non-model.GatewayNetworkInterface: "
      "%T";
  // Name, MAC, MTU, addresses and cell metadata, in that order.
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const;

  // The wire form carries the computed kind; reading ignores it.
  marshal::GatewayNetworkInterface ToMarshal() const;
  static GatewayNetworkInterface FromMarshal(const marshal::GatewayNetworkInterface& wire);

  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "model.GatewayNetworkInterface"; }

  // The defaulted equality compares every field, including the optional cell, where two absent
  // cells count as equal.
  bool operator==(const GatewayNetworkInterface&) const = default;

 private:
  std::string name_;
  std::string mac_;
  // Stays 0 unless the constructor sets it, and it is written to the wire as is.
  int mtu_ = 0;
  std::vector<std::string> ips_;
  // When absent, ToMarshal writes no cell, and reading a record without one leaves it absent.
  std::optional<GatewayCellMetadata> cell_;
};

// A network connection of a gateway. It is built from defaults by chaining With methods, each of
// which returns a changed copy.
class GatewayNetworkConnection {
 public:
  GatewayNetworkConnection() = default;

  const std::string& Name() const { return name_; }
  const std::string& IP() const { return ip_; }
  bool Active() const { return active_; }
  bool Primary() const { return primary_; }
  const std::string& Interface() const { return interface_; }
  const std::string& SSID() const { return ssid_; }

  GatewayNetworkConnection WithName(std::string name) const;
  GatewayNetworkConnection WithIP(std::string ip) const;
  GatewayNetworkConnection WithActive(bool active) const;
  GatewayNetworkConnection WithPrimary(bool primary) const;
  GatewayNetworkConnection WithInterface(std::string interfaceName) const;
  GatewayNetworkConnection WithSSID(std::string ssid) const;

  marshal::GatewayNetworkConnection ToMarshal() const {
    // Built positionally, so the wire record must list name, IP, active, primary, interface and
    // SSID in this order.
    return {name_, ip_, active_, primary_, interface_, ssid_};
  }
  static GatewayNetworkConnection FromMarshal(const marshal::GatewayNetworkConnection& wire);

  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "model.GatewayNetworkConnection"; }

  bool operator==(const GatewayNetworkConnection&) const = default;

 private:
  std::string name_;
  std::string ip_;
  // Both flags default to false, so a default connection is neither active nor primary.
  bool active_ = false;
  bool primary_ = false;
  std::string interface_;
  std::string ssid_;
};

}  // namespace norvik::model

namespace norvik::platform::record {

// Each travels as its wire record.
template <>
struct Codec<model::GatewayCellMetadata> {
  // Decode still returns a bool, which is false when the wire record itself fails to decode.
  static constexpr bool MayFail() { return false; }
  static void Encode(JsonWriter& w, const model::GatewayCellMetadata& v) {
    Codec<marshal::GatewayCellMetadata>::Encode(w, v.ToMarshal());
  }
  // Defined in the source file, where a JSON null succeeds without touching v.
  static bool Decode(Cursor& c, model::GatewayCellMetadata& v);
  static std::string TypeName() { return "model.GatewayCellMetadata"; }
};

template <>
struct Codec<model::GatewayNetworkInterface> {
  static constexpr bool MayFail() { return false; }
  static void Encode(JsonWriter& w, const model::GatewayNetworkInterface& v) {
    Codec<marshal::GatewayNetworkInterface>::Encode(w, v.ToMarshal());
  }
  static bool Decode(Cursor& c, model::GatewayNetworkInterface& v);
  static std::string TypeName() { return "model.GatewayNetworkInterface"; }
};

template <>
struct Codec<model::GatewayNetworkConnection> {
  static constexpr bool MayFail() { return false; }
  static void Encode(JsonWriter& w, const model::GatewayNetworkConnection& v) {
    Codec<marshal::GatewayNetworkConnection>::Encode(w, v.ToMarshal());
  }
  static bool Decode(Cursor& c, model::GatewayNetworkConnection& v);
  static std::string TypeName() { return "model.GatewayNetworkConnection"; }
};

}  // namespace norvik::platform::record
