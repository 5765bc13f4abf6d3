// JSON kept as raw text until its type is known: an object whose values are
// raw, for envelopes that must read one key (the configuration type) before
// they know how to decode another (the document); and one raw object, for a
// report whose settings are read later by their document's codec.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/errors/error.h"

namespace norvik::shared::configs {

class RawObject {
 public:
  // The raw text of a key, matched exactly; a key whose value is null counts
  // as absent. A key given twice keeps its last value.
  std::optional<std::string_view> Get(std::string_view key) const;

  // Decodes the value of a present key into `out`; an absent key leaves it
  // unchanged and succeeds.
  template <class T>
  norvik::Status DecodeOptional(std::string_view key, T& out) const {
    auto raw = Get(key);
    if (!raw) return {};
    return platform::record::DecodeInto(*raw, out);
  }

  // The object as a generic value with sensitive values redacted, for
  // messages. A value that does not parse is replaced by its redaction
  // marker.
  nlohmann::json Redacted() const;

  void Set(std::string key, std::string raw) {
    values_.insert_or_assign(std::move(key), std::move(raw));
  }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// Reads a JSON object of raw values; null gives an empty object.
Result<RawObject> ParseRawObject(std::string_view json);

// The JSON text of one object kept as it was read, so that a document in it
// is read later by its own type's codec, exactly as a document that came in
// any other envelope. Nothing at all and {} are both empty.
class RawJsonObject {
 public:
  RawJsonObject() = default;
  // The text of an object (not checked here: the codec that reads it later
  // does).
  explicit RawJsonObject(std::string text) : text_(std::move(text)) {}

  // The text; empty when there is nothing at all.
  const std::string& Text() const { return text_; }
  // Nothing at all, null or an object without members.
  bool IsEmpty() const;
  // The object as a generic value; an empty object when empty.
  Result<nlohmann::json> ToGeneric() const;

  // Prints as the generic object, with sensitive values redacted.
  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "map[string]interface {}"; }

  bool operator==(const RawJsonObject&) const = default;

 private:
  std::string text_;
};

}  // namespace norvik::shared::configs

namespace norvik::platform::record {

// The codec base of an envelope that is written from its record table but
// read by its own rules: the derived codec adds Decode.
template <class T>
struct TableEncodedCodec {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const T& v) {
    w.BeginObject();
    [&]<std::size_t... I>(std::index_sequence<I...>) { (EncodeFieldAt<T, I>(w, v), ...); }
    (std::make_index_sequence<kFieldCount<T>>{});
    w.EndObject();
  }
  static std::string TypeName() {
    return std::string(T::kFmtPackage) + "." + std::string(T::kFmtName);
  }
};

// Read only from an object (or null, which is nothing at all); written as
// the generic object it holds.
template <>
struct Codec<shared::configs::RawJsonObject> {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const shared::configs::RawJsonObject& v);
  static bool Decode(Cursor& c, shared::configs::RawJsonObject& v);
  static bool IsEmpty(const shared::configs::RawJsonObject& v) { return v.IsEmpty(); }
  static std::string TypeName() { return "map[string]interface {}"; }
};

template <>
struct Codec<shared::configs::RawObject> {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const shared::configs::RawObject&) {
    w.Null();
    w.Fail(Error("a raw object is only read"));
  }
  static bool Decode(Cursor& c, shared::configs::RawObject& v);
  static std::string TypeName() { return "map[string]json.RawMessage"; }
};

}  // namespace norvik::platform::record
