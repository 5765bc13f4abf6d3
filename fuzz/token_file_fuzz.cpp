// The token file is read at the start of every signed-in command; whatever a
// damaged or hostile file holds must decode or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/auth/token_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tokens = norvik::platform::record::FromJson<norvik::cli::auth::SavedRefreshTokenFile>(text);
  if (tokens) {
    // What decodes encodes again and reads back the same.
    auto again = norvik::platform::record::FromJson<norvik::cli::auth::SavedRefreshTokenFile>(
        norvik::platform::record::ToJson(*tokens));
    if (!again || !(*again == *tokens)) __builtin_trap();
  }
  return 0;
}
