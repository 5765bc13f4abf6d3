// Feeds configuration file readers with arbitrary text. The first byte picks
// the format (its value modulo the number of formats, in the order of
// ConfigFormat: json, toml, yaml, properties, hcl, dotenv, ini); the rest is
// the file's text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/config_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using norvik::platform::ConfigFormat;
  constexpr ConfigFormat kFormats[] = {
      ConfigFormat::Json, ConfigFormat::Toml,   ConfigFormat::Yaml, ConfigFormat::Properties,
      ConfigFormat::Hcl,  ConfigFormat::Dotenv, ConfigFormat::Ini};
  if (size == 0) return 0;
  ConfigFormat format = kFormats[data[0] % std::size(kFormats)];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto entries = norvik::platform::ParseConfig(format, text);
  if (entries) {
    // Every value must render.
    for (const auto& [key, value] : *entries) (void)value.ToString();
  }
  return 0;
}
