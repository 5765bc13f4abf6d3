#include "platform/config_readers.h"

#include <ini.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>

namespace norvik::platform {
namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (IsAsciiSpace(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsAsciiSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads `count` hexadecimal digits at `s[pos]`.
std::optional<std::uint32_t> ReadHex(std::string_view s, std::size_t pos, std::size_t count) {
  if (pos + count > s.size()) return std::nullopt;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char c = s[pos + i];
    std::uint32_t d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    v = v * 16 + d;
  }
  return v;
}

// Counts converted values against kMaxConfigValues.
class ValueBudget {
 public:
  bool Take() {
    if (used_ >= kMaxConfigValues) return false;
    ++used_;
    return true;
  }

 private:
  std::size_t used_ = 0;
};

Error TooDeep(std::string_view format) {
  return Errorf("%s: values nest deeper than %d levels", format, kMaxConfigDepth);
}
Error TooMany(std::string_view format) {
  return Errorf("%s: more than %d values", format, static_cast<std::int64_t>(kMaxConfigValues));
}

// Integer text to a value: an int64 when it fits, else the nearest double.
ConfigValue NumberFromText(const std::string& text, bool integral) {
  if (integral) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == 0 && end == text.c_str() + text.size()) return ConfigValue(std::int64_t{v});
  }
  return ConfigValue(std::strtod(text.c_str(), nullptr));
}

// ---- JSON ------------------------------------------------------------------

Result<ConfigValue> FromJson(const nlohmann::json& j, int depth, ValueBudget& budget) {
  if (!budget.Take()) return Fail(TooMany("json"));
  switch (j.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return ConfigValue();
    case nlohmann::json::value_t::boolean:
      return ConfigValue(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return ConfigValue(std::int64_t{j.get<std::int64_t>()});
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return ConfigValue(static_cast<std::int64_t>(u));
      }
      return ConfigValue(static_cast<double>(u));
    }
    case nlohmann::json::value_t::number_float:
      return ConfigValue(j.get<double>());
    case nlohmann::json::value_t::string:
      return ConfigValue(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::binary:
      return ConfigValue();
    case nlohmann::json::value_t::array: {
      if (depth >= kMaxConfigDepth) return Fail(TooDeep("json"));
      std::vector<ConfigValue> items;
      items.reserve(j.size());
      for (const auto& e : j) {
        auto v = FromJson(e, depth + 1, budget);
        if (!v) return v;
        items.push_back(std::move(*v));
      }
      return ConfigValue::List(std::move(items));
    }
    case nlohmann::json::value_t::object: {
      if (depth >= kMaxConfigDepth) return Fail(TooDeep("json"));
      ConfigValue::Members members;
      members.reserve(j.size());
      for (const auto& [k, e] : j.items()) {
        auto v = FromJson(e, depth + 1, budget);
        if (!v) return v;
        members.emplace_back(k, std::move(*v));
      }
      return ConfigValue::Map(std::move(members));
    }
  }
  return ConfigValue();
}

// nlohmann's messages start with an identifier in brackets that means nothing
// to a user; the rest names line and column.
std::string JsonMessage(const std::exception& e) {
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    auto close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

// How deeply arrays and objects nest, strings skipped; checked before parsing
// so that a text of a million '[' is refused without building a million
// values.
bool JsonTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxConfigDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

Result<ConfigValue> ParseJsonDocument(std::string_view text) {
  if (JsonTooDeep(text)) return Fail(TooDeep("json"));
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return Fail("json: " + JsonMessage(e));
  }
  ValueBudget budget;
  return FromJson(doc, 0, budget);
}

// ---- YAML ------------------------------------------------------------------

bool IsYamlNull(std::string_view s) {
  return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

std::optional<bool> YamlBool(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

bool AllOf(std::string_view s, bool (*pred)(char)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), pred);
}

