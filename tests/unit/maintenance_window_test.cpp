/*
 * Tests MaintenanceWindow: finding the next and previous opening from an instant by its Cadence,
 * deciding from a clock whether it is open and for how long, validating its content and
 * bookkeeping fields, emptiness and partial updates, loading from a SiteMarshal, JSON round trips
 * and field-by-field comparison. Helpers build windows from a cadence and a duration in minutes.
 * Clocks are callables that return a fixed Time, so no result depends on the real time. Text folds
 * a Result into either a UTC RFC 3339 string or "error: " plus the message, so one table column
 * holds both outcomes.
 */
#include "model/maintenance_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "model/site.h"
#include "platform/format.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

using platform::Time;
using platform::record::FromJson;
using platform::record::ToJson;

// The 64-bit extremes serve as durations and as a Unix second, to check that overflowing sums
// become errors instead of wrapping.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A malformed literal records a test failure and yields a default Time, so a typo in a table fails
// the test instead of crashing it.
Time At(std::string_view text) {
  auto t = Time::ParseRFC3339(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(Time());
}

// Captures the instant by value, so the clock keeps returning it after this helper returns.
internal::timecalc::Clock ClockAt(std::string_view text) {
  const Time t = At(text);
  return [t] { return t; };
}

// Converts to UTC before formatting, so every expected time ends in "Z" whatever zone the result
// carries.
std::string Text(const Result<Time>& t) {
  return t ? t->UTC().FormatRFC3339() : "error: " + t.error().Message();
}

// Any label text, including unknown, empty or capitalised, goes through cadenceType, so validation
// of bad types can be tested. kNone leaves a field unset.
Cadence MakeCadence(std::string_view type, std::optional<std::int64_t> monthOfQuarter,
                    std::optional<std::int64_t> dayOfMonth, std::optional<std::int64_t> weekOfMonth,
                    std::optional<std::int64_t> dayOfWeek, std::optional<std::int64_t> hourOfDay) {
  Cadence c;
  c.Label = cadenceType(type);
  c.MonthOfQuarter = monthOfQuarter;
  c.DayOfMonth = dayOfMonth;
  c.WeekOfMonth = weekOfMonth;
  c.DayOfWeek = dayOfWeek;
  c.HourOfDay = hourOfDay;
  return c;
}
// An empty optional, named so the cadence tables line up.
constexpr std::optional<std::int64_t> kNone;

// The default of 480 minutes is the shortest duration ValidateContent accepts.
MaintenanceWindow Window(std::optional<Cadence> cadence, std::int64_t minutes = 480) {
  MaintenanceWindow w;
  w.Cadence = std::move(cadence);
  w.DurationMinutes = minutes;
  return w;
}

// Sets every field Validate requires, with a weekly cadence of day 2, hour 23, which the tables
// read as Monday 23:00.
MaintenanceWindow FullWindow() {
  MaintenanceWindow w = Window(MakeCadence("weekly", kNone, kNone, kNone, 2, 23));
  w.ID = "org42-Main Hall";
  w.OrgID = "org42";
  w.UpdatedBy = "ops@example.com";
  w.CreatedAt = "2024-01-01T00:00:00Z";
  w.UpdatedAt = "2024-02-01T00:00:00Z";
  w.SiteName = "Main Hall";
  return w;
}

// The table of openings from Wednesday 2024-03-13 15:30 UTC, through the
// window's own dispatch.
TEST(MaintenanceWindowTest, OpeningsFromAnInstant) {
  struct Case {
    const char* name;
    Cadence cadence;
    const char* next;
    const char* previous;
  };
  // The days used here are numbered with 2 as Monday, 4 as Wednesday and 5 as Thursday. From
  // Wednesday 15:30, Wednesday 15:00 has already passed today, so the next opening is a week on
  // and the previous one is today. Wednesday 16:00 is still ahead, so the next opening is today.
  // The second Thursday falls tomorrow, and the previous one was in the month before. Errors are
  // checked in order: a missing hour first, then an unknown type, then the fields that type needs,
  // while a bad day number fails in the calendar.
  const Case cases[] = {
      {"weekly Monday 23", MakeCadence("weekly", kNone, kNone, kNone, 2, 23),
       "2024-03-18T23:00:00Z", "2024-03-11T23:00:00Z"},
      {"weekly Wednesday 15", MakeCadence("weekly", kNone, kNone, kNone, 4, 15),
       "2024-03-20T15:00:00Z", "2024-03-13T15:00:00Z"},
      {"weekly Wednesday 16", MakeCadence("weekly", kNone, kNone, kNone, 4, 16),
       "2024-03-13T16:00:00Z", "2024-03-06T16:00:00Z"},
      {"monthly day 3", MakeCadence("monthly", kNone, 3, kNone, kNone, 5), "2024-04-03T05:00:00Z",
       "2024-03-03T05:00:00Z"},
      {"monthly 2nd Thursday", MakeCadence("monthly", kNone, kNone, 2, 5, 1),
       "2024-03-14T01:00:00Z", "2024-02-08T01:00:00Z"},
      {"quarterly month 1 day 3", MakeCadence("quarterly", 1, 3, kNone, kNone, 5),
       "2024-04-03T05:00:00Z", "2024-01-03T05:00:00Z"},
      {"quarterly month 3 3rd Monday", MakeCadence("quarterly", 3, kNone, 3, 2, 22),
       "2024-03-18T22:00:00Z", "2023-12-18T22:00:00Z"},
      // A day of the month wins over a weekday when a cadence has both.
      {"monthly with both", MakeCadence("monthly", kNone, 3, 2, 5, 5), "2024-04-03T05:00:00Z",
       "2024-03-03T05:00:00Z"},
      {"ongoing", MakeCadence("ongoing", kNone, kNone, kNone, kNone, kNone), "2024-03-13T15:30:00Z",
       "2024-03-13T15:30:00Z"},
      // An opening is computed from what the cadence holds, valid or not; the
      // calendar checks the numbers.
      {"weekly day 9", MakeCadence("weekly", kNone, kNone, kNone, 9, 1),
       "error: dayOfWeek (9) is invalid", "error: dayOfWeek (9) is invalid"},
      {"no hour", MakeCadence("weekly", kNone, kNone, kNone, 2, kNone),
       "error: cadence is missing required HourOfDay",
       "error: cadence is missing required HourOfDay"},
      {"unknown type without hour", MakeCadence("daily", kNone, kNone, kNone, kNone, kNone),
       "error: cadence is missing required HourOfDay",
       "error: cadence is missing required HourOfDay"},
      {"unknown type", MakeCadence("daily", kNone, kNone, kNone, kNone, 3),
       "error: invalid cadence: daily", "error: invalid cadence: daily"},
      {"weekly without day", MakeCadence("weekly", kNone, kNone, kNone, kNone, 3),
       "error: 'weekly' cadence does not have required information",
       "error: 'weekly' cadence does not have required information"},
      {"monthly without day", MakeCadence("monthly", kNone, kNone, 2, kNone, 3),
       "error: 'monthly' cadence does not have required information",
       "error: 'monthly' cadence does not have required information"},
      {"quarterly without month", MakeCadence("quarterly", kNone, 3, kNone, kNone, 3),
       "error: 'quarterly' cadence does not have required information",
       "error: 'quarterly' cadence does not have required information"},
  };
  // A Wednesday at 15:30 UTC.
  const Time from = At("2024-03-13T15:30:00Z");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same window answers both directions from the same instant.
    const MaintenanceWindow w = Window(c.cadence);
    EXPECT_EQ(Text(w.nextStartFrom(from)), c.next);
    EXPECT_EQ(Text(w.previousStartFrom(from)), c.previous);
  }
  // Without a cadence both directions fail with the same message.
  EXPECT_EQ(Text(Window(std::nullopt).nextStartFrom(from)),
            "error: maintenance window has no cadence");
  EXPECT_EQ(Text(Window(std::nullopt).previousStartFrom(from)),
            "error: maintenance window has no cadence");
}

