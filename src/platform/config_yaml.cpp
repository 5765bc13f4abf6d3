// The YAML reader of configuration files.
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <limits>

#include "platform/ascii.h"
#include "platform/config_format.h"

namespace norvik::platform::detail {
namespace {

// Resolves null the way YAML 1.2's core schema does: a plain scalar with no text, "~", or one of
// three spellings of null.
bool IsYamlNull(std::string_view s) {
  return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

// Only these six spellings become booleans; "yes" or "on" return nullopt here, fail YamlNumber
// too, and so stay text.
std::optional<bool> YamlBool(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

// False on empty input, so a lone "-" or "+" leaves an empty body that is not taken as a run of
// digits.
bool AllOf(std::string_view s, bool (*pred)(char)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), pred);
}

// Returns nullopt when the text is not a core-schema number, leaving the caller to keep it as
// text; decimal integers and other decimals both go to NumberFromText, differing in its second
// argument.
std::optional<ConfigValue> YamlNumber(const std::string& s) {
  std::string_view v = s;
  std::string_view body = v;
  bool negative = false;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (AllOf(body, IsAsciiDigit)) return NumberFromText(s, true);
  // Hex and octal only without a sign (v == body), so "-0x10" falls through and ends as text;
  // "0x10" gives 16, "0o17" gives 15.
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'o') && v == body) {
    int base = body[1] == 'x' ? 16 : 8;
    std::string digits(body.substr(2));
    errno = 0;
    char* end = nullptr;
    unsigned long long u = std::strtoull(digits.c_str(), &end, base);
    // strtoull would accept and negate "0x-1"; the sign check rejects it, and a stray character
    // anywhere leaves end short of the string's end.
    if (end != digits.c_str() + digits.size() || digits.front() == '-' || digits.front() == '+') {
      return std::nullopt;
    }
    // A value above the int64 maximum, or one strtoull reports as ERANGE, becomes a double instead
    // of failing.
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
  // NaN is matched on the whole text, so a signed "-.nan" reaches the grammar below, has no
  // mantissa digits and stays text.
  if (v == ".nan" || v == ".NaN" || v == ".NAN") {
    return ConfigValue(std::numeric_limits<double>::quiet_NaN());
  }
  // [0-9]*(\.[0-9]*)?([eE][-+]?[0-9]+)? with at least one digit before the
  // exponent.
  std::size_t i = 0;
  // "1.5e3" counts two mantissa digits and one exponent digit; ".5" and "1." pass, while "." and
  // "1e" return nullopt.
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
  // Checked in this order: an explicit string tag wins, then null, boolean and number, and
  // anything else is text.
  if (tag == "!" || tag == "tag:yaml.org,2002:str") return ConfigValue(text);
  if (IsYamlNull(text)) return ConfigValue();
  if (auto b = YamlBool(text)) return ConfigValue(*b);
  if (auto n = YamlNumber(text)) return *n;
  return ConfigValue(text);
}

// One budget is shared by the whole tree and charged for every node, leaves included; only
// sequences and maps count toward the depth limit, and the first failure is returned at once.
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
        // A null key becomes the empty key; members keep the document's order, and nothing merges
        // or rejects repeated keys.
        if (kv.first.Type() == YAML::NodeType::Scalar) {
          key = kv.first.Scalar();
        } else if (kv.first.Type() != YAML::NodeType::Null) {
          // yaml-cpp counts lines and columns from zero, hence the +1 in the message.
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

}  // namespace

Result<ConfigValue> ParseYamlDocument(std::string_view text) {
  try {
    // Parse errors arrive from yaml-cpp as exceptions and leave as a failed Result; each document
    // gets its own budget.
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

}  // namespace norvik::platform::detail
