// The named values of a gateway log request: how much of the log is asked for
// and which stage the request is in. Both are texts on the wire; each known
// text has a number, and any other text has 0 and is not valid.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/format.h"
#include "shared/errors/error.h"

namespace norvik::model {

// How much of a gateway's log a request asks for.
class GatewayLogRequestType {
 public:
  GatewayLogRequestType() = default;
  explicit GatewayLogRequestType(std::string text) : text_(std::move(text)) {}

  const std::string& Text() const { return text_; }
  // "last100" 1, "lastHour" 2, "all" 3; 0 for any other text.
  int Int() const;
  bool Valid() const { return Int() > 0; }

  const std::string& JsonText() const { return text_; }
  static Result<GatewayLogRequestType> FromJsonText(std::string_view text) {
    return GatewayLogRequestType(std::string(text));
  }
  bool IsZero() const { return text_.empty(); }

  platform::FmtValue ToFmtValue() const { return platform::FmtValue::Str(text_, FmtTypeName()); }
  static std::string FmtTypeName() { return "model.GatewayLogRequestType"; }

  bool operator==(const GatewayLogRequestType&) const = default;

 private:
  std::string text_;
};

inline const GatewayLogRequestType kGatewayLogRequestTypeLast100{"last100"};
inline const GatewayLogRequestType kGatewayLogRequestTypeLastHour{"lastHour"};
inline const GatewayLogRequestType kGatewayLogRequestTypeAll{"all"};

// The stage of a log request on the service's side.
class GatewayLogRequestStatus {
 public:
  GatewayLogRequestStatus() = default;
  explicit GatewayLogRequestStatus(std::string text) : text_(std::move(text)) {}

  const std::string& Text() const { return text_; }
  // "requested" 1, "ready" 2, "error" 3; 0 for any other text.
  int Int() const;
  bool Valid() const { return Int() > 0; }

  const std::string& JsonText() const { return text_; }
  static Result<GatewayLogRequestStatus> FromJsonText(std::string_view text) {
    return GatewayLogRequestStatus(std::string(text));
  }
  bool IsZero() const { return text_.empty(); }

  platform::FmtValue ToFmtValue() const { return platform::FmtValue::Str(text_, FmtTypeName()); }
  static std::string FmtTypeName() { return "model.GatewayLogRequestStatus"; }

  bool operator==(const GatewayLogRequestStatus&) const = default;

 private:
  std::string text_;
};

inline const GatewayLogRequestStatus kGatewayLogRequestStatusRequested{"requested"};
inline const GatewayLogRequestStatus kGatewayLogRequestStatusReady{"ready"};
inline const GatewayLogRequestStatus kGatewayLogRequestStatusError{"error"};

}  // namespace norvik::model
