/*
 * Represents instants as Unix seconds plus nanoseconds paired with a Location, and converts them
 * to and from calendar fields and RFC 3339 text. A Location maps an instant to an abbreviation and
 * UTC offset: UTC, a fixed offset, a named tz-database zone, or the process's local zone resolved
 * once from TZ. Accessors and formatters add that offset, then split local seconds into days and
 * second of day with floor division so pre-1970 instants read correctly. Day numbers convert to
 * proleptic Gregorian dates by 400-year eras. Date goes the other way, choosing among the offsets
 * around the wanted local time, and overflowing sums saturate instead of wrapping.
 */
#include "platform/time.h"

#include <date/tz.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <limits>
#include <utility>

namespace norvik::platform {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Rounds toward negative infinity: FloorDiv(-1, 86400) is -1 where plain division gives 0, and
// FloorMod then gives 86399, the last second of the previous day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

// On overflow the result sticks at the limit on the side b pushes toward.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Counting years from March puts the leap day last, so the day of year needs no leap test. An
  // era is 400 years, or 146097 days, and 719468 is the day count from 0000-03-01 to 1970-01-01.
  // Tracing 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468
  // = 0.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  std::int64_t year;
  int month;
  int day;
};

// Inverse of DaysFromCivil with the same March-based year: mp 0 is March, and mp 10 and 11 are
// January and February of the next civil year, hence the +1 on the year.
Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(std::int64_t year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeap(year)) return 29;
  // month must be 1..12; ParseRFC3339 checks it before calling.
  return kDays[static_cast<std::size_t>(month - 1)];
}

// The local zone, resolved once, on first use. nullptr means UTC.
const date::time_zone* LocalZone() {
  // Runs once as a function-local static, so a later change of TZ is not seen. A leading ":" and a
  // path under the system zone directory both reduce to the zone name. An unknown name makes
  // locate_zone throw, which falls back to UTC.
  static const date::time_zone* const zone = []() -> const date::time_zone* {
    try {
      if (const char* tz = std::getenv("TZ"); tz != nullptr) {
        std::string_view name(tz);
        if (name.starts_with(':')) name.remove_prefix(1);
        // A path into the system's database names the zone after it.
        constexpr std::string_view kZoneInfo = "/usr/share/zoneinfo/";
        if (name.starts_with(kZoneInfo)) name.remove_prefix(kZoneInfo.size());
        if (name.empty() || name == "UTC") return nullptr;
        return date::locate_zone(name);
      }
      return date::current_zone();
    } catch (const std::exception&) {
      return nullptr;
    }
  }();
  return zone;
}

Location::Zone ZoneOf(const date::time_zone* zone, std::int64_t unixSeconds) {
  // A null zone, or any exception from the database, gives UTC at offset 0.
  if (zone == nullptr) return {"UTC", 0};
  try {
    const auto info = zone->get_info(date::sys_seconds{std::chrono::seconds{unixSeconds}});
    return {info.abbrev, static_cast<int>(info.offset.count())};
  } catch (const std::exception&) {
    return {"UTC", 0};
  }
}

// Negates in unsigned arithmetic so the most negative int64 prints correctly. Zero padding follows
// the sign and counts digits only: -5 at width 4 gives "-0005", and 12345 at width 4 is not cut.
void AppendInt(std::string& out, std::int64_t v, int width) {
  std::uint64_t mag = 0;
  if (v < 0) {
    out.push_back('-');
    mag = static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v);
  } else {
    mag = static_cast<std::uint64_t>(v);
  }
  std::array<char, 24> buf{};
  int n = 0;
  do {
    buf[static_cast<std::size_t>(n++)] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  for (int pad = n; pad < width; ++pad) out.push_back('0');
  while (n > 0) out.push_back(buf[static_cast<std::size_t>(--n)]);
}

// ".5", ".123456789"; empty for a zero fraction.
void AppendFraction(std::string& out, int nanos) {
  if (nanos == 0) return;
  std::string digits;
  // Printed as nine digits, then trailing zeros are dropped: 500000000 gives ".5", 123 gives
  // ".000000123".
  AppendInt(digits, nanos, 9);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  out.push_back('.');
  out += digits;
}

