/*
 * Builds a site's maintenance window from one of three sources: the flags of a new site, the flags
 * of an update, or a dialogue at the terminal. One table of five cadence flags, each paired with a
 * pointer to the Cadence field it fills, drives flag registration and both flag readers, so a row
 * added there reaches all three. A new site's window always carries a cadence, filled from every
 * cadence flag that is not 0. An update carries a cadence only when some cadence flag was changed,
 * so the request can leave the site's cadence as it is. The dialogue asks for the duration, then a
 * cadence type from a menu, then only the numbers that type uses.
 */
#include "cmd/site/window.h"

#include <array>
#include <optional>
#include <string_view>

#include "cli/prompt/prompt.h"
#include "platform/format.h"
#include "platform/log.h"

namespace norvik::cmd::site {

namespace {

// Integer division, used only in the duration question's text: 480 minutes gives 8, and 90 would
// give 1.
constexpr std::int64_t kDefaultDurationHours = model::kMinWindowMinutes / 60;

// The flags of a cadence's numbers, in the order help lists them, with the
// cadence field each one sets.
struct cadenceFieldFlag {
  std::string_view name;
  std::string_view usage;
  // Pointer to the optional Cadence member this flag fills, applied as cadence.*field so one loop
  // can set any of the five.
  std::optional<std::int64_t> model::Cadence::*field;
};

// The names here are both the registered flag names and the keys read back with GetInt64 and
// Changed, so a rename must stay in this table alone.
constexpr std::array<cadenceFieldFlag, 5> kCadenceFieldFlags{{
    {"monthOfQuarter", "quarterly maintenance window month of quarter (1-3)",
     &model::Cadence::MonthOfQuarter},
    {"dayOfMonth",
     "maintenance window day of month (1-28) i.e. 11th of every month. Cannot be used with "
     "'weekOfMonth' and 'dayOfWeek'",
     &model::Cadence::DayOfMonth},
    {"weekOfMonth",
     "maintenance window week of month (1-4) i.e. 3rd week of every month. Must be used with "
     "'dayOfWeek', cannot be used with 'dayOfMonth'",
     &model::Cadence::WeekOfMonth},
    {"dayOfWeek",
     "maintenance window day of week (1-7, 1: Sunday). Must be used with 'weekOfMonth', cannot "
     "be used with 'dayOfMonth",
     &model::Cadence::DayOfWeek},
    {"hourOfDay", "maintenance window hour of day UTC (0-23, default: 0 (midnight))",
     &model::Cadence::HourOfDay},
}};

constexpr std::string_view kCadenceMenu =
    "Maintenance Window Cadence [1-4 default: 4 (ongoing)]:\n[1]: quarterly \n[2]: "
    "monthly\n[3]: weekly\n[4]: ongoing\n";
constexpr std::string_view kMonthOfQuarterQuestion =
    "Month of Quarter [1-3]: \n[1]: Jan/April/July/Oct\n[2]: February/May/August/November\n[3]: "
    "March/June/September/December\n";
constexpr std::string_view kDayOfMonthChoice =
    "How would you like to specify the Maintenance Windows's day of the month?\n[1]: Same day of "
    "same week every month i.e. the 3rd Sunday \n[2]: Same day every month i.e. the 11th of "
    "January, 11th of February, etc.\n";
constexpr std::string_view kDayOfWeekQuestion = "Day Of Week: [1-7 (1: Sunday)]";
constexpr std::string_view kHourOfDayQuestion = "Hour Of Day: [0-23] (UTC, default: 0)";

// The numbers match the menu in kCadenceMenu, and kOngoing doubles as the value used when the menu
// answer is empty.
enum cadenceChoice : std::int64_t { kQuarterly = 1, kMonthly = 2, kWeekly = 3, kOngoing = 4 };

// The day of a monthly or quarterly cadence (the n-th weekday, or a day of
// the month), then its hour.
Status promptDayAndHour(model::Cadence& cadence) {
  // Answer 1 asks for the n-th weekday (week of month plus day of week), answer 2 for a day of the
  // month, and any other answer fails before the hour is asked.
  auto how = cli::prompt::Int(kDayOfMonthChoice);
  if (!how) return Fail(how.error());
  if (*how == 1) {
    auto week = cli::prompt::Int("Week Of Month: [1-4]");
    if (!week) return Fail(week.error());
    auto day = cli::prompt::Int(kDayOfWeekQuestion);
    if (!day) return Fail(day.error());
    // Both fields are set only after both answers arrive, so a failed second prompt leaves the
    // cadence untouched.
    cadence.WeekOfMonth = *week;
    cadence.DayOfWeek = *day;
  } else if (*how == 2) {
    auto day = cli::prompt::Int("Day Of Month: [1-28]");
    if (!day) return Fail(day.error());
    // Answers are stored as given; the ranges in the question texts are not checked in this
    // function.
    cadence.DayOfMonth = *day;
  } else {
    return Fail(platform::log::Fatalf("(%d) was not 1 or 2", *how));
  }
  // The hour is asked for both patterns, so quarterly and monthly cadences always carry HourOfDay
  // when this returns success.
  auto hour = cli::prompt::Int(kHourOfDayQuestion);
  if (!hour) return Fail(hour.error());
  cadence.HourOfDay = *hour;
  return {};
}

}  // namespace

const std::string& maintenanceWindowHelp() {
  // A function-local static, so the text is built once and the returned reference stays valid for
  // the rest of the program.
  static const std::string help =
      R"(Maintenance Windows:
A Site's Maintenance Window is when Halvora may change the Site's Gateways.
It has a duration in minutes (--duration) and a cadence (--cadence): ongoing,
weekly, monthly or quarterly.

  ongoing    Gateways are updated whenever updates are available. The five
             cadence flags (--monthOfQuarter, --dayOfMonth, --weekOfMonth,
             --dayOfWeek, --hourOfDay) are ignored.

  weekly     Requires --dayOfWeek and --hourOfDay; the other cadence flags
             are ignored. Days of the week count from 1, Sunday.
             Every Monday at 11pm UTC:
               --cadence=weekly --dayOfWeek=2 --hourOfDay=23

  monthly    Takes either --weekOfMonth with --dayOfWeek, or --dayOfMonth,
             and --hourOfDay.
             The second Thursday of every month at 1am UTC:
               --cadence=monthly --weekOfMonth=2 --dayOfWeek=5 --hourOfDay=1
             The 3rd of every month at 5am UTC:
               --cadence=monthly --dayOfMonth=3 --hourOfDay=5

  quarterly  The quarters are January-March, April-June, July-September and
             October-December. Takes --monthOfQuarter (1, 2 or 3: which
             month of each quarter) with either pattern of monthly.
             The 3rd of January, April, July and October at 5am UTC:
               --cadence=quarterly --monthOfQuarter=1 --dayOfMonth=3 --hourOfDay=5
             The third Monday of March, June, September and December at
             10pm UTC:
               --cadence=quarterly --monthOfQuarter=3 --weekOfMonth=3 --dayOfWeek=2 --hourOfDay=22

Note: All Maintenance Windows are in UTC time.)";
  return help;
}

