/*
 * Tests the Cadence record: its text description, its emptiness, its four validators, its JSON
 * form and its field-by-field comparison. Make builds a cadence from a type label and five
 * optional numbers, where kNone leaves a field absent and N makes it present, so tests can tell an
 * absent field from a present zero. numWithSuffix and dayNumToName are the helpers behind the
 * description, while String, %v formatting and IsEqualTo's reason text are checked against the
 * exact messages users see.
 */
#include "model/cadence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

using platform::record::FromJson;
using platform::record::ToJson;

// Wraps a number as present, so N(0) differs from kNone.
std::optional<std::int64_t> N(std::int64_t v) { return v; }
constexpr std::optional<std::int64_t> kNone;

Cadence Make(std::string_view type, std::optional<std::int64_t> monthOfQuarter,
             std::optional<std::int64_t> dayOfMonth, std::optional<std::int64_t> weekOfMonth,
             std::optional<std::int64_t> dayOfWeek, std::optional<std::int64_t> hourOfDay) {
  Cadence c;
  // Any text is kept as the label, unknown ones and a wrong case included, as the descriptions
  // below show.
  c.Label = cadenceType(type);
  c.MonthOfQuarter = monthOfQuarter;
  c.DayOfMonth = dayOfMonth;
  c.WeekOfMonth = weekOfMonth;
  c.DayOfWeek = dayOfWeek;
  c.HourOfDay = hourOfDay;
  return c;
}