// "+hh:mm" / "+hhmm"; with `zForZero` a zero offset is "Z".
void AppendOffset(std::string& out, int offsetSeconds, bool colon, bool zForZero) {
  if (offsetSeconds == 0 && zForZero) {
    out.push_back('Z');
    return;
  }
  out.push_back(offsetSeconds < 0 ? '-' : '+');
  // Seconds within the minute are dropped: -19800 gives "-05:30", or "-0530" without the colon.
  const int mag = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  AppendInt(out, mag / 3600, 2);
  if (colon) out.push_back(':');
  AppendInt(out, (mag / 60) % 60, 2);
}

// A small cursor over the text being parsed.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  bool Take(char c) {
    if (AtEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // Exactly `n` decimal digits.
  bool Digits(std::size_t n, int& out) {
    if (text_.size() - pos_ < n) return false;
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      char c = text_[pos_ + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    pos_ += n;
    out = v;
    return true;
  }
  // One or more digits; the first nine make the nanoseconds.
  bool Fraction(int& nanos) {
    std::size_t count = 0;
    int v = 0;
    while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      if (count < 9) v = v * 10 + (text_[pos_] - '0');
      ++count;
      ++pos_;
    }
    if (count == 0) return false;
    for (std::size_t i = count; i < 9; ++i) v *= 10;
    nanos = v;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// The source-like form under %#v: the date's fields and the zone.
std::string GoSyntax(const Time& t) {
  // Month() is 1..12, so the name index is in range; each accessor here does its own zone lookup.
  std::string out = "time.Date(" + std::to_string(t.Year()) + ", time." +
                    kMonthNames[static_cast<std::size_t>(t.Month() - 1)] + ", " +
                    std::to_string(t.Day()) + ", " + std::to_string(t.Hour()) + ", " +
                    std::to_string(t.Minute()) + ", " + std::to_string(t.Second()) + ", " +
                    std::to_string(t.Nanosecond()) + ", ";
  // Equality compares kind, name, offset and zone, so a fixed zone at offset 0 is not UTC and
  // prints through its name.
  if (t.Loc() == Location::UTC()) {
    out += "time.UTC";
  } else if (t.Loc() == Location::Local()) {
    out += "time.Local";
  } else {
    out += "time.Location(" + Quote(t.Loc().Name()) + ")";
  }
  return out + ")";
}

}  // namespace

// ---- Location ----------------------------------------------------------------

Location Location::UTC() { return {}; }

// Carries no zone pointer; Lookup resolves the local zone through LocalZone each time.
Location Location::Local() { return {Kind::Local, "Local", 0, nullptr}; }

Location Location::Fixed(std::string name, int offsetSeconds) {
  return {Kind::Fixed, std::move(name), offsetSeconds, nullptr};
}

Result<Location> Location::Load(std::string_view name) {
  // These names give values equal to UTC() and Local(), so GoSyntax prints them as time.UTC and
  // time.Local.
  if (name.empty() || name == "UTC") return UTC();
  if (name == "Local") return Local();
  try {
    const date::time_zone* zone = date::locate_zone(name);
    return Location(Kind::Named, std::string(name), 0, zone);
  } catch (const std::exception& e) {
    // The exception's text becomes the error message.
    return Fail(Error(e.what()));
  }
}

Location::Zone Location::Lookup(std::int64_t unixSeconds) const {
  switch (kind_) {
    case Kind::Utc:
      return {"UTC", 0};
    case Kind::Fixed:
      return {name_, offset_};
    case Kind::Local:
      return ZoneOf(LocalZone(), unixSeconds);
    case Kind::Named:
      return ZoneOf(zone_, unixSeconds);
  }
  return {"UTC", 0};
}

// Fixed("UTC", 0) and Load("UTC") therefore differ.
bool Location::operator==(const Location& other) const {
  return kind_ == other.kind_ && name_ == other.name_ && offset_ == other.offset_ &&
         zone_ == other.zone_;
}

FmtValue FmtTraits<Location>::Make(const Location& loc) {
  FmtValue v = FmtValue::Str(loc.Name(), TypeName());
  return v;
}

// ---- Time --------------------------------------------------------------------

Time Time::Unix(std::int64_t seconds, std::int64_t nanoseconds) {
  // Any nanosecond count is floored into seconds so nanos lands in 0..999999999: Unix(0, -1) gives
  // seconds -1 and nanos 999999999. The result reads in Local.
  seconds = SaturatingAdd(seconds, FloorDiv(nanoseconds, kNanosPerSecond));
  return {seconds, static_cast<int>(FloorMod(nanoseconds, kNanosPerSecond)), Location::Local()};
}

Time Time::Now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return Unix(0, ns);
}

