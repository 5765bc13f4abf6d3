// Wire records of a gateway's log retrieval: the request that asks the service
// to collect a gateway's logs, and the service's record of that request.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "platform/record.h"

namespace norvik::marshal {

// The body that asks for a gateway's logs. Both keys are always sent, the
// unit even when empty (all units).
struct CreateGatewayLogRequest {
  // How much of the log: "last100", "lastHour" or "all".
  std::string LogType;
  // One unit to collect logs of; empty for all.
  std::string Unit;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "CreateGatewayLogRequest";
  static constexpr auto kFields =
      std::tuple{platform::record::F("LogType", "logType", &CreateGatewayLogRequest::LogType),
                 platform::record::F("Unit", "unit", &CreateGatewayLogRequest::Unit)};
  bool operator==(const CreateGatewayLogRequest&) const = default;
};

// A log request as the service keeps it. Serial and ID name the request when
// it is polled.
struct GatewayLogRequest {
  std::string Serial;
  std::string ID;
  std::string Created;
  std::string Updated;
  std::string Unit;
  std::string LogsReceived;
  std::string LogType;
  std::string Status;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayLogRequest";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Serial", "serial", &GatewayLogRequest::Serial),
      platform::record::F("ID", "id", &GatewayLogRequest::ID),
      platform::record::F("Created", "created", &GatewayLogRequest::Created),
      platform::record::F("Updated", "updated", &GatewayLogRequest::Updated),
      platform::record::F("Unit", "unit", &GatewayLogRequest::Unit),
      platform::record::F("LogsReceived", "logsReceived", &GatewayLogRequest::LogsReceived),
      platform::record::F("LogType", "logType", &GatewayLogRequest::LogType),
      platform::record::F("Status", "status", &GatewayLogRequest::Status)};
  bool operator==(const GatewayLogRequest&) const = default;
};

}  // namespace norvik::marshal
