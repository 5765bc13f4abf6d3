#include "platform/duration.h"

#include <cstddef>
#include <string_view>

namespace norvik::platform {

namespace {

// Writes v / 10^prec's fraction (".125") in front of `end`, without trailing
// zeros and without the point when the fraction is 0; returns the new start
// and the integer part.
std::size_t PrependFraction(std::string& buf, std::size_t w, std::uint64_t& v, int prec) {
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    const auto digit = static_cast<char>(v % 10);
    print = print || digit != 0;
    if (print) buf[--w] = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) buf[--w] = '.';
  return w;
}

std::size_t PrependInt(std::string& buf, std::size_t w, std::uint64_t v) {
  if (v == 0) {
    buf[--w] = '0';
    return w;
  }
  while (v > 0) {
    buf[--w] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return w;
}

}  // namespace

std::string Duration::String() const {
  constexpr std::uint64_t kMicrosecond = 1000;
  constexpr std::uint64_t kMillisecond = 1000 * kMicrosecond;
  constexpr std::uint64_t kSecond = 1000 * kMillisecond;

  // Filled from the back; 32 bytes hold the longest text.
  std::string buf(32, '\0');
  std::size_t w = buf.size();
  const bool negative = ns_ < 0;
  // The magnitude, also of the smallest value, whose negation overflows.
  std::uint64_t u =
      negative ? ~static_cast<std::uint64_t>(ns_) + 1 : static_cast<std::uint64_t>(ns_);

  if (u < kSecond) {
    buf[--w] = 's';
    int prec = 0;
    if (u == 0) {
      return "0s";
    } else if (u < kMicrosecond) {
      buf[--w] = 'n';
    } else if (u < kMillisecond) {
      prec = 3;
      constexpr std::string_view kMicro = "\u00b5";
      w -= kMicro.size();
      buf.replace(w, kMicro.size(), kMicro);
    } else {
      prec = 6;
      buf[--w] = 'm';
    }
    w = PrependFraction(buf, w, u, prec);
    w = PrependInt(buf, w, u);
  } else {
    buf[--w] = 's';
    w = PrependFraction(buf, w, u, 9);
    w = PrependInt(buf, w, u % 60);
    u /= 60;
    if (u > 0) {
      buf[--w] = 'm';
      w = PrependInt(buf, w, u % 60);
      u /= 60;
      if (u > 0) {
        buf[--w] = 'h';
        w = PrependInt(buf, w, u);
      }
    }
  }
  if (negative) buf[--w] = '-';
  return buf.substr(w);
}

FmtValue Duration::ToFmtValue() const {
  FmtValue v = FmtValue::Int(ns_, FmtTypeName());
  v.stringer = String();
  return v;
}

}  // namespace norvik::platform
