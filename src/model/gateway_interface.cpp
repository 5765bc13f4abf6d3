/*
 * Implements the gateway network models: cell metadata, interfaces and connections. Each is
 * converted to and from its wire record and formatted as a record of its fields. Cell metadata and
 * interfaces also compare field by field through the shared comparison builder, which is passed a
 * mismatch message for each field. An interface nests optional cell metadata, which is converted
 * and formatted through that type's own methods. The record codecs at the end read the wire record
 * first and then call FromMarshal, and they accept a JSON null without reading anything.
 */
#include "model/gateway_interface.h"

#include <utility>

namespace norvik::model {

namespace comparison = shared::comparison;

// ---- cell metadata -------------------------------------------------------------

std::map<std::string, std::string> GatewayCellMetadata::ToMap() const {
  // Empty fields are left out, so metadata with only IMEI and APN set gives a two-entry map, and
  // all-empty metadata gives an empty one.
  std::map<std::string, std::string> out;
  if (!imei_.empty()) out["imei"] = imei_;
  if (!sim_.empty()) out["sim"] = sim_;
  if (!phoneNumber_.empty()) out["phoneNumber"] = phoneNumber_;
  if (!apn_.empty()) out["apn"] = apn_;
  return out;
}

comparison::Equality GatewayCellMetadata::IsEqualTo(const comparison::Value& other) const {
  // When other is not a GatewayCellMetadata, Expect yields a null pointer together with the answer
  // to return as is.
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return comparison::Fields()
      .Values(imei_, b->imei_, "gateway cell metadata IMEI doesn't match %v, %v")
      .Values(sim_, b->sim_, "gateway cell metadata SIM doesn't match %v, %v")
      .Values(phoneNumber_, b->phoneNumber_,
              "gateway cell metadata phone number doesn't match %v, %v")
      .Values(apn_, b->apn_, "gateway cell metadata APN doesn't match %v, %v")
      .Result();
}

platform::FmtValue GatewayCellMetadata::ToFmtValue() const {
  return platform::FmtValue::Record(FmtTypeName(), {"imei", "sim", "phoneNumber", "apn"},
                                    {platform::ToFmt(imei_), platform::ToFmt(sim_),
                                     platform::ToFmt(phoneNumber_), platform::ToFmt(apn_)});
}

// ---- interfaces ---------------------------------------------------------------------

GatewayNetworkInterface GatewayNetworkInterface::WithCell(
    std::optional<GatewayCellMetadata> cell) const {
  GatewayNetworkInterface copy = *this;
  copy.cell_ = std::move(cell);
  return copy;
}

comparison::Equality GatewayNetworkInterface::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  // The IP list goes through General as a whole, and the cell goes through Optional because it may
  // be absent on either side.
  return comparison::Fields()
      .Values(name_, b->name_, "gateway network interface name doesn't match %v, %v")
      .Values(mac_, b->mac_, "gateway network interface MAC doesn't match %v, %v")
      .Values(mtu_, b->mtu_, "gateway network interface MTU doesn't match %v, %v")
      .General(ips_, b->ips_, "gateway network interface IPs don't match: %v")
      .Optional(cell_, b->cell_, "gateway network interface cell metadata doesn't match: %v")
      .Result();
}

marshal::GatewayNetworkInterface GatewayNetworkInterface::ToMarshal() const {
  marshal::GatewayNetworkInterface wire;
  wire.Name = name_;
  // The kind is computed from the name on each write and never stored. FromMarshal does not read
  // it, so a kind sent on the wire is dropped.
  wire.InterfaceType = GetFriendlyName();
  wire.IPs = ips_;
  wire.MAC = mac_;
  wire.MTU = mtu_;
  // An interface without cell metadata writes no cell at all.
  if (cell_) wire.Cell = cell_->ToMarshal();
  return wire;
}

GatewayNetworkInterface GatewayNetworkInterface::FromMarshal(
    const marshal::GatewayNetworkInterface& wire) {
  GatewayNetworkInterface iface(wire.Name, wire.MAC, wire.MTU, wire.IPs);
  // Cell metadata is set only when the wire record carries one; otherwise cell_ stays absent.
  if (wire.Cell) iface.cell_ = GatewayCellMetadata::FromMarshal(*wire.Cell);
  return iface;
}

