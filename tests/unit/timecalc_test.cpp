/*
 * Checks the scheduling helpers that, from an instant, find the next or previous weekly, monthly
 * or quarterly opening at a whole UTC hour, plus AddMinutes and Now. Every helper returns a
 * Result, which the tests read through Text as UTC RFC 3339 text or through Message as the error.
 * The cases pin day numbering, what happens when an opening falls exactly on the instant,
 * month-end carry-over, the order in which arguments are checked, and the refusal of instants or
 * sums beyond the 64-bit second range.
 */
#include "internal/timecalc/timecalc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace norvik::internal::timecalc {
namespace {

using platform::Time;

// Text that fails to parse records a test failure and falls back to the zero time, so the case
// still runs.
Time At(std::string_view text) {
  auto t = Time::ParseRFC3339(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(Time());
}

// "" for an error, else the RFC 3339 text of the instant.
std::string Text(const Result<Time>& t) { return t ? t->UTC().FormatRFC3339() : ""; }
// Empty on success, so a call that wrongly succeeds shows up as an empty message in the
// comparison.
std::string Message(const Result<Time>& t) { return t ? "" : t.error().Message(); }

// The 64-bit extremes check that out-of-range arguments and instants give errors rather than
// wrapped results.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Days run from 1 for Sunday to 7 for Saturday, and hours from 0 to 23, both in UTC. From
// Wednesday 2024-03-13 15:30, day 4 hour 16 is still ahead that day, so next is 16:00 the same day
// and previous is a week earlier. Day 4 hour 15 has just passed, so next is the 20th and previous
// is 15:00 the same day.
TEST(TimecalcTest, WeeklyOpenings) {
  struct Case {
    const char* from;
    std::int64_t day, hour;
    const char* next;
    const char* previous;
  };
  const Case cases[] = {
      // Wednesday 15:30.
      {"2024-03-13T15:30:00Z", 2, 23, "2024-03-18T23:00:00Z", "2024-03-11T23:00:00Z"},
      {"2024-03-13T15:30:00Z", 4, 15, "2024-03-20T15:00:00Z", "2024-03-13T15:00:00Z"},
      {"2024-03-13T15:30:00Z", 4, 16, "2024-03-13T16:00:00Z", "2024-03-06T16:00:00Z"},
      // An opening exactly at the instant is the next one; the previous is a
      // week earlier.
      {"2024-03-14T01:00:00Z", 5, 1, "2024-03-14T01:00:00Z", "2024-03-07T01:00:00Z"},
      // Sunday and Saturday at the ends of the week, across a year.
      {"2024-12-31T12:00:00Z", 1, 0, "2025-01-05T00:00:00Z", "2024-12-29T00:00:00Z"},
      {"2024-12-31T12:00:00Z", 7, 23, "2025-01-04T23:00:00Z", "2024-12-28T23:00:00Z"},
      // A fraction of a second past the opening counts as past it.
      {"2024-03-13T15:00:00.5Z", 4, 15, "2024-03-20T15:00:00Z", "2024-03-13T15:00:00Z"},
      // An instant in another zone is the same instant.
      {"2024-03-13T08:30:00-07:00", 2, 23, "2024-03-18T23:00:00Z", "2024-03-11T23:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " day " + std::to_string(c.day));
    EXPECT_EQ(Text(NextWeekly(At(c.from), c.day, c.hour)), c.next);
    EXPECT_EQ(Text(PreviousWeekly(At(c.from), c.day, c.hour)), c.previous);
  }
}

TEST(TimecalcTest, MonthlyAndQuarterlyOpenings) {
  using Fn = std::function<Result<Time>(const Time&)>;
  // The next and previous members wrap each helper with its fixed arguments, so one table covers
  // functions that take different numbers of arguments.
  struct Case {
    const char* name;
    const char* from;
    Fn next;
    Fn previous;
    const char* wantNext;
    const char* wantPrevious;
  };
  // Quarter month 1 means January, April, July and October, and month 3 means March, June,
  // September and December. For the third Monday of month 3 from 2024-03-13, March's Mondays fall
  // on the 4th, 11th and 18th, so next is the 18th at 22:00 and previous is the 18th of December
  // 2023.
  const Case cases[] = {
      {"monthly day 3", "2024-03-13T15:30:00Z",
       [](const Time& t) { return NextMonthlyDayOfMonth(t, 3, 5); },
       [](const Time& t) { return PreviousMonthlyDayOfMonth(t, 3, 5); }, "2024-04-03T05:00:00Z",
       "2024-03-03T05:00:00Z"},
      {"monthly day 3 across the year", "2024-12-20T00:00:00Z",
       [](const Time& t) { return NextMonthlyDayOfMonth(t, 3, 0); },
       [](const Time& t) { return PreviousMonthlyDayOfMonth(t, 3, 0); }, "2025-01-03T00:00:00Z",
       "2024-12-03T00:00:00Z"},
      {"monthly day at the instant", "2024-03-03T05:00:00Z",
       [](const Time& t) { return NextMonthlyDayOfMonth(t, 3, 5); },
       [](const Time& t) { return PreviousMonthlyDayOfMonth(t, 3, 5); }, "2024-03-03T05:00:00Z",
       "2024-02-03T05:00:00Z"},
      {"monthly 2nd Thursday", "2024-03-13T15:30:00Z",
       [](const Time& t) { return NextMonthlyDayOfWeek(t, 2, 5, 1); },
       [](const Time& t) { return PreviousMonthlyDayOfWeek(t, 2, 5, 1); }, "2024-03-14T01:00:00Z",
       "2024-02-08T01:00:00Z"},
      // The n-th weekday search wants an opening strictly after the instant.
      {"monthly 2nd Thursday at the instant", "2024-03-14T01:00:00Z",
       [](const Time& t) { return NextMonthlyDayOfWeek(t, 2, 5, 1); },
       [](const Time& t) { return PreviousMonthlyDayOfWeek(t, 2, 5, 1); }, "2024-04-11T01:00:00Z",
       "2024-02-08T01:00:00Z"},
      {"monthly 4th Saturday across the year", "2024-12-30T00:00:00Z",
       [](const Time& t) { return NextMonthlyDayOfWeek(t, 4, 7, 23); },
       [](const Time& t) { return PreviousMonthlyDayOfWeek(t, 4, 7, 23); }, "2025-01-25T23:00:00Z",
       "2024-12-28T23:00:00Z"},
      {"quarterly month 1 day 3", "2024-03-13T15:30:00Z",
       [](const Time& t) { return NextQuarterlyDayOfMonth(t, 1, 3, 5); },
       [](const Time& t) { return PreviousQuarterlyDayOfMonth(t, 1, 3, 5); },
       "2024-04-03T05:00:00Z", "2024-01-03T05:00:00Z"},
      {"quarterly month 1 day 10 from February", "2024-02-15T00:00:00Z",
       [](const Time& t) { return NextQuarterlyDayOfMonth(t, 1, 10, 0); },
       [](const Time& t) { return PreviousQuarterlyDayOfMonth(t, 1, 10, 0); },
       "2024-04-10T00:00:00Z", "2024-01-10T00:00:00Z"},
      {"quarterly month 3 day 28", "2024-11-30T00:00:00Z",
       [](const Time& t) { return NextQuarterlyDayOfMonth(t, 3, 28, 12); },
       [](const Time& t) { return PreviousQuarterlyDayOfMonth(t, 3, 28, 12); },
       "2024-12-28T12:00:00Z", "2024-09-28T12:00:00Z"},
      {"quarterly month 3 3rd Monday", "2024-03-13T15:30:00Z",
       [](const Time& t) { return NextQuarterlyDayOfWeek(t, 3, 3, 2, 22); },
       [](const Time& t) { return PreviousQuarterlyDayOfWeek(t, 3, 3, 2, 22); },
       "2024-03-18T22:00:00Z", "2023-12-18T22:00:00Z"},
      {"quarterly month 1 first Sunday across the year", "2024-12-20T00:00:00Z",
       [](const Time& t) { return NextQuarterlyDayOfWeek(t, 1, 1, 1, 0); },
       [](const Time& t) { return PreviousQuarterlyDayOfWeek(t, 1, 1, 1, 0); },
       "2025-01-05T00:00:00Z", "2024-10-06T00:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(c.next(At(c.from))), c.wantNext);
    EXPECT_EQ(Text(c.previous(At(c.from))), c.wantPrevious);
  }
}

TEST(TimecalcTest, CalendarMonthsCarryOver) {
  // A day beyond the end of a month carries into the next one.
  EXPECT_EQ(Text(NextMonthlyDayOfMonth(At("2023-01-31T12:00:00Z"), 31, 10)),
            "2023-03-03T10:00:00Z");
  // At noon on 2023-01-31, day 31 at 10:00 has already passed, so the next month's day 31 is
  // tried. February 2023 has 28 days, so the date lands three days into March. In leap year 2024
  // it lands two days in.
  EXPECT_EQ(Text(NextMonthlyDayOfMonth(At("2024-01-31T12:00:00Z"), 31, 10)),
            "2024-03-02T10:00:00Z");
  EXPECT_EQ(Text(NextMonthlyDayOfMonth(At("2024-04-10T12:00:00Z"), 31, 10)),
            "2024-05-01T10:00:00Z");
  // The 4th weekday stays inside the shortest month.
  EXPECT_EQ(Text(NextMonthlyDayOfWeek(At("2026-02-01T00:00:00Z"), 4, 7, 23)),
            "2026-02-28T23:00:00Z");
  // The opening on 2024-01-15 at 10:00 is the instant itself, so the previous one is a quarter
  // earlier, in October 2023.
  EXPECT_EQ(Text(PreviousQuarterlyDayOfMonth(At("2024-01-15T10:00:00Z"), 1, 15, 10)),
            "2023-10-15T10:00:00Z");
}

// As the cases pin them, the valid ranges are dayOfWeek 1 to 7, hourOfDay 0 to 23, dayOfMonth 1 to
// 31, weekOfMonth 1 to 4 and monthOfQuarter 1 to 3. Arguments are checked in the order
// monthOfQuarter, weekOfMonth, day, hour, and the first bad one is named with its full 64-bit
// value.
TEST(TimecalcTest, NumbersAreCheckedBeforeAnyArithmetic) {
  const Time t = At("2024-03-13T15:30:00Z");
  struct Case {
    Result<Time> got;
    const char* message;
  };
  const Case cases[] = {
      {NextWeekly(t, 0, 5), "dayOfWeek (0) is invalid"},
      {NextWeekly(t, 8, 24), "dayOfWeek (8) is invalid"},  // day before hour
      {PreviousWeekly(t, 2, 24), "hourOfDay (24) is invalid"},
      {NextWeekly(t, 2, -1), "hourOfDay (-1) is invalid"},
      {NextWeekly(t, kMax, 0), "dayOfWeek (9223372036854775807) is invalid"},
      {NextMonthlyDayOfMonth(t, 32, 0), "dayOfMonth (32) is invalid"},
      {NextMonthlyDayOfMonth(t, kMin, 0), "dayOfMonth (-9223372036854775808) is invalid"},
      {PreviousMonthlyDayOfMonth(t, 3, kMax), "hourOfDay (9223372036854775807) is invalid"},
      {NextMonthlyDayOfWeek(t, 5, 9, 99), "weekOfMonth (5) is invalid"},
      {PreviousMonthlyDayOfWeek(t, 0, 2, 1), "weekOfMonth (0) is invalid"},
      {NextMonthlyDayOfWeek(t, 2, -3, 1), "dayOfWeek (-3) is invalid"},
      {NextMonthlyDayOfWeek(t, 2, 3, 25), "hourOfDay (25) is invalid"},
      {NextQuarterlyDayOfMonth(t, 4, 99, 99), "monthOfQuarter (4) is invalid"},
      {PreviousQuarterlyDayOfMonth(t, 1, 0, 0), "dayOfMonth (0) is invalid"},
      {NextQuarterlyDayOfWeek(t, -1, 9, 9, 99), "monthOfQuarter (-1) is invalid"},
      {PreviousQuarterlyDayOfWeek(t, 2, kMax, 1, 1),
       "weekOfMonth (9223372036854775807) is invalid"},
  };
  for (const auto& c : cases) EXPECT_EQ(Message(c.got), c.message);
}

// Unix(kMax) and Unix(kMin) lie outside what the helpers accept, so every form returns an error
// instead of a wrapped date.
TEST(TimecalcTest, InstantsFarFromNowAreRefusedNotWrapped) {
  const Time far = Time::Unix(kMax);
  const Time early = Time::Unix(kMin);
  for (const Time& t : {far, early}) {
    EXPECT_FALSE(NextWeekly(t, 1, 0));
    EXPECT_FALSE(PreviousMonthlyDayOfMonth(t, 1, 0));
    EXPECT_FALSE(NextMonthlyDayOfWeek(t, 1, 1, 0));
    EXPECT_FALSE(PreviousQuarterlyDayOfMonth(t, 1, 1, 0));
    EXPECT_FALSE(NextQuarterlyDayOfWeek(t, 1, 1, 1, 0));
  }
  EXPECT_EQ(Message(NextWeekly(far, 1, 0)),
            "instant (9223372036854775807 seconds from 1970-01-01T00:00:00Z) is out of range");
  // The zero time, year 1, is well inside the range.
  EXPECT_EQ(Text(NextWeekly(Time(), 2, 0)), "0001-01-01T00:00:00Z");
  // NextWeekly above hits the Monday midnight opening exactly and returns the zero time itself.
  // Going backwards from year 1 lands in year 0, printed as 0000, so results may fall below year 1
  // without being refused.
  EXPECT_EQ(Text(PreviousQuarterlyDayOfWeek(Time(), 1, 1, 1, 0)), "0000-10-01T00:00:00Z");
}

TEST(TimecalcTest, AddMinutesRefusesSumsBeyondTheRange) {
  const Time t = At("2024-03-13T15:30:00Z");
  EXPECT_EQ(Text(AddMinutes(t, 480)), "2024-03-13T23:30:00Z");
  EXPECT_EQ(Text(AddMinutes(t, -60)), "2024-03-13T14:30:00Z");
  EXPECT_FALSE(AddMinutes(t, kMax));
  EXPECT_FALSE(AddMinutes(t, kMin));
  // One minute adds 60 seconds, more than the 10 left below the largest second count.
  EXPECT_FALSE(AddMinutes(Time::Unix(kMax - 10), 1));
}

TEST(TimecalcTest, NowComesFromTheClockInUTC) {
  const Time fixed = At("2024-03-13T08:30:00-07:00");
  const Time now = Now([&] { return fixed; });
  EXPECT_EQ(now, fixed);
  // The injected clock replaces the system one, and the result is the same instant shown in UTC,
  // so 08:30 at -07:00 prints as 15:30Z.
  EXPECT_EQ(now.FormatRFC3339(), "2024-03-13T15:30:00Z");
  // Without a clock, the system's.
  EXPECT_GT(Now({}).Unix(), At("2024-01-01T00:00:00Z").Unix());
}

}  // namespace
}  // namespace norvik::internal::timecalc
