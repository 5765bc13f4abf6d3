/*
 * Holds the fixed list of valid health statuses and the rule that folds two statuses into one;
 * both compare statuses by exact text.
 */
#include "shared/health/health_status.h"

#include <algorithm>

namespace norvik::shared::health {

const std::vector<Status>& ValidStatuses() {
  static const std::vector<Status> statuses{kUnknown, kOK, kWarn, kError, kInactive};
  return statuses;
}

bool Status::IsValid() const {
  const auto& valid = ValidStatuses();
  return std::find(valid.begin(), valid.end(), *this) != valid.end();
}

Status Status::CombineWith(const Status& other) const {
  // Fail on the other side is read as Error before any rule is applied.
  const Status& o = other == kFail ? kError : other;
  if (*this == kOK && o == kOK) return kOK;
  if (*this == kFail) return kError;
  if (*this == kWarn) return o == kError ? kError : kWarn;
  if (*this == kError) return kError;
  // OK, Unknown and Inactive give way to the other side: Unknown with Warn gives Warn, and OK with
  // Inactive gives Inactive.
  return o;
}

}  // namespace norvik::shared::health