void addCadenceFieldFlags(cli::Command& cmd) {
  for (const auto& flag : kCadenceFieldFlags) {
    // The second argument 0 means no shorthand letter and the third is the default 0, which
    // windowFromCreateFlags treats as not given.
    cmd.Int64Flag(std::string(flag.name), 0, 0, std::string(flag.usage));
  }
}

model::MaintenanceWindow windowFromCreateFlags(cli::Command& cmd) {
  model::MaintenanceWindow window;
  window.DurationMinutes = cmd.GetInt64("duration");
  // The cadence is always present for a new site, even when no cadence flag was passed, since
  // emplace runs before any flag is read.
  model::Cadence& cadence = window.Cadence.emplace();
  cadence.Label = model::cadenceType(cmd.GetString("cadence"));
  for (const auto& flag : kCadenceFieldFlags) {
    const std::int64_t value = cmd.GetInt64(flag.name);
    // A flag left at 0 leaves its field empty, so --hourOfDay=0 and no --hourOfDay send the same
    // thing; a value of 5 for dayOfWeek sets DayOfWeek to 5.
    if (value != 0) cadence.*flag.field = value;
  }
  return window;
}

model::MaintenanceWindow checkMWFlags(cli::Command& cmd) {
  model::MaintenanceWindow window;
  // Duration is copied only when the user set the flag, so an unset flag leaves DurationMinutes
  // empty.
  if (cmd.Changed("duration")) window.DurationMinutes = cmd.GetInt64("duration");
  // An absent cadence (null in the request) leaves the site's cadence as it
  // is; an empty one would replace it.
  bool cadenceGiven = cmd.Changed("cadence");
  // Short-circuits once any flag is found changed: --cadence alone or --hourOfDay alone is enough
  // to send a cadence.
  for (const auto& flag : kCadenceFieldFlags) cadenceGiven = cadenceGiven || cmd.Changed(flag.name);
  if (!cadenceGiven) return window;
  model::Cadence& cadence = window.Cadence.emplace();
  // Without --cadence the label stays unset, so a change such as --hourOfDay=3 alone sends a
  // cadence with only HourOfDay filled.
  if (cmd.Changed("cadence")) cadence.Label = model::cadenceType(cmd.GetString("cadence"));
  for (const auto& flag : kCadenceFieldFlags) {
    // Unlike creation, an explicitly given 0 is sent here, because Changed rather than the value
    // decides.
    if (cmd.Changed(flag.name)) cadence.*flag.field = cmd.GetInt64(flag.name);
  }
  return window;
}

