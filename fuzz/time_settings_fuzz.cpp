// Decodes arbitrary bytes as a time document, from its JSON form and as a
// generic object; the zone names met are looked up in the time-zone
// database.
#include <cstddef>
#include <cstdint>

#include "document_check.h"
#include "shared/configs/time_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using norvik::shared::configs::TimeSettings;
  norvik::fuzzing::CheckDocument<TimeSettings>(
      std::string_view(reinterpret_cast<const char*>(data), size), [] { return TimeSettings(); });
  return 0;
}
