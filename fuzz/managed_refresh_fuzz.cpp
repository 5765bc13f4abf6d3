// Decodes arbitrary bytes as a managed-refresh document, from its JSON form
// and as a generic object.
#include <cstddef>
#include <cstdint>

#include "document_check.h"
#include "shared/configs/managed_refresh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using norvik::shared::configs::ManagedRefreshes;
  norvik::fuzzing::CheckDocument<ManagedRefreshes>(
      std::string_view(reinterpret_cast<const char*>(data), size),
      [] { return ManagedRefreshes(); });
  return 0;
}
