// Feeds arbitrary bytes to the token readers: the unverified claim reader, the
// ID-token verifier and the key-set parser. None may crash, hang or grow
// without bound, whatever the input.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/jwt.h"

namespace {

using norvik::platform::jwt::KeyPair;
using norvik::platform::jwt::KeySet;

// One published key, made once: generating RSA keys per input would drown the
// fuzzer in key generation.
const KeySet& Keys() {
  static const KeySet keys = [] {
    KeySet set;
    if (auto pair = KeyPair::Generate("fuzz-key")) set.Add(*pair);
    return set;
  }();
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)norvik::platform::jwt::ReadClaimsUnverified(input);

  norvik::platform::jwt::VerifyOptions options;
  options.issuer = "https://idp.example/";
  options.audience = "client";
  options.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(0)); };
  (void)norvik::platform::jwt::Verify(input, Keys(), options);

  if (auto set = KeySet::Parse(input)) (void)set->ToJSON();
  return 0;
}
