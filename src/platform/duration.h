// Lengths of time with nanosecond resolution, as the service writes them: an
// integer count of nanoseconds in JSON, and "1m30s" in text.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::platform {

class Duration {
 public:
  constexpr Duration() = default;
  constexpr explicit Duration(std::int64_t nanoseconds) : ns_(nanoseconds) {}
  constexpr explicit Duration(std::chrono::nanoseconds d) : ns_(d.count()) {}

  constexpr std::int64_t Nanoseconds() const { return ns_; }
  constexpr std::chrono::nanoseconds Chrono() const { return std::chrono::nanoseconds(ns_); }
  constexpr bool IsZero() const { return ns_ == 0; }

  // Hours, minutes and seconds with their unit letters, the seconds with as
  // many decimals as they need ("2h0m0s", "1m30s", "1.5s"); below a second
  // the largest fitting unit of ms, µs and ns ("250ms", "1.5µs"); "0s" for
  // nothing, and a leading "-" when negative.
  std::string String() const;

  // %v and %s print String; %d and %#v the count of nanoseconds.
  FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "time.Duration"; }

  constexpr auto operator<=>(const Duration&) const = default;

 private:
  std::int64_t ns_ = 0;
};

}  // namespace norvik::platform

namespace norvik::platform::record {

template <>
struct Codec<Duration> {
  static constexpr bool MayFail() { return false; }
  static void Encode(JsonWriter& w, const Duration& v) { w.Int(v.Nanoseconds()); }
  static bool Decode(Cursor& c, Duration& v) {
    std::int64_t ns = v.Nanoseconds();
    if (!ReadSigned(c, ns, std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max(), "time.Duration")) {
      return false;
    }
    v = Duration(ns);
    return true;
  }
  static bool IsEmpty(const Duration& v) { return v.IsZero(); }
  static std::string TypeName() { return "time.Duration"; }
};

}  // namespace norvik::platform::record