TEST(MaintenanceWindowTest, NextStartTimeReadsTheClock) {
  const MaintenanceWindow w = Window(MakeCadence("monthly", kNone, 3, kNone, kNone, 0));
  // From late December, the 3rd at 00:00 wraps into January of the next year.
  EXPECT_EQ(Text(w.NextStartTime(ClockAt("2024-12-20T00:00:00Z"))), "2025-01-03T00:00:00Z");
  const MaintenanceWindow q = Window(MakeCadence("quarterly", 1, kNone, 1, 1, 0));
  // Week 1, day 1 of the quarter's first month lands on the 5th, the first Sunday of that January,
  // so day 1 is Sunday.
  EXPECT_EQ(Text(q.NextStartTime(ClockAt("2024-12-20T00:00:00Z"))), "2025-01-05T00:00:00Z");
  const MaintenanceWindow d = Window(MakeCadence("quarterly", 1, 10, kNone, kNone, 0));
  // Mid-February is in the quarter's second month, so month 1, day 10 is next found in the
  // following quarter, on April 10th.
  EXPECT_EQ(Text(d.NextStartTime(ClockAt("2024-02-15T00:00:00Z"))), "2024-04-10T00:00:00Z");
}

TEST(MaintenanceWindowTest, OpenNow) {
  // Monday 23:00 for 8 hours.
  const MaintenanceWindow w = Window(MakeCadence("weekly", kNone, kNone, kNone, 2, 23), 480);
  struct Case {
    const char* now;
    bool open;
  };
  // Open means strictly after the latest opening and strictly before that opening plus the
  // duration. At exactly 23:00 the latest opening counted is a week back, and it has long ended.
  const Case cases[] = {
      {"2024-03-18T22:59:59Z", false},
      // At the opening itself the previous opening is a week earlier.
      {"2024-03-18T23:00:00Z", false},
      {"2024-03-18T23:00:01Z", true},
      {"2024-03-19T06:59:59Z", true},
      // Closed at the exact instant of its end.
      {"2024-03-19T07:00:00Z", false},
      {"2024-03-20T12:00:00Z", false},
  };
  for (const auto& c : cases) {
    auto open = w.IsOpenNow(ClockAt(c.now));
    ASSERT_TRUE(open) << c.now;
    EXPECT_EQ(*open, c.open) << c.now;
  }

  // An ongoing cadence is open at any instant, even with a zero duration.
  auto ongoing = Window(MakeCadence("ongoing", kNone, kNone, kNone, kNone, kNone), 0)
                     .IsOpenNow(ClockAt("2024-03-18T22:59:59Z"));
  ASSERT_TRUE(ongoing);
  EXPECT_TRUE(*ongoing);

  // A missing or incomplete cadence gives an error, not false.
  auto none = Window(std::nullopt).IsOpenNow(ClockAt("2024-03-18T23:30:00Z"));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(), "maintenance window has no cadence");
  auto bad = Window(MakeCadence("weekly", kNone, kNone, kNone, 2, kNone))
                 .IsOpenNow(ClockAt("2024-03-18T23:30:00Z"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(), "cadence is missing required HourOfDay");
}

