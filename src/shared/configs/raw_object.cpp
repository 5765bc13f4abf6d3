/*
 * Holds JSON as raw text until its type is known and reads it back on demand. Decoding stores each
 * member's text, or the whole object's text, without parsing it; later reads go through
 * DecodeOptional, ToGeneric or the codec of the document's own type. Printing and Redacted both
 * parse that text first, then pass the result through the secrets redactor.
 */
#include "shared/configs/raw_object.h"

#include <nlohmann/json.hpp>

#include "shared/secrets/redactor.h"

namespace norvik::shared::configs {

std::optional<std::string_view> RawObject::Get(std::string_view key) const {
  auto it = values_.find(key);
  // Only a value whose raw text is exactly null counts as absent, so DecodeOptional leaves its
  // target unchanged for it.
  if (it == values_.end() || it->second == "null") return std::nullopt;
  return std::string_view(it->second);
}

nlohmann::json RawObject::Redacted() const {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, raw] : values_) {
    auto value = nlohmann::json::parse(raw, nullptr, /*allow_exceptions=*/false);
    // A value that does not parse is hashed as a JSON string rather than dropped, so its key still
    // shows in messages.
    if (value.is_discarded()) value = secrets::HashRedact(nlohmann::json(raw));
    object[key] = std::move(value);
  }
  return secrets::Redact(object);
}

Result<RawObject> ParseRawObject(std::string_view json) {
  return platform::record::FromJson<RawObject>(json);
}

bool RawJsonObject::IsEmpty() const {
  std::string_view rest = text_;
  auto skipSpace = [&rest] {
    while (!rest.empty() &&
           (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\n' || rest[0] == '\r')) {
      rest.remove_prefix(1);
    }
  };
  skipSpace();
  // Only the prefix is checked: text starting with null is empty. For example, " { \n }" skips
  // spaces, finds '{', skips again and finds '}', so it is empty; {"a":1} is not.
  if (rest.empty() || rest.starts_with("null")) return true;
  if (rest[0] != '{') return false;
  rest.remove_prefix(1);
  skipSpace();
  return rest.starts_with('}');
}

Result<nlohmann::json> RawJsonObject::ToGeneric() const {
  // Empty text, null included, yields an object rather than a null value, without parsing.
  if (IsEmpty()) return nlohmann::json::object();
  return platform::record::FromJson<nlohmann::json>(text_);
}

platform::FmtValue RawJsonObject::ToFmtValue() const {
  auto object = ToGeneric();
  // Text that does not read (only ever built by hand) shows as its marker.
  if (!object) return platform::FmtValue::Str(secrets::HashRedact(nlohmann::json(text_)));
  return platform::ToFmt(secrets::Redact(*object));
}

}  // namespace norvik::shared::configs

namespace norvik::platform::record {

void Codec<shared::configs::RawJsonObject>::Encode(JsonWriter& w,
                                                   const shared::configs::RawJsonObject& v) {
  // Empty text, as from the default constructor or a decoded null, writes null.
  if (v.Text().empty()) {
    w.Null();
    return;
  }
  auto object = platform::record::FromJson<nlohmann::json>(v.Text());
  if (!object) {
    w.Null();
    w.Fail(object.error());
    return;
  }
  WriteJsonValue(w, *object);
}

bool Codec<shared::configs::RawJsonObject>::Decode(Cursor& c, shared::configs::RawJsonObject& v) {
  if (ConsumeNull(c)) {
    v = shared::configs::RawJsonObject();
    return true;
  }
  if (!IsObject(c)) return FailType(c, TypeName());
  std::string_view raw;
  if (!ReadRawJson(c, raw)) return false;
  v = shared::configs::RawJsonObject(std::string(raw));
  return true;
}

bool Codec<shared::configs::RawObject>::Decode(Cursor& c, shared::configs::RawObject& v) {
  // Null leaves the target as it was, where the RawJsonObject codec resets its target.
  if (ConsumeNull(c)) return true;
  return ReadObject(
      c, &v,
      [](std::string_view key, Cursor& value, void* target) {
        std::string_view raw;
        if (!ReadRawJson(value, raw)) return false;
        // Set overwrites, so a key given twice keeps its last value.
        static_cast<shared::configs::RawObject*>(target)->Set(std::string(key), std::string(raw));
        return true;
      },
      &TypeName);
}

}  // namespace norvik::platform::record
