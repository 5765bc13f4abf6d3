// Redaction of sensitive values: passwords, keys and tokens inside
// configuration documents, configuration variables and messages are replaced
// by a one-way digest marker, so that two redacted copies of one value still
// compare equal while the value itself is never shown.
//
// The marker of a value is "REDACTED:" and the 64 lower-case hexadecimal
// digits of the SHA-256 of the value's JSON text (a text with its quotation
// marks, numbers in their shortest form, object keys in ascending order).
// A key is sensitive when it equals one of a fixed list of names apart from
// letter case; a sensitive key has its whole value replaced, whatever it holds.
//
// Three ways in:
//   - Redact(json) and RedactStruct(record): redacted copies of generic values
//     and of records (JSON in, JSON out);
//   - FormatStruct / RedactingFmt: how a record that carries secrets formats
//     itself in messages (its sensitive fields show their markers);
//   - Redacted(value) / RedactFmt(tree): what every message that prints a raw
//     object, an option map or a whole record passes its values through, so
//     that no secret reaches a message:
//
//       Newf("unmarshaling error: expected field %s was not present.  %+v.", "type",
//            secrets::Redacted(raw));
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/errors/error.h"

namespace norvik::shared::secrets {

inline constexpr std::string_view kMarkerPrefix = "REDACTED:";
// The marker of a value that cannot be encoded as JSON.
inline constexpr std::string_view kUnencodableMarker = "REDACTED";

// The sensitive names, in the letter case they are listed in.
std::span<const std::string_view> SensitiveNames();

// Whether `key` equals a sensitive name apart from letter case (Unicode simple
// case folding: "PSK", "Password" and "toKen" with a Kelvin sign all match); a
// key that only contains one ("apitoken") does not.
bool IsSensitiveName(std::string_view key);

// Whether `text` is already a marker, which HashRedact returns unchanged: it
// begins with "REDACTED:" and is longer than 8 bytes.
bool IsMarker(std::string_view text);

// The marker of a value whose JSON text is `json`.
std::string MarkerOfJsonText(std::string_view json);

// ---- markers (HashRedact) ---------------------------------------------------

// The marker of a text value; a marker is returned unchanged, so redacting
// twice gives what redacting once gives.
std::string HashRedact(std::string_view text);
inline std::string HashRedact(const char* text) { return HashRedact(std::string_view(text)); }
inline std::string HashRedact(const std::string& text) {
  return HashRedact(std::string_view(text));
}
// The marker of a generic value (a text value that is a marker is returned
// unchanged). Objects are hashed with their keys in ascending order, also for
// ordered_json. A value that cannot be encoded gives "REDACTED".
std::string HashRedact(const nlohmann::json& value);
std::string HashRedact(const nlohmann::ordered_json& value);
// The marker of any value the record tables can encode (records, numbers,
// lists, optional values: an absent one is the marker of null).
template <class T>
requires(!std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, nlohmann::json> &&
         !std::is_same_v<T, nlohmann::ordered_json>) std::string HashRedact(const T& value) {
  auto json = platform::record::TryToJson(value);
  if (!json) return std::string(kUnencodableMarker);
  return MarkerOfJsonText(*json);
}
// The marker of a message value: its JSON form as far as a formatter tree
// tells it (texts, numbers, lists, maps with sorted keys; records as objects
// keyed by their field names).
std::string HashRedactFmt(const platform::FmtValue& value);

// ---- redacting generic values ---------------------------------------------

// An object whose values are all lists. Under a sensitive key its whole list
// becomes a one-element list holding the list's marker.
using ObjectOfLists = std::map<std::string, std::vector<nlohmann::json>>;

// Redacts generic values. The filter is consulted for every key that matches a
// sensitive name; it decides whether that key's value is replaced.
class Redactor {
 public:
  using Filter = std::function<bool(std::string_view key, const nlohmann::json& value)>;

  explicit Redactor(Filter filter) : filter_(std::move(filter)) {}

  // Whether the value under `key` is replaced.
  bool Redacts(std::string_view key, const nlohmann::json& value) const;

  // A redacted copy. Objects: a sensitive key's value becomes the marker of
  // the whole value (an object or list included); other values are redacted in
  // depth. Lists: objects and lists inside are redacted, scalars are copied (a
  // scalar without a key is never replaced). Any other value becomes its
  // marker. Values nested deeper than the JSON depth limit become "REDACTED".
  nlohmann::json Redact(const nlohmann::json& value) const;
  nlohmann::ordered_json Redact(const nlohmann::ordered_json& value) const;
  ObjectOfLists Redact(const ObjectOfLists& value) const;
  // An object: the same rules as Redact, applied to an object of lists.
  nlohmann::json RedactObject(const nlohmann::json& object) const;

