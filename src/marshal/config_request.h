// Configuration types in their request form: what users write in the `type`
// of a configuration file and what the service answers in configuration
// states. Each maps one to one onto a stored type.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <utility>

#include "platform/format.h"
#include "shared/configs/config_types.h"
#include "shared/errors/error.h"

namespace norvik::marshal {

class ConfigRequest {
 public:
  ConfigRequest() = default;
  explicit ConfigRequest(std::string text) : text_(std::move(text)) {}
  explicit ConfigRequest(std::string_view text) : text_(text) {}
  explicit ConfigRequest(const char* text) : text_(text) {}

  const std::string& Text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // Only administrators may read (write) configurations of this type.
  bool AdminOnlyRead() const;
  bool AdminOnlyWrite() const;

  // The stored type, or the shared error "unsupported configuration type %s".
  Result<shared::configs::Type> Type() const;

  const std::string& JsonText() const { return text_; }
  static Result<ConfigRequest> FromJsonText(std::string_view text) { return ConfigRequest(text); }
  bool IsZero() const { return text_.empty(); }

  platform::FmtValue ToFmtValue() const { return platform::FmtValue::Str(text_, FmtTypeName()); }
  static std::string FmtTypeName() { return "marshal.ConfigRequest"; }

  auto operator<=>(const ConfigRequest&) const = default;

 private:
  std::string text_;
};

inline const ConfigRequest kAppSetRequest{"APP_SET"};
inline const ConfigRequest kAdminAppSetRequest{"ADMIN_APP_SET"};
inline const ConfigRequest kManagedRefreshRequest{"MANAGED_REFRESH"};
inline const ConfigRequest kTimeRequest{"TIME"};
inline const ConfigRequest kNetworkRequest{"NETWORK"};
inline const ConfigRequest kEAPModeRequest{"EAP_MODE"};
inline const ConfigRequest kSSHDisablerRequest{"SSH_DISABLER"};

// The request type named exactly by `text`, or the shared error
// "unsupported configuration request type %s" with HTTP status 400.
Result<ConfigRequest> ConfigRequestType(std::string_view text);

// The request type of a stored type, or the shared error "unsupported
// configuration type %s".
Result<ConfigRequest> ToConfigRequest(const shared::configs::Type& type);

}  // namespace norvik::marshal