std::optional<ConfigValue> YamlNumber(const std::string& s) {
  std::string_view v = s;
  std::string_view body = v;
  bool negative = false;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (AllOf(body, IsAsciiDigit)) return NumberFromText(s, true);
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'o') && v == body) {
    int base = body[1] == 'x' ? 16 : 8;
    std::string digits(body.substr(2));
    errno = 0;
    char* end = nullptr;
    unsigned long long u = std::strtoull(digits.c_str(), &end, base);
    if (end != digits.c_str() + digits.size() || digits.front() == '-' || digits.front() == '+') {
      return std::nullopt;
    }
    if (errno == 0 &&
        u <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
      return ConfigValue(static_cast<std::int64_t>(u));
    }
    return ConfigValue(static_cast<double>(u));
  }
  if (body == ".inf" || body == ".Inf" || body == ".INF") {
    return ConfigValue(negative ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity());
  }
  if (v == ".nan" || v == ".NaN" || v == ".NAN") {
    return ConfigValue(std::numeric_limits<double>::quiet_NaN());
  }
  // [0-9]*(\.[0-9]*)?([eE][-+]?[0-9]+)? with at least one digit before the
  // exponent.
  std::size_t i = 0;
  std::size_t mantissaDigits = 0;
  while (i < body.size() && IsAsciiDigit(body[i])) ++i, ++mantissaDigits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && IsAsciiDigit(body[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '-' || body[i] == '+')) ++i;
    std::size_t expDigits = 0;
    while (i < body.size() && IsAsciiDigit(body[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  return NumberFromText(s, false);
}

// A plain scalar is resolved like YAML 1.2's core schema; a quoted one, or one
// tagged !!str, stays text.
ConfigValue YamlScalar(const YAML::Node& node) {
  const std::string& text = node.Scalar();
  const std::string& tag = node.Tag();
  if (tag == "!" || tag == "tag:yaml.org,2002:str") return ConfigValue(text);
  if (IsYamlNull(text)) return ConfigValue();
  if (auto b = YamlBool(text)) return ConfigValue(*b);
  if (auto n = YamlNumber(text)) return *n;
  return ConfigValue(text);
}

Result<ConfigValue> FromYaml(const YAML::Node& node, int depth, ValueBudget& budget) {
  if (!budget.Take()) return Fail(TooMany("yaml"));
  switch (node.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null:
      return ConfigValue();
    case YAML::NodeType::Scalar:
      return YamlScalar(node);
    case YAML::NodeType::Sequence: {
      if (depth >= kMaxConfigDepth) return Fail(TooDeep("yaml"));
      std::vector<ConfigValue> items;
      for (const auto& e : node) {
        auto v = FromYaml(e, depth + 1, budget);
        if (!v) return v;
        items.push_back(std::move(*v));
      }
      return ConfigValue::List(std::move(items));
    }
    case YAML::NodeType::Map: {
      if (depth >= kMaxConfigDepth) return Fail(TooDeep("yaml"));
      ConfigValue::Members members;
      for (const auto& kv : node) {
        std::string key;
        if (kv.first.Type() == YAML::NodeType::Scalar) {
          key = kv.first.Scalar();
        } else if (kv.first.Type() != YAML::NodeType::Null) {
          return Fail(Errorf("yaml: error at line %d, column %d: a key must be a plain value",
                             kv.first.Mark().line + 1, kv.first.Mark().column + 1));
        }
        auto v = FromYaml(kv.second, depth + 1, budget);
        if (!v) return v;
        members.emplace_back(std::move(key), std::move(*v));
      }
      return ConfigValue::Map(std::move(members));
    }
  }
  return ConfigValue();
}

Result<ConfigValue> ParseYamlDocument(std::string_view text) {
  try {
    YAML::Node doc = YAML::Load(std::string(text));
    ValueBudget budget;
    return FromYaml(doc, 0, budget);
  } catch (const std::exception& e) {
    std::string_view what = e.what();
    constexpr std::string_view kPrefix = "yaml-cpp: ";
    if (what.starts_with(kPrefix)) what.remove_prefix(kPrefix.size());
    return Fail("yaml: " + std::string(what));
  }
}

// ---- lines of the flat formats ---------------------------------------------

// Splits text into lines at "\n", "\r\n" or "\r", counting from 1.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (pos_ < text_.size() && text_[pos_] == '\r') {
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    } else if (pos_ < text_.size()) {
      ++pos_;
    }
    ++number_;
    return true;
  }
  int Number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

Status PutEntry(ConfigEntries& out, std::string_view key, ConfigValue value,
                std::string_view format) {
  if (out.size() >= kMaxConfigValues) return Fail(TooMany(format));
  out.insert_or_assign(ConfigKey(key), std::move(value));
  return {};
}

