// Decodes arbitrary bytes as an EAP mode document, from its JSON form and as
// a generic object.
#include <cstddef>
#include <cstdint>

#include "document_check.h"
#include "shared/configs/eap_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using norvik::shared::configs::EAPMode;
  norvik::fuzzing::CheckDocument<EAPMode>(
      std::string_view(reinterpret_cast<const char*>(data), size), [] { return EAPMode(); });
  return 0;
}
