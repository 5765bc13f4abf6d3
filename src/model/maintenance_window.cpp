/*
 * Validates and schedules site maintenance windows. Validation runs the duration bounds first,
 * then the cadence's label-specific rules, then the required identity fields. Scheduling goes
 * through StartFrom, which maps a cadence to a calendar function in kNext or kPrevious. IsOpenNow
 * takes the previous start before the clock's now, adds the duration to get the end, and reports
 * the window open when now lies strictly between the two.
 */
#include "model/maintenance_window.h"

#include <chrono>

#include "model/site.h"
#include "shared/errors/error.h"

namespace norvik::model {

using platform::Sprintf;
using platform::Time;
using shared::comparison::Equality;
using shared::comparison::Fields;
using shared::errors::Newf;
namespace timecalc = internal::timecalc;

namespace {

// How long a window must still be open for the service to start changing
// gateways in it.
constexpr std::chrono::hours kMinimumOpenTime{8};

// The calendar functions one direction of the opening search dispatches to.
struct Calendar {
  // Argument order follows the calls in StartFrom: the time first, then the cadence's values
  // (month of quarter, week of month, day of week or day of month, as the pattern needs), then the
  // hour.
  Result<Time> (*weekly)(const Time&, std::int64_t, std::int64_t);
  Result<Time> (*monthlyDayOfMonth)(const Time&, std::int64_t, std::int64_t);
  Result<Time> (*monthlyDayOfWeek)(const Time&, std::int64_t, std::int64_t, std::int64_t);
  Result<Time> (*quarterlyDayOfMonth)(const Time&, std::int64_t, std::int64_t, std::int64_t);
  Result<Time> (*quarterlyDayOfWeek)(const Time&, std::int64_t, std::int64_t, std::int64_t,
                                     std::int64_t);
};

constexpr Calendar kNext{timecalc::NextWeekly, timecalc::NextMonthlyDayOfMonth,
                         timecalc::NextMonthlyDayOfWeek, timecalc::NextQuarterlyDayOfMonth,
                         timecalc::NextQuarterlyDayOfWeek};
// Both tables share one layout, so StartFrom serves both directions, and a new calendar pattern
// needs an entry in each.
constexpr Calendar kPrevious{timecalc::PreviousWeekly, timecalc::PreviousMonthlyDayOfMonth,
                             timecalc::PreviousMonthlyDayOfWeek,
                             timecalc::PreviousQuarterlyDayOfMonth,
                             timecalc::PreviousQuarterlyDayOfWeek};

// Checks run in order: a missing cadence fails, and ongoing returns t unchanged before any
// HourOfDay check, after which the label picks a pattern. Monthly prefers DayOfMonth over
// week-and-day when both are set; quarterly always needs MonthOfQuarter plus either a day of month
// or a week and day.
Result<Time> StartFrom(const std::optional<Cadence>& cadence, const Time& t,
                       const Calendar& calendar) {
  if (!cadence) return Fail("maintenance window has no cadence");
  const Cadence& c = *cadence;
  if (c.Label == kCadenceOngoing) return t;
  if (!c.HourOfDay) return Fail("cadence is missing required HourOfDay");
  const std::int64_t hour = *c.HourOfDay;
  if (c.Label == kCadenceWeekly) {
    if (c.DayOfWeek) return calendar.weekly(t, *c.DayOfWeek, hour);
    return Fail("'weekly' cadence does not have required information");
  }
  if (c.Label == kCadenceMonthly) {
    if (c.DayOfMonth) return calendar.monthlyDayOfMonth(t, *c.DayOfMonth, hour);
    if (c.WeekOfMonth && c.DayOfWeek) {
      return calendar.monthlyDayOfWeek(t, *c.WeekOfMonth, *c.DayOfWeek, hour);
    }
    return Fail("'monthly' cadence does not have required information");
  }
  if (c.Label == kCadenceQuarterly) {
    if (c.MonthOfQuarter && c.DayOfMonth) {
      return calendar.quarterlyDayOfMonth(t, *c.MonthOfQuarter, *c.DayOfMonth, hour);
    }
    if (c.MonthOfQuarter && c.WeekOfMonth && c.DayOfWeek) {
      return calendar.quarterlyDayOfWeek(t, *c.MonthOfQuarter, *c.WeekOfMonth, *c.DayOfWeek, hour);
    }
    return Fail("'quarterly' cadence does not have required information");
  }
  return Failf("invalid cadence: %s", c.Label);
}

}  // namespace

// The bounds come from kMinWindowMinutes and kMaxWindowMinutes, but the messages spell out 480 and
// 1440 as text, so they must change along with the constants.
Status MaintenanceWindow::validateDuration() const {
  if (DurationMinutes < kMinWindowMinutes) {
    return Failf("duration (%v minutes) is too short, must be at least 8 hours (480 minutes)",
                 DurationMinutes);
  }
  if (DurationMinutes > kMaxWindowMinutes) {
    return Failf("duration (%v minutes) is too long, can be at most 24 hours (1440 minutes)",
                 DurationMinutes);
  }
  return {};
}

Status MaintenanceWindow::ValidateContent() const {
  if (auto s = validateDuration(); !s) return s;
  if (!Cadence) return {};
  const model::Cadence& c = *Cadence;
  Status rules;
  if (c.Label == kCadenceOngoing) {
    rules = c.validateOngoing();
  } else if (c.Label == kCadenceWeekly) {
    rules = c.validateWeekly();
  } else if (c.Label == kCadenceMonthly) {
    rules = c.validateMonthly();
  } else if (c.Label == kCadenceQuarterly) {
    rules = c.validateQuarterly();
  } else {
    // An unknown label fails here without running any validator and without the 'failed
    // validation' wrapper used below.
    return Failf(kInvalidCadenceFormat, c.Label);
  }
  if (!rules) {
    return Failf("'%v' cadence failed validation: %s", c.Label, rules.error().Message());
  }
  return {};
}

Status MaintenanceWindow::Validate() const {
  if (auto s = ValidateContent(); !s) return s;
  // Fields are checked in this order and the first empty one is reported by its label; the two
  // times are only checked for being non-empty text.
  const std::pair<const std::string*, std::string_view> required[] = {
      {&ID, "MaintenanceWindow Window ID"}, {&OrgID, "Organization ID"}, {&UpdatedBy, "Updated By"},
      {&CreatedAt, "Created At"},           {&UpdatedAt, "Updated At"},  {&SiteName, "Site Name"},
  };
  for (const auto& [field, name] : required) {
    if (field->empty()) return Fail(Newf("%v is required", name));
  }
  return {};
}

bool MaintenanceWindow::IsEmpty() const {
  return DurationMinutes <= 0 && (!Cadence || Cadence->IsEmpty());
}

// A zero duration or an absent cadence means keep the current value, so this cannot clear a
// cadence or set the duration to 0; no other field is copied.
void MaintenanceWindow::ApplyUpdate(const MaintenanceWindow& other) {
  if (other.DurationMinutes != 0) DurationMinutes = other.DurationMinutes;
  if (other.Cadence) Cadence = other.Cadence;
}

// Builds into a local first, so on failure *this is untouched; on success every field other than
// duration, site name and cadence resets to its default, and a missing cadence becomes ongoing.
Status MaintenanceWindow::FromSiteMarshal(const SiteMarshal& site) {
  if (!site.MaintenanceWindow) return Fail("site has no maintenance window");
  if (site.Name.empty()) return Fail("site had no name");
  MaintenanceWindow filled;
  filled.DurationMinutes = site.MaintenanceWindow->DurationMinutes;
  filled.SiteName = site.Name;
  if (site.MaintenanceWindow->Cadence) {
    filled.Cadence = site.MaintenanceWindow->Cadence;
  } else {
    filled.Cadence.emplace().Label = cadenceType(kCadenceOngoing);
  }
  *this = std::move(filled);
  return {};
}

Result<Time> MaintenanceWindow::nextStartFrom(const Time& t) const {
  return StartFrom(Cadence, t, kNext);
}

Result<Time> MaintenanceWindow::previousStartFrom(const Time& t) const {
  return StartFrom(Cadence, t, kPrevious);
}

Result<Time> MaintenanceWindow::NextStartTime(const timecalc::Clock& clock) const {
  return nextStartFrom(timecalc::Now(clock));
}

bool MaintenanceWindow::IsOngoing() const { return Cadence && Cadence->Label == kCadenceOngoing; }

Result<Time> MaintenanceWindow::EndFrom(const Time& start) const {
  return timecalc::AddMinutes(start, DurationMinutes);
}

// Example: a previous start of 02:00 with 480 minutes gives an end of 10:00; at 09:00 the window
// is open, and at 10:00 it is closed because both comparisons are strict.
Result<bool> MaintenanceWindow::IsOpenNow(const timecalc::Clock& clock) const {
  if (IsOngoing()) return true;
  if (!Cadence) return Fail("maintenance window has no cadence");
  const Time now = timecalc::Now(clock);
  auto start = previousStartFrom(now);
  if (!start) return Fail(start.error());
  auto end = EndFrom(*start);
  if (!end) return Fail(end.error());
  return *start<now&& * end> now;
}

// An error at any step counts as not open. The clock is read again after IsOpenNow, so the two
// readings can differ slightly. Example: a start of 02:00 with 600 minutes ends at 12:00; at 03:00
// that end is at least 11:00, so true, while at 05:00 it would need 13:00, so false.
bool MaintenanceWindow::OpenForMinimumDuration(const timecalc::Clock& clock) const {
  if (IsOngoing()) return true;
  if (!Cadence) return false;
  auto open = IsOpenNow(clock);
  if (!open || !*open) return false;
  const Time now = timecalc::Now(clock);
  auto start = previousStartFrom(now);
  if (!start) return false;
  auto end = EndFrom(*start);
  if (!end) return false;
  return *end >= now.Add(kMinimumOpenTime);
}

// Compares only DurationMinutes and Cadence, so windows for different sites or IDs can be equal.
// Two absent cadences are equal, one absent cadence differs, and otherwise the two cadences are
// compared through IsEqual.
Equality MaintenanceWindow::IsEqualTo(const shared::comparison::Value& other) const {
  auto [b, answer] = shared::comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return Fields()
      .Values(DurationMinutes, b->DurationMinutes,
              "maintenance window 'DurationMinutes' doesn't match. A: %d B: %d")
      .Then([&] {
        if (!Cadence && !b->Cadence) return Equality::Equal();
        if (!Cadence || !b->Cadence) {
          return Equality::Differ(Newf("maintenance window 'Cadence' doesn't match."));
        }
        return shared::comparison::IsEqual(*Cadence, *b->Cadence);
      })
      .Result();
}

}  // namespace norvik::model