  // The JSON text of a record (its normal encoding) redacted: decoded into a
  // generic object, redacted and encoded again (keys in ascending order).
  // Fails with "couldn't redact struct: %v" when the text is not an object.
  Result<std::string> RedactJsonText(std::string_view json) const;

  template <class T>
  Result<std::string> RedactStruct(const T& record) const {
    auto json = platform::record::TryToJson(record);
    if (!json) return Fail(RedactStructError(json.error()));
    return RedactJsonText(*json);
  }

  static Error RedactStructError(const Error& cause);

 private:
  Filter filter_;
};

// A redactor that redacts every sensitive key.
Redactor NewRedactor();

// The package functions, each with a fresh redactor.
nlohmann::json Redact(const nlohmann::json& value);
nlohmann::ordered_json Redact(const nlohmann::ordered_json& value);
ObjectOfLists Redact(const ObjectOfLists& value);

template <class T>
Result<std::string> RedactStruct(const T& record) {
  return NewRedactor().RedactStruct(record);
}

// ---- records in messages (FormatStruct) --------------------------------------

// The directive rebuilt from its verb and flags: "%", then "-", "+", "#", " "
// and "0" for each flag set, then the verb. Width and precision are dropped.
std::string MakeVerb(const platform::FmtDirective& d);

// One field of a record being formatted: its name and its (already redacted)
// value.
struct StructField {
  std::string name;
  platform::FmtValue value;
};

// Writes a record for a message: with %#v the type name, then "{", each field
// ("Name:" with %+v and %#v) formatted with MakeVerb(d), separated by a space
// ("," and a space with "#"), then "}". A record given by reference prints as
// the record itself, without "&".
std::string FormatFields(const platform::FmtDirective& d, std::string_view typeName,
                         const std::vector<StructField>& fields);

// A copy of a message value with every value under a sensitive map key or
// record field name replaced by its marker text, at every depth. Values that
// format themselves (the redacting records) are kept, and so is a value
// without a key: a text given on its own stays as it is.
platform::FmtValue RedactFmt(const platform::FmtValue& value);

namespace detail {
template <class T>
inline constexpr bool kIsGenericValue =
    std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>;
template <class T>
struct IsGenericList : std::false_type {};
template <class A>
struct IsGenericList<std::vector<nlohmann::json, A>> : std::true_type {};
template <class A>
struct IsGenericList<std::vector<nlohmann::ordered_json, A>> : std::true_type {};

// A field's value as FormatStruct writes it.
template <class M>
platform::FmtValue FieldForMessage(std::string_view name, const M& v) {
  if constexpr (kIsGenericValue<M>) {
    if (v.is_object() || v.is_array()) return platform::ToFmt(Redact(v));
  } else if constexpr (IsGenericList<M>::value) {
    M copy;
    copy.reserve(v.size());
    for (const auto& e : v) copy.push_back(Redact(e));
    return platform::ToFmt(copy);
  }
  if (IsSensitiveName(name)) return platform::FmtValue::Str(HashRedact(v));
  return RedactFmt(platform::ToFmt(v));
}
}  // namespace detail

// A record of the record tables written for a message with its sensitive
// fields redacted: generic objects and lists of objects as redacted copies,
// fields named like a sensitive name as their markers (of null when absent).
template <class T>
requires platform::record::Record<T> std::string FormatStruct(const platform::FmtDirective& d,
                                                              const T& record) {
  std::vector<StructField> fields;
  fields.reserve(platform::record::kFieldCount<T>);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (fields.push_back(
         StructField{std::string(std::get<I>(T::kFields).name),
                     detail::FieldForMessage(std::get<I>(T::kFields).name,
                                             record.*(std::get<I>(T::kFields).member))}),
     ...);
  }
  (std::make_index_sequence<platform::record::kFieldCount<T>>{});
  return FormatFields(d, std::string(T::kFmtPackage) + "." + std::string(T::kFmtName), fields);
}

// The formatter value of a record that formats itself through FormatStruct.
// A record that carries secrets declares
//   platform::FmtValue ToFmtValue() const { return secrets::RedactingFmt(*this); }
//   static std::string FmtTypeName() { return "configs.NM80211WirelessSecurity"; }
template <class T>
requires platform::record::Record<T> platform::FmtValue RedactingFmt(const T& record) {
  return platform::FmtValue::Custom(
      std::string(T::kFmtPackage) + "." + std::string(T::kFmtName),
      [record](const platform::FmtDirective& d) { return FormatStruct(d, record); });
}

// ---- values in messages ------------------------------------------------------

// RedactFmt of any formattable value: what a message argument that may hold
// secrets (a raw object, an option map, a whole record) goes through.
template <class T>
platform::FmtValue Redacted(const T& value) {
  return RedactFmt(platform::ToFmt(value));
}

}  // namespace norvik::shared::secrets