Time Time::Date(int year, int month, int day, int hour, int minute, int second, int nanosecond,
                const Location& loc) {
  // Out-of-range fields carry over: month 13 is January of the next year and month 0 December of
  // the one before. Day, hour, minute, second and nanosecond add linearly, so January 32 is
  // February 1 and hour 24 is next midnight.
  std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
  const std::int64_t y = static_cast<std::int64_t>(year) + FloorDiv(m0, 12);
  m0 = FloorMod(m0, 12);
  const std::int64_t days = DaysFromCivil(y, m0 + 1, 1) + (static_cast<std::int64_t>(day) - 1);
  std::int64_t local = days * kSecondsPerDay + static_cast<std::int64_t>(hour) * 3600 +
                       static_cast<std::int64_t>(minute) * 60 + second +
                       FloorDiv(nanosecond, kNanosPerSecond);
  const int nanos = static_cast<int>(FloorMod(nanosecond, kNanosPerSecond));

  // The instant whose reading in `loc` is `local`. The offsets in force a day
  // before and a day after give the candidates; one that reads back with its
  // own offset is valid. Of two valid readings (a repeated hour) the earlier
  // instant wins; in a skipped hour the offset from before the change is used.
  const int before = loc.Lookup(SaturatingAdd(local, -kSecondsPerDay)).offsetSeconds;
  const int after = loc.Lookup(SaturatingAdd(local, kSecondsPerDay)).offsetSeconds;
  const std::int64_t withBefore = local - before;
  const std::int64_t withAfter = local - after;
  const bool beforeValid = loc.Lookup(withBefore).offsetSeconds == before;
  const bool afterValid = loc.Lookup(withAfter).offsetSeconds == after;
  std::int64_t unix = withBefore;
  if (beforeValid && afterValid) {
    unix = std::min(withBefore, withAfter);
  } else if (afterValid) {
    unix = withAfter;
  }
  return {unix, nanos, loc};
}

