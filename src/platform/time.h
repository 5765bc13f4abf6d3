// Instants and the zones they are shown in.
//
// A Time is a UTC instant with nanoseconds plus the Location it is shown in;
// the Location only changes how the instant prints (its date, clock, offset and
// zone abbreviation), never which instant it is. Times travel as RFC 3339 text
// in JSON and in views, and print under %v as "2021-03-04 05:06:07 +0000 UTC".
//
// The time-zone database is read only when a zone is actually needed: loading a
// named zone, or printing a time in the local zone. A program that never shows
// a time never touches it.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/format.h"

namespace date {
class time_zone;
}

namespace norvik::platform {

// A time zone: UTC, the process's local zone, a fixed offset (what an RFC 3339
// text with a numeric offset carries), or a zone of the IANA database.
class Location {
 public:
  // The offset and abbreviation in force at one instant.
  struct Zone {
    std::string abbreviation;  // "UTC", "PDT", "-03"; empty for an unnamed fixed offset
    int offsetSeconds = 0;     // east of UTC
  };

  // UTC.
  Location() = default;

  static Location UTC();
  // The process's local zone: the TZ environment variable when set (empty
  // means UTC), else /etc/localtime; a zone that cannot be loaded means UTC.
  // Nothing is read until the zone is first used.
  static Location Local();
  // A fixed offset east of UTC under a name ("" prints the numeric offset).
  static Location Fixed(std::string name, int offsetSeconds);
  // A zone of the system's time-zone database, by IANA name
  // ("America/Los_Angeles"). "UTC" and "" give UTC; "Local" gives Local().
  static Result<Location> Load(std::string_view name);

  // "UTC", "Local", the IANA name, or the fixed zone's name.
  const std::string& Name() const { return name_; }
  // The zone in force at the instant `unixSeconds`.
  Zone Lookup(std::int64_t unixSeconds) const;

  // Same kind and same zone.
  bool operator==(const Location& other) const;

 private:
  enum class Kind : std::uint8_t { Utc, Local, Fixed, Named };

  Location(Kind kind, std::string name, int offset, const date::time_zone* zone)
      : kind_(kind), name_(std::move(name)), offset_(offset), zone_(zone) {}

  Kind kind_ = Kind::Utc;
  std::string name_ = "UTC";
  int offset_ = 0;
  // The database's zone, owned by the process-wide database (Named only).
  const date::time_zone* zone_ = nullptr;
};

// An instant with nanosecond precision, shown in a Location.
class Time {
 public:
  // The zero time, 0001-01-01T00:00:00Z: a time never set.
  Time() = default;

  // The instant `seconds` + `nanoseconds` after 1970-01-01T00:00:00Z, shown in
  // the local zone (as the clock is). Nanoseconds outside [0, 1e9) carry over
  // into the seconds.
  static Time Unix(std::int64_t seconds, std::int64_t nanoseconds = 0);
  // The current time, shown in the local zone.
  static Time Now();
  // The instant of a civil date and clock in `loc`. Out-of-range fields carry
  // over (month 13 is January of the next year). A clock that a zone skips or
  // repeats resolves to the earlier reading.
  static Time Date(int year, int month, int day, int hour, int minute, int second, int nanosecond,
                   const Location& loc);

  // Strict RFC 3339: "2006-01-02T15:04:05Z", an optional fraction of one or more
  // digits after the seconds (digits past the ninth are dropped) and "Z" or a
  // numeric offset "+07:00". A "Z" time is in UTC; an offset time is in a fixed
  // zone of that offset.
  static Result<Time> ParseRFC3339(std::string_view text);

  bool IsZero() const;

  // Seconds since 1970-01-01T00:00:00Z (negative before).
  std::int64_t Unix() const { return seconds_; }
  // The nanoseconds within the second, [0, 1e9).
  int Nanosecond() const { return nanos_; }

  const Location& Loc() const { return loc_; }
  // The same instant shown in another zone.
  Time In(const Location& loc) const;
  Time UTC() const { return In(Location::UTC()); }
  Time Local() const { return In(Location::Local()); }

  // Calendar fields in the time's own zone.
  int Year() const;
  int Month() const;  // 1..12
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int YearDay() const;  // 1..366
  int Weekday() const;  // 0 = Sunday

  // Later or earlier by `d`; saturates at the ends of the representable range.
  Time Add(std::chrono::nanoseconds d) const;
  // this - other, saturated to the range of std::chrono::nanoseconds.
  std::chrono::nanoseconds Sub(const Time& other) const;

  // Comparisons look at the instant only, never at the zone.
  bool Equal(const Time& other) const { return *this == other; }
  bool Before(const Time& other) const { return *this < other; }
  bool After(const Time& other) const { return *this > other; }
  bool operator==(const Time& other) const {
    return seconds_ == other.seconds_ && nanos_ == other.nanos_;
  }
  std::strong_ordering operator<=>(const Time& other) const {
    if (auto c = seconds_ <=> other.seconds_; c != 0) return c;
    return nanos_ <=> other.nanos_;
  }

  // "2021-03-04T05:06:07-08:00" ("Z" for a zero offset), whole seconds.
  std::string FormatRFC3339() const;
  // As FormatRFC3339 with the fraction of the second, trailing zeros trimmed
  // and no fraction at all when it is zero.
  std::string FormatRFC3339Nano() const;
  // The message form: "2021-03-04 05:06:07.5 -0800 PST" (fraction only when
  // present, trailing zeros trimmed).
  std::string String() const;

  // The JSON protocol of text-valued fields.
  std::string JsonText() const { return FormatRFC3339Nano(); }
  static Result<Time> FromJsonText(std::string_view text) { return ParseRFC3339(text); }

 private:
  Time(std::int64_t seconds, int nanos, Location loc)
      : seconds_(seconds), nanos_(nanos), loc_(std::move(loc)) {}

  // Seconds since the Unix epoch of the zero time.
  static constexpr std::int64_t kZeroSeconds = -62135596800;

  // The time's clock reading in its zone, as seconds since the epoch.
  std::int64_t LocalSeconds() const;
  std::string FormatWith(char dateTimeSeparator, bool withFraction, bool messageForm) const;

  std::int64_t seconds_ = kZeroSeconds;
  int nanos_ = 0;
  Location loc_;
};

template <>
struct FmtTraits<Time> {
  static FmtValue Make(const Time& t);
  static std::string TypeName() { return "time.Time"; }
};

template <>
struct FmtTraits<Location> {
  static FmtValue Make(const Location& loc);
  static std::string TypeName() { return "*time.Location"; }
};

}  // namespace norvik::platform
