// ASCII text helpers: case, classes, trimming and hexadecimal digits.
//
// Keys, header names, scheme and host names, file extensions and the words a
// user types at a prompt are compared in ASCII; bytes outside it pass through
// unchanged. Texts shown to the user in upper case (the table writer's
// headers) are Unicode texts and have their own function.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvik::platform {

// The white space of most text formats: space, tab, line feed, vertical tab,
// form feed, carriage return.
inline constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";

constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiAlphanumeric(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

// Equal apart from the case of ASCII letters.
bool EqualFoldAscii(std::string_view a, std::string_view b);

// The text without the leading, trailing or surrounding characters of `chars`.
std::string_view TrimLeftAscii(std::string_view text, std::string_view chars = kAsciiSpace);
std::string_view TrimRightAscii(std::string_view text, std::string_view chars = kAsciiSpace);
std::string_view TrimAscii(std::string_view text, std::string_view chars = kAsciiSpace);

// The value of one hexadecimal digit (either case), or -1.
constexpr int HexDigitValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number that 1 to 8 hexadecimal digits spell; nothing when the text is
// empty, longer, or holds anything else.
std::optional<std::uint32_t> ParseHexAscii(std::string_view digits);

}  // namespace norvik::platform