// ---- properties ------------------------------------------------------------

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
        auto cp = ReadHex(s, i + 1, 4);
        if (!cp) return Failf("properties: line %d: malformed \\uXXXX escape", line);
        i += 4;
        std::uint32_t code = *cp;
        if (code >= 0xD800 && code <= 0xDBFF && i + 2 < s.size() && s[i + 1] == '\\' &&
            s[i + 2] == 'u') {
          auto low = ReadHex(s, i + 3, 4);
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

Result<ConfigEntries> ParseProperties(std::string_view text) {
  ConfigEntries out;
  Lines lines(text);
  std::string_view raw;
  while (lines.Next(raw)) {
    int startLine = lines.Number();
    std::string_view first = raw;
    while (!first.empty() && IsAsciiSpace(first.front())) first.remove_prefix(1);
    if (first.empty() || first.front() == '#' || first.front() == '!') continue;
    // Join continuation lines; the leading white space of each following
    // line is dropped.
    std::string logical(first);
    while (ContinuesProperties(logical)) {
      logical.pop_back();
      std::string_view next;
      if (!lines.Next(next)) break;
      while (!next.empty() && IsAsciiSpace(next.front())) next.remove_prefix(1);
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
      if (c == '=' || c == ':' || IsAsciiSpace(c)) break;
      ++i;
    }
    i = std::min(i, logical.size());
    std::string_view rawKey = std::string_view(logical).substr(0, i);
    while (i < logical.size() && IsAsciiSpace(logical[i])) ++i;
    if (i < logical.size() && (logical[i] == '=' || logical[i] == ':')) ++i;
    while (i < logical.size() && IsAsciiSpace(logical[i])) ++i;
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

// ---- dotenv ----------------------------------------------------------------

bool IsEnvNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsAsciiDigit(c) || c == '_' ||
         c == '.' || c == '-';
}

// A dotenv file: NAME=value lines, optionally led by "export ", with '#'
// comments. Values may be double-quoted (backslash escapes \n \r \t \" \\ \$,
// may span lines), single-quoted (taken literally, may span lines) or bare (up
// to a " #" comment, trailing white space dropped). Variables are not expanded.
Result<ConfigEntries> ParseDotenv(std::string_view text) {
  ConfigEntries out;
  std::size_t pos = 0;
  int line = 1;
  auto fail = [&](std::string_view what) -> Result<ConfigEntries> {
    return Failf("dotenv: line %d: %s", line, what);
  };
  auto atLineEnd = [&] { return pos >= text.size() || text[pos] == '\n' || text[pos] == '\r'; };
  auto skipSpaces = [&] {
    while (pos < text.size() && IsAsciiSpace(text[pos])) ++pos;
  };
  // Consumes the rest of the line after a value: only blanks or a comment.
  auto finishLine = [&]() -> bool {
    skipSpaces();
    if (pos < text.size() && text[pos] == '#') {
      while (!atLineEnd()) ++pos;
    }
    if (!atLineEnd()) return false;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    ++line;
    return true;
  };
  while (pos < text.size()) {
    skipSpaces();
    if (atLineEnd() || text[pos] == '#') {
      if (!finishLine()) return fail("unexpected text");
      continue;
    }
    constexpr std::string_view kExport = "export";
    if (text.substr(pos).starts_with(kExport) && pos + kExport.size() < text.size() &&
        IsAsciiSpace(text[pos + kExport.size()])) {
      pos += kExport.size();
      skipSpaces();
    }
    std::size_t nameStart = pos;
    while (pos < text.size() && IsEnvNameChar(text[pos])) ++pos;
    std::string_view name = text.substr(nameStart, pos - nameStart);
    if (name.empty()) return fail("expected a variable name");
    skipSpaces();
    if (pos >= text.size() || text[pos] != '=') return fail("expected '=' after the variable name");
    ++pos;
    skipSpaces();
    std::string value;
    int valueLine = line;
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
      char quote = text[pos++];
      bool closed = false;
      while (pos < text.size()) {
        char c = text[pos++];
        if (c == quote) {
          closed = true;
          break;
        }
        if (c == '\n') ++line;
        if (c == '\\' && quote == '"' && pos < text.size()) {
          char e = text[pos++];
          switch (e) {
            case 'n':
              value += '\n';
              break;
            case 'r':
              value += '\r';
              break;
            case 't':
              value += '\t';
              break;
            case '"':
            case '\\':
            case '$':
              value += e;
              break;
            default:
              value += '\\';
              value += e;
              if (e == '\n') ++line;
              break;
          }
          continue;
        }
        value += c;
      }
      if (!closed) {
        line = valueLine;
        return fail("unterminated quoted value");
      }
    } else {
      std::size_t start = pos;
      while (!atLineEnd()) {
        if (text[pos] == '#' && pos > start && IsAsciiSpace(text[pos - 1])) break;
        ++pos;
      }
      value = std::string(TrimSpaces(text.substr(start, pos - start)));
    }
    if (auto st = PutEntry(out, name, ConfigValue(std::move(value)), "dotenv"); !st) {
      return Fail(st.error());
    }
    if (!finishLine()) return fail("unexpected text after the value");
  }
  return out;
}

// ---- HCL / tfvars ----------------------------------------------------------

// The subset of HCL that variable files use: `name = value` attributes, one a
// line, whose values are strings, numbers, booleans or null, with '#', '//'
// and '/* */' comments. Blocks, lists, objects and expressions are rejected
// with an error that names the line; string templates are kept as written.
class HclReader {
 public:
  explicit HclReader(std::string_view text) : text_(text) {}

  Result<ConfigEntries> Read() {
    ConfigEntries out;
    while (true) {
      if (auto st = SkipBlanks(true); !st) return Fail(st.error());
      if (pos_ >= text_.size()) break;
      auto key = ReadKey();
      if (!key) return Fail(key.error());
      if (auto st = SkipBlanks(false); !st) return Fail(st.error());
      if (pos_ < text_.size() && (text_[pos_] == '{' || text_[pos_] == '"')) {
        return Failure("blocks are not supported; only name = value attributes are");
      }
      if (pos_ >= text_.size() || text_[pos_] != '=') return Failure("expected '=' after the name");
      ++pos_;
      if (auto st = SkipBlanks(false); !st) return Fail(st.error());
      auto value = ReadValue();
      if (!value) return Fail(value.error());
      if (auto st = PutEntry(out, *key, std::move(*value), "hcl"); !st) return Fail(st.error());
      if (auto st = SkipBlanks(false); !st) return Fail(st.error());
      if (pos_ < text_.size() && text_[pos_] != '\n') {
        return Failure("expected the end of the line after the value");
      }
    }
    return out;
  }

 private:
  std::unexpected<Error> Failure(std::string_view what) const {
    return Failf("hcl: line %d: %s", line_, what);
  }

  // Skips white space and comments; line breaks too when `newlines`.
  Status SkipBlanks(bool newlines) {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        if (!newlines) return {};
        ++line_;
        ++pos_;
      } else if (IsAsciiSpace(c) || c == '\r') {
        ++pos_;
      } else if (c == '#' || (c == '/' && Peek(1) == '/')) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '/' && Peek(1) == '*') {
        int startLine = line_;
        std::size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) {
          line_ = startLine;
          return Failure("unterminated comment");
        }
        line_ +=
            static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                        text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        pos_ = end + 2;
      } else {
        return {};
      }
    }
    return {};
  }

  char Peek(std::size_t ahead) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  static bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
  static bool IsIdentChar(char c) { return IsIdentStart(c) || IsAsciiDigit(c) || c == '-'; }

  Result<std::string> ReadKey() {
    if (text_[pos_] == '"') return ReadString();
    if (!IsIdentStart(text_[pos_])) return Failure("expected a name");
    std::size_t start = pos_;
    while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  Result<std::string> ReadString() {
    ++pos_;  // opening quote
    std::string out;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return out;
      if (c == '\n') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case 'u':
        case 'U': {
          std::size_t digits = e == 'u' ? 4 : 8;
          auto cp = ReadHex(text_, pos_, digits);
          if (!cp) return Failure("malformed unicode escape");
          pos_ += digits;
          AppendUtf8(out, *cp);
          break;
        }
        default:
          return Failure("unknown escape sequence");
      }
    }
    return Failure("unterminated string");
  }

  Result<ConfigValue> ReadValue() {
    if (pos_ >= text_.size() || text_[pos_] == '\n') return Failure("expected a value");
    char c = text_[pos_];
    if (c == '"') {
      auto s = ReadString();
      if (!s) return Fail(s.error());
      return ConfigValue(std::move(*s));
    }
    if (c == '-' || IsAsciiDigit(c)) return ReadNumber();
    if (IsIdentStart(c)) {
      std::size_t start = pos_;
      while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
      std::string_view word = text_.substr(start, pos_ - start);
      if (word == "true") return ConfigValue(true);
      if (word == "false") return ConfigValue(false);
      if (word == "null") return ConfigValue();
      return Failure("only strings, numbers and booleans are supported as values");
    }
    return Failure("only strings, numbers and booleans are supported as values");
  }

  Result<ConfigValue> ReadNumber() {
    std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    std::size_t digits = 0;
    while (pos_ < text_.size() && IsAsciiDigit(text_[pos_])) ++pos_, ++digits;
    if (digits == 0) return Failure("malformed number");
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      integral = false;
      ++pos_;
      std::size_t frac = 0;
      while (pos_ < text_.size() && IsAsciiDigit(text_[pos_])) ++pos_, ++frac;
      if (frac == 0) return Failure("malformed number");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      std::size_t exp = 0;
      while (pos_ < text_.size() && IsAsciiDigit(text_[pos_])) ++pos_, ++exp;
      if (exp == 0) return Failure("malformed number");
    }
    return NumberFromText(std::string(text_.substr(start, pos_ - start)), integral);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// ---- INI -------------------------------------------------------------------

