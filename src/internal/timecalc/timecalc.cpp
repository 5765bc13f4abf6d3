/*
 * Works out, in UTC, when a weekly, monthly or quarterly window next opens at or after an instant,
 * or last opened before it, and adds minutes to an instant under an overflow check. Each public
 * search first validates its cadence numbers, then refuses instants beyond kMaxAbsSeconds, then
 * builds candidates with Civil, which lets months and days carry over. Most Previous functions
 * take the Next result and step back one period; the two n-th-weekday pairs instead share
 * SearchByWeekday, which walks candidate months in the direction of its step. No state is kept
 * between calls.
 */
#include "internal/timecalc/timecalc.h"

#include <chrono>

namespace norvik::internal::timecalc {

using platform::Location;
using platform::Time;

namespace {

// About 317,000 years either side of 1970: far beyond any window, and far
// enough inside the 64-bit range that day, month and second sums cannot
// overflow.
constexpr std::int64_t kMaxAbsSeconds = 10'000'000'000'000;
// AddMinutes multiplies by this under an overflow check to turn minutes into seconds.
constexpr std::int64_t kSecondsPerMinute = 60;

// An instant exactly at plus or minus kMaxAbsSeconds passes; only instants beyond it fail.
Status CheckRange(const Time& t) {
  if (t.Unix() > kMaxAbsSeconds || t.Unix() < -kMaxAbsSeconds) {
    return Failf("instant (%d seconds from 1970-01-01T00:00:00Z) is out of range", t.Unix());
  }
  return {};
}

Status validateHour(std::int64_t hourOfDay) {
  if (hourOfDay < 0 || hourOfDay > 23) return Failf("hourOfDay (%d) is invalid", hourOfDay);
  return {};
}

Status validateMonthOfQuarter(std::int64_t monthOfQuarter) {
  if (monthOfQuarter < 1 || monthOfQuarter > 3) {
    return Failf("monthOfQuarter (%d) is invalid", monthOfQuarter);
  }
  return {};
}

// A civil date and hour in UTC; out-of-range months and days carry over. The
// callers keep every number within a few thousand of a date in range.
Time Civil(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour) {
  // For example Civil(2024, 2, 30, 0) gives 1 March 2024, since February 2024 has 29 days.
  return Time::Date(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                    static_cast<int>(hour), 0, 0, 0, Location::UTC());
}

// Gives a result in [0, b) for positive b, even for negative a: FloorMod(-3, 7) = ((-3) + 7) % 7 =
// 4, where a plain -3 % 7 would stay -3.
std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; }

// A fixed 168 hours; since all instants here are UTC, no clock change alters a week's length.
constexpr std::chrono::hours kWeek{24 * 7};

// `t` plus a few calendar months, in UTC: the day and time of day stay, and a
// day beyond the end of the month carries into the next (31 January plus one
// month is 3 March in a common year). `t` lies in the supported range.
Time AddMonths(const Time& t, int months) {
  // Converted first so the fields read are the UTC ones, whatever location t carries.
  const Time u = t.UTC();
  return Time::Date(u.Year(), u.Month() + months, u.Day(), u.Hour(), u.Minute(), u.Second(),
                    u.Nanosecond(), Location::UTC());
}

}  // namespace

Time Now(const Clock& clock) { return (clock ? clock() : Time::Now()).UTC(); }

Result<Time> AddMinutes(const Time& t, std::int64_t minutes) {
  std::int64_t seconds = 0;
  std::int64_t sum = 0;
  if (__builtin_mul_overflow(minutes, kSecondsPerMinute, &seconds) ||
      __builtin_add_overflow(t.Unix(), seconds, &sum)) {
    return Failf("adding %d minutes to %d seconds from 1970-01-01T00:00:00Z is out of range",
                 minutes, t.Unix());
  }
  // Keeps t's nanoseconds and location; only the whole seconds were summed.
  return Time::Unix(sum, t.Nanosecond()).In(t.Loc());
}

