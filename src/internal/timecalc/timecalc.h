// Calendar arithmetic of maintenance windows: when a weekly, monthly or
// quarterly window opens next, or opened last, relative to an instant.
//
// Everything is UTC. A day is 24 hours and a week 7 days; weekdays count 0 =
// Sunday to 6 = Saturday, and the cadence numbers of a day of week are that
// plus one (1 = Sunday ... 7 = Saturday). Adding calendar months keeps the day
// and the time of day and carries a day beyond the month's end into the next
// month; with the days 1 to 28 that valid cadences hold it never carries.
//
// The numbers come from the service and from the command line, so each
// function checks them before any arithmetic: "dayOfWeek (%d) is invalid",
// "hourOfDay (%d) is invalid", "dayOfMonth (%d) is invalid", "weekOfMonth (%d)
// is invalid", "monthOfQuarter (%d) is invalid" (the checks of the searches
// by n-th weekday take week of month, then day of week and hour, with the
// month of quarter first for quarters). Instants further than about
// 300,000 years from 1970 are refused too, so no sum of days, months or
// seconds can leave the range of the integers that hold them.
//
// The searches by n-th weekday move one month (or one quarter) per step and
// end within two steps: every candidate lies inside its own month.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/time.h"
#include "shared/errors/error.h"

namespace norvik::internal::timecalc {

// Where "now" comes from. Empty means the system clock; tests pass a fixed
// instant.
using Clock = std::function<platform::Time()>;

// The current instant from `clock` (the system clock when it is empty), in UTC.
platform::Time Now(const Clock& clock);

// `t` plus `minutes` minutes, or an error when the sum leaves the range of
// instants (a duration of a window read from the service can be any number).
Result<platform::Time> AddMinutes(const platform::Time& t, std::int64_t minutes);

// The next opening at or after t of a window on weekday d (1-7) at hour h.
Result<platform::Time> NextWeekly(const platform::Time& t, std::int64_t dayOfWeek,
                                  std::int64_t hourOfDay);
// NextWeekly minus 7 days: always strictly before t.
Result<platform::Time> PreviousWeekly(const platform::Time& t, std::int64_t dayOfWeek,
                                      std::int64_t hourOfDay);

// The next opening at or after t on day n (1-31) of a month at hour h.
Result<platform::Time> NextMonthlyDayOfMonth(const platform::Time& t, std::int64_t dayOfMonth,
                                             std::int64_t hourOfDay);
// NextMonthlyDayOfMonth minus one calendar month.
Result<platform::Time> PreviousMonthlyDayOfMonth(const platform::Time& t, std::int64_t dayOfMonth,
                                                 std::int64_t hourOfDay);

// The first opening strictly after t on the w-th (1-4) weekday d of a month.
Result<platform::Time> NextMonthlyDayOfWeek(const platform::Time& t, std::int64_t weekOfMonth,
                                            std::int64_t dayOfWeek, std::int64_t hourOfDay);
// The last such opening strictly before t.
Result<platform::Time> PreviousMonthlyDayOfWeek(const platform::Time& t, std::int64_t weekOfMonth,
                                                std::int64_t dayOfWeek, std::int64_t hourOfDay);

// The next opening on day n of the q-th month (1-3) of a quarter (quarters
// start in January, April, July and October).
Result<platform::Time> NextQuarterlyDayOfMonth(const platform::Time& t, std::int64_t monthOfQuarter,
                                               std::int64_t dayOfMonth, std::int64_t hourOfDay);
// NextQuarterlyDayOfMonth minus three calendar months.
Result<platform::Time> PreviousQuarterlyDayOfMonth(const platform::Time& t,
                                                   std::int64_t monthOfQuarter,
                                                   std::int64_t dayOfMonth, std::int64_t hourOfDay);

// The first opening strictly after t on the w-th weekday d of the q-th month
// of a quarter.
Result<platform::Time> NextQuarterlyDayOfWeek(const platform::Time& t, std::int64_t monthOfQuarter,
                                              std::int64_t weekOfMonth, std::int64_t dayOfWeek,
                                              std::int64_t hourOfDay);
// The last such opening strictly before t.
Result<platform::Time> PreviousQuarterlyDayOfWeek(const platform::Time& t,
                                                  std::int64_t monthOfQuarter,
                                                  std::int64_t weekOfMonth, std::int64_t dayOfWeek,
                                                  std::int64_t hourOfDay);

}  // namespace norvik::internal::timecalc
