#include "platform/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace norvik::platform {
namespace {

Time MustParse(std::string_view text) {
  auto t = Time::ParseRFC3339(text);
  EXPECT_TRUE(t.has_value()) << text << ": " << (t ? "" : t.error().Message());
  return t.value_or(Time());
}

Location LosAngeles() {
  auto loc = Location::Load("America/Los_Angeles");
  EXPECT_TRUE(loc.has_value());
  return loc.value_or(Location::UTC());
}

TEST(TimeTest, ZeroTime) {
  const Time zero;
  EXPECT_TRUE(zero.IsZero());
  EXPECT_EQ(zero.FormatRFC3339(), "0001-01-01T00:00:00Z");
  EXPECT_EQ(zero.FormatRFC3339Nano(), "0001-01-01T00:00:00Z");
  EXPECT_EQ(zero.Unix(), -62135596800);
  EXPECT_EQ(Sprintf("%v", zero), "0001-01-01 00:00:00 +0000 UTC");
  EXPECT_TRUE(MustParse("0001-01-01T00:00:00Z").IsZero());
  // The same instant written with an offset is still the zero time.
  EXPECT_TRUE(MustParse("0001-01-01T02:00:00+02:00").IsZero());
  EXPECT_FALSE(MustParse("0001-01-01T00:00:00.000000001Z").IsZero());
  EXPECT_FALSE(Time::Unix(0).IsZero());
}

struct ParseCase {
  const char* text;
  std::int64_t unix;
  int nanos;
  const char* rfc3339;
  const char* rfc3339Nano;
};

TEST(TimeTest, ParsesAndFormatsRfc3339) {
  const ParseCase cases[] = {
      {"2021-03-04T05:06:07Z", 1614834367, 0, "2021-03-04T05:06:07Z", "2021-03-04T05:06:07Z"},
      {"2021-03-04T05:06:07.5Z", 1614834367, 500000000, "2021-03-04T05:06:07Z",
       "2021-03-04T05:06:07.5Z"},
      {"2021-03-04T05:06:07.000Z", 1614834367, 0, "2021-03-04T05:06:07Z", "2021-03-04T05:06:07Z"},
      {"2021-03-04T05:06:07.123456789Z", 1614834367, 123456789, "2021-03-04T05:06:07Z",
       "2021-03-04T05:06:07.123456789Z"},
      // Digits past the ninth are dropped.
      {"2021-03-04T05:06:07.1234567891Z", 1614834367, 123456789, "2021-03-04T05:06:07Z",
       "2021-03-04T05:06:07.123456789Z"},
      {"2021-03-04T05:06:07.120+02:00", 1614834367 - 7200, 120000000, "2021-03-04T05:06:07+02:00",
       "2021-03-04T05:06:07.12+02:00"},
      {"2021-03-04T05:06:07-08:30", 1614834367 + 8 * 3600 + 1800, 0, "2021-03-04T05:06:07-08:30",
       "2021-03-04T05:06:07-08:30"},
      // A zero offset written as numbers prints as "Z".
      {"2021-03-04T05:06:07+00:00", 1614834367, 0, "2021-03-04T05:06:07Z", "2021-03-04T05:06:07Z"},
      {"1970-01-01T00:00:00Z", 0, 0, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z"},
      {"1969-12-31T23:59:59.999999999Z", -1, 999999999, "1969-12-31T23:59:59Z",
       "1969-12-31T23:59:59.999999999Z"},
      {"2020-02-29T12:00:00Z", 1582977600, 0, "2020-02-29T12:00:00Z", "2020-02-29T12:00:00Z"},
      {"9999-12-31T23:59:59Z", 253402300799, 0, "9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Time t = MustParse(c.text);
    EXPECT_EQ(t.Unix(), c.unix);
    EXPECT_EQ(t.Nanosecond(), c.nanos);
    EXPECT_EQ(t.FormatRFC3339(), c.rfc3339);
    EXPECT_EQ(t.FormatRFC3339Nano(), c.rfc3339Nano);
    EXPECT_EQ(t.JsonText(), c.rfc3339Nano);
    // The text reads back to the same instant.
    EXPECT_EQ(MustParse(t.FormatRFC3339Nano()), t);
  }
}

TEST(TimeTest, RefusesTextThatIsNotRfc3339) {
  const char* bad[] = {
      "",
      "2021-03-04",
      "2021-03-04T05:06:07",        // no zone
      "2021-03-04 05:06:07Z",       // space instead of T
      "2021-03-04t05:06:07Z",       // lower-case t
      "2021-03-04T05:06:07z",       // lower-case z
      "21-03-04T05:06:07Z",         // short year
      "2021-3-04T05:06:07Z",        // short month
      "2021-00-04T05:06:07Z",       // month 0
      "2021-13-04T05:06:07Z",       // month 13
      "2021-02-29T05:06:07Z",       // not a leap year
      "2021-04-31T05:06:07Z",       // April has 30 days
      "2021-03-00T05:06:07Z",       // day 0
      "2021-03-04T24:00:00Z",       // hour 24
      "2021-03-04T05:60:00Z",       // minute 60
      "2021-03-04T05:06:60Z",       // second 60
      "2021-03-04T05:06:07.Z",      // dot without digits
      "2021-03-04T05:06:07+0200",   // offset without colon
      "2021-03-04T05:06:07+02",     // offset without minutes
      "2021-03-04T05:06:07+24:00",  // offset hour out of range
      "2021-03-04T05:06:07+02:60",  // offset minute out of range
      "2021-03-04T05:06:07Zjunk",   // trailing text
      " 2021-03-04T05:06:07Z",      // leading space
      "2021-03-04T05:06:07Z ",      // trailing space
      "\"2021-03-04T05:06:07Z\"",   // still quoted
      "２０２１-03-04T05:06:07Z",   // non-ASCII digits
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    auto t = Time::ParseRFC3339(text);
    ASSERT_FALSE(t.has_value());
    EXPECT_NE(t.error().Message().find("parsing time"), std::string::npos);
    EXPECT_FALSE(Time::FromJsonText(text).has_value());
  }
}

TEST(TimeTest, MessageFormInUtc) {
  EXPECT_EQ(Sprintf("%v", MustParse("2021-03-04T05:06:07Z")), "2021-03-04 05:06:07 +0000 UTC");
  EXPECT_EQ(Sprintf("%v", MustParse("2021-03-04T05:06:07.5Z")), "2021-03-04 05:06:07.5 +0000 UTC");
  EXPECT_EQ(Sprintf("%v", MustParse("2021-03-04T05:06:07.000000120Z")),
            "2021-03-04 05:06:07.00000012 +0000 UTC");
  // An offset time has no zone name; the offset stands in for it.
  EXPECT_EQ(Sprintf("%v", MustParse("2021-03-04T05:06:07+02:00")),
            "2021-03-04 05:06:07 +0200 +0200");
  EXPECT_EQ(Sprintf("%v", MustParse("2021-03-04T05:06:07-03:30")),
            "2021-03-04 05:06:07 -0330 -0330");
}

TEST(TimeTest, VerbsOnATime) {
  const Time t = MustParse("2021-03-04T05:06:07Z");
  EXPECT_EQ(Sprintf("%s", t), "2021-03-04 05:06:07 +0000 UTC");
  EXPECT_EQ(Sprintf("%+v", t), "2021-03-04 05:06:07 +0000 UTC");
  EXPECT_EQ(Sprintf("%q", t), "\"2021-03-04 05:06:07 +0000 UTC\"");
  EXPECT_EQ(Sprintf("%T", t), "time.Time");
  EXPECT_EQ(Sprintf("%#v", t), "time.Date(2021, time.March, 4, 5, 6, 7, 0, time.UTC)");
  EXPECT_EQ(Sprintf("%d", t), "%!d(time.Time=2021-03-04 05:06:07 +0000 UTC)");
  EXPECT_EQ(Sprintf("at %v.", std::optional<Time>(t)), "at 2021-03-04 05:06:07 +0000 UTC.");
  EXPECT_EQ(Sprintf("%v", std::vector<Time>{t, Time()}),
            "[2021-03-04 05:06:07 +0000 UTC 0001-01-01 00:00:00 +0000 UTC]");
}

TEST(TimeTest, MessageFormInLosAngeles) {
  const Location la = LosAngeles();
  EXPECT_EQ(la.Name(), "America/Los_Angeles");
  // Winter: standard time, eight hours behind.
  const Time winter = MustParse("2021-03-04T05:06:07Z").In(la);
  EXPECT_EQ(Sprintf("%v", winter), "2021-03-03 21:06:07 -0800 PST");
  EXPECT_EQ(winter.FormatRFC3339(), "2021-03-03T21:06:07-08:00");
  EXPECT_EQ(winter.Day(), 3);
  EXPECT_EQ(winter.Hour(), 21);
  // Summer: daylight time, seven hours behind; the fraction stays.
  const Time summer = MustParse("2021-07-04T12:00:00.25Z").In(la);
  EXPECT_EQ(Sprintf("%v", summer), "2021-07-04 05:00:00.25 -0700 PDT");
  EXPECT_EQ(summer.FormatRFC3339Nano(), "2021-07-04T05:00:00.25-07:00");
  EXPECT_EQ(Sprintf("%#v", summer),
            "time.Date(2021, time.July, 4, 5, 0, 0, 250000000, "
            "time.Location(\"America/Los_Angeles\"))");
  // The zone changes how the instant prints, never which instant it is.
  EXPECT_EQ(summer, MustParse("2021-07-04T12:00:00.25Z"));
  EXPECT_EQ(summer.UTC().FormatRFC3339Nano(), "2021-07-04T12:00:00.25Z");
}

TEST(TimeTest, DateInAZone) {
  const Location la = LosAngeles();
  EXPECT_EQ(Time::Date(2021, 3, 4, 5, 6, 7, 0, Location::UTC()), MustParse("2021-03-04T05:06:07Z"));
  EXPECT_EQ(Time::Date(2021, 7, 4, 5, 0, 0, 0, la), MustParse("2021-07-04T12:00:00Z"));
  // Fields out of range carry over.
  EXPECT_EQ(Time::Date(2021, 13, 1, 0, 0, 0, 0, Location::UTC()),
            MustParse("2022-01-01T00:00:00Z"));
  EXPECT_EQ(Time::Date(2021, 3, 1, -1, 0, 0, 1500000000, Location::UTC()),
            MustParse("2021-02-28T23:00:01.5Z"));
  // 01:30 happens twice on 2021-11-07 in Los Angeles: the earlier one (PDT).
  EXPECT_EQ(Time::Date(2021, 11, 7, 1, 30, 0, 0, la), MustParse("2021-11-07T08:30:00Z"));
  // 02:30 never happens on 2021-03-14: read with the offset from before.
  EXPECT_EQ(Time::Date(2021, 3, 14, 2, 30, 0, 0, la), MustParse("2021-03-14T10:30:00Z"));
}

TEST(TimeTest, UnixSeconds) {
  EXPECT_EQ(Time::Unix(1614834367).UTC().FormatRFC3339(), "2021-03-04T05:06:07Z");
  EXPECT_EQ(Time::Unix(0).UTC().FormatRFC3339(), "1970-01-01T00:00:00Z");
  EXPECT_EQ(Time::Unix(1614834367).Unix(), 1614834367);
  EXPECT_EQ(MustParse("2021-03-04T05:06:07+02:00").Unix(), 1614834367 - 7200);
  // Nanoseconds outside a second carry over in both directions.
  EXPECT_EQ(Time::Unix(0, -1).UTC().FormatRFC3339Nano(), "1969-12-31T23:59:59.999999999Z");
  EXPECT_EQ(Time::Unix(10, 2500000000).Unix(), 12);
  EXPECT_EQ(Time::Unix(10, 2500000000).Nanosecond(), 500000000);
  EXPECT_EQ(Time::Unix(1).Loc(), Location::Local());
}

TEST(TimeTest, CalendarFields) {
  const Time t = MustParse("2024-02-29T23:59:58Z");
  EXPECT_EQ(t.Year(), 2024);
  EXPECT_EQ(t.Month(), 2);
  EXPECT_EQ(t.Day(), 29);
  EXPECT_EQ(t.Minute(), 59);
  EXPECT_EQ(t.Second(), 58);
  EXPECT_EQ(t.YearDay(), 60);
  EXPECT_EQ(t.Weekday(), 4);       // a Thursday
  EXPECT_EQ(Time().Weekday(), 1);  // 0001-01-01 was a Monday
}

TEST(TimeTest, AddAndSub) {
  const Time t = MustParse("2021-03-04T05:06:07.9Z");
  EXPECT_EQ(t.Add(std::chrono::milliseconds(200)), MustParse("2021-03-04T05:06:08.1Z"));
  EXPECT_EQ(t.Add(-std::chrono::seconds(8)), MustParse("2021-03-04T05:05:59.9Z"));
  EXPECT_EQ(MustParse("2021-03-04T05:06:08.1Z").Sub(t), std::chrono::milliseconds(200));
  EXPECT_EQ(t.Sub(MustParse("2021-03-04T05:06:08.1Z")), -std::chrono::milliseconds(200));
  // The zero time is further from today than nanoseconds can count.
  EXPECT_EQ(t.Sub(Time()), std::chrono::nanoseconds::max());
  EXPECT_EQ(Time().Sub(t), std::chrono::nanoseconds::min());
  EXPECT_TRUE(Time().Before(t));
  EXPECT_TRUE(t.After(Time()));
}

TEST(TimeTest, LocationLoading) {
  EXPECT_EQ(Location::Load("UTC").value(), Location::UTC());
  EXPECT_EQ(Location::Load("").value(), Location::UTC());
  EXPECT_EQ(Location::UTC().Name(), "UTC");
  EXPECT_EQ(Location::Local().Name(), "Local");
  EXPECT_EQ(Sprintf("%v", LosAngeles()), "America/Los_Angeles");
  for (const char* name :
       {"Nowhere/Special", "../../../etc/passwd", "/etc/localtime", "America/Los_Angeles/"}) {
    SCOPED_TRACE(name);
    auto loc = Location::Load(name);
    ASSERT_FALSE(loc.has_value());
    EXPECT_FALSE(loc.error().Message().empty());
  }
}

}  // namespace
}  // namespace norvik::platform