TEST(MaintenanceWindowTest, OpenForTheMinimumDuration) {
  // Opened Monday 23:00 for 24 hours: 8 hours are left at Tuesday 15:00.
  const MaintenanceWindow w = Window(MakeCadence("weekly", kNone, kNone, kNone, 2, 23), 1440);
  // With 24 hours from Monday 23:00 the window ends Tuesday 23:00. At Tuesday 15:00 exactly 480
  // minutes are left, which passes; one second later it fails. So the minimum is 8 hours, and an
  // exact match counts.
  EXPECT_TRUE(w.OpenForMinimumDuration(ClockAt("2024-03-19T15:00:00Z")));
  EXPECT_FALSE(w.OpenForMinimumDuration(ClockAt("2024-03-19T15:00:01Z")));
  EXPECT_TRUE(w.OpenForMinimumDuration(ClockAt("2024-03-18T23:00:01Z")));
  // Not open at all.
  EXPECT_FALSE(w.OpenForMinimumDuration(ClockAt("2024-03-20T12:00:00Z")));
  // An 8-hour window is never open for 8 more hours once it has opened.
  EXPECT_FALSE(Window(MakeCadence("weekly", kNone, kNone, kNone, 2, 23), 480)
                   .OpenForMinimumDuration(ClockAt("2024-03-18T23:00:01Z")));
  EXPECT_TRUE(Window(MakeCadence("ongoing", kNone, kNone, kNone, kNone, kNone), 0)
                  .OpenForMinimumDuration(ClockAt("2024-03-20T12:00:00Z")));
  // This check returns a plain bool, so problems that are errors elsewhere, such as no cadence or
  // day 0 here, just give false.
  EXPECT_FALSE(Window(std::nullopt).OpenForMinimumDuration(ClockAt("2024-03-20T12:00:00Z")));
  EXPECT_FALSE(Window(MakeCadence("weekly", kNone, kNone, kNone, 0, 23))
                   .OpenForMinimumDuration(ClockAt("2024-03-20T12:00:00Z")));
}