TEST(CadenceTest, NumbersWithSuffixesAndDayNames) {
  // Ordinal suffixes are added only from 1 to 31, with 11 to 13 taking "th"; 0, negatives, 32 and
  // 101 are printed bare.
  const std::pair<std::int64_t, const char*> suffixes[] = {
      {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"}, {12, "12th"},
      {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {24, "24th"}, {30, "30th"},
      {31, "31st"}, {0, "0"},     {32, "32"},   {-1, "-1"},   {101, "101"},
  };
  for (const auto& [n, want] : suffixes) EXPECT_EQ(numWithSuffix(n), want) << n;

  const char* days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                        "Thursday", "Friday", "Saturday"};
  // Days are numbered 1 for Sunday through 7 for Saturday; anything else, the most negative int64
  // included, is "Invalid weekday".
  for (int d = 1; d <= 7; ++d) EXPECT_EQ(dayNumToName(d), days[d - 1]);
  EXPECT_EQ(dayNumToName(0), "Invalid weekday");
  EXPECT_EQ(dayNumToName(8), "Invalid weekday");
  EXPECT_EQ(dayNumToName(INT64_MIN), "Invalid weekday");
}

TEST(CadenceTest, Descriptions) {
  // The message quotes the cadence's own label in parentheses; this one text serves for every
  // invalid quarterly case below.
  const std::string invalidQuarterly =
      "cadence (quarterly) must be 'quarterly', 'monthly', 'weekly', or 'ongoing'";
  struct Case {
    Cadence cadence;
    std::string want;
  };
  // An invalid cadence is described by its validation message rather than by an error: a weekly
  // one without a day, a monthly one with a week but no weekday, and a quarterly one with no
  // month, a month of 4, or a month but neither a day nor a week. A weekday out of range is not
  // checked and prints as "Invalid weekday".
  const Case cases[] = {
      {Make("ongoing", kNone, kNone, kNone, kNone, kNone), "Ongoing"},
      // Nothing is appended to ongoing, not even an hour it should not have.
      {Make("ongoing", kNone, kNone, kNone, kNone, N(4)), "Ongoing"},
      {Make("weekly", kNone, kNone, kNone, N(2), N(23)), "Every Monday at 23:00 UTC"},
      {Make("weekly", kNone, kNone, kNone, N(7), kNone), "Every Saturday"},
      {Make("weekly", kNone, kNone, kNone, kNone, N(3)),
       "cadence (weekly) must be 'quarterly', 'monthly', 'weekly', or 'ongoing'"},
      {Make("weekly", kNone, kNone, kNone, N(9), N(3)), "Every Invalid weekday at 03:00 UTC"},
      {Make("monthly", kNone, N(21), kNone, kNone, N(0)), "21st of the month at 00:00 UTC"},
      {Make("monthly", kNone, kNone, N(2), N(5), N(1)), "2nd Thursday of the month at 01:00 UTC"},
      {Make("monthly", kNone, kNone, N(2), kNone, N(1)),
       "cadence (monthly) must be 'quarterly', 'monthly', 'weekly', or 'ongoing'"},
      {Make("quarterly", N(1), N(3), kNone, kNone, N(5)),
       "3rd of the month (Months: Jan/April/July/Oct) at 05:00 UTC"},
      {Make("quarterly", N(2), N(12), kNone, kNone, kNone),
       "12th of the month (Months: February/May/August/November)"},
      {Make("quarterly", N(3), kNone, N(3), N(2), N(22)),
       "3rd Monday of the month (Months: March/June/September/December) at 22:00 UTC"},
      {Make("quarterly", kNone, N(3), kNone, kNone, N(5)), invalidQuarterly},
      {Make("quarterly", N(4), N(3), kNone, kNone, N(5)), invalidQuarterly},
      {Make("quarterly", N(1), kNone, kNone, kNone, N(5)), invalidQuarterly},
      // Unknown types, the empty one included, describe only their hour.
      {Make("daily", kNone, kNone, kNone, kNone, N(3)), " at 03:00 UTC"},
      {Make("", kNone, kNone, kNone, kNone, kNone), ""},
      {Make("Weekly", kNone, kNone, kNone, N(2), kNone), ""},
      // The hour is printed as the number it is.
      {Make("monthly", kNone, N(1), kNone, kNone, N(123)), "1st of the month at 123:00 UTC"},
  };
  for (const auto& c : cases) {
    // String and %v formatting must agree, because messages print a cadence through %v.
    EXPECT_EQ(c.cadence.String(), c.want);
    // The description is also the cadence's text in messages.
    EXPECT_EQ(platform::Sprintf("%v", c.cadence), c.want);
  }
}

TEST(CadenceTest, Emptiness) {
  // A description alone leaves a cadence empty, while a label or a present hour, even zero, makes
  // it non-empty.
  EXPECT_TRUE(Cadence{}.IsEmpty());
  Cadence described;
  described.Description = "Every Monday";
  EXPECT_TRUE(described.IsEmpty());
  EXPECT_FALSE(Make("weekly", kNone, kNone, kNone, kNone, kNone).IsEmpty());
  // A present zero is present.
  EXPECT_FALSE(Make("", kNone, kNone, kNone, kNone, N(0)).IsEmpty());
}

TEST(CadenceTest, Validators) {
  using Validator = Status (Cadence::*)() const;
  struct Case {
    const char* name;
    // A pointer to a const member function returning Status, so one table covers all four
    // validators.
    Validator validator;
    Cadence cadence;
    const char* message;  // "" when valid
  };
  // Ranges shown here: day of week 1-7, hour 0-23, day of month 1-28, week of month 1-4, month of
  // quarter 1-3. Month of quarter is checked before day of month, and a missing day of week is
  // reported before a bad hour (99). An absent month of quarter prints as <nil>, and the int64
  // limits print in full.
  const Case cases[] = {
      {"ongoing", &Cadence::validateOngoing, Make("ongoing", kNone, kNone, kNone, kNone, kNone),
       ""},
      {"ongoing with hour 0", &Cadence::validateOngoing,
       Make("ongoing", kNone, kNone, kNone, kNone, N(0)),
       "'ongoing' cadence must have no time constraints"},
      {"weekly", &Cadence::validateWeekly, Make("weekly", kNone, kNone, kNone, N(2), N(23)), ""},
      {"weekly without hour", &Cadence::validateWeekly,
       Make("weekly", kNone, kNone, kNone, N(7), kNone), ""},
      {"weekly with month of quarter", &Cadence::validateWeekly,
       Make("weekly", N(1), N(3), kNone, N(2), N(1)),
       "'month of quarter' can only be specified for 'quarterly' cadence"},
      {"weekly with day of month", &Cadence::validateWeekly,
       Make("weekly", kNone, N(3), N(1), N(2), N(1)),
       "'day of month' cannot only be specified for 'monthly' or 'quarterly' cadence"},
      {"weekly with week of month", &Cadence::validateWeekly,
       Make("weekly", kNone, kNone, N(1), N(2), N(1)),
       "'week of month' can only be specified for 'monthly' or 'quarterly' cadence"},
      {"weekly without day", &Cadence::validateWeekly,
       Make("weekly", kNone, kNone, kNone, kNone, N(99)),
       "'day of week' required for 'weekly' cadence"},
      {"weekly day 0", &Cadence::validateWeekly, Make("weekly", kNone, kNone, kNone, N(0), N(1)),
       "'day of week' (0) is invalid, must be 1-7 (Sunday-Saturday)"},
      {"weekly hour 24", &Cadence::validateWeekly, Make("weekly", kNone, kNone, kNone, N(1), N(24)),
       "'hour of day' (24) is invalid, must be 0-23"},
      {"monthly day", &Cadence::validateMonthly, Make("monthly", kNone, N(28), kNone, kNone, N(0)),
       ""},
      {"monthly weekday", &Cadence::validateMonthly,
       Make("monthly", kNone, kNone, N(4), N(7), kNone), ""},
      {"monthly with month of quarter", &Cadence::validateMonthly,
       Make("monthly", N(1), N(3), kNone, kNone, N(1)),
       "'month of quarter' can only be specified for 'quarterly' cadence"},
      {"monthly day 29", &Cadence::validateMonthly,
       Make("monthly", kNone, N(29), kNone, kNone, N(1)),
       "'day of month' (29) is invalid, must be 1-28"},
      {"monthly day and week", &Cadence::validateMonthly,
       Make("monthly", kNone, N(3), N(1), kNone, N(1)),
       "if 'day of month' is used, 'week of month' and 'day of week' cannot be used"},
      {"monthly nothing", &Cadence::validateMonthly,
       Make("monthly", kNone, kNone, kNone, kNone, N(1)),
       "'day of month', or 'week of month' and 'day of week,' must be specified"},
      {"monthly week alone", &Cadence::validateMonthly,
       Make("monthly", kNone, kNone, N(2), kNone, N(1)),
       "'week of month' and 'day of week' are required"},
      {"monthly weekday alone", &Cadence::validateMonthly,
       Make("monthly", kNone, kNone, kNone, N(2), N(1)),
       "'week of month' and 'day of week' are required"},
      {"monthly week 5", &Cadence::validateMonthly, Make("monthly", kNone, kNone, N(5), N(2), N(1)),
       "'week of month' (5) is invalid, must be 1-4"},
      {"monthly weekday 8", &Cadence::validateMonthly,
       Make("monthly", kNone, kNone, N(4), N(8), N(1)),
       "'day of week' (8) is invalid, must be 1-7 (Sunday-Saturday)"},
      {"monthly negative hour", &Cadence::validateMonthly,
       Make("monthly", kNone, N(1), kNone, kNone, N(-1)),
       "'hour of day' (-1) is invalid, must be 0-23"},
      {"quarterly", &Cadence::validateQuarterly, Make("quarterly", N(3), kNone, N(3), N(2), N(22)),
       ""},
      {"quarterly without month", &Cadence::validateQuarterly,
       Make("quarterly", kNone, N(3), kNone, kNone, N(5)),
       "'month of quarter' (<nil>) is invalid, must be 1, 2, or 3"},
      {"quarterly month 0", &Cadence::validateQuarterly,
       Make("quarterly", N(0), N(3), kNone, kNone, N(5)),
       "'month of quarter' (0) is invalid, must be 1, 2, or 3"},
      {"quarterly huge day", &Cadence::validateQuarterly,
       Make("quarterly", N(1), N(INT64_MAX), kNone, kNone, N(5)),
       "'day of month' (9223372036854775807) is invalid, must be 1-28"},
      {"quarterly huge negative hour", &Cadence::validateQuarterly,
       Make("quarterly", N(1), N(1), kNone, kNone, N(INT64_MIN)),
       "'hour of day' (-9223372036854775808) is invalid, must be 0-23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls the chosen validator on the case's cadence through the member pointer; a passing
    // Status maps to the empty string, so one comparison covers both outcomes.
    const Status got = (c.cadence.*c.validator)();
    EXPECT_EQ(got ? "" : got.error().Message(), std::string(c.message));
  }
}

TEST(CadenceTest, JsonKeepsAbsentAndZeroApart) {
  Cadence c = Make("weekly", kNone, kNone, kNone, N(2), N(0));
  // Absent numbers are left out of the JSON, a present zero is written, and the description is
  // written even when empty.
  EXPECT_EQ(ToJson(c), R"({"label":"weekly","dayOfWeek":2,"hourOfDay":0,"description":""})");
  auto back = FromJson<Cadence>(ToJson(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, c);

  // Keys match without regard to case when no exact key is there; null makes
  // a number absent.
  auto read = FromJson<Cadence>(
      R"({"LABEL":"monthly","DayOfMonth":3,"hourofday":null,"Description":"x","extra":1})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Label.String(), "monthly");
  EXPECT_EQ(read->DayOfMonth, 3);
  EXPECT_FALSE(read->HourOfDay);
  EXPECT_EQ(read->Description, "x");

  // A number given as text, a fraction, or one past the int64 maximum is rejected, not converted
  // or clamped.
  EXPECT_FALSE(FromJson<Cadence>(R"({"label":"weekly","dayOfWeek":"2"})"));
  EXPECT_FALSE(FromJson<Cadence>(R"({"label":"weekly","dayOfWeek":2.5})"));
  EXPECT_FALSE(FromJson<Cadence>(R"({"label":"weekly","dayOfWeek":9223372036854775808})"));
}

TEST(CadenceTest, Comparison) {
  // DayOfMonth is absent here, so one case can compare an absent value against a present one.
  const Cadence base = Make("quarterly", N(1), kNone, N(2), N(3), N(4));
  struct Case {
    Cadence other;
    const char* reason;  // "" when equal
  };
  Cadence describedOtherwise = base;
  describedOtherwise.Description = "not compared";
  // Each case differs from base in one field; the reason names that field, with A the receiver's
  // value and B the argument's, absent shown as <nil>. Description is not compared.
  const Case cases[] = {
      {base, ""},
      {describedOtherwise, ""},
      {Make("monthly", N(1), kNone, N(2), N(3), N(4)),
       "cadence 'Label' doesn't match. A: quarterly B: monthly"},
      {Make("quarterly", N(2), kNone, N(2), N(3), N(4)),
       "cadence 'MonthOfQuarter' doesn't match. A: 1 B: 2"},
      {Make("quarterly", N(1), N(5), N(2), N(3), N(4)),
       "cadence 'DayOfMonth' doesn't match. A: <nil> B: 5"},
      {Make("quarterly", N(1), kNone, kNone, N(3), N(4)),
       "cadence 'WeekOfMonth' doesn't match. A: 2 B: <nil>"},
      {Make("quarterly", N(1), kNone, N(2), N(4), N(4)),
       "cadence 'DayOfWeek' doesn't match. A: 3 B: 4"},
      {Make("quarterly", N(1), kNone, N(2), N(3), N(0)),
       "cadence 'HourOfDay' doesn't match. A: 4 B: 0"},
  };
  for (const auto& c : cases) {
    auto answer = base.IsEqualTo(c.other);
    EXPECT_EQ(answer.equal, std::string(c.reason).empty()) << c.reason;
    EXPECT_EQ(answer.ReasonText(), c.reason);
  }
  // A value of another type compares unequal, and its text is quoted after the message.
  auto wrong = base.IsEqualTo(std::string("weekly"));
  EXPECT_FALSE(wrong.equal);
  EXPECT_EQ(wrong.ReasonText(), "comparing marshal.Cadence to non-marshal.Cadence: weekly");
  // Through the general comparison.
  EXPECT_TRUE(shared::comparison::IsEqual(base, describedOtherwise).equal);
}

}  // namespace
}  // namespace norvik::model