Result<Time> Time::ParseRFC3339(std::string_view text) {
  // Each error quotes the whole input and the reason.
  auto bad = [&](std::string_view why) -> Result<Time> {
    return Failf("parsing time %q as RFC 3339: %s", text, why);
  };
  Scanner s(text);
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanos = 0;
  // Fixed layout: four-digit year, two-digit fields and exact separators; only upper-case "T" and
  // "Z" are taken, and second 60 is rejected.
  if (!s.Digits(4, year) || !s.Take('-')) return bad("bad year");
  if (!s.Digits(2, month) || !s.Take('-')) return bad("bad month");
  if (month < 1 || month > 12) return bad("month out of range");
  if (!s.Digits(2, day)) return bad("bad day");
  // Checked against the month's length, so February 29 passes only in leap years.
  if (day < 1 || day > DaysIn(year, month)) return bad("day out of range");
  if (!s.Take('T')) return bad("missing \"T\" between date and time");
  if (!s.Digits(2, hour) || !s.Take(':')) return bad("bad hour");
  if (hour > 23) return bad("hour out of range");
  if (!s.Digits(2, minute) || !s.Take(':')) return bad("bad minute");
  if (minute > 59) return bad("minute out of range");
  if (!s.Digits(2, second)) return bad("bad second");
  if (second > 59) return bad("second out of range");
  // A "." must be followed by at least one digit.
  if (s.Take('.') && !s.Fraction(nanos)) return bad("bad fraction of a second");

  Location loc;
  int offset = 0;
  if (s.Take('Z')) {
    loc = Location::UTC();
  } else {
    int sign = 0;
    if (s.Take('+')) {
      sign = 1;
    } else if (s.Take('-')) {
      sign = -1;
    } else {
      return bad("missing time zone offset");
    }
    int oh = 0;
    int om = 0;
    if (!s.Digits(2, oh) || !s.Take(':') || !s.Digits(2, om)) return bad("bad time zone offset");
    if (oh > 23 || om > 59) return bad("time zone offset out of range");
    offset = sign * (oh * 3600 + om * 60);
    // Any numeric offset, "+00:00" included, gives an unnamed fixed location; only "Z" gives UTC.
    loc = Location::Fixed("", offset);
  }
  if (!s.AtEnd()) return bad("extra text after the time");

  const std::int64_t local = DaysFromCivil(year, month, day) * kSecondsPerDay +
                             static_cast<std::int64_t>(hour) * 3600 +
                             static_cast<std::int64_t>(minute) * 60 + second;
  // The fields are read as if UTC, then the offset is removed: 12:00:00+02:00 is the instant 10:00
  // UTC.
  return Time(local - offset, nanos, std::move(loc));
}

bool Time::IsZero() const { return seconds_ == kZeroSeconds && nanos_ == 0; }

// Same instant; only the zone used for reading changes.
Time Time::In(const Location& loc) const { return {seconds_, nanos_, loc}; }

// Every calendar accessor below derives from this, each with its own zone lookup.
std::int64_t Time::LocalSeconds() const {
  return SaturatingAdd(seconds_, loc_.Lookup(seconds_).offsetSeconds);
}

int Time::Year() const {
  return static_cast<int>(CivilFromDays(FloorDiv(LocalSeconds(), kSecondsPerDay)).year);
}
int Time::Month() const { return CivilFromDays(FloorDiv(LocalSeconds(), kSecondsPerDay)).month; }
int Time::Day() const { return CivilFromDays(FloorDiv(LocalSeconds(), kSecondsPerDay)).day; }
// FloorMod keeps the second of day in 0..86399, so local second -1 reads 23:59:59 of the day
// before.
int Time::Hour() const { return static_cast<int>(FloorMod(LocalSeconds(), kSecondsPerDay) / 3600); }
int Time::Minute() const {
  return static_cast<int>(FloorMod(LocalSeconds(), kSecondsPerDay) / 60 % 60);
}
int Time::Second() const { return static_cast<int>(FloorMod(LocalSeconds(), 60)); }
int Time::YearDay() const {
  const std::int64_t days = FloorDiv(LocalSeconds(), kSecondsPerDay);
  const Civil c = CivilFromDays(days);
  return static_cast<int>(days - DaysFromCivil(c.year, 1, 1)) + 1;
}
// Numbered from Sunday as 0: day 0 gives (0 + 4) mod 7 = 4, Thursday.
int Time::Weekday() const {
  // 1970-01-01 was a Thursday.
  return static_cast<int>(FloorMod(FloorDiv(LocalSeconds(), kSecondsPerDay) + 4, 7));
}

Time Time::Add(std::chrono::nanoseconds d) const {
  // / and % truncate toward zero, so the remainder has the duration's sign and nanos falls in
  // -999999999..1999999998. One step brings it back: nanos_ 200 minus 500 ns gives -300, then
  // 999999700 with a second borrowed.
  const std::int64_t count = d.count();
  std::int64_t seconds = SaturatingAdd(seconds_, count / kNanosPerSecond);
  std::int64_t nanos = nanos_ + count % kNanosPerSecond;
  if (nanos < 0) {
    nanos += kNanosPerSecond;
    seconds = SaturatingAdd(seconds, -1);
  } else if (nanos >= kNanosPerSecond) {
    nanos -= kNanosPerSecond;
    seconds = SaturatingAdd(seconds, 1);
  }
  return {seconds, static_cast<int>(nanos), loc_};
}

