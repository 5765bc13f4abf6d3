// The INI reader of configuration files.
#include <ini.h>

#include "platform/config_format.h"

namespace norvik::platform::detail {
namespace {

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

}  // namespace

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

}  // namespace norvik::platform::detail
