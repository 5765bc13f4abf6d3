// The names of the configuration document types (stored form), the states a
// configuration goes through, and the meta words that qualify a report.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <utility>

#include "platform/format.h"
#include "shared/errors/error.h"

namespace norvik::shared::configs {

class AnySettings;
class SettingsFactory;

// A configuration type in its stored form ("APP_SETS", "NETWORK", ...). Any
// text decodes from JSON; ToValidConfigType is where a text is checked.
class Type {
 public:
  Type() = default;
  explicit Type(std::string text) : text_(std::move(text)) {}
  explicit Type(std::string_view text) : text_(text) {}
  explicit Type(const char* text) : text_(text) {}

  const std::string& Text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // A fresh empty document of this type from the process-wide factory, or
  // "no decoder available for config setting for %+v".
  Result<AnySettings> BaseMessage() const;
  Result<AnySettings> BaseMessage(const SettingsFactory& factory) const;

  const std::string& JsonText() const { return text_; }
  static Result<Type> FromJsonText(std::string_view text) { return Type(text); }
  bool IsZero() const { return text_.empty(); }

  platform::FmtValue ToFmtValue() const { return platform::FmtValue::Str(text_, FmtTypeName()); }
  static std::string FmtTypeName() { return "configs.Type"; }

  auto operator<=>(const Type&) const = default;

 private:
  std::string text_;
};

inline const Type kAppSets{"APP_SETS"};
inline const Type kAdminAppSets{"ADMIN_APP_SETS"};
inline const Type kAppRefreshes{"APP_REFRESHES"};
inline const Type kTime{"TIME"};
inline const Type kNetwork{"NETWORK"};
inline const Type kEAP{"EAP"};
inline const Type kSSHDisabler{"SSH_DISABLER"};

// The stored type named exactly by `text`, or "%s is not a valid config type".
Result<Type> ToValidConfigType(std::string_view text);

// Where a desired configuration stands on its gateway.
class State {
 public:
  State() = default;
  explicit State(std::string text) : text_(std::move(text)) {}
  explicit State(std::string_view text) : text_(text) {}
  explicit State(const char* text) : text_(text) {}

  const std::string& Text() const { return text_; }
  bool empty() const { return text_.empty(); }

  const std::string& JsonText() const { return text_; }
  // Only the four states read from JSON: ToValidState.
  static Result<State> FromJsonText(std::string_view text);
  bool IsZero() const { return text_.empty(); }

  platform::FmtValue ToFmtValue() const { return platform::FmtValue::Str(text_, FmtTypeName()); }
  static std::string FmtTypeName() { return "configs.State"; }

  auto operator<=>(const State&) const = default;

 private:
  std::string text_;
};

inline const State kStateApplied{"APPLIED"};
inline const State kStatePending{"PENDING"};
inline const State kStateInProgress{"IN_PROGRESS"};
inline const State kStateError{"ERROR"};

// The state named exactly by `text`, or "%s is not a valid State".
Result<State> ToValidState(std::string_view text);

// Words that qualify a configuration: empty, or words separated by single
// spaces of which only the first one is checked against the type.
class Meta {
 public:
  Meta() = default;
  explicit Meta(std::string text) : text_(std::move(text)) {}
  explicit Meta(std::string_view text) : text_(text) {}
  explicit Meta(const char* text) : text_(text) {}

  const std::string& Text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // True for an empty meta, else when the first word is a known meta word of
  // that type.
  bool ValidFor(const Type& type) const;
  // True when "MANUALLY_RESET" occurs anywhere in the text.
  bool NetworkHasBeenReset() const;

  const std::string& JsonText() const { return text_; }
  static Result<Meta> FromJsonText(std::string_view text) { return Meta(text); }
  bool IsZero() const { return text_.empty(); }

  platform::FmtValue ToFmtValue() const { return platform::FmtValue::Str(text_, FmtTypeName()); }
  static std::string FmtTypeName() { return "configs.Meta"; }

  auto operator<=>(const Meta&) const = default;

 private:
  std::string text_;
};

inline const Meta kManuallyReset{"MANUALLY_RESET"};
inline const Meta kApplyAfterReset{"APPLY_AFTER_RESET"};
inline const Meta kSSHIsDisabled{"SSH_IS_DISABLED"};
inline const Meta kSSHIsEnabled{"SSH_IS_ENABLED"};

}  // namespace norvik::shared::configs
