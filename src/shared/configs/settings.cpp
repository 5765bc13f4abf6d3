/*
 * Implements the generic-object forms of documents, the equality and printing of AnySettings, and
 * the factory that maps stored types to constructors of empty documents. A document is read by
 * asking the factory for an empty document of its type and decoding typed JSON into it.
 * settingsFactory fills one factory through RegisterDocuments on first call, and Type::BaseMessage
 * asks it for an empty document.
 */
#include "shared/configs/settings.h"

#include <nlohmann/json.hpp>

#include "shared/configs/app_settings.h"
#include "shared/configs/eap_mode.h"
#include "shared/configs/managed_refresh.h"
#include "shared/configs/network_configuration.h"
#include "shared/configs/ssh_disabler.h"
#include "shared/configs/time_settings.h"
#include "shared/errors/error.h"

namespace norvik::shared::configs {

using errors::Newf;

namespace {

// The typed JSON form of a document, or nothing when it cannot be written.
std::optional<std::string> EncodedForm(const Settings& doc) {
  std::string out;
  platform::record::JsonWriter w(out);
  doc.EncodeJson(w);
  // A writer failure yields nullopt, which operator== counts as unequal even when both documents
  // fail the same way.
  if (w.failed()) return std::nullopt;
  return out;
}

}  // namespace

norvik::Status Settings::FromJSONObject(const nlohmann::json& object) {
  auto text = platform::record::TryToJson(object);
  if (!text) return Fail(text.error());
  return DecodeJson(*text);
}

Result<nlohmann::json> Settings::ToJSONObject() const {
  std::string text;
  platform::record::JsonWriter w(text);
  EncodeJson(w);
  if (w.failed()) return Fail(w.error());
  return platform::record::FromJson<nlohmann::json>(text);
}

bool AnySettings::operator==(const AnySettings& other) const {
  // Two empty values are equal; an empty value and a full one are not.
  if (!doc_ || !other.doc_) return !doc_ && !other.doc_;
  // Documents of different types are unequal before any encoding is tried.
  if (doc_->ConfigType() != other.doc_->ConfigType()) return false;
  auto a = EncodedForm(*doc_);
  auto b = EncodedForm(*other.doc_);
  return a && b && *a == *b;
}

platform::FmtValue AnySettings::ToFmtValue() const {
  if (!doc_) return platform::FmtValue::Nil(FmtTypeName());
  return doc_->ToFmtValue();
}

// Assigning by key replaces any earlier constructor of the same type.
void SettingsFactory::Register(Type type, Maker make) { makers_[std::move(type)] = make; }

Result<AnySettings> SettingsFactory::Make(const Type& type) const {
  auto it = makers_.find(type);
  if (it == makers_.end())
    return Fail(Newf("no decoder available for config setting for %+v", type));
  // The constructor runs on every call, so each caller gets its own document.
  return AnySettings(it->second());
}

Result<AnySettings> SettingsFactory::Decode(const Type& type,
                                            std::optional<std::string_view> json) const {
  auto doc = Make(type);
  if (!doc) return doc;
  // Absent text keeps the empty document. Present text, even if empty, goes to DecodeJson, and its
  // error is returned in place of the document.
  if (json) {
    if (auto st = (*doc)->DecodeJson(*json); !st) return Fail(st.error());
  }
  return doc;
}

// Every document type adds the call of its Register function here, for
// example RegisterTimeSettings(factory). A type without an entry decodes to
// the factory's no-decoder error.
void RegisterDocuments(SettingsFactory& factory) {
  RegisterAppSettings(factory);
  RegisterManagedRefreshes(factory);
  RegisterTimeSettings(factory);
  RegisterNetworkConfiguration(factory);
  RegisterEAPMode(factory);
  RegisterSSHDisabler(factory);
}

const SettingsFactory& settingsFactory() {
  // The lambda runs once, under the language's guarded static initialization, so registration
  // finishes before any caller sees the factory.
  static const SettingsFactory factory = [] {
    SettingsFactory f;
    RegisterDocuments(f);
    return f;
  }();
  return factory;
}

Result<AnySettings> Type::BaseMessage() const { return settingsFactory().Make(*this); }

Result<AnySettings> Type::BaseMessage(const SettingsFactory& factory) const {
  return factory.Make(*this);
}

}  // namespace norvik::shared::configs

namespace norvik::platform::record {

bool Codec<shared::configs::AnySettings>::Decode(Cursor& c, shared::configs::AnySettings&) {
  // Always fails, because the JSON form does not carry the document's type. Only envelopes that
  // read the type can choose a constructor.
  return FailDecode(c, Error("a configuration document cannot be decoded without its type"));
}

}  // namespace norvik::platform::record
