#include "shared/secrets/text_redaction.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "shared/secrets/redactor.h"

namespace norvik::shared::secrets {
namespace {

constexpr std::string_view kReplacement = "\"REDACTED\"";
constexpr std::string_view kScrubbed = "REDACTED";

// The longest raw key worth unescaping: a sensitive name has at most 48 bytes
// (see IsSensitiveName), and an escape spells at most three of them in six.
constexpr std::size_t kMaxRawKey = 6 * 48;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t SkipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

// The next quotation mark at or after `from` that no backslash escapes (one
// preceded by an even run of backslashes), or npos. Each backslash run is
// counted for the one mark that follows it, so repeated calls over a text
// stay linear.
std::size_t NextQuote(std::string_view text, std::size_t from) {
  for (std::size_t p = text.find('"', from); p != std::string_view::npos;
       p = text.find('"', p + 1)) {
    std::size_t run = 0;
    while (run < p && text[p - 1 - run] == '\\') ++run;
    if (run % 2 == 0) return p;
  }
  return std::string_view::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::uint32_t> ReadHex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    int h = HexValue(s[at + i]);
    if (h < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(h);
  }
  return v;
}

void AppendUTF8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The text of a JSON string's contents with its escapes undone; nothing for
// an escape that JSON does not allow (such a key matches no field).
std::optional<std::string> Unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out.push_back(raw[i]);
      continue;
    }
    if (++i >= raw.size()) return std::nullopt;
    switch (raw[i]) {
      case '"':
      case '\\':
      case '/':
        out.push_back(raw[i]);
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        auto cp = ReadHex4(raw, i + 1);
        if (!cp) return std::nullopt;
        i += 4;
        if (*cp >= 0xD800 && *cp <= 0xDBFF) {
          if (i + 2 >= raw.size() || raw[i + 1] != '\\' || raw[i + 2] != 'u') return std::nullopt;
          auto low = ReadHex4(raw, i + 3);
          if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
          i += 6;
          *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
        } else if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
          return std::nullopt;
        }
        AppendUTF8(out, *cp);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

bool IsSensitiveKey(std::string_view raw) {
  if (raw.size() > kMaxRawKey) return false;
  if (raw.find('\\') == std::string_view::npos) return IsSensitiveName(raw);
  auto key = Unescape(raw);
  return key && IsSensitiveName(*key);
}

// Where the value that starts at `v` ends: after its closing quotation mark,
// its closing bracket, or its last character; the text's end for a value cut
// short.
std::size_t EndOfValue(std::string_view text, std::size_t v) {
  const std::size_t n = text.size();
  const char first = text[v];
  if (first == '"') {
    std::size_t close = NextQuote(text, v + 1);
    return close == std::string_view::npos ? n : close + 1;
  }
  if (first == '{' || first == '[') {
    std::size_t depth = 0;
    for (std::size_t i = v; i < n; ++i) {
      const char c = text[i];
      if (c == '"') {
        std::size_t close = NextQuote(text, i + 1);
        if (close == std::string_view::npos) return n;
        i = close;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
    }
    return n;
  }
  std::size_t i = v;
  while (i < n && !IsSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
  return i == v ? v + 1 : i;
}

}  // namespace

RedactedText RedactSensitiveValuesInText(std::string_view text) {
  RedactedText result;
  std::size_t copied = 0;
  std::size_t open = NextQuote(text, 0);
  while (open != std::string_view::npos) {
    const std::size_t close = NextQuote(text, open + 1);
    if (close == std::string_view::npos) break;
    const std::size_t colon = SkipSpace(text, close + 1);
    if (colon < text.size() && text[colon] == ':' &&
        IsSensitiveKey(text.substr(open + 1, close - open - 1))) {
      const std::size_t v = SkipSpace(text, colon + 1);
      if (v >= text.size()) break;
      const std::size_t end = EndOfValue(text, v);
      std::string_view value = text.substr(v, end - v);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      } else if (value.front() == '"') {
        value.remove_prefix(1);
      }
      result.removed.emplace_back(value);
      result.text.append(text.substr(copied, v - copied));
      result.text.append(kReplacement);
      copied = end;
      open = NextQuote(text, end);
      continue;
    }
    // The closing mark may itself open a key when the text is not what it
    // seems; every candidate is tried.
    open = close;
  }
  result.text.append(text.substr(copied));
  return result;
}

std::string ScrubRemovedValues(std::string_view message, const RedactedText& redaction) {
  std::string out(message);
  for (const std::string& value : redaction.removed) {
    if (value.empty()) continue;
    std::string next;
    std::size_t at = 0;
    for (std::size_t hit = out.find(value); hit != std::string::npos; hit = out.find(value, at)) {
      next.append(out, at, hit - at);
      next.append(kScrubbed);
      at = hit + value.size();
    }
    next.append(out, at);
    out = std::move(next);
  }
  return out;
}

}  // namespace norvik::shared::secrets