// Durations as the service may send them: nothing wraps around, nothing
// crashes.
TEST(MaintenanceWindowTest, ExtremeDurationsAndClocks) {
  const Cadence monday = MakeCadence("weekly", kNone, kNone, kNone, 2, 23);
  const auto inside = ClockAt("2024-03-18T23:30:00Z");
  // A huge duration that still fits: open, and open long enough.
  auto open = Window(monday, 1'000'000'000'000).IsOpenNow(inside);
  ASSERT_TRUE(open);
  EXPECT_TRUE(*open);
  EXPECT_TRUE(Window(monday, 1'000'000'000'000).OpenForMinimumDuration(inside));
  // Sums beyond 64 bits are errors, not wrapped instants.
  auto tooLong = Window(monday, kMax).IsOpenNow(inside);
  ASSERT_FALSE(tooLong);
  EXPECT_FALSE(Window(monday, kMax).OpenForMinimumDuration(inside));
  auto tooShort = Window(monday, kMin).IsOpenNow(inside);
  ASSERT_FALSE(tooShort);
  // A negative duration that fits ends before it opens: never open.
  auto negative = Window(monday, -60).IsOpenNow(inside);
  ASSERT_TRUE(negative);
  EXPECT_FALSE(*negative);
  // A clock at the ends of the range.
  const internal::timecalc::Clock far = [] { return Time::Unix(kMax); };
  EXPECT_FALSE(Window(monday).IsOpenNow(far));
  EXPECT_FALSE(Window(monday).NextStartTime(far));
  EXPECT_FALSE(Window(monday).OpenForMinimumDuration(far));
}

