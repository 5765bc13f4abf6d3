// The Java properties reader of configuration files.
#include <algorithm>

#include "platform/ascii.h"
#include "platform/config_format.h"
#include "platform/utf8.h"

namespace norvik::platform::detail {
namespace {

// Backslash escapes of the properties format: \t \n \r \f, \uXXXX (UTF-16, so
// surrogate pairs are joined), and any other character standing for itself.
Result<std::string> UnescapeProperties(std::string_view s, int line) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\' || i + 1 >= s.size()) {
      if (c != '\\') out += c;
      continue;
    }
    char e = s[++i];
    switch (e) {
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        auto cp = ReadHexDigits(s, i + 1, 4);
        if (!cp) return Failf("properties: line %d: malformed \\uXXXX escape", line);
        i += 4;
        std::uint32_t code = *cp;
        if (code >= 0xD800 && code <= 0xDBFF && i + 2 < s.size() && s[i + 1] == '\\' &&
            s[i + 2] == 'u') {
          auto low = ReadHexDigits(s, i + 3, 4);
          if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
            i += 6;
          }
        }
        AppendUtf8(out, code);
        break;
      }
      default:
        out += e;
        break;
    }
  }
  return out;
}

// Whether a line ends in an odd number of backslashes, which joins it to the
// next line.
bool ContinuesProperties(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[line.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

}  // namespace

Result<ConfigEntries> ParseProperties(std::string_view text) {
  ConfigEntries out;
  Lines lines(text);
  std::string_view raw;
  while (lines.Next(raw)) {
    int startLine = lines.Number();
    std::string_view first = raw;
    while (!first.empty() && IsLineBlank(first.front())) first.remove_prefix(1);
    if (first.empty() || first.front() == '#' || first.front() == '!') continue;
    // Join continuation lines; the leading white space of each following
    // line is dropped.
    std::string logical(first);
    while (ContinuesProperties(logical)) {
      logical.pop_back();
      std::string_view next;
      if (!lines.Next(next)) break;
      while (!next.empty() && IsLineBlank(next.front())) next.remove_prefix(1);
      logical.append(next);
    }
    // The key ends at the first unescaped '=', ':' or white space.
    std::size_t i = 0;
    while (i < logical.size()) {
      char c = logical[i];
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '=' || c == ':' || IsLineBlank(c)) break;
      ++i;
    }
    i = std::min(i, logical.size());
    std::string_view rawKey = std::string_view(logical).substr(0, i);
    while (i < logical.size() && IsLineBlank(logical[i])) ++i;
    if (i < logical.size() && (logical[i] == '=' || logical[i] == ':')) ++i;
    while (i < logical.size() && IsLineBlank(logical[i])) ++i;
    auto key = UnescapeProperties(rawKey, startLine);
    if (!key) return Fail(key.error());
    auto value = UnescapeProperties(std::string_view(logical).substr(i), startLine);
    if (!value) return Fail(value.error());
    if (auto st = PutEntry(out, *key, ConfigValue(std::move(*value)), "properties"); !st) {
      return Fail(st.error());
    }
  }
  return out;
}

}  // namespace norvik::platform::detail
