// The JSON reader of configuration files.
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/config_format.h"

namespace norvik::platform::detail {
namespace {

// Converts the parsed tree into ConfigValues recursively. Every node, containers included, takes
// one unit of the shared budget before its type is examined. Nesting is checked only where an
// array or object opens. A scalar may therefore sit at depth 64, but a container there fails. The
// depth values 0 to 63 allow 64 nested containers, and the 65th is refused.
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
    // An unsigned value that fits int64 stays an Int. A larger one, such as 2^63, becomes a Float
    // and keeps only double precision.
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
      // An nlohmann::json object is a std::map, so members arrive here sorted by key, not in file
      // order.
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
  // Only a leading "[...] " is cut off. A message with a '[' but no "] " is kept whole.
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
  // A backslash inside a string skips the next character, so \" does not end the string. Every '['
  // or '{' outside strings counts. The 65th unclosed one returns true, matching FromJson's limit.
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

}  // namespace

Result<ConfigValue> ParseJsonDocument(std::string_view text) {
  // Runs before parsing, so deep text never reaches the library's recursive parser.
  if (JsonTooDeep(text)) return Fail(TooDeep("json"));
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return Fail("json: " + JsonMessage(e));
  }
  // One budget for the whole document, passed by reference through every level of the recursion.
  ValueBudget budget;
  return FromJson(doc, 0, budget);
}

}  // namespace norvik::platform::detail
