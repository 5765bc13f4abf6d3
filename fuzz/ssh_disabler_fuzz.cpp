// Decodes arbitrary bytes as an SSH disabler document, from its JSON form and
// as a generic object.
#include <cstddef>
#include <cstdint>

#include "document_check.h"
#include "shared/configs/ssh_disabler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using norvik::shared::configs::SSHDisablerMode;
  norvik::fuzzing::CheckDocument<SSHDisablerMode>(
      std::string_view(reinterpret_cast<const char*>(data), size),
      [] { return SSHDisablerMode(); });
  return 0;
}
