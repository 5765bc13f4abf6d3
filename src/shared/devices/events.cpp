/*
 * Implements the JSON codecs of the two device event types and a registry that makes an empty
 * event from its type name. NewEvent looks the name up in the table that EventTypes builds once,
 * and returns a fresh event, or null for an unknown name.
 */
#include "shared/devices/events.h"

namespace norvik::shared::devices {

namespace rec = platform::record;

Status DeviceReportEvent::DecodeJSON(std::string_view json) { return rec::DecodeInto(json, *this); }

Result<std::string> DeviceReportEvent::EncodeJSON() const { return rec::TryToJson(*this); }

Status PropUpdateEvent::DecodeJSON(std::string_view json) { return rec::DecodeInto(json, *this); }

Result<std::string> PropUpdateEvent::EncodeJSON() const { return rec::TryToJson(*this); }

const std::map<std::string, EventFactory, std::less<>>& EventTypes() {
  // std::less<> lets find take a string_view without building a std::string.
  static const std::map<std::string, EventFactory, std::less<>> kTypes = {
      {std::string(kDeviceReportEvent),
       []() -> std::unique_ptr<Event> { return std::make_unique<DeviceReportEvent>(); }},
      {std::string(kPropUpdateEvent),
       []() -> std::unique_ptr<Event> { return std::make_unique<PropUpdateEvent>(); }},
  };
  return kTypes;
}

std::unique_ptr<Event> NewEvent(std::string_view type) {
  const auto& types = EventTypes();
  auto it = types.find(type);
  if (it == types.end()) return nullptr;
  // Each lookup calls the factory anew, so every caller owns a separate empty event.
  return it->second();
}

}  // namespace norvik::shared::devices
