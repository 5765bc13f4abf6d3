/*
 * Lower-cases UTF-8 text code point by code point and builds a case-insensitive ordering on that
 * form. Alphabetical calls LowerCase on both sides and falls back to comparing the raw bytes when
 * the lowered forms tie.
 */
#include "util/alphabetical.h"

#include <utf8proc.h>

#include <array>

#include "platform/ascii.h"

namespace norvik::util {

std::string LowerCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // The index advances by the decoded length of each code point, or by one byte on the ASCII and
  // invalid paths, so every input byte is consumed exactly once.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(platform::AsciiLower(static_cast<char>(c)));
      ++i;
      continue;
    }
    utf8proc_int32_t r = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                    static_cast<utf8proc_ssize_t>(s.size() - i), &r);
    // utf8proc_iterate returns a non-positive length for a malformed sequence. The byte is copied
    // unchanged and decoding resumes at the next byte.
    if (n <= 0) {
      out.push_back(s[i]);
      ++i;
      continue;
    }
    // Four bytes hold any encoded code point, and utf8proc_encode_char reports how many of them it
    // wrote.
    std::array<utf8proc_uint8_t, 4> buf{};
    const auto len = utf8proc_encode_char(utf8proc_tolower(r), buf.data());
    out.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(len));
    i += static_cast<std::size_t>(n);
  }
  return out;
}

bool Alphabetical(std::string_view a, std::string_view b) {
  const std::string la = LowerCase(a);
  const std::string lb = LowerCase(b);
  // Ties between case variants fall through to the raw comparison, so distinct texts never compare
  // equal.
  if (la != lb) return la < lb;
  return a < b;
}

}  // namespace norvik::util
