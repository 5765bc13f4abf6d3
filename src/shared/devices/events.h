// What gateways report about the Bluetooth devices around them: a device's
// state as one gateway sees it, and changes of its properties. Events travel
// as JSON objects whose kind is named by their type text; the table of event
// kinds makes an empty event of a named kind to decode into.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/record.h"
#include "platform/time.h"
#include "shared/errors/error.h"
#include "shared/health/health_status.h"

namespace norvik::shared::devices {

// One error a device reported, with when it happened.
struct ErrorWithTime {
  std::string Tag;
  std::string Error;
  platform::Time Time;

  static constexpr std::string_view kFmtPackage = "devices";
  static constexpr std::string_view kFmtName = "ErrorWithTime";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Tag", "tag", &ErrorWithTime::Tag, platform::record::Omit::Empty),
      platform::record::F("Error", "error", &ErrorWithTime::Error),
      platform::record::F("Time", "time", &ErrorWithTime::Time)};
  bool operator==(const ErrorWithTime&) const = default;
};

inline constexpr std::string_view kDeviceReportEvent = "DeviceReportEvent";
inline constexpr std::string_view kPropUpdateEvent = "PropUpdateEvent";

// An event about one device.
class Event {
 public:
  virtual ~Event() = default;
  virtual std::string GetDeviceID() const = 0;
  virtual std::string GetDeviceType() const = 0;
  virtual std::string GetMAC() const = 0;
  virtual std::string GetType() const = 0;

  // Decodes the event's JSON form into this event (fields the text does not
  // mention keep their values); the decoder's error as it is.
  virtual Status DecodeJSON(std::string_view json) = 0;
  virtual Result<std::string> EncodeJSON() const = 0;
};

// A device as one gateway sees it.
struct DeviceReport {
  bool Assigned = false;
  health::Status Health;
  health::Status Presence;
  std::string DeviceID;
  std::string MAC;
  std::string DeviceType;
  std::string InferredType;
  std::vector<std::string> Groups;
  std::map<std::string, nlohmann::json> Props;
  std::vector<ErrorWithTime> Errors;
  int LastRSSI = 0;
  int SmoothedRSSI = 0;
  std::optional<platform::Time> FirstSeen;
  std::optional<platform::Time> LastSeen;
  std::map<std::string, nlohmann::json> LastAdvertisement;
  int AdvertisingInterval = 0;

  static constexpr std::string_view kFmtPackage = "devices";
  static constexpr std::string_view kFmtName = "DeviceReport";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Assigned", "assigned", &DeviceReport::Assigned),
      platform::record::F("Health", "health", &DeviceReport::Health),
      platform::record::F("Presence", "presence", &DeviceReport::Presence),
      platform::record::F("DeviceID", "deviceId", &DeviceReport::DeviceID),
      platform::record::F("MAC", "mac", &DeviceReport::MAC, platform::record::Omit::Empty),
      platform::record::F("DeviceType", "deviceType", &DeviceReport::DeviceType),
      platform::record::F("InferredType", "inferredType", &DeviceReport::InferredType,
                          platform::record::Omit::Empty),
      platform::record::F("Groups", "groups", &DeviceReport::Groups, platform::record::Omit::Empty),
      platform::record::F("Props", "props", &DeviceReport::Props, platform::record::Omit::Empty),
      platform::record::F("Errors", "errors", &DeviceReport::Errors, platform::record::Omit::Empty),
      platform::record::F("LastRSSI", "lastRssi", &DeviceReport::LastRSSI),
      platform::record::F("SmoothedRSSI", "smoothRssi", &DeviceReport::SmoothedRSSI),
      platform::record::F("FirstSeen", "firstSeen", &DeviceReport::FirstSeen),
      platform::record::F("LastSeen", "lastSeen", &DeviceReport::LastSeen),
      platform::record::F("LastAdvertisement", "lastAdv", &DeviceReport::LastAdvertisement),
      platform::record::F("AdvertisingInterval", "advIvl", &DeviceReport::AdvertisingInterval),
  };
  bool operator==(const DeviceReport&) const = default;
};

// A device's state reported by a gateway, and why it was reported; the
// report's fields stand at the top level of its JSON object.
struct DeviceReportEvent : Event, DeviceReport {
  std::string Type;
  std::string Cause;

  std::string GetDeviceID() const override { return DeviceID; }
  std::string GetDeviceType() const override { return DeviceType; }
  std::string GetMAC() const override { return MAC; }
  std::string GetType() const override { return Type; }
  Status DecodeJSON(std::string_view json) override;
  Result<std::string> EncodeJSON() const override;

  static constexpr std::string_view kFmtPackage = "devices";
  static constexpr std::string_view kFmtName = "DeviceReportEvent";
  static constexpr auto kFields =
      std::tuple_cat(std::tuple{platform::record::F("Type", "eventType", &DeviceReportEvent::Type),
                                platform::record::F("Cause", "cause", &DeviceReportEvent::Cause)},
                     DeviceReport::kFields);
  bool operator==(const DeviceReportEvent& other) const {
    return Type == other.Type && Cause == other.Cause &&
           static_cast<const DeviceReport&>(*this) == static_cast<const DeviceReport&>(other);
  }
};

// One property's change.
struct PropUpdate {
  nlohmann::json NewValue;
  nlohmann::json OldValue;

  static constexpr std::string_view kFmtPackage = "devices";
  static constexpr std::string_view kFmtName = "PropUpdate";
  static constexpr auto kFields =
      std::tuple{platform::record::F("NewValue", "newValue", &PropUpdate::NewValue),
                 platform::record::F("OldValue", "oldValue", &PropUpdate::OldValue)};
  bool operator==(const PropUpdate&) const = default;
};

// Changes of a device's properties, by property name.
struct PropUpdateEvent : Event {
  std::string Type;
  std::string DeviceID;
  std::string MAC;
  std::string Timestamp;
  std::string DeviceType;
  std::map<std::string, PropUpdate> Props;

  std::string GetDeviceID() const override { return DeviceID; }
  std::string GetDeviceType() const override { return DeviceType; }
  std::string GetMAC() const override { return MAC; }
  std::string GetType() const override { return Type; }
  Status DecodeJSON(std::string_view json) override;
  Result<std::string> EncodeJSON() const override;

  static constexpr std::string_view kFmtPackage = "devices";
  static constexpr std::string_view kFmtName = "PropUpdateEvent";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Type", "eventType", &PropUpdateEvent::Type),
      platform::record::F("DeviceID", "deviceId", &PropUpdateEvent::DeviceID),
      platform::record::F("MAC", "mac", &PropUpdateEvent::MAC),
      platform::record::F("Timestamp", "timestamp", &PropUpdateEvent::Timestamp),
      platform::record::F("DeviceType", "deviceType", &PropUpdateEvent::DeviceType),
      platform::record::F("Props", "props", &PropUpdateEvent::Props),
  };
  bool operator==(const PropUpdateEvent& other) const {
    return Type == other.Type && DeviceID == other.DeviceID && MAC == other.MAC &&
           Timestamp == other.Timestamp && DeviceType == other.DeviceType && Props == other.Props;
  }
};

using EventFactory = std::unique_ptr<Event> (*)();

// The kinds of events by their type name, each with the constructor of an
// empty event of that kind; built once, read-only afterwards.
const std::map<std::string, EventFactory, std::less<>>& EventTypes();

// An empty event of the named kind, or nothing for an unknown name.
std::unique_ptr<Event> NewEvent(std::string_view type);

}  // namespace norvik::shared::devices
