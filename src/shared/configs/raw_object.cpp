#include "shared/configs/raw_object.h"

#include <nlohmann/json.hpp>

#include "shared/secrets/redactor.h"

namespace norvik::shared::configs {

std::optional<std::string_view> RawObject::Get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second == "null") return std::nullopt;
  return std::string_view(it->second);
}

nlohmann::json RawObject::Redacted() const {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, raw] : values_) {
    auto value = nlohmann::json::parse(raw, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) value = secrets::HashRedact(nlohmann::json(raw));
    object[key] = std::move(value);
  }
  return secrets::Redact(object);
}

Result<RawObject> ParseRawObject(std::string_view json) {
  return platform::record::FromJson<RawObject>(json);
}

}  // namespace norvik::shared::configs

namespace norvik::platform::record {

bool Codec<shared::configs::RawObject>::Decode(Cursor& c, shared::configs::RawObject& v) {
  if (ConsumeNull(c)) return true;
  return ReadObject(
      c, &v,
      [](std::string_view key, Cursor& value, void* target) {
        std::string_view raw;
        if (!ReadRawJson(value, raw)) return false;
        static_cast<shared::configs::RawObject*>(target)->Set(std::string(key), std::string(raw));
        return true;
      },
      &TypeName);
}

}  // namespace norvik::platform::record