// inih reads a line in pieces of INI_MAX_LINE - 1 bytes and would take the
// rest of a longer line for a line of its own; such lines are refused instead.
constexpr std::size_t kMaxIniLine = INI_MAX_LINE - 2;

struct IniState {
  ConfigEntries entries;
  std::string lastKey;
  bool tooMany = false;
};

// inih calls this once per value, and again with the same name for each
// indented continuation line, which is joined with a line break.
int OnIniValue(void* user, const char* section, const char* name, const char* value) {
  auto* state = static_cast<IniState*>(user);
  std::string key = (section && *section) ? std::string(section) + "." + name : std::string(name);
  key = ConfigKey(key);
  std::string text = value ? value : "";
  if (key == state->lastKey) {
    auto it = state->entries.find(key);
    if (it != state->entries.end() && it->second.kind() == ConfigValue::Kind::String) {
      text = it->second.AsText() + "\n" + text;
    }
  }
  if (state->entries.size() >= kMaxConfigValues) {
    state->tooMany = true;
    return 0;
  }
  state->entries.insert_or_assign(key, ConfigValue(std::move(text)));
  state->lastKey = std::move(key);
  return 1;
}

Result<ConfigEntries> ParseIni(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return Fail("ini: the file contains a NUL byte");
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    if (line.size() > kMaxIniLine) {
      return Failf("ini: line %d is longer than %d bytes", lines.Number(),
                   static_cast<int>(kMaxIniLine));
    }
  }
  IniState state;
  std::string buffer(text);
  int rc = ini_parse_string(buffer.c_str(), OnIniValue, &state);
  if (state.tooMany) return Fail(TooMany("ini"));
  if (rc > 0) return Failf("ini: parse error at line %d", rc);
  if (rc < 0) return Fail("ini: could not parse the file");
  return std::move(state.entries);
}