TEST(MaintenanceWindowTest, ValidateContent) {
  struct Case {
    const char* name;
    MaintenanceWindow window;
    const char* message;
  };
  // The duration must lie in 480..1440 inclusive and is checked before the cadence, with messages
  // printing the full 64-bit value. The cadence type must match one of four lowercase words
  // exactly. Weekly may not have a day of month, quarterly needs month 1 to 3 (unset prints
  // "<nil>"), ongoing must have no time fields, and the hour must be 0 to 23.
  const Case cases[] = {
      {"480", Window(std::nullopt, 480), ""},
      {"1440", Window(std::nullopt, 1440), ""},
      {"479", Window(std::nullopt, 479),
       "duration (479 minutes) is too short, must be at least 8 hours (480 minutes)"},
      {"1441", Window(std::nullopt, 1441),
       "duration (1441 minutes) is too long, can be at most 24 hours (1440 minutes)"},
      {"negative", Window(std::nullopt, kMin),
       "duration (-9223372036854775808 minutes) is too short, must be at least 8 hours (480 "
       "minutes)"},
      {"huge", Window(std::nullopt, kMax),
       "duration (9223372036854775807 minutes) is too long, can be at most 24 hours (1440 "
       "minutes)"},
      // The duration is checked before the cadence.
      {"short with bad cadence", Window(MakeCadence("daily", kNone, kNone, kNone, kNone, 3), 10),
       "duration (10 minutes) is too short, must be at least 8 hours (480 minutes)"},
      {"ongoing", Window(MakeCadence("ongoing", kNone, kNone, kNone, kNone, kNone)), ""},
      {"weekly", Window(MakeCadence("weekly", kNone, kNone, kNone, 2, 23)), ""},
      {"monthly", Window(MakeCadence("monthly", kNone, kNone, 2, 5, 1)), ""},
      {"quarterly", Window(MakeCadence("quarterly", 3, kNone, 3, 2, 22)), ""},
      {"weekly with day of month", Window(MakeCadence("weekly", kNone, 3, kNone, 2, 23)),
       "'weekly' cadence failed validation: 'day of month' cannot only be specified for "
       "'monthly' or 'quarterly' cadence"},
      {"quarterly without month", Window(MakeCadence("quarterly", kNone, 3, kNone, kNone, 5)),
       "'quarterly' cadence failed validation: 'month of quarter' (<nil>) is invalid, must be "
       "1, 2, or 3"},
      {"ongoing with hour", Window(MakeCadence("ongoing", kNone, kNone, kNone, kNone, 0)),
       "'ongoing' cadence failed validation: 'ongoing' cadence must have no time constraints"},
      {"monthly hour", Window(MakeCadence("monthly", kNone, 1, kNone, kNone, 24)),
       "'monthly' cadence failed validation: 'hour of day' (24) is invalid, must be 0-23"},
      {"daily", Window(MakeCadence("daily", kNone, kNone, kNone, kNone, 3)),
       "cadence (daily) must be 'quarterly', 'monthly', 'weekly', or 'ongoing'"},
      {"empty type", Window(MakeCadence("", kNone, kNone, kNone, kNone, kNone)),
       "cadence () must be 'quarterly', 'monthly', 'weekly', or 'ongoing'"},
      {"type in capitals", Window(MakeCadence("Weekly", kNone, kNone, kNone, 2, 1)),
       "cadence (Weekly) must be 'quarterly', 'monthly', 'weekly', or 'ongoing'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Status got = c.window.ValidateContent();
    // Success maps to an empty message, so one column covers both outcomes.
    EXPECT_EQ(got ? "" : got.error().Message(), std::string(c.message));
    // Content errors are plain errors.
    if (!got) {
      EXPECT_EQ(got.error().kind(), Error::Kind::Plain);
    }
  }
}

TEST(MaintenanceWindowTest, ValidateRequiresTheBookkeepingFields) {
  ASSERT_TRUE(FullWindow().Validate());
  struct Case {
    std::function<void(MaintenanceWindow&)> edit;
    const char* message;
  };
  // Required fields are checked in a fixed order with the ID first, so with both site name and ID
  // cleared the ID message wins. Every such error has type "%v is required" and status code 0.
  const Case cases[] = {
      {[](MaintenanceWindow& w) { w.ID.clear(); }, "MaintenanceWindow Window ID is required"},
      {[](MaintenanceWindow& w) { w.OrgID.clear(); }, "Organization ID is required"},
      {[](MaintenanceWindow& w) { w.UpdatedBy.clear(); }, "Updated By is required"},
      {[](MaintenanceWindow& w) { w.CreatedAt.clear(); }, "Created At is required"},
      {[](MaintenanceWindow& w) { w.UpdatedAt.clear(); }, "Updated At is required"},
      {[](MaintenanceWindow& w) { w.SiteName.clear(); }, "Site Name is required"},
      {[](MaintenanceWindow& w) { w.SiteName.clear(), w.ID.clear(); },
       "MaintenanceWindow Window ID is required"},
  };
  for (const auto& c : cases) {
    MaintenanceWindow w = FullWindow();
    c.edit(w);
    const Status got = w.Validate();
    ASSERT_FALSE(got) << c.message;
    EXPECT_EQ(got.error().Message(), c.message);
    EXPECT_EQ(got.error().Type(), "%v is required");
    EXPECT_EQ(got.error().StatusCode(), 0);
  }
  // The content comes first.
  MaintenanceWindow w = FullWindow();
  w.ID.clear();
  // 2000 minutes fails content validation, and that error comes before the missing ID.
  w.DurationMinutes = 2000;
  EXPECT_EQ(w.Validate().error().Message(),
            "duration (2000 minutes) is too long, can be at most 24 hours (1440 minutes)");
}

TEST(MaintenanceWindowTest, EmptinessAndUpdates) {
  // Emptiness ignores a cadence's Description and treats a duration of zero or below as unset. A
  // cadence with any time field set, such as hour 0, is not empty.
  EXPECT_TRUE(MaintenanceWindow{}.IsEmpty());
  Cadence describedOnly;
  describedOnly.Description = "Ongoing";
  EXPECT_TRUE(Window(describedOnly, 0).IsEmpty());
  EXPECT_TRUE(Window(std::nullopt, -5).IsEmpty());
  EXPECT_FALSE(Window(std::nullopt, 1).IsEmpty());
  EXPECT_FALSE(Window(MakeCadence("", kNone, kNone, kNone, kNone, 0), 0).IsEmpty());

  MaintenanceWindow site = FullWindow();
  // Only the duration: the cadence stays.
  site.ApplyUpdate(Window(std::nullopt, 600));
  EXPECT_EQ(site.DurationMinutes, 600);
  ASSERT_TRUE(site.Cadence);
  EXPECT_EQ(site.Cadence->DayOfWeek, 2);
  // A cadence replaces the whole cadence; a zero duration leaves it alone.
  site.ApplyUpdate(Window(MakeCadence("", kNone, kNone, kNone, kNone, 5), 0));
  EXPECT_EQ(site.DurationMinutes, 600);
  // The earlier day of week is gone, since the whole cadence is swapped.
  EXPECT_EQ(site.Cadence, MakeCadence("", kNone, kNone, kNone, kNone, 5));
  // Bookkeeping fields are never touched by an update.
  EXPECT_EQ(site.ID, "org42-Main Hall");
}

TEST(MaintenanceWindowTest, FromSiteMarshal) {
  SiteMarshal site;
  MaintenanceWindow w = FullWindow();
  // The window is checked first, then the name. A failed call leaves w exactly as it was.
  EXPECT_EQ(w.FromSiteMarshal(site).error().Message(), "site has no maintenance window");
  site.MaintenanceWindow = Window(std::nullopt, 700);
  EXPECT_EQ(w.FromSiteMarshal(site).error().Message(), "site had no name");
  EXPECT_EQ(w, FullWindow());

  site.Name = "Main Hall";
  site.OrganizationID = "org42";
  site.MaintenanceWindow->ID = "ignored";
  // Success rebuilds the whole window: bookkeeping fields are cleared, the marshal's ID and
  // OrganizationID are not copied, and a missing cadence becomes ongoing.
  ASSERT_TRUE(w.FromSiteMarshal(site));
  MaintenanceWindow want;
  want.DurationMinutes = 700;
  want.SiteName = "Main Hall";
  want.Cadence = MakeCadence("ongoing", kNone, kNone, kNone, kNone, kNone);
  EXPECT_EQ(w, want);

  site.MaintenanceWindow->Cadence = MakeCadence("weekly", kNone, kNone, kNone, 3, 4);
  ASSERT_TRUE(w.FromSiteMarshal(site));
  // A given cadence is copied as it is.
  EXPECT_EQ(w.Cadence, site.MaintenanceWindow->Cadence);
}

TEST(MaintenanceWindowTest, JsonWritesEveryKeyInOrder) {
  MaintenanceWindow w = FullWindow();
  w.Cadence->Description = "Every Monday at 23:00 UTC";
  w.NextOpening = "2024-03-18T23:00:00Z";
  // Every top-level key is written even when empty, in a fixed order with mixed key case. Unset
  // cadence fields are left out, and an absent cadence is null.
  EXPECT_EQ(ToJson(w),
            R"({"ID":"org42-Main Hall","cadence":{"label":"weekly","dayOfWeek":2,"hourOfDay":23,)"
            R"("description":"Every Monday at 23:00 UTC"},"durationMinutes":480,)"
            R"("CreatedAt":"2024-01-01T00:00:00Z","UpdatedAt":"2024-02-01T00:00:00Z",)"
            R"("LastTriggered":"","UpdatedBy":"ops@example.com","OrgID":"org42",)"
            R"("SiteName":"Main Hall","nextOpening":"2024-03-18T23:00:00Z","openNow":false})");
  EXPECT_EQ(ToJson(MaintenanceWindow{}),
            R"({"ID":"","cadence":null,"durationMinutes":0,"CreatedAt":"","UpdatedAt":"",)"
            R"("LastTriggered":"","UpdatedBy":"","OrgID":"","SiteName":"","nextOpening":"",)"
            R"("openNow":false})");
  auto back = FromJson<MaintenanceWindow>(ToJson(w));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, w);

  // Keys are matched without regard to case.
  auto read = FromJson<MaintenanceWindow>(
      R"({"id":"x","Cadence":{"Label":"ongoing"},"DURATIONMINUTES":900,"createdat":"c",)"
      R"("orgId":"o","NextOpening":"soon","OPENNOW":true})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->ID, "x");
  ASSERT_TRUE(read->Cadence);
  EXPECT_EQ(read->Cadence->Label.String(), "ongoing");
  EXPECT_EQ(read->DurationMinutes, 900);
  EXPECT_EQ(read->CreatedAt, "c");
  EXPECT_EQ(read->OrgID, "o");
  EXPECT_EQ(read->NextOpening, "soon");
  EXPECT_TRUE(read->OpenNow);
  // The duration must be a JSON integer; a quoted number or exponent form is refused.
  EXPECT_FALSE(FromJson<MaintenanceWindow>(R"({"durationMinutes":"480"})"));
  EXPECT_FALSE(FromJson<MaintenanceWindow>(R"({"durationMinutes":1e3})"));
}

TEST(MaintenanceWindowTest, Comparison) {
  const MaintenanceWindow a = FullWindow();
  MaintenanceWindow b = FullWindow();
  b.ID = "other";
  b.NextOpening = "not compared";
  b.Cadence->Description = "not compared";
  // Comparison ignores ID, NextOpening and the cadence's Description.
  EXPECT_TRUE(a.IsEqualTo(b).equal);

  b.DurationMinutes = 600;
  // The first differing field is named, with both values.
  EXPECT_EQ(a.IsEqualTo(b).ReasonText(),
            "maintenance window 'DurationMinutes' doesn't match. A: 480 B: 600");
  b = FullWindow();
  b.Cadence.reset();
  // A present cadence against an absent one is reported the same way in both directions, without
  // values.
  EXPECT_EQ(a.IsEqualTo(b).ReasonText(), "maintenance window 'Cadence' doesn't match.");
  EXPECT_EQ(b.IsEqualTo(a).ReasonText(), "maintenance window 'Cadence' doesn't match.");
  EXPECT_TRUE(b.IsEqualTo(b).equal);
  b = FullWindow();
  b.Cadence->HourOfDay = 22;
  // A differing cadence field is reported under "cadence", with both values.
  EXPECT_EQ(a.IsEqualTo(b).ReasonText(), "cadence 'HourOfDay' doesn't match. A: 23 B: 22");

  auto wrong = a.IsEqualTo(Cadence{});
  EXPECT_FALSE(wrong.equal);
  // Comparing against another type, or against an absent optional, fails with its own message, and
  // "%T" prints the type name used in those messages.
  EXPECT_EQ(wrong.ReasonText(),
            "comparing marshal.MaintenanceWindow to non-marshal.MaintenanceWindow: ");
  const std::optional<MaintenanceWindow> absent;
  EXPECT_EQ(a.IsEqualTo(absent).ReasonText().rfind("comparing a non-nil with a nil: ", 0), 0u);
  EXPECT_EQ(platform::Sprintf("%T", a), "marshal.MaintenanceWindow");
}

}  // namespace
}  // namespace norvik::model
