// Decodes arbitrary bytes as the whole-gateway configuration file that
// `gateway configure` documents and the simulator reads. Whatever decodes
// must encode and decode again to the same record and print with its
// credentials redacted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "marshal/gateway_config.h"
#include "platform/format.h"
#include "platform/record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvik;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto config = platform::record::FromJson<marshal::GatewayConfig>(text);
  if (!config) return 0;
  auto json = platform::record::TryToJson(*config);
  if (!json) std::abort();
  auto again = platform::record::FromJson<marshal::GatewayConfig>(*json);
  if (!again || !(*again == *config)) std::abort();
  (void)platform::Sprintf("%v %+v %#v", *config, *config, *config);
  return 0;
}