std::chrono::nanoseconds Time::Sub(const Time& other) const {
  using Limits = std::numeric_limits<std::int64_t>;
  std::int64_t seconds = 0;
  std::int64_t scaled = 0;
  std::int64_t total = 0;
  const std::int64_t nanos = static_cast<std::int64_t>(nanos_) - other.nanos_;
  if (__builtin_sub_overflow(seconds_, other.seconds_, &seconds) ||
      __builtin_mul_overflow(seconds, kNanosPerSecond, &scaled) ||
      __builtin_add_overflow(scaled, nanos, &total)) {
    // Any overflow gives the extreme duration whose sign matches the order of the two times.
    return std::chrono::nanoseconds(*this < other ? Limits::min() : Limits::max());
  }
  return std::chrono::nanoseconds(total);
}

std::string Time::FormatWith(char separator, bool withFraction, bool messageForm) const {
  // One lookup serves every field, unlike the separate accessors.
  const Location::Zone zone = loc_.Lookup(seconds_);
  const std::int64_t local = SaturatingAdd(seconds_, zone.offsetSeconds);
  const std::int64_t days = FloorDiv(local, kSecondsPerDay);
  const std::int64_t secondOfDay = FloorMod(local, kSecondsPerDay);
  const Civil c = CivilFromDays(days);

  std::string out;
  out.reserve(40);
  // Width 4 pads years below 1000, so year 12 prints "0012".
  AppendInt(out, c.year, 4);
  out.push_back('-');
  AppendInt(out, c.month, 2);
  out.push_back('-');
  AppendInt(out, c.day, 2);
  out.push_back(separator);
  AppendInt(out, secondOfDay / 3600, 2);
  out.push_back(':');
  AppendInt(out, secondOfDay / 60 % 60, 2);
  out.push_back(':');
  AppendInt(out, secondOfDay % 60, 2);
  if (withFraction) AppendFraction(out, nanos_);
  // Message form: a space, the offset without a colon, a space, then the abbreviation, or the
  // offset again when there is none; UTC gives "+0000 UTC".
  if (messageForm) {
    out.push_back(' ');
    AppendOffset(out, zone.offsetSeconds, false, false);
    out.push_back(' ');
    if (zone.abbreviation.empty()) {
      AppendOffset(out, zone.offsetSeconds, false, false);
    } else {
      out += zone.abbreviation;
    }
  } else {
    // Offset with a colon, and a zero offset as "Z", also for a fixed zone at offset 0.
    AppendOffset(out, zone.offsetSeconds, true, true);
  }
  return out;
}

// The fraction is dropped, not rounded.
std::string Time::FormatRFC3339() const { return FormatWith('T', false, false); }

std::string Time::FormatRFC3339Nano() const { return FormatWith('T', true, false); }

std::string Time::String() const { return FormatWith(' ', true, true); }

FmtValue FmtTraits<Time>::Make(const Time& t) {
  // The text is made when a verb asks for it, so that passing a time to a
  // message that never prints it costs no zone lookup.
  return FmtValue::Custom(TypeName(), [t](const FmtDirective& dir) -> std::string {
    switch (dir.verb) {
      case 'v':
        // %#v prints the source-like form; plain %v falls through and is treated as %s.
        if (dir.sharp) return GoSyntax(t);
        [[fallthrough]];
      case 's':
      case 'q':
      case 'x':
      case 'X': {
        // Flags and width are kept; only the verb changes, so FormatValue treats the String text
        // as a string.
        FmtDirective d = dir;
        if (d.verb == 'v') d.verb = 's';
        return FormatValue(FmtValue::Str(t.String()), d);
      }
      default: {
        // Other verbs give a marker holding the verb and the time's text, as "%!d(time.Time=...)".
        std::string out = "%!";
        out.push_back(dir.verb);
        return out + "(time.Time=" + t.String() + ")";
      }
    }
  });
}

}  // namespace norvik::platform