namespace {

Status validateWeekOfMonth(std::int64_t weekOfMonth) {
  if (weekOfMonth < 1 || weekOfMonth > 4) return Failf("weekOfMonth (%d) is invalid", weekOfMonth);
  return {};
}

Status validateDayOfMonth(std::int64_t dayOfMonth) {
  if (dayOfMonth < 1 || dayOfMonth > 31) return Failf("dayOfMonth (%d) is invalid", dayOfMonth);
  return {};
}

Status validateDayOfWeek(std::int64_t dayOfWeek) {
  if (dayOfWeek < 1 || dayOfWeek > 7) return Failf("dayOfWeek (%d) is invalid", dayOfWeek);
  return {};
}

// Despite its name it only validates, in the order week, day, hour, and returns the first failure.
Status monthlyDayOfWeekOffset(std::int64_t weekOfMonth, std::int64_t dayOfWeek,
                              std::int64_t hourOfDay) {
  if (auto s = validateWeekOfMonth(weekOfMonth); !s) return s;
  if (auto s = validateDayOfWeek(dayOfWeek); !s) return s;
  return validateHour(hourOfDay);
}

Status quarterlyDayOfWeekOffset(std::int64_t monthOfQuarter, std::int64_t weekOfMonth,
                                std::int64_t dayOfWeek, std::int64_t hourOfDay) {
  if (auto s = validateMonthOfQuarter(monthOfQuarter); !s) return s;
  return monthlyDayOfWeekOffset(weekOfMonth, dayOfWeek, hourOfDay);
}

Time monthlyDayOfWeek(std::int64_t year, std::int64_t month, std::int64_t weekOfMonth,
                      std::int64_t dayOfWeek, std::int64_t hourOfDay) {
  const Time first = Civil(year, month, 1, 0);
  // Days from the 1st to the first dayOfWeek. A month starting on Wednesday (3) with dayOfWeek 2
  // (Monday) gives FloorMod(2 - 1 - 3, 7) = 5, so the first Monday is the 6th and the second is 1
  // + 7 + 5 = 13. The largest day reached is 1 + 21 + 6 = 28, so the result stays in its month.
  const std::int64_t offset = FloorMod(dayOfWeek - 1 - first.Weekday(), 7);
  // Uses first's year and month, not the arguments, because Civil has already normalized a month
  // such as 13 or 0.
  return Civil(first.Year(), first.Month(), 1 + (weekOfMonth - 1) * 7 + offset, hourOfDay);
}

}  // namespace

Result<Time> NextWeekly(const Time& t, std::int64_t dayOfWeek, std::int64_t hourOfDay) {
  if (auto s = validateDayOfWeek(dayOfWeek); !s) return Fail(s.error());
  if (auto s = validateHour(hourOfDay); !s) return Fail(s.error());
  if (auto s = CheckRange(t); !s) return Fail(s.error());
  const Time u = t.UTC();
  // Day minus weekday is the Sunday of t's week, possibly carried into the previous month. For
  // Wednesday the 10th at 12:00 with dayOfWeek 2 and hour 9 this gives Monday the 8th at 09:00,
  // which is before t and moves to Monday the 15th; a start equal to t is kept.
  Time start = Civil(u.Year(), u.Month(), u.Day() - u.Weekday() + (dayOfWeek - 1), hourOfDay);
  if (start < u) start = start.Add(kWeek);
  return start;
}

Result<Time> PreviousWeekly(const Time& t, std::int64_t dayOfWeek, std::int64_t hourOfDay) {
  auto next = NextWeekly(t, dayOfWeek, hourOfDay);
  if (!next) return next;
  return next->Add(-kWeek);
}

Result<Time> NextMonthlyDayOfMonth(const Time& t, std::int64_t dayOfMonth, std::int64_t hourOfDay) {
  if (auto s = validateDayOfMonth(dayOfMonth); !s) return Fail(s.error());
  if (auto s = validateHour(hourOfDay); !s) return Fail(s.error());
  if (auto s = CheckRange(t); !s) return Fail(s.error());
  const Time u = t.UTC();
  // A day past the month's end carries over, so day 31 in April becomes 1 May.
  Time start = Civil(u.Year(), u.Month(), dayOfMonth, hourOfDay);
  if (start < u) start = AddMonths(start, 1);
  return start;
}

Result<Time> PreviousMonthlyDayOfMonth(const Time& t, std::int64_t dayOfMonth,
                                       std::int64_t hourOfDay) {
  auto next = NextMonthlyDayOfMonth(t, dayOfMonth, hourOfDay);
  if (!next) return next;
  // One calendar month back from the next opening, keeping its day and hour.
  return AddMonths(*next, -1);
}

namespace {

// The first candidate month by month (or quarter by quarter) from `t`, in the
// direction of `step` (+1 or -1), that lies strictly after (or before) t.
// `monthOf(k)` names the month of the k-th candidate.
template <class MonthOf>
Result<Time> SearchByWeekday(const Time& t, int step, MonthOf monthOf, std::int64_t weekOfMonth,
                             std::int64_t dayOfWeek, std::int64_t hourOfDay) {
  // k = 0 tries t's own month or quarter, then k times step moves one period forward or back.
  const Time u = t.UTC();
  // Each candidate lies inside its own month, so the second step always
  // passes t; the third is never reached.
  for (int k = 0; k < 3; ++k) {
    const Time c =
        monthlyDayOfWeek(u.Year(), monthOf(u, k * step), weekOfMonth, dayOfWeek, hourOfDay);
    // Strict in both directions, so a candidate equal to t is skipped.
    if (step > 0 ? c > u : c < u) return c;
  }
  return Failf("no opening found from %d seconds from 1970-01-01T00:00:00Z", t.Unix());
}

}  // namespace

