// Health statuses of sites, gateways and devices, and how two of them combine
// into one.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/errors/error.h"

namespace norvik::shared::health {

// A health status as the service writes it. Any text decodes; Validate-style
// checks use IsValid, so a record with an unknown status can still be read and
// then refused with a message that names it.
class Status {
 public:
  Status() = default;
  explicit Status(std::string text) : text_(std::move(text)) {}
  explicit Status(std::string_view text) : text_(text) {}
  explicit Status(const char* text) : text_(text) {}

  const std::string& Text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // One of the valid statuses, compared exactly. "Fail" is not one.
  bool IsValid() const;

  // This status combined with another: Error (or Fail) on either side wins,
  // Warn beats everything else, and OK, Unknown and Inactive give way to the
  // other side.
  Status CombineWith(const Status& other) const;

  // JSON: the status as a JSON string; an empty status is left out where a
  // record says "omitted when empty".
  const std::string& JsonText() const { return text_; }
  static Result<Status> FromJsonText(std::string_view text) { return Status(text); }
  bool IsZero() const { return text_.empty(); }

  platform::FmtValue ToFmtValue() const { return platform::FmtValue::Str(text_, FmtTypeName()); }
  static std::string FmtTypeName() { return "health.Status"; }

  auto operator<=>(const Status&) const = default;

 private:
  std::string text_;
};

inline const Status kUnknown{"Unknown"};
inline const Status kOK{"OK"};
inline const Status kWarn{"Warn"};
inline const Status kError{"Error"};
inline const Status kInactive{"Inactive"};
// Not a valid status; the combination reads it as Error.
inline const Status kFail{"Fail"};

// The valid statuses in their order: Unknown, OK, Warn, Error, Inactive.
const std::vector<Status>& ValidStatuses();

// How many issues are open, muted and not.
struct IssueCount {
  int Muted = 0;
  int Unmuted = 0;

  static constexpr std::string_view kFmtPackage = "health";
  static constexpr std::string_view kFmtName = "IssueCount";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Muted", "muted", &IssueCount::Muted),
                 platform::record::F("Unmuted", "unmuted", &IssueCount::Unmuted)};
  bool operator==(const IssueCount&) const = default;
};

}  // namespace norvik::shared::health
