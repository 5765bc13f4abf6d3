#include "shared/configs/ssh_disabler.h"

#include <nlohmann/json.hpp>

#include "shared/secrets/redactor.h"

namespace norvik::shared::configs {

using errors::Newf;

norvik::Status SSHDisablerMode::FromJSONObject(const nlohmann::json& object) {
  auto on = object.find("on");
  if (on == object.end()) return {};
  if (!on->is_boolean()) {
    // The offending value alone; objects and lists inside it are shown
    // redacted.
    return Fail(Newf("expected a %s value for `%s` (%v)", "boolean", "SSH disabler 'on' property",
                     secrets::Redacted(*on)));
  }
  On = on->get<bool>();
  return {};
}

Result<std::unique_ptr<Settings>> SSHDisablerMode::Redacted() const { return Clone(); }

Result<nlohmann::json> SSHDisablerMode::ToJSONObject() const { return nlohmann::json{{"on", On}}; }

norvik::Status SSHDisablerMode::Validate() const { return {}; }

comparison::Equality SSHDisablerMode::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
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
