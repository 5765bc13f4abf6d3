/*
 * Reads, checks and compares the desired configuration record, whose settings document is chosen
 * by its type. JSON text is parsed into a RawObject, and FromRawObject fills the fields from it.
 * The type is decoded before the settings because the factory needs the type to pick the document
 * class. Validate is separate from decoding, so a decoded record can still lack its settings or
 * hold zero numbers. The record codec decodes through FromRawObject, so stored records follow the
 * same key rules as UnmarshalJSON.
 */
#include "shared/configs/desired_configuration.h"

#include <nlohmann/json.hpp>

#include "shared/errors/error.h"
#include "shared/secrets/redactor.h"

namespace norvik::shared::configs {

using errors::Newf;

namespace {

// The raw text of a required key, or the missing-field error.
Result<std::string_view> Required(const RawObject& raw, std::string_view key) {
  // A key that Get cannot return, which includes null, gives the missing-field error.
  if (auto value = raw.Get(key)) return *value;
  // The object goes into the message, so sensitive values are redacted first.
  return Fail(
      Newf("unmarshaling error: expected field %s was not present.  %+v.", key, raw.Redacted()));
}

template <class T>
norvik::Status DecodeRequired(const RawObject& raw, std::string_view key, T& out) {
  // The required check runs before decoding, so an absent key reports the missing-field message
  // and not a decode error.
  auto value = Required(raw, key);
  if (!value) return Fail(value.error());
  return platform::record::DecodeInto(*value, out);
}

}  // namespace

norvik::Status DesiredConfiguration::UnmarshalJSON(std::string_view json) {
  // Uses the process-wide factory. The overload below lets a caller supply its own set of document
  // types.
  return UnmarshalJSON(json, settingsFactory());
}

norvik::Status DesiredConfiguration::UnmarshalJSON(std::string_view json,
                                                   const SettingsFactory& factory) {
  auto raw = ParseRawObject(json);
  if (!raw) return Fail(raw.error());
  // Parse errors are returned as they are and leave the record untouched.
  return FromRawObject(*raw, factory);
}

// Fields are assigned as they decode, so a failure partway through leaves the earlier fields set
// and the later ones as they were.
norvik::Status DesiredConfiguration::FromRawObject(const RawObject& raw,
                                                   const SettingsFactory& factory) {
  std::string typeText;
  if (auto st = DecodeRequired(raw, "type", typeText); !st) return st;
  // The text must name a known type before any settings are decoded against it.
  auto type = ToValidConfigType(typeText);
  if (!type) return Fail(type.error());
  ConfigType = *type;

  // An absent settings key is not an error here, and Settings keeps its prior value. Validate is
  // what rejects a record without settings.
  if (auto settings = raw.Get("settings")) {
    auto doc = factory.Decode(ConfigType, *settings);
    if (!doc) return Fail(doc.error());
    Settings = std::move(*doc);
  }

  if (auto st = DecodeRequired(raw, "serial", Serial); !st) return st;
  if (auto st = DecodeRequired(raw, "org", OrgID); !st) return st;
  if (auto st = raw.DecodeOptional("meta", Meta); !st) return st;
  if (auto st = DecodeRequired(raw, "version", Version); !st) return st;
  if (auto st = DecodeRequired(raw, "created", CreatedAt); !st) return st;
  if (auto st = raw.DecodeOptional("diffFromVersion", DiffFrom); !st) return st;
  return {};
}

// Zero version or creation time counts as missing, so zero is never a valid value for either.
norvik::Status DesiredConfiguration::Validate() const {
  const char* const missing = "missing required property %s (%+v)";
  if (ConfigType.empty()) return Fail(Newf(missing, "type", *this));
  if (OrgID.empty()) return Fail(Newf(missing, "org", *this));
  if (Serial.empty()) return Fail(Newf(missing, "serial", *this));
  if (Version == 0) return Fail(Newf(missing, "version", *this));
  if (CreatedAt == 0) return Fail(Newf(missing, "created", *this));
  // Meta is checked against the type, so changing ConfigType can make a previously valid Meta
  // fail.
  if (!Meta.ValidFor(ConfigType)) {
    return Fail(Newf("meta value %s is not valid for reported %s configuration", Meta, ConfigType));
  }
  if (!Settings) return Fail(Newf("'Settings' cannot be nil"));
  return {};
}

comparison::Equality DesiredConfiguration::IsEqualTo(const comparison::Value& other) const {
  // When other holds a different type, b is null and answer already carries the difference.
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return comparison::Fields()
      .Values(ConfigType, b->ConfigType, "desired configuration config type doesn't match: %s, %s")
      .Values(Serial, b->Serial, "desired configuration serial number doesn't match: %s, %s")
      .Values(Version, b->Version, "desired configuration version doesn't match: %d, %d")
      .Values(OrgID, b->OrgID, "desired configuration org ID doesn't match: %s, %s")
      .Values(DiffFrom, b->DiffFrom,
              "desired configuration diff from version doesn't match: %d, %d")
      .Values(CreatedAt, b->CreatedAt,
              "desired configuration created timestamp doesn't match: %d, %d")
      .Values(Meta, b->Meta, "desired configuration meta value doesn't match: %s, %s")
      .General(Settings.AsValue(), b->Settings.AsValue(),
               "desired configuration config settings doesn't match: %s")
      .Result();
}

// Every printing path goes through the redactor, so error messages that include *this never show
// sensitive settings.
platform::FmtValue DesiredConfiguration::ToFmtValue() const { return secrets::RedactingFmt(*this); }

}  // namespace norvik::shared::configs

namespace norvik::platform::record {

// null reads as an object without keys, as UnmarshalJSON reads it: the type
// is missing.
bool Codec<shared::configs::DesiredConfiguration>::Decode(
    Cursor& c, shared::configs::DesiredConfiguration& v) {
  shared::configs::RawObject raw;
  if (!Codec<shared::configs::RawObject>::Decode(c, raw)) return false;
  // The error is attached to the cursor, so a decoding failure surfaces at the record's position
  // in the enclosing data.
  if (auto st = v.FromRawObject(raw, shared::configs::settingsFactory()); !st) {
    return FailDecode(c, st.error());
  }
  return true;
}

}  // namespace norvik::platform::record
