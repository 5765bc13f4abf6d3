#include "model/constants/cloud.h"

#include <string>

#include "platform/ascii.h"

namespace norvik::model::constants {

namespace {

// Simple case folding as far as it can make a text equal to an ASCII name:
// ASCII letters, and the two non-ASCII letters that fold to ASCII (U+017F
// LONG S to s, U+212A KELVIN SIGN to k). Anything else is kept as is and can
// never match.
std::string FoldToASCII(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (platform::IsAsciiUpper(c)) {
      out.push_back(platform::AsciiLower(c));
    } else if (s.substr(i, 2) == "\xC5\xBF") {
      out.push_back('s');
      i += 1;
    } else if (s.substr(i, 3) == "\xE2\x84\xAA") {
      out.push_back('k');
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

bool IsValidCloud(std::string_view cloud) {
  const std::string folded = FoldToASCII(cloud);
  for (std::string_view known : {kCloudAWS, kCloudAzure, kCloudUnmanaged}) {
    if (folded == FoldToASCII(known)) return true;
  }
  return false;
}

}  // namespace norvik::model::constants
