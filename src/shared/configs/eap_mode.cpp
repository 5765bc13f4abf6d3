/*
 * Implements the EAP mode settings document: validation, comparison and registration with the
 * settings factory. The channel is checked only when the mode is enabled. A disabled document
 * passes whatever channel it holds.
 */
#include "shared/configs/eap_mode.h"

#include <algorithm>
#include <vector>

#include "shared/errors/error.h"

namespace norvik::shared::configs {

using errors::Newf;

// Clone gives a full copy, since nothing is hidden.
Result<std::unique_ptr<Settings>> EAPMode::Redacted() const { return Clone(); }

norvik::Status EAPMode::Validate() const {
  if (!Enabled) return {};
  if (Channel.empty()) {
    return Fail(Newf("a valid channel is required to enable EAP mode (%+v)", *this));
  }
  const auto* end = std::end(kEAPChannels);
  // Matching is exact and case-sensitive: "Beta" is rejected while "beta" passes.
  if (std::find(std::begin(kEAPChannels), end, Channel) == end) {
    // The channel table is copied into a vector only so the error can list the allowed names.
    const std::vector<std::string> allowed(std::begin(kEAPChannels), end);
    return Fail(Newf("one of the following channels is required to enable EAP mode - %s (%+v)",
                     allowed, *this));
  }
  return {};
}

comparison::Equality EAPMode::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return comparison::Fields()
      .Values(Enabled, b->Enabled, "EAP configs' enabled property don't match %v, %v")
      .Values(Channel, b->Channel, "EAP configs' channel property don't match %v, %v")
      .Result();
}

void RegisterEAPMode(SettingsFactory& factory) {
  // The factory builds an empty EAPMode for kEAP, and the decoder fills it in.
  factory.Register(kEAP, [] { return std::unique_ptr<Settings>(std::make_unique<EAPMode>()); });
}

}  // namespace norvik::shared::configs
