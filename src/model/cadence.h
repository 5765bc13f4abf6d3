// When a maintenance window opens: always ("ongoing"), weekly, monthly (on a
// day of the month or on the n-th weekday) or quarterly (in the first, second
// or third month of each quarter, again on a day or on the n-th weekday), at
// an hour of the day, UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/errors/error.h"

namespace norvik::model {

inline constexpr std::string_view kCadenceOngoing = "ongoing";
inline constexpr std::string_view kCadenceWeekly = "weekly";
inline constexpr std::string_view kCadenceMonthly = "monthly";
inline constexpr std::string_view kCadenceQuarterly = "quarterly";

// The type of a cadence. Types are compared exactly, letter case included.
class cadenceType {
 public:
  cadenceType() = default;
  cadenceType(std::string text) : text_(std::move(text)) {}  // NOLINT
  cadenceType(std::string_view text) : text_(text) {}        // NOLINT
  cadenceType(const char* text) : text_(text) {}             // NOLINT

  const std::string& String() const { return text_; }
  bool empty() const { return text_.empty(); }

  bool operator==(const cadenceType&) const = default;

  const std::string& JsonText() const { return text_; }
  static Result<cadenceType> FromJsonText(std::string_view text) { return cadenceType(text); }
  bool IsZero() const { return text_.empty(); }

  platform::FmtValue ToFmtValue() const { return platform::FmtValue::Str(text_, FmtTypeName()); }
  static std::string FmtTypeName() { return "model.cadenceType"; }

 private:
  std::string text_;
};

// "Sunday" for 1 ... "Saturday" for 7, "Invalid weekday" otherwise.
std::string dayNumToName(std::int64_t dayOfWeek);
// The number with its English ordinal suffix for 1 to 31 (1st, 2nd, 3rd,
// 4th ... 11th, 12th, 13th ... 21st, 22nd, 23rd ... 31st); other numbers
// without one.
std::string numWithSuffix(std::int64_t n);

// The text a cadence of an unknown type describes itself with, and the
// message its validation fails with.
inline constexpr std::string_view kInvalidCadenceFormat =
    "cadence (%v) must be 'quarterly', 'monthly', 'weekly', or 'ongoing'";

struct Cadence {
  cadenceType Label;
  // 1-3: the month of each quarter.
  std::optional<std::int64_t> MonthOfQuarter;
  // 1-28.
  std::optional<std::int64_t> DayOfMonth;
  // 1-4: which occurrence of the weekday in the month.
  std::optional<std::int64_t> WeekOfMonth;
  // 1-7, 1 = Sunday.
  std::optional<std::int64_t> DayOfWeek;
  // 0-23, the UTC hour at which the window opens.
  std::optional<std::int64_t> HourOfDay;
  // Written by the service.
  std::string Description;

  // The human-readable description: "Ongoing", "Every Monday at 23:00 UTC",
  // "2nd Thursday of the month at 01:00 UTC", "3rd of the month (Months:
  // Jan/April/July/Oct) at 05:00 UTC". A cadence of a known type without the
  // fields its description needs describes itself with the invalid-cadence
  // text; one of an unknown type with the empty text (plus the hour).
  std::string String() const;

  // No type and none of the five numbers (the description does not count).
  bool IsEmpty() const;

  // The rules of each type; the first broken rule is the error.
  Status validateOngoing() const;
  Status validateWeekly() const;
  Status validateMonthly() const;
  Status validateQuarterly() const;
  // The day of the month, or the week of the month with the day of the week.
  Status validateDayOfMonth() const;
  // The hour, when present.
  Status validateTime() const;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing marshal.Cadence to non-marshal.Cadence: %v";
  // The type, then month of quarter, day of month, week of month, day of week
  // and hour; not the description.
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const;

  // The service names the type marshal.Cadence in its messages.
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Cadence";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Label", "label", &Cadence::Label),
      platform::record::F("MonthOfQuarter", "monthOfQuarter", &Cadence::MonthOfQuarter,
                          platform::record::Omit::Absent),
      platform::record::F("DayOfMonth", "dayOfMonth", &Cadence::DayOfMonth,
                          platform::record::Omit::Absent),
      platform::record::F("WeekOfMonth", "weekOfMonth", &Cadence::WeekOfMonth,
                          platform::record::Omit::Absent),
      platform::record::F("DayOfWeek", "dayOfWeek", &Cadence::DayOfWeek,
                          platform::record::Omit::Absent),
      platform::record::F("HourOfDay", "hourOfDay", &Cadence::HourOfDay,
                          platform::record::Omit::Absent),
      platform::record::F("Description", "description", &Cadence::Description),
  };
  bool operator==(const Cadence&) const = default;
};

}  // namespace norvik::model
