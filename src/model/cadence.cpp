/*
 * Describes, validates and compares maintenance-window cadences. String builds the readable text
 * from the type and whichever numbers are set, and falls back to the invalid-cadence text when a
 * needed number is missing. Each validate method checks one type's rules in a fixed order. Monthly
 * and quarterly share validateDayOfMonth, and the timed types end in validateTime. IsEqualTo
 * compares the fields in a fixed order and reports the first difference with both sides' numbers,
 * printing an absent one as <nil>.
 */
#include "model/cadence.h"

#include <array>

#include "shared/errors/error.h"

namespace norvik::model {

using platform::FmtValue;
using platform::Sprintf;
using shared::comparison::Equality;
using shared::comparison::Fields;

namespace {

// A number of a cadence in a message: the number, or <nil> when absent
// (under %d as under %v).
FmtValue NumberOrNil(const std::optional<std::int64_t>& v) {
  if (v) return platform::ToFmt(*v);
  return FmtValue::Custom("*int64", [](const platform::FmtDirective&) { return "<nil>"; });
}

bool InRange(std::int64_t v, std::int64_t low, std::int64_t high) { return v >= low && v <= high; }

Status Invalid(std::string message) { return Fail(Error(std::move(message))); }

constexpr std::string_view kMonthOfQuarterOnlyQuarterly =
    "'month of quarter' can only be specified for 'quarterly' cadence";
constexpr std::string_view kDayOfWeekRange =
    "'day of week' (%v) is invalid, must be 1-7 (Sunday-Saturday)";

}  // namespace

std::string dayNumToName(std::int64_t dayOfWeek) {
  static constexpr std::array<std::string_view, 7> kNames = {
      "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // The range is checked before indexing, so 1 maps to index 0, "Sunday".
  if (!InRange(dayOfWeek, 1, 7)) return "Invalid weekday";
  return std::string(kNames[static_cast<std::size_t>(dayOfWeek - 1)]);
}

std::string numWithSuffix(std::int64_t n) {
  std::string_view suffix;
  // Numbers outside 1-31 get no suffix: 0 gives "0" and 32 gives "32". Numbers 11 to 13 reach the
  // default and get "th".
  if (InRange(n, 1, 31)) {
    switch (n) {
      case 1:
      case 21:
      case 31:
        suffix = "st";
        break;
      case 2:
      case 22:
        suffix = "nd";
        break;
      case 3:
      case 23:
        suffix = "rd";
        break;
      default:
        suffix = "th";
    }
  }
  return Sprintf("%d%s", n, suffix);
}

std::string Cadence::String() const {
  if (Label == kCadenceOngoing) return "Ongoing";
  // This text is a sentinel; comparing out against it decides whether the months and the hour are
  // appended.
  const std::string invalid = Sprintf(kInvalidCadenceFormat, Label);
  std::string out;
  if (Label == kCadenceWeekly) {
    out = DayOfWeek ? Sprintf("Every %s", dayNumToName(*DayOfWeek)) : invalid;
  } else if (Label == kCadenceMonthly || Label == kCadenceQuarterly) {
    // A day of the month wins over a week and weekday pair in the description; validateDayOfMonth
    // rejects having both.
    if (DayOfMonth) {
      out = Sprintf("%s of the month", numWithSuffix(*DayOfMonth));
    } else if (WeekOfMonth && DayOfWeek) {
      out = Sprintf("%s %s of the month", numWithSuffix(*WeekOfMonth), dayNumToName(*DayOfWeek));
    } else {
      out = invalid;
    }
    // A missing MonthOfQuarter, or one outside 1-3, leaves months empty and turns the whole
    // description into the invalid text.
    if (Label == kCadenceQuarterly && out != invalid) {
      std::string_view months;
      if (MonthOfQuarter == 1) {
        months = "Jan/April/July/Oct";
      } else if (MonthOfQuarter == 2) {
        months = "February/May/August/November";
      } else if (MonthOfQuarter == 3) {
        months = "March/June/September/December";
      }
      out = months.empty() ? invalid : out + Sprintf(" (Months: %s)", months);
    }
  }
  // The hour is not range-checked here; 5 gives " at 05:00 UTC".
  if (out != invalid && HourOfDay) out += Sprintf(" at %02d:00 UTC", *HourOfDay);
  return out;
}

bool Cadence::IsEmpty() const {
  return Label.empty() && !MonthOfQuarter && !DayOfMonth && !WeekOfMonth && !DayOfWeek &&
         !HourOfDay;
}

Status Cadence::validateOngoing() const {
  if (MonthOfQuarter || DayOfMonth || WeekOfMonth || DayOfWeek || HourOfDay) {
    return Invalid("'ongoing' cadence must have no time constraints");
  }
  return {};
}

Status Cadence::validateWeekly() const {
  // The checks run in a fixed order, and the first rule broken decides the message.
  if (MonthOfQuarter) return Invalid(std::string(kMonthOfQuarterOnlyQuarterly));
  if (DayOfMonth) {
    return Invalid("'day of month' cannot only be specified for 'monthly' or 'quarterly' cadence");
  }
  if (WeekOfMonth) {
    return Invalid("'week of month' can only be specified for 'monthly' or 'quarterly' cadence");
  }
  if (!DayOfWeek) return Invalid("'day of week' required for 'weekly' cadence");
  if (!InRange(*DayOfWeek, 1, 7)) return Invalid(Sprintf(kDayOfWeekRange, *DayOfWeek));
  return validateTime();
}

Status Cadence::validateMonthly() const {
  if (MonthOfQuarter) return Invalid(std::string(kMonthOfQuarterOnlyQuarterly));
  if (auto s = validateDayOfMonth(); !s) return s;
  return validateTime();
}

Status Cadence::validateQuarterly() const {
  // An absent month prints as <nil>, as in "'month of quarter' (<nil>) is invalid, must be 1, 2,
  // or 3".
  if (!MonthOfQuarter || !InRange(*MonthOfQuarter, 1, 3)) {
    return Invalid(Sprintf("'month of quarter' (%v) is invalid, must be 1, 2, or 3",
                           NumberOrNil(MonthOfQuarter)));
  }
  if (auto s = validateDayOfMonth(); !s) return s;
  return validateTime();
}

Status Cadence::validateDayOfMonth() const {
  if (DayOfMonth) {
    if (WeekOfMonth || DayOfWeek) {
      return Invalid("if 'day of month' is used, 'week of month' and 'day of week' cannot be used");
    }
    // Limited to 1-28, so the day exists in every month.
    if (!InRange(*DayOfMonth, 1, 28)) {
      return Invalid(Sprintf("'day of month' (%v) is invalid, must be 1-28", *DayOfMonth));
    }
    return {};
  }
  // Giving neither form and giving only half of the week form produce different messages.
  if (!WeekOfMonth && !DayOfWeek) {
    return Invalid("'day of month', or 'week of month' and 'day of week,' must be specified");
  }
  if (!WeekOfMonth || !DayOfWeek) return Invalid("'week of month' and 'day of week' are required");
  if (!InRange(*WeekOfMonth, 1, 4)) {
    return Invalid(Sprintf("'week of month' (%v) is invalid, must be 1-4", *WeekOfMonth));
  }
  if (!InRange(*DayOfWeek, 1, 7)) return Invalid(Sprintf(kDayOfWeekRange, *DayOfWeek));
  return {};
}

Status Cadence::validateTime() const {
  if (HourOfDay && !InRange(*HourOfDay, 0, 23)) {
    return Invalid(Sprintf("'hour of day' (%v) is invalid, must be 0-23", *HourOfDay));
  }
  return {};
}

Equality Cadence::IsEqualTo(const shared::comparison::Value& other) const {
  auto [b, answer] = shared::comparison::Expect(*this, other);
  // A null b means other is not a Cadence, and answer already holds the result.
  if (b == nullptr) return answer;
  // Each number check becomes a closure passed to Then. Two absent numbers count as equal, and a
  // difference message prints both sides through NumberOrNil.
  auto number = [](const std::optional<std::int64_t>& x, const std::optional<std::int64_t>& y,
                   std::string_view format) {
    return [&x, &y, format] {
      if (x == y) return Equality::Equal();
      return Equality::Differ(shared::errors::Newf(format, NumberOrNil(x), NumberOrNil(y)));
    };
  };
  return Fields()
      .Values(Label, b->Label, "cadence 'Label' doesn't match. A: %s B: %s")
      .Then(number(MonthOfQuarter, b->MonthOfQuarter,
                   "cadence 'MonthOfQuarter' doesn't match. A: %d B: %d"))
      .Then(number(DayOfMonth, b->DayOfMonth, "cadence 'DayOfMonth' doesn't match. A: %d B: %d"))
      .Then(number(WeekOfMonth, b->WeekOfMonth, "cadence 'WeekOfMonth' doesn't match. A: %d B: %d"))
      .Then(number(DayOfWeek, b->DayOfWeek, "cadence 'DayOfWeek' doesn't match. A: %d B: %d"))
      .Then(number(HourOfDay, b->HourOfDay, "cadence 'HourOfDay' doesn't match. A: %d B: %d"))
      .Result();
}

}  // namespace norvik::model
