// JSON text as written: numbers read exactly from their tokens, strings read
// from the input with their escapes undone, and the scalar primitives that
// codecs call.
#include <charconv>
#include <cstring>

#include "platform/record_decoding.h"

namespace norvik::platform::record {

std::string DescribeError(simdjson::error_code e) {
  switch (e) {
    case simdjson::EMPTY:
      return "json: unexpected end of input";
    case simdjson::UTF8_ERROR:
      return "json: invalid input: not valid UTF-8";
    case simdjson::TRAILING_CONTENT:
      return "json: invalid input: unexpected content after the top-level value";
    case simdjson::CAPACITY:
      return "json: input too large";
    case simdjson::MEMALLOC:
      return "json: out of memory";
    case simdjson::NUMBER_ERROR:
      return "json: invalid input: malformed number";
    case simdjson::STRING_ERROR:
    case simdjson::UNCLOSED_STRING:
      return "json: invalid input: malformed string";
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
      return "json: invalid input: malformed literal";
    default:
      break;
  }
  std::string text = simdjson::error_message(e);
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return "json: invalid input: " + text;
}

bool SyntaxError(DecodeState& s, simdjson::error_code e) {
  s.failure = Failure::Syntax;
  s.message = DescribeError(e);
  return false;
}

// JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  auto digit = [&](std::size_t k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
  if (i < n && t[i] == '-') ++i;
  if (!digit(i)) return false;
  if (t[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < n && t[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
}

namespace {

// What the input held, for a wrong-type error: "string", "number 1.5" ...
std::string Describe(Cursor& c) {
  od::json_type t{};
  if (c.Visit([](auto& v) { return v.type(); }).get(t)) return "value";
  switch (t) {
    case od::json_type::array:
      return "array";
    case od::json_type::object:
      return "object";
    case od::json_type::number: {
      // Quoted in full unless it is absurdly long.
      std::string_view token = c.RawToken();
      if (token.size() > 64) return "number " + std::string(token.substr(0, 64)) + "...";
      return "number " + std::string(token);
    }
    case od::json_type::string:
      return "string";
    case od::json_type::boolean:
      return "bool";
    case od::json_type::null:
      return "null";
  }
  return "value";
}

}  // namespace

bool TypeError(Cursor& c, std::string expected) {
  DecodeState& s = *c.state;
  s.failure = Failure::Type;
  s.message = Describe(c);
  s.expected = std::move(expected);
  s.path.clear();
  s.record.clear();
  return false;
}

// The token of a value that is a number, else an empty view.
std::string_view NumberToken(Cursor& c) {
  std::string_view t = c.RawToken();
  if (!t.empty() && (t[0] == '-' || (t[0] >= '0' && t[0] <= '9'))) return t;
  return {};
}

bool IsIntegerToken(std::string_view t) { return t.find_first_of(".eE") == std::string_view::npos; }

namespace {

// Numbers are parsed from their token with std::from_chars, which is exact:
// the number parsing of this simdjson version misreads long mantissas
// (0.777... with a hundred digits comes back as 2e-103). simdjson still
// delimits the token.

// The decimal exponent of the first significant digit of a well-formed number
// token that is not zero (1.5 -> 0, 0.01 -> -2, 12e3 -> 4), clamped far beyond
// the range of a double.
long long DecimalMagnitude(std::string_view t) {
  constexpr long long kClamp = 1'000'000'000;
  std::size_t i = t[0] == '-' ? 1 : 0;
  long long intDigits = 0;
  long long fracZeros = 0;
  bool significant = false;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (significant || t[i] != '0') {
      significant = true;
      intDigits = std::min(intDigits + 1, kClamp);
    }
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (!significant) {
        if (t[i] == '0') {
          fracZeros = std::min(fracZeros + 1, kClamp);
        } else {
          significant = true;
        }
      }
    }
  }
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    for (; i < t.size(); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), kClamp);
    if (negative) exponent = -exponent;
  }
  return (intDigits > 0 ? intDigits - 1 : -(fracZeros + 1)) + exponent;
}

}  // namespace

// A well-formed number token as a double, correctly rounded; values too small
// for a double become zero, values too large are out of range.
Parsed ParseDouble(std::string_view t, double& out) {
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  (void)end;  // the token is well formed, so all of it was read
  if (ec != std::errc::result_out_of_range) return Parsed::Ok;
  if (DecimalMagnitude(t) < 0) {
    out = t[0] == '-' ? -0.0 : 0.0;
    return Parsed::Ok;
  }
  return Parsed::OutOfRange;
}

