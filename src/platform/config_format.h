// What the readers of the configuration formats share: one reader per
// format, each in its own source (config_json.cpp, config_yaml.cpp,
// config_toml.cpp, config_properties.cpp, config_dotenv.cpp, config_hcl.cpp,
// config_ini.cpp), and the limits, errors, numbers and lines they have in
// common. Only the readers and config_readers.cpp include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/config_readers.h"

namespace norvik::platform::detail {

// The blanks inside a line of the flat formats (line breaks end a line).
inline constexpr std::string_view kLineBlanks = " \t\v\f";
constexpr bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The number that `count` hexadecimal digits at `s[pos]` spell, as in the
// \uXXXX escapes of the properties and HCL formats.
inline std::optional<std::uint32_t> ReadHexDigits(std::string_view s, std::size_t pos,
                                                  std::size_t count) {
  if (pos > s.size() || s.size() - pos < count) return std::nullopt;
  return ParseHexAscii(s.substr(pos, count));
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

// "<format>: values nest deeper than 64 levels".
Error TooDeep(std::string_view format);
// "<format>: more than 100000 values".
Error TooMany(std::string_view format);

// Number text to a value: an int64 when `integral` and it fits, else the
// nearest double.
ConfigValue NumberFromText(const std::string& text, bool integral);

// Splits text into lines at "\n", "\r\n" or "\r", counting from 1.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line);
  int Number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

// Adds one entry of a flat format under its lower-cased key, within the value
// limit.
Status PutEntry(ConfigEntries& out, std::string_view key, ConfigValue value,
                std::string_view format);

// Adds `value` under `prefix` to `out`, an object's members as "prefix.member"
// (or "member" at the top), within the depth and value limits.
Status FlattenConfig(const ConfigValue& value, const std::string& prefix, ConfigEntries& out);

// The readers of the document formats return the document; the store keeps
// its flattened entries.
Result<ConfigValue> ParseJsonDocument(std::string_view text);
Result<ConfigValue> ParseYamlDocument(std::string_view text);
// toml++'s header is large enough to matter for build times: only its reader
// compiles it.
Result<ConfigValue> ParseTomlDocument(std::string_view text);

// The readers of the flat formats return the entries.
Result<ConfigEntries> ParseProperties(std::string_view text);
Result<ConfigEntries> ParseDotenv(std::string_view text);
Result<ConfigEntries> ParseHcl(std::string_view text);
Result<ConfigEntries> ParseIni(std::string_view text);

}  // namespace norvik::platform::detail