platform::FmtValue GatewayNetworkInterface::ToFmtValue() const {
  return platform::FmtValue::Record(
      FmtTypeName(), {"name", "mac", "mtu", "ips", "cell"},
      {platform::ToFmt(name_), platform::ToFmt(mac_), platform::ToFmt(mtu_), platform::ToFmt(ips_),
       platform::ToFmt(cell_)});
}

// ---- connections ---------------------------------------------------------------------

GatewayNetworkConnection GatewayNetworkConnection::WithName(std::string name) const {
  GatewayNetworkConnection copy = *this;
  copy.name_ = std::move(name);
  return copy;
}
GatewayNetworkConnection GatewayNetworkConnection::WithIP(std::string ip) const {
  GatewayNetworkConnection copy = *this;
  copy.ip_ = std::move(ip);
  return copy;
}
GatewayNetworkConnection GatewayNetworkConnection::WithActive(bool active) const {
  GatewayNetworkConnection copy = *this;
  copy.active_ = active;
  return copy;
}
GatewayNetworkConnection GatewayNetworkConnection::WithPrimary(bool primary) const {
  GatewayNetworkConnection copy = *this;
  copy.primary_ = primary;
  return copy;
}
GatewayNetworkConnection GatewayNetworkConnection::WithInterface(std::string interfaceName) const {
  GatewayNetworkConnection copy = *this;
  copy.interface_ = std::move(interfaceName);
  return copy;
}
GatewayNetworkConnection GatewayNetworkConnection::WithSSID(std::string ssid) const {
  GatewayNetworkConnection copy = *this;
  copy.ssid_ = std::move(ssid);
  return copy;
}

GatewayNetworkConnection GatewayNetworkConnection::FromMarshal(
    const marshal::GatewayNetworkConnection& wire) {
  // Starts from the defaults and sets one field per call. Every With call returns a fresh copy, so
  // this builds six intermediate values before the result.
  return GatewayNetworkConnection()
      .WithName(wire.Name)
      .WithIP(wire.IP)
      .WithActive(wire.Active)
      .WithPrimary(wire.Primary)
      .WithInterface(wire.Interface)
      .WithSSID(wire.SSID);
}

platform::FmtValue GatewayNetworkConnection::ToFmtValue() const {
  return platform::FmtValue::Record(
      FmtTypeName(), {"name", "ip", "active", "primary", "interface", "ssid"},
      {platform::ToFmt(name_), platform::ToFmt(ip_), platform::ToFmt(active_),
       platform::ToFmt(primary_), platform::ToFmt(interface_), platform::ToFmt(ssid_)});
}

}  // namespace norvik::model

namespace norvik::platform::record {

bool Codec<model::GatewayCellMetadata>::Decode(Cursor& c, model::GatewayCellMetadata& v) {
  // A JSON null is accepted and v is not assigned, so it keeps whatever value it held before the
  // call.
  if (ConsumeNull(c)) return true;
  marshal::GatewayCellMetadata wire;
  if (!Codec<marshal::GatewayCellMetadata>::Decode(c, wire)) return false;
  v = model::GatewayCellMetadata::FromMarshal(wire);
  return true;
}

bool Codec<model::GatewayNetworkInterface>::Decode(Cursor& c, model::GatewayNetworkInterface& v) {
  // As with cell metadata, a null leaves v untouched. Otherwise the wire record is read first and
  // then FromMarshal is applied, and FromMarshal cannot fail.
  if (ConsumeNull(c)) return true;
  marshal::GatewayNetworkInterface wire;
  if (!Codec<marshal::GatewayNetworkInterface>::Decode(c, wire)) return false;
  v = model::GatewayNetworkInterface::FromMarshal(wire);
  return true;
}

bool Codec<model::GatewayNetworkConnection>::Decode(Cursor& c, model::GatewayNetworkConnection& v) {
  // A null connection likewise succeeds without changing v. Only a failure to decode the wire
  // record itself returns false.
  if (ConsumeNull(c)) return true;
  marshal::GatewayNetworkConnection wire;
  if (!Codec<marshal::GatewayNetworkConnection>::Decode(c, wire)) return false;
  v = model::GatewayNetworkConnection::FromMarshal(wire);
  return true;
}

}  // namespace norvik::platform::record