namespace {

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

bool ReadHex4(std::string_view raw, std::size_t i, std::uint32_t& out) {
  if (raw.size() - i < 4) return false;
  out = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    int h = HexValue(raw[i + k]);
    if (h < 0) return false;
    out = out * 16 + static_cast<std::uint32_t>(h);
  }
  return true;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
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

// Unescapes the text of a string with backslashes into `out`; false for a
// malformed escape (lone surrogates included, which simdjson refuses too).
bool Unescape(std::string_view raw, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char ch = raw[i];
    if (ch != '\\') {
      out.push_back(ch);
      continue;
    }
    if (++i >= raw.size()) return false;
    switch (raw[i]) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '/':
        out.push_back('/');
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
        std::uint32_t cp = 0;
        if (!ReadHex4(raw, i + 1, cp)) return false;
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          std::uint32_t lo = 0;
          if (raw.size() - i < 7 || raw[i + 1] != '\\' || raw[i + 2] != 'u' ||
              !ReadHex4(raw, i + 3, lo) || lo < 0xDC00 || lo > 0xDFFF) {
            return false;
          }
          i += 6;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return false;
        }
        AppendUtf8(out, cp);
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

// The text of a string token whose opening quote simdjson has checked:
// `start` is just past the quote. Strings are read from the input directly
// rather than through simdjson's string buffer: one copy instead of two, no
// second buffer the size of the input, and object keys can be read again when
// an object is walked twice (see ReadRecord).
bool StringAt(DecodeState& s, const char* start, std::string_view& text, std::string& scratch) {
  const void* hit = std::memchr(start, '"', static_cast<std::size_t>(s.end - start));
  if (!hit) return SyntaxError(s, simdjson::UNCLOSED_STRING);
  const char* q = static_cast<const char*>(hit);
  if (std::memchr(start, '\\', static_cast<std::size_t>(q - start)) == nullptr) {
    text = std::string_view(start, static_cast<std::size_t>(q - start));
    return true;
  }
  // A quote preceded by an odd number of backslashes is part of the text.
  for (;;) {
    std::size_t backslashes = 0;
    while (q - backslashes > start && q[-1 - static_cast<std::ptrdiff_t>(backslashes)] == '\\') {
      ++backslashes;
    }
    if (backslashes % 2 == 0) break;
    hit = std::memchr(q + 1, '"', static_cast<std::size_t>(s.end - (q + 1)));
    if (!hit) return SyntaxError(s, simdjson::UNCLOSED_STRING);
    q = static_cast<const char*>(hit);
  }
  if (!Unescape(std::string_view(start, static_cast<std::size_t>(q - start)), scratch)) {
    return SyntaxError(s, simdjson::STRING_ERROR);
  }
  text = scratch;
  return true;
}

// ---- primitives -------------------------------------------------------------

bool ConsumeNull(Cursor& c) {
  bool isNull = false;
  auto e = c.Visit([](auto& v) { return v.is_null(); }).get(isNull);
  return !e && isNull;
}

bool ReadString(Cursor& c, std::string& out) {
  od::raw_json_string raw;
  if (auto e = c.Visit([](auto& v) { return v.get_raw_json_string(); }).get(raw)) {
    return Mismatch(c, e, "string");
  }
  std::string_view text;
  if (!StringAt(*c.state, raw.raw(), text, c.state->stringScratch)) return false;
  out.assign(text);
  return true;
}

bool ReadBool(Cursor& c, bool& out) {
  bool b = false;
  auto e = c.Visit([](auto& v) { return v.get_bool(); }).get(b);
  if (!e) {
    out = b;
    return true;
  }
  return Mismatch(c, e, "bool");
}

bool ReadSigned(Cursor& c, std::int64_t& out, std::int64_t min, std::int64_t max,
                std::string_view typeName) {
  const std::string_view t = NumberToken(c);
  if (t.empty()) return Mismatch(c, simdjson::INCORRECT_TYPE, typeName);
  if (!IsJsonNumber(t)) return SyntaxError(*c.state, simdjson::NUMBER_ERROR);
  std::int64_t v = 0;
  if (!IsIntegerToken(t) || std::from_chars(t.data(), t.data() + t.size(), v).ec != std::errc() ||
      v < min || v > max) {
    return TypeError(c, std::string(typeName));
  }
  out = v;
  return true;
}

bool ReadUnsigned(Cursor& c, std::uint64_t& out, std::uint64_t max, std::string_view typeName) {
  const std::string_view t = NumberToken(c);
  if (t.empty()) return Mismatch(c, simdjson::INCORRECT_TYPE, typeName);
  if (!IsJsonNumber(t)) return SyntaxError(*c.state, simdjson::NUMBER_ERROR);
  std::uint64_t v = 0;
  if (t[0] == '-' || !IsIntegerToken(t) ||
      std::from_chars(t.data(), t.data() + t.size(), v).ec != std::errc() || v > max) {
    return TypeError(c, std::string(typeName));
  }
  out = v;
  return true;
}

bool ReadDouble(Cursor& c, double& out) {
  const std::string_view t = NumberToken(c);
  if (t.empty()) return Mismatch(c, simdjson::INCORRECT_TYPE, "float64");
  if (!IsJsonNumber(t)) return SyntaxError(*c.state, simdjson::NUMBER_ERROR);
  double v = 0;
  if (ParseDouble(t, v) != Parsed::Ok) return TypeError(c, "float64");
  out = v;
  return true;
}

}  // namespace norvik::platform::record