Result<ConfigEntries> FlattenDocument(Result<ConfigValue> doc, std::string_view format) {
  if (!doc) return Fail(doc.error());
  if (doc->IsNull()) return ConfigEntries{};
  if (doc->kind() != ConfigValue::Kind::Map) {
    return Failf("%s: the top level must be an object of keys and values", format);
  }
  ConfigEntries out;
  if (auto st = detail::FlattenConfig(*doc, "", out); !st) return Fail(st.error());
  return out;
}

}  // namespace

// ---- ConfigValue -------------------------------------------------------------

ConfigValue ConfigValue::List(std::vector<ConfigValue> items) {
  ConfigValue v;
  v.kind_ = Kind::List;
  v.items_ = std::move(items);
  return v;
}

ConfigValue ConfigValue::Map(Members members) {
  ConfigValue v;
  v.kind_ = Kind::Map;
  v.members_ = std::move(members);
  return v;
}

FmtValue ConfigValue::ToFmtValue() const {
  switch (kind_) {
    case Kind::Null:
      return FmtValue::Nil();
    case Kind::Bool:
      return FmtValue::Bool(bool_);
    case Kind::Int:
      return FmtValue::Int(int_);
    case Kind::Float:
      return FmtValue::Float(float_);
    case Kind::String:
      return FmtValue::Str(text_);
    case Kind::List: {
      std::vector<FmtValue> elems;
      elems.reserve(items_.size());
      for (const auto& e : items_) elems.push_back(e.ToFmtValue());
      return FmtValue::List("[]interface {}", std::move(elems));
    }
    case Kind::Map: {
      // Sorted by key, as every map prints.
      std::vector<const std::pair<std::string, ConfigValue>*> sorted;
      sorted.reserve(members_.size());
      for (const auto& m : members_) sorted.push_back(&m);
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const auto* a, const auto* b) { return a->first < b->first; });
      std::vector<FmtValue> keys;
      std::vector<FmtValue> elems;
      for (const auto* m : sorted) {
        keys.push_back(FmtValue::Str(m->first));
        elems.push_back(m->second.ToFmtValue());
      }
      return FmtValue::Map("map[string]interface {}", std::move(keys), std::move(elems));
    }
  }
  return FmtValue::Nil();
}