Result<Time> NextMonthlyDayOfWeek(const Time& t, std::int64_t weekOfMonth, std::int64_t dayOfWeek,
                                  std::int64_t hourOfDay) {
  if (auto s = monthlyDayOfWeekOffset(weekOfMonth, dayOfWeek, hourOfDay); !s) {
    return Fail(s.error());
  }
  if (auto s = CheckRange(t); !s) return Fail(s.error());
  return SearchByWeekday(
      t, 1, [](const Time& u, int k) { return std::int64_t{u.Month()} + k; }, weekOfMonth,
      dayOfWeek, hourOfDay);
}

Result<Time> PreviousMonthlyDayOfWeek(const Time& t, std::int64_t weekOfMonth,
                                      std::int64_t dayOfWeek, std::int64_t hourOfDay) {
  if (auto s = monthlyDayOfWeekOffset(weekOfMonth, dayOfWeek, hourOfDay); !s) {
    return Fail(s.error());
  }
  if (auto s = CheckRange(t); !s) return Fail(s.error());
  return SearchByWeekday(
      t, -1, [](const Time& u, int k) { return std::int64_t{u.Month()} + k; }, weekOfMonth,
      dayOfWeek, hourOfDay);
}

Result<Time> NextQuarterlyDayOfMonth(const Time& t, std::int64_t monthOfQuarter,
                                     std::int64_t dayOfMonth, std::int64_t hourOfDay) {
  if (auto s = validateMonthOfQuarter(monthOfQuarter); !s) return Fail(s.error());
  auto monthly = NextMonthlyDayOfMonth(t, dayOfMonth, hourOfDay);
  if (!monthly) return monthly;
  // The month's place in its quarter, 0 to 2. With the monthly result in May, (5 - 1) % 3 = 1;
  // monthOfQuarter 3 then adds FloorMod(3 - 1 - 1, 3) = 1 month to reach June, and monthOfQuarter
  // 1 adds 2 to reach July.
  const int position = (monthly->Month() - 1) % 3;
  // Moves only forward, 0 to 2 months, so the result stays at or after t.
  return AddMonths(*monthly, static_cast<int>(FloorMod(monthOfQuarter - 1 - position, 3)));
}

Result<Time> PreviousQuarterlyDayOfMonth(const Time& t, std::int64_t monthOfQuarter,
                                         std::int64_t dayOfMonth, std::int64_t hourOfDay) {
  auto next = NextQuarterlyDayOfMonth(t, monthOfQuarter, dayOfMonth, hourOfDay);
  if (!next) return next;
  // Three calendar months back, the same month of the previous quarter.
  return AddMonths(*next, -3);
}

namespace {

Result<Time> QuarterlyByWeekday(const Time& t, int step, std::int64_t monthOfQuarter,
                                std::int64_t weekOfMonth, std::int64_t dayOfWeek,
                                std::int64_t hourOfDay) {
  if (auto s = quarterlyDayOfWeekOffset(monthOfQuarter, weekOfMonth, dayOfWeek, hourOfDay); !s) {
    return Fail(s.error());
  }
  if (auto s = CheckRange(t); !s) return Fail(s.error());
  return SearchByWeekday(
      t, step,
      [monthOfQuarter](const Time& u, int k) {
        // Quarter index of u plus k, times 3, plus q. For u in August, (8 - 1) / 3 = 2, so with q
        // = 1 the candidates are July for k = 0, October for k = 1 and April for k = -1.
        return (std::int64_t{(u.Month() - 1) / 3} + k) * 3 + monthOfQuarter;
      },
      weekOfMonth, dayOfWeek, hourOfDay);
}

}  // namespace

Result<Time> NextQuarterlyDayOfWeek(const Time& t, std::int64_t monthOfQuarter,
                                    std::int64_t weekOfMonth, std::int64_t dayOfWeek,
                                    std::int64_t hourOfDay) {
  return QuarterlyByWeekday(t, 1, monthOfQuarter, weekOfMonth, dayOfWeek, hourOfDay);
}

Result<Time> PreviousQuarterlyDayOfWeek(const Time& t, std::int64_t monthOfQuarter,
                                        std::int64_t weekOfMonth, std::int64_t dayOfWeek,
                                        std::int64_t hourOfDay) {
  return QuarterlyByWeekday(t, -1, monthOfQuarter, weekOfMonth, dayOfWeek, hourOfDay);
}

}  // namespace norvik::internal::timecalc
