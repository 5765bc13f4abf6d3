/*
 * Implements the SSH disabler document's copy, check and comparison, and registers its constructor
 * with the factory.
 */
#include "shared/configs/ssh_disabler.h"

namespace norvik::shared::configs {

// The document has no sensitive field, so its redacted copy is a plain clone.
Result<std::unique_ptr<Settings>> SSHDisablerMode::Redacted() const { return Clone(); }

norvik::Status SSHDisablerMode::Validate() const { return {}; }

comparison::Equality SSHDisablerMode::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  // When other is not this type, Expect gives a null b along with the answer to return. Otherwise
  // only On is compared.
  if (b == nullptr) return answer;
  return comparison::Fields()
      .Values(On, b->On, "SSHDisablerMode 'on' property don't match %v, %v")
      .Result();
}

void RegisterSSHDisabler(SettingsFactory& factory) {
  factory.Register(kSSHDisabler,
                   [] { return std::unique_ptr<Settings>(std::make_unique<SSHDisablerMode>()); });
}

}  // namespace norvik::shared::configs