std::string ConfigValue::ToString() const {
  if (kind_ == Kind::String) return text_;
  return FormatValue(ToFmtValue(), FmtDirective{});
}

bool ConfigValue::ToBool() const {
  switch (kind_) {
    case Kind::Bool:
      return bool_;
    case Kind::Int:
      return int_ != 0;
    case Kind::Float:
      return float_ != 0 && !std::isnan(float_);
    case Kind::String:
      return text_ == "true" || text_ == "1" || text_ == "t" || text_ == "T" || text_ == "TRUE" ||
             text_ == "True";
    default:
      return false;
  }
}

// ---- formats -------------------------------------------------------------------

const std::vector<std::string_view>& ConfigExtensions() {
  static const std::vector<std::string_view> extensions = {"json",       "toml",   "yaml", "yml",
                                                           "properties", "props",  "prop", "hcl",
                                                           "tfvars",     "dotenv", "env",  "ini"};
  return extensions;
}

std::optional<ConfigFormat> ConfigFormatForExtension(std::string_view extension) {
  std::string ext = ConfigKey(extension);
  if (ext == "json") return ConfigFormat::Json;
  if (ext == "toml") return ConfigFormat::Toml;
  if (ext == "yaml" || ext == "yml") return ConfigFormat::Yaml;
  if (ext == "properties" || ext == "props" || ext == "prop") return ConfigFormat::Properties;
  if (ext == "hcl" || ext == "tfvars") return ConfigFormat::Hcl;
  if (ext == "dotenv" || ext == "env") return ConfigFormat::Dotenv;
  if (ext == "ini") return ConfigFormat::Ini;
  return std::nullopt;
}

std::string ConfigKey(std::string_view key) {
  std::string out(key);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Status detail::FlattenConfig(const ConfigValue& value, const std::string& prefix,
                             ConfigEntries& out) {
  // The recursion is bounded by the same depth limit as the readers'.
  struct Walker {
    ConfigEntries& out;
    Status Walk(const ConfigValue& v, const std::string& key, int depth) {
      if (depth > kMaxConfigDepth)
        return Failf("values nest deeper than %d levels", kMaxConfigDepth);
      if (v.kind() != ConfigValue::Kind::Map) {
        if (out.size() >= kMaxConfigValues) {
          return Failf("more than %d values", static_cast<std::int64_t>(kMaxConfigValues));
        }
        out.insert_or_assign(ConfigKey(key), v);
        return {};
      }
      for (const auto& [name, member] : v.MembersOf()) {
        std::string sub = key.empty() ? name : key + "." + name;
        if (auto st = Walk(member, sub, depth + 1); !st) return st;
      }
      return {};
    }
  };
  Walker walker{out};
  return walker.Walk(value, prefix, 0);
}

Result<ConfigEntries> ParseConfig(ConfigFormat format, std::string_view text) {
  if (text.size() > kMaxConfigBytes) {
    return Failf("the file is larger than %d bytes", static_cast<std::int64_t>(kMaxConfigBytes));
  }
  switch (format) {
    case ConfigFormat::Json:
      return FlattenDocument(ParseJsonDocument(text), "json");
    case ConfigFormat::Toml:
      return FlattenDocument(detail::ParseTomlDocument(text), "toml");
    case ConfigFormat::Yaml:
      return FlattenDocument(ParseYamlDocument(text), "yaml");
    case ConfigFormat::Properties:
      return ParseProperties(text);
    case ConfigFormat::Hcl:
      return HclReader(text).Read();
    case ConfigFormat::Dotenv:
      return ParseDotenv(text);
    case ConfigFormat::Ini:
      return ParseIni(text);
  }
  return Fail("unknown configuration format");
}

}  // namespace norvik::platform
