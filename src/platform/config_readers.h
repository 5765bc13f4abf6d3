// Readers of the configuration file formats.
//
// Every reader turns the text of one file into a flat set of entries: nested
// objects become dotted keys ("output.json"), keys are lower-cased, and values
// keep the type the file gave them (a YAML `true` stays a boolean, an INI value
// is always text) until the store is asked for them.
//
// The text comes from the user's disk, so every reader is bounded: the text is
// at most kMaxConfigBytes long, objects and lists nest at most kMaxConfigDepth
// levels, a document expands to at most kMaxConfigValues values (YAML aliases
// could otherwise multiply a small file), and library exceptions become errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/format.h"

namespace norvik::platform {

inline constexpr std::size_t kMaxConfigBytes = std::size_t{1} << 20;
inline constexpr int kMaxConfigDepth = 64;
inline constexpr std::size_t kMaxConfigValues = 100'000;

// One value of a configuration file or of the environment.
class ConfigValue {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Int, Float, String, List, Map };
  using Members = std::vector<std::pair<std::string, ConfigValue>>;

  ConfigValue() = default;
  // Implicit on purpose, so that defaults read naturally: SetDefault("k", true).
  ConfigValue(bool v) : kind_(Kind::Bool), bool_(v) {}
  ConfigValue(int v) : kind_(Kind::Int), int_(v) {}
  ConfigValue(std::int64_t v) : kind_(Kind::Int), int_(v) {}
  ConfigValue(double v) : kind_(Kind::Float), float_(v) {}
  ConfigValue(const char* v) : kind_(Kind::String), text_(v ? v : "") {}
  ConfigValue(std::string v) : kind_(Kind::String), text_(std::move(v)) {}
  ConfigValue(std::string_view v) : kind_(Kind::String), text_(v) {}

  static ConfigValue List(std::vector<ConfigValue> items);
  // Members in the order the file gave them.
  static ConfigValue Map(Members members);

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool AsBool() const { return bool_; }
  std::int64_t AsInt() const { return int_; }
  double AsFloat() const { return float_; }
  const std::string& AsText() const { return text_; }
  const std::vector<ConfigValue>& Items() const { return items_; }
  const Members& MembersOf() const { return members_; }

  // The default text form: a text unchanged, numbers in shortest form, true
  // or false, "<nil>", lists as "[a b]", maps as "map[k:v]" with sorted keys.
  std::string ToString() const;
  // True for the texts "true", "1", "t", "T", "TRUE", "True", for the
  // boolean true and for a non-zero number; false for everything else.
  bool ToBool() const;

  FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "interface {}"; }

  bool operator==(const ConfigValue& other) const = default;

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  std::int64_t int_ = 0;
  double float_ = 0;
  std::string text_;
  std::vector<ConfigValue> items_;
  Members members_;
};

// Flattened entries of one file: lower-cased dotted key -> value.
using ConfigEntries = std::map<std::string, ConfigValue, std::less<>>;

enum class ConfigFormat : std::uint8_t { Json, Toml, Yaml, Properties, Hcl, Dotenv, Ini };

// The file extensions the store recognises, in the order a search tries them:
// json, toml, yaml, yml, properties, props, prop, hcl, tfvars, dotenv, env, ini.
const std::vector<std::string_view>& ConfigExtensions();
// The format an extension (without the dot, any case) selects.
std::optional<ConfigFormat> ConfigFormatForExtension(std::string_view extension);

// Parses one file's text. The error text names the format and, for syntax
// errors, the line ("yaml: error at line 2, column 3: ...").
Result<ConfigEntries> ParseConfig(ConfigFormat format, std::string_view text);

// Lower-cases ASCII letters; keys are compared this way everywhere.
std::string ConfigKey(std::string_view key);

}  // namespace norvik::platform