Result<std::int64_t> promptMWDurationMinutes() {
  // The fallback kMinWindowMinutes is both the value for an empty answer and the number shown as
  // default and minimum.
  return cli::prompt::IntFallback(
      platform::Sprintf("Maintenance Window Duration (minutes) [default/minimum: %d (%d hours)]",
                        model::kMinWindowMinutes, kDefaultDurationHours),
      model::kMinWindowMinutes);
}

Result<model::Cadence> promptMWCadence() {
  // An empty answer picks kOngoing, which needs no further questions.
  auto choice = cli::prompt::IntFallback(kCadenceMenu, kOngoing);
  if (!choice) return Fail(choice.error());
  model::Cadence cadence;
  switch (*choice) {
    case kOngoing:
      cadence.Label = model::cadenceType(model::kCadenceOngoing);
      return cadence;
    case kWeekly: {
      auto day = cli::prompt::Int(kDayOfWeekQuestion);
      if (!day) return Fail(day.error());
      auto hour = cli::prompt::Int(kHourOfDayQuestion);
      if (!hour) return Fail(hour.error());
      cadence.Label = model::cadenceType(model::kCadenceWeekly);
      cadence.DayOfWeek = *day;
      cadence.HourOfDay = *hour;
      return cadence;
    }
    case kQuarterly: {
      // Quarterly asks for the month first and then reuses the monthly day and hour questions, so
      // the two types differ only by MonthOfQuarter.
      auto month = cli::prompt::Int(kMonthOfQuarterQuestion);
      if (!month) return Fail(month.error());
      cadence.Label = model::cadenceType(model::kCadenceQuarterly);
      cadence.MonthOfQuarter = *month;
      // On failure the partly filled cadence is dropped; only the error is returned.
      if (Status s = promptDayAndHour(cadence); !s) return Fail(s.error());
      return cadence;
    }
    case kMonthly:
      cadence.Label = model::cadenceType(model::kCadenceMonthly);
      if (Status s = promptDayAndHour(cadence); !s) return Fail(s.error());
      return cadence;
    default:
      // The number as the user typed it, in decimal.
      return Fail(
          platform::log::Fatalf("(%d) not one of [quarterly, monthly, weekly, ongoing]", *choice));
  }
}

Result<model::MaintenanceWindow> promptMaintenanceWindow() {
  model::MaintenanceWindow window;
  auto duration = promptMWDurationMinutes();
  if (!duration) return Fail(duration.error());
  // The duration is asked before the cadence, so a failed duration prompt means no cadence
  // question is shown.
  window.DurationMinutes = *duration;
  auto cadence = promptMWCadence();
  if (!cadence) return Fail(cadence.error());
  window.Cadence = std::move(*cadence);
  return window;
}

}  // namespace norvik::cmd::site
