/*
 * Implements the ASCII case, comparison, trimming and hexadecimal helpers. Each works byte by
 * byte, so bytes outside ASCII keep their value and compare only with themselves.
 */
#include "platform/ascii.h"

namespace norvik::platform {

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  // Texts of different lengths can never match, and checking the length first keeps b[i] within
  // range in the loop.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view TrimLeftAscii(std::string_view text, std::string_view chars) {
  std::size_t first = text.find_first_not_of(chars);
  // When every character is in `chars`, the result is an empty view rather than the end of `text`.
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRightAscii(std::string_view text, std::string_view chars) {
  std::size_t last = text.find_last_not_of(chars);
  // last + 1 is the length that is kept: for "ab  ", last is 1 and the result is substr(0, 2),
  // "ab".
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view TrimAscii(std::string_view text, std::string_view chars) {
  return TrimRightAscii(TrimLeftAscii(text, chars), chars);
}

std::optional<std::uint32_t> ParseHexAscii(std::string_view digits) {
  // At most eight digits of four bits each fill 32 bits, so value * 16 cannot overflow; for
  // example, "1F" gives 1 * 16 + 15 = 31.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    int d = HexDigitValue(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

}  // namespace norvik::platform
