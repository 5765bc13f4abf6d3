#include "shared/configs/eap_mode.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "shared/configs/reported_config.h"
#include "shared/secrets/redactor.h"

namespace norvik::shared::configs {

using errors::Newf;

norvik::Status EAPMode::FromJSONObject(const nlohmann::json& object) {
  auto enabled = object.find("enabled");
  if (enabled == object.end()) {
    return Fail(Newf("missing required property %s (%+v)", "enabled", secrets::Redacted(object)));
  }
  if (!enabled->is_boolean()) return Fail(ExpectedValueError("bool", "enabled", object));
  Enabled = enabled->get<bool>();
  if (auto channel = object.find("channel"); channel != object.end()) {
    if (!channel->is_string()) return Fail(ExpectedValueError("string", "channel", object));
    Channel = channel->get<std::string>();
  }
  return {};
}

Result<std::unique_ptr<Settings>> EAPMode::Redacted() const { return Clone(); }

Result<nlohmann::json> EAPMode::ToJSONObject() const {
  nlohmann::json out = nlohmann::json::object();
  out["enabled"] = Enabled;
  if (Enabled) out["channel"] = Channel;
  return out;
}

norvik::Status EAPMode::Validate() const {
  if (!Enabled) return {};
  if (Channel.empty()) {
    return Fail(Newf("a valid channel is required to enable EAP mode (%+v)", *this));
  }
  const auto* end = std::end(kEAPChannels);
  if (std::find(std::begin(kEAPChannels), end, Channel) == end) {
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
  factory.Register(kEAP, [] { return std::unique_ptr<Settings>(std::make_unique<EAPMode>()); });
}

}  // namespace norvik::shared::configs
