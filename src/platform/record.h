// Record tables: each wire record declares its fields once, and that one
// declaration drives JSON encoding, JSON decoding and the %v/%+v/%#v/%T forms
// of the message formatter. No record writes its own JSON.
//
//   struct WhoAmI {
//     std::string AuthenticatedBy;
//     std::vector<std::string> Permissions;
//     std::optional<Site> Home;
//
//     static constexpr std::string_view kFmtPackage = "marshal";  // marshal.WhoAmI
//     static constexpr std::string_view kFmtName = "WhoAmI";
//     static constexpr auto kFields = std::tuple{
//         record::F("AuthenticatedBy", "authenticatedBy", &WhoAmI::AuthenticatedBy),
//         record::F("Permissions", "permissions", &WhoAmI::Permissions, record::Omit::Empty),
//         record::F("Home", "home", &WhoAmI::Home, record::Omit::Absent)};
//     bool operator==(const WhoAmI&) const = default;
//   };
//
// A record that extends another derives from it and starts its table with the
// other's, so that both travel in one JSON object, the base's keys first (as
// model::SiteMarshal extends model::Site):
//
//   struct SiteMarshal : Site {
//     std::vector<std::string> Gateways;
//     static constexpr auto kFields = std::tuple_cat(
//         Site::kFields,
//         std::tuple{record::F("Gateways", "gateways", &SiteMarshal::Gateways)});
//     ...
//   };
//
// Encoding writes the fields in declared order. Omit::Never always writes the
// field (an absent std::optional as null; a plain vector or map as [] or {}),
// Omit::Empty leaves it out when it is empty, zero, false, an empty list or
// map, an absent optional, an optional list or map that is absent or empty,
// or a generic value that is null or empty, Omit::Absent leaves an absent
// optional out. A list or map that may be absent (written as null) is a
// std::optional<std::vector<T>> or std::optional<std::map<...>>.
//
// Decoding matches each object key to a field: the exact key first, then the
// key compared without regard to case (ASCII, plus the two non-ASCII letters
// whose simple case folding is ASCII: U+212A KELVIN SIGN folds to k and U+017F
// LONG S to s; declared keys are ASCII, so this is Unicode simple folding for
// every key a record can declare). When an object holds a field's exact key,
// case variants of it are ignored wherever they stand; otherwise the last
// occurrence wins. Unknown keys are skipped (their content is not checked
// beyond its structure). null leaves a plain field unchanged, makes an
// optional absent and empties a list or map. A wrong JSON type, an integer
// with a fraction or exponent, or a number out of the field's range is an
// error naming the record, the key path and the expected type. Input that is
// not valid UTF-8 (lone surrogate escapes included), nesting deeper than
// kMaxDepth, trailing content and an empty text are errors too.
//
// A field may ask for more, or less, than its type reads (record::Read, the
// fifth argument of F): a key that must be there, an integer that also takes
// a number with a fraction, a list of records that passes over elements that
// are not objects.
//
// The heavy JSON libraries stay out of this header: decoding runs through
// Cursor, an opaque position in a simdjson document implemented in
// record.cpp, and generic values are only forward-declared.
#pragma once

#include <array>
#include <bitset>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/format.h"
#include "platform/json_value.h"
#include "platform/json_writer.h"

namespace norvik::platform::record {

// When a field is left out of the JSON encoding.
enum class Omit : std::uint8_t {
  Never,   // always written; an absent optional is written as null
  Empty,   // left out when empty, zero, false or absent
  Absent,  // for std::optional members: left out when absent
};

// How a field is read, beyond what its type reads.
enum class Read : std::uint8_t {
  Plain,
  // The key must be present with a value other than null, else the record
  // fails with "missing required property %s" (the key). A record given as
  // null is left as it is and not checked.
  Required,
  // A signed integer that also takes a number with a fraction or an exponent,
  // truncated toward zero; numbers beyond the field's range take its nearest
  // end. For values that a generic encoder may have written as doubles.
  Truncated,
  // A list of records whose elements that are not objects are passed over;
  // a list without any object leaves the field as it was.
  ObjectsOnly,
};

// One declared field: its Go-style name for messages (%+v, %#v), its JSON key,
// the member, the omission rule and how it is read.
template <class Rec, class M>
struct Field {
  using Record = Rec;
  using Member = M;
  std::string_view name;
  std::string_view key;
  M Rec::*member;
  Omit omit;
  Read read = Read::Plain;
};

// ---- decoding primitives ----------------------------------------------------
//
// A Cursor is one JSON value of a document being decoded. Codecs read it with
// the functions below; each returns false after recording the failure in the
// document's state, and the caller returns false at once. A value must be read
// at most once.

class Cursor;

using TypeNameFn = std::string (*)();

// True, consuming it, when the value is null.
bool ConsumeNull(Cursor& c);

// Scalars: null leaves `out` unchanged and succeeds. Integers must be written
// without fraction or exponent and fit [min, max]; `typeName` names the
// field's type in errors.
bool ReadString(Cursor& c, std::string& out);
bool ReadBool(Cursor& c, bool& out);
bool ReadSigned(Cursor& c, std::int64_t& out, std::int64_t min, std::int64_t max,
                std::string_view typeName);
bool ReadUnsigned(Cursor& c, std::uint64_t& out, std::uint64_t max, std::string_view typeName);
bool ReadDouble(Cursor& c, double& out);

// A generic value of any shape. Integers stay integers (unsigned when not
// negative, as nlohmann's own parser keeps them), other numbers become doubles.
bool ReadJson(Cursor& c, nlohmann::json& out);
bool ReadJson(Cursor& c, nlohmann::ordered_json& out);

// The value's JSON text exactly as it stands in the input (a token, or a whole
// object or array), for codecs that look at the raw form.
bool ReadRawJson(Cursor& c, std::string_view& out);

// Arrays call `element` for each element; null is an empty array. When
// `reserve` is given, the elements are counted first and it is called with the
// count. Objects call `entry` with each unescaped key. `typeName` is called
// only for errors.
bool ReadArray(Cursor& c, void* target, bool (*element)(Cursor&, void*), TypeNameFn typeName,
               void (*reserve)(void*, std::size_t) = nullptr);
bool ReadObject(Cursor& c, void* target, bool (*entry)(std::string_view key, Cursor&, void*),
                TypeNameFn typeName);

// A record's decoding table, built once per record type from its kFields.
struct FieldSlot {
  std::string_view key;
  bool (*decode)(Cursor&, void* record);
};
struct RecordTable {
  std::string_view package;
  std::string_view name;
  const FieldSlot* fields;
  std::size_t count;
};
inline constexpr std::size_t kMaxRecordFields = 128;

// Decodes an object into a record through its table; null leaves it unchanged.
bool ReadRecord(Cursor& c, const RecordTable& table, void* target);

// Fails the decoding with a codec's own error, returned to the caller as is.
bool FailDecode(Cursor& c, Error error);
// Fails the decoding with a wrong-type error for this value.
bool FailType(Cursor& c, std::string_view expected);

// For the field options of Read. A number of any form as an integer of
// [min, max], truncated toward zero and clamped to the range (null leaves
// `out` unchanged); and whether the value is an object, without reading it.
bool ReadTruncated(Cursor& c, std::int64_t& out, std::int64_t min, std::int64_t max,
                   std::string_view typeName);
bool IsObject(Cursor& c);

// ---- codecs -------------------------------------------------------------------
//
// Codec<T> is how a type travels as JSON. The library specializes it for
// std::string, bool, integers, double, std::optional, std::vector,
// std::map<std::string, T>, nlohmann::json / ordered_json, records and
// text-valued types. Any other type takes part by specializing it:
//
//   template <> struct Codec<MyType> {
//     static void Encode(JsonWriter& w, const MyType& v);  // w.Fail(...) on error
//     static bool Decode(Cursor& c, MyType& v);             // Read...(c, ...) above
//     static constexpr bool MayFail() { return true; }      // can Encode fail?
//     static bool IsEmpty(const MyType& v);                 // optional: Omit::Empty
//     static std::string TypeName();                        // optional: for errors
//   };
//
// A text-valued type, one with `std::string JsonText() const` (or a
// Result<std::string> when some values cannot be written) and
// `static Result<T> FromJsonText(std::string_view)`, travels as a JSON string
// without a Codec of its own; `bool IsZero() const`, when present, makes
// Omit::Empty available for it. Its FromJsonText error is returned as is.
template <class T, class Enable = void>
struct Codec;

template <class T>
constexpr bool EncodeMayFail() {
  if constexpr (requires { Codec<T>::MayFail(); }) {
    return Codec<T>::MayFail();
  } else {
    return true;
  }
}

template <class T>
concept HasEmptiness = requires(const T& v) {
  { Codec<T>::IsEmpty(v) } -> std::same_as<bool>;
};

template <class T>
std::string JsonTypeName() {
  if constexpr (requires { Codec<T>::TypeName(); }) {
    return Codec<T>::TypeName();
  } else {
    return "value";
  }
}

template <class T>
concept Record = requires {
  std::tuple_size<std::remove_cvref_t<decltype(T::kFields)>>::value;
  { T::kFmtPackage } -> std::convertible_to<std::string_view>;
  { T::kFmtName } -> std::convertible_to<std::string_view>;
};

template <class T>
concept TextValued = requires(const T& v, std::string_view s) {
  v.JsonText();
  { T::FromJsonText(s) } -> std::same_as<Result<T>>;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsListOrMap : std::false_type {};
template <class T, class A>
struct IsListOrMap<std::vector<T, A>> : std::true_type {};
template <class K, class V, class C, class A>
struct IsListOrMap<std::map<K, V, C, A>> : std::true_type {};

template <class T>
struct IsRecordList : std::false_type {};
template <class T, class A>
struct IsRecordList<std::vector<T, A>> : std::bool_constant<Record<T>> {};

// Record keys are written without escaping, so they are restricted to
// printable ASCII that JSON strings carry as is.
consteval bool IsPlainKey(std::string_view key) {
  for (char c : key) {
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') {
      return false;
    }
  }
  return true;
}

// Declares a field. Mistakes in a declaration stop the compilation here.
template <class Rec, class M>
consteval Field<Rec, M> F(std::string_view name, std::string_view key, M Rec::*member,
                          Omit omit = Omit::Never, Read read = Read::Plain) {
  if (!IsPlainKey(key)) {
    throw "a record key must be printable ASCII without \" \\ < > &";
  }
  if (omit == Omit::Empty && !HasEmptiness<M>) {
    throw "Omit::Empty needs a type with an empty value; a record is never empty (use std::optional)";
  }
  if (omit == Omit::Absent && !IsOptional<M>::value) {
    throw "Omit::Absent applies to std::optional members";
  }
  if (read == Read::Truncated &&
      !(std::is_integral_v<M> && std::is_signed_v<M> && !std::is_same_v<M, char>)) {
    throw "Read::Truncated applies to signed integer members";
  }
  if (read == Read::ObjectsOnly && !IsRecordList<M>::value) {
    throw "Read::ObjectsOnly applies to lists of records";
  }
  return Field<Rec, M>{name, key, member, omit, read};
}

// ---- built-in codecs -------------------------------------------------------

template <>
struct Codec<std::string> {
  static constexpr bool MayFail() { return false; }
  static void Encode(JsonWriter& w, const std::string& v) { w.String(v); }
  static bool Decode(Cursor& c, std::string& v) { return ReadString(c, v); }
  static bool IsEmpty(const std::string& v) { return v.empty(); }
  static std::string TypeName() { return "string"; }
};

template <>
struct Codec<bool> {
  static constexpr bool MayFail() { return false; }
  static void Encode(JsonWriter& w, bool v) { w.Bool(v); }
  static bool Decode(Cursor& c, bool& v) { return ReadBool(c, v); }
  static bool IsEmpty(bool v) { return !v; }
  static std::string TypeName() { return "bool"; }
};

template <class T>
constexpr std::string_view IntegerTypeName() {
  if constexpr (std::is_same_v<T, int>) return "int";
  if constexpr (std::is_signed_v<T>) {
    if constexpr (sizeof(T) == 8) return "int64";
    if constexpr (sizeof(T) == 2) return "int16";
    return "int8";
  } else {
    if constexpr (sizeof(T) == 8) return "uint64";
    if constexpr (sizeof(T) == 4) return "uint32";
    if constexpr (sizeof(T) == 2) return "uint16";
    return "uint8";
  }
}

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
         !std::is_same_v<T, char>) struct Codec<T> {
  static constexpr bool MayFail() { return false; }
  static void Encode(JsonWriter& w, T v) {
    if constexpr (std::is_signed_v<T>) {
      w.Int(v);
    } else {
      w.Uint(v);
    }
  }
  static bool Decode(Cursor& c, T& v) {
    if constexpr (std::is_signed_v<T>) {
      std::int64_t x = v;
      if (!ReadSigned(c, x, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                      IntegerTypeName<T>())) {
        return false;
      }
      v = static_cast<T>(x);
    } else {
      std::uint64_t x = v;
      if (!ReadUnsigned(c, x, std::numeric_limits<T>::max(), IntegerTypeName<T>())) return false;
      v = static_cast<T>(x);
    }
    return true;
  }
  static bool IsEmpty(T v) { return v == 0; }
  static std::string TypeName() { return std::string(IntegerTypeName<T>()); }
};

template <>
struct Codec<double> {
  static constexpr bool MayFail() { return true; }  // NaN and infinities
  static void Encode(JsonWriter& w, double v) { w.Double(v); }
  static bool Decode(Cursor& c, double& v) { return ReadDouble(c, v); }
  static bool IsEmpty(double v) { return v == 0; }
  static std::string TypeName() { return "float64"; }
};

template <class T>
struct Codec<std::optional<T>> {
  static constexpr bool MayFail() { return EncodeMayFail<T>(); }
  static void Encode(JsonWriter& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::Encode(w, *v);
    } else {
      w.Null();
    }
  }
  // A present value is decoded into in place, so an object merges into the
  // record already there.
  static bool Decode(Cursor& c, std::optional<T>& v) {
    if (ConsumeNull(c)) {
      v.reset();
      return true;
    }
    if (!v) v.emplace();
    return Codec<T>::Decode(c, *v);
  }
  // A list or map that is there but empty is as empty as one that is not.
  static bool IsEmpty(const std::optional<T>& v) {
    if (!v) return true;
    if constexpr (IsListOrMap<T>::value) {
      return Codec<T>::IsEmpty(*v);
    } else {
      return false;
    }
  }
  static std::string TypeName() { return "*" + JsonTypeName<T>(); }
};

template <class T, class A>
struct Codec<std::vector<T, A>> {
  static constexpr bool MayFail() { return EncodeMayFail<T>(); }
  static void Encode(JsonWriter& w, const std::vector<T, A>& v) {
    w.BeginArray();
    for (const auto& e : v) Codec<T>::Encode(w, e);
    w.EndArray();
  }
  // Growing a list of large elements moves every element each time its
  // storage doubles; counting the elements first (a pass over the array's
  // structure only) is cheaper for them.
  static bool Decode(Cursor& c, std::vector<T, A>& v) {
    v.clear();
    if constexpr (sizeof(T) >= kReserveFrom) {
      return ReadArray(c, &v, &Element, &TypeName, &Reserve);
    } else {
      return ReadArray(c, &v, &Element, &TypeName);
    }
  }
  static bool IsEmpty(const std::vector<T, A>& v) { return v.empty(); }
  static std::string TypeName() { return "[]" + JsonTypeName<T>(); }

 private:
  static constexpr std::size_t kReserveFrom = 128;
  static void Reserve(void* target, std::size_t n) {
    static_cast<std::vector<T, A>*>(target)->reserve(n);
  }
  static bool Element(Cursor& c, void* target) {
    auto& v = *static_cast<std::vector<T, A>*>(target);
    if constexpr (std::is_same_v<T, bool>) {
      bool b = false;
      if (!Codec<bool>::Decode(c, b)) return false;
      v.push_back(b);
      return true;
    } else {
      return Codec<T>::Decode(c, v.emplace_back());
    }
  }
};

// Keys are written in ascending byte order, which is the map's own order.
// Decoding adds to the entries already there; each value is decoded fresh.
template <class T, class A>
struct Codec<std::map<std::string, T, std::less<std::string>, A>> {
  using Map = std::map<std::string, T, std::less<std::string>, A>;
  static constexpr bool MayFail() { return EncodeMayFail<T>(); }
  static void Encode(JsonWriter& w, const Map& m) {
    w.BeginObject();
    for (const auto& [k, v] : m) {
      w.Key(k);
      Codec<T>::Encode(w, v);
    }
    w.EndObject();
  }
  static bool Decode(Cursor& c, Map& m) {
    if (ConsumeNull(c)) {
      m.clear();
      return true;
    }
    return ReadObject(c, &m, &Entry, &TypeName);
  }
  static bool IsEmpty(const Map& m) { return m.empty(); }
  static std::string TypeName() { return "map[string]" + JsonTypeName<T>(); }

 private:
  static bool Entry(std::string_view key, Cursor& c, void* target) {
    T value{};
    if (!Codec<T>::Decode(c, value)) return false;
    static_cast<Map*>(target)->insert_or_assign(std::string(key), std::move(value));
    return true;
  }
};

template <>
struct Codec<nlohmann::json> {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const nlohmann::json& v) { WriteJsonValue(w, v); }
  static bool Decode(Cursor& c, nlohmann::json& v) { return ReadJson(c, v); }
  static bool IsEmpty(const nlohmann::json& v) { return JsonIsEmpty(v); }
  static std::string TypeName() { return "interface {}"; }
};

template <>
struct Codec<nlohmann::ordered_json> {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const nlohmann::ordered_json& v) { WriteJsonValue(w, v); }
  static bool Decode(Cursor& c, nlohmann::ordered_json& v) { return ReadJson(c, v); }
  static bool IsEmpty(const nlohmann::ordered_json& v) { return JsonIsEmpty(v); }
  static std::string TypeName() { return "interface {}"; }
};

template <TextValued T>
struct Codec<T> {
  static constexpr bool MayFail() {
    return !std::is_convertible_v<decltype(std::declval<const T&>().JsonText()), std::string>;
  }
  static void Encode(JsonWriter& w, const T& v) {
    if constexpr (MayFail()) {
      auto text = v.JsonText();
      if (!text) {
        w.Null();
        w.Fail(text.error());
        return;
      }
      w.String(*text);
    } else {
      w.String(v.JsonText());
    }
  }
  static bool Decode(Cursor& c, T& v) {
    if (ConsumeNull(c)) return true;
    std::string text;
    if (!ReadString(c, text)) return false;
    auto parsed = T::FromJsonText(text);
    if (!parsed) return FailDecode(c, parsed.error());
    v = std::move(*parsed);
    return true;
  }
  static bool IsEmpty(const T& v) requires requires {
    { v.IsZero() } -> std::convertible_to<bool>;
  }
  { return v.IsZero(); }
  static std::string TypeName() {
    if constexpr (Record<T>) {
      return std::string(T::kFmtPackage) + "." + std::string(T::kFmtName);
    } else {
      return "string";
    }
  }
};

// ---- records ----------------------------------------------------------------

template <class T>
inline constexpr std::size_t kFieldCount =
    std::tuple_size_v<std::remove_cvref_t<decltype(T::kFields)>>;

template <class T, std::size_t I>
using FieldMember = typename std::remove_cvref_t<decltype(std::get<I>(T::kFields))>::Member;

template <class T, std::size_t I>
void EncodeFieldAt(JsonWriter& w, const T& rec) {
  constexpr const auto& f = std::get<I>(T::kFields);
  using M = FieldMember<T, I>;
  const M& v = rec.*(f.member);
  if constexpr (f.omit == Omit::Absent) {
    if (!v.has_value()) return;
  } else if constexpr (f.omit == Omit::Empty) {
    if (Codec<M>::IsEmpty(v)) return;
  }
  w.PlainKey(f.key);
  Codec<M>::Encode(w, v);
}

// ---- field options (Read) ----

template <class T>
constexpr bool HasRequiredFields() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return ((std::get<I>(T::kFields).read == Read::Required) || ... || false);
  }
  (std::make_index_sequence<kFieldCount<T>>{});
}

// A record with required fields is read together with the set of the fields
// it met; any other record is read on its own.
template <class T>
struct Reading {
  T* record;
  std::bitset<kMaxRecordFields> met;
};

inline Error MissingRequired(std::string_view key) {
  return Error::New("missing required property %s",
                    "missing required property " + std::string(key));
}

template <class R, class A>
bool DecodeObjectsOnly(Cursor& c, std::vector<R, A>& v) {
  std::vector<R, A> read;
  if (!ReadArray(
          c, &read,
          [](Cursor& e, void* target) {
            if (!IsObject(e)) return true;  // passed over
            return Codec<R>::Decode(e, static_cast<std::vector<R, A>*>(target)->emplace_back());
          },
          &Codec<std::vector<R, A>>::TypeName)) {
    return false;
  }
  if (!read.empty()) v = std::move(read);
  return true;
}

template <class T, std::size_t I>
bool DecodeFieldAt(Cursor& c, void* target) {
  constexpr const auto& f = std::get<I>(T::kFields);
  using M = FieldMember<T, I>;
  T* rec = nullptr;
  if constexpr (HasRequiredFields<T>()) {
    auto& reading = *static_cast<Reading<T>*>(target);
    rec = reading.record;
    if constexpr (f.read == Read::Required) {
      if (ConsumeNull(c)) return FailDecode(c, MissingRequired(f.key));
      reading.met.set(I);
    }
  } else {
    rec = static_cast<T*>(target);
  }
  M& m = rec->*(f.member);
  if constexpr (f.read == Read::Truncated) {
    std::int64_t x = m;
    if (!ReadTruncated(c, x, std::numeric_limits<M>::min(), std::numeric_limits<M>::max(),
                       IntegerTypeName<M>())) {
      return false;
    }
    m = static_cast<M>(x);
    return true;
  } else if constexpr (f.read == Read::ObjectsOnly) {
    return DecodeObjectsOnly(c, m);
  } else {
    return Codec<M>::Decode(c, m);
  }
}

// The first required field, in declared order, that the record did not meet.
template <class T>
bool CheckRequired(Cursor& c, const std::bitset<kMaxRecordFields>& met) {
  bool ok = true;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((ok = ok && (std::get<I>(T::kFields).read != Read::Required || met.test(I) ||
                  FailDecode(c, MissingRequired(std::get<I>(T::kFields).key)))),
     ...);
  }
  (std::make_index_sequence<kFieldCount<T>>{});
  return ok;
}

template <class T>
struct RecordTableOf {
  static_assert(kFieldCount<T> <= kMaxRecordFields, "too many fields in one record");
  template <std::size_t... I>
  static constexpr std::array<FieldSlot, kFieldCount<T>> MakeSlots(std::index_sequence<I...>) {
    return {FieldSlot{std::get<I>(T::kFields).key, &DecodeFieldAt<T, I>}...};
  }
  static constexpr std::array<FieldSlot, kFieldCount<T>> kSlots =
      MakeSlots(std::make_index_sequence<kFieldCount<T>>{});
  static constexpr RecordTable kTable{T::kFmtPackage, T::kFmtName, kSlots.data(), kFieldCount<T>};
};

template <class T>
constexpr bool FieldsMayFail() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return (EncodeMayFail<FieldMember<T, I>>() || ... || false);
  }
  (std::make_index_sequence<kFieldCount<T>>{});
}

template <class T>
requires(Record<T> && !TextValued<T>) struct Codec<T> {
  static constexpr bool MayFail() { return FieldsMayFail<T>(); }
  static void Encode(JsonWriter& w, const T& v) {
    w.BeginObject();
    [&]<std::size_t... I>(std::index_sequence<I...>) { (EncodeFieldAt<T, I>(w, v), ...); }
    (std::make_index_sequence<kFieldCount<T>>{});
    w.EndObject();
  }
  static bool Decode(Cursor& c, T& v) {
    if constexpr (HasRequiredFields<T>()) {
      if (ConsumeNull(c)) return true;
      Reading<T> reading{&v, {}};
      if (!ReadRecord(c, RecordTableOf<T>::kTable, &reading)) return false;
      return CheckRequired<T>(c, reading.met);
    } else {
      return ReadRecord(c, RecordTableOf<T>::kTable, &v);
    }
  }
  static std::string TypeName() {
    return std::string(T::kFmtPackage) + "." + std::string(T::kFmtName);
  }
};

// ---- encoding API ------------------------------------------------------------

// Whether encoding a T can fail (NaN or an infinity somewhere, a generic
// value, a text-valued type whose JsonText returns a Result). Only the Try...
// functions accept such types, so a failure cannot go unnoticed.
template <class T>
inline constexpr bool kEncodeMayFail = EncodeMayFail<T>();

template <class T>
Status TryAppendJson(std::string& out, const T& value) {
  const std::size_t mark = out.size();
  JsonWriter w(out);
  Codec<T>::Encode(w, value);
  if (w.failed()) {
    out.resize(mark);
    return Fail(w.error());
  }
  return {};
}

template <class T>
Result<std::string> TryToJson(const T& value) {
  std::string out;
  auto status = TryAppendJson(out, value);
  if (!status) return Fail(status.error());
  return out;
}

// The compact encoding as pieces of about `pieceSize` bytes (the last may be
// shorter; their concatenation is TryToJson's text): a large value is encoded
// without the copies of a buffer that grows, and can be written piece by piece.
template <class T>
Result<std::vector<std::string>> TryToJsonPieces(const T& value, std::size_t pieceSize) {
  std::vector<std::string> pieces;
  std::string out;
  JsonWriter w(out);
  w.SpillInto(pieces, pieceSize);
  Codec<T>::Encode(w, value);
  if (w.failed()) return Fail(w.error());
  pieces.push_back(std::move(out));
  return pieces;
}

// Every element on its own line, `indent` once per level, "key": value; empty
// objects and arrays as {} and [].
template <class T>
Result<std::string> TryToJsonIndented(const T& value, std::string_view indent = "  ") {
  std::string out;
  JsonWriter w(out, indent);
  Codec<T>::Encode(w, value);
  if (w.failed()) return Fail(w.error());
  return out;
}

template <class T>
requires(!kEncodeMayFail<T>) void AppendJson(std::string& out, const T& value) {
  JsonWriter w(out);
  Codec<T>::Encode(w, value);
}

template <class T>
requires(!kEncodeMayFail<T>) std::string ToJson(const T& value) {
  std::string out;
  AppendJson(out, value);
  return out;
}

template <class T>
requires(!kEncodeMayFail<T>) std::string
    ToJsonIndented(const T& value, std::string_view indent = "  ") {
  std::string out;
  JsonWriter w(out, indent);
  Codec<T>::Encode(w, value);
  return out;
}

// ---- decoding API ------------------------------------------------------------

// simdjson reads up to this many bytes past the end of the text.
inline constexpr std::size_t kJsonPadding = 64;

// A JSON text with `capacity` readable bytes from text.data(); when capacity
// leaves room for kJsonPadding bytes after the text, decoding reads it in
// place instead of copying it.
struct PaddedJson {
  std::string_view text;
  std::size_t capacity = 0;
};

// Makes room after the text of `s` (at most one reallocation) and views it, so
// that a large body is decoded without a copy.
inline PaddedJson Padded(std::string& s) {
  s.reserve(s.size() + kJsonPadding);
  return PaddedJson{s, s.capacity()};
}

namespace detail {
using DecodeFn = bool (*)(Cursor&, void*);

// simdjson indexes a whole document before the first value is read, four
// bytes for every byte of it: for a listing of a hundred thousand gateways
// that index outweighs the listing itself. A document of at least `document`
// bytes therefore has each outermost array of at least `array` bytes read
// piecewise, about `batch` bytes of its elements at a time, while the rest of
// the document is indexed with those arrays left empty. What decodes, and
// the values it yields, do not change.
struct SplitLimits {
  std::size_t document = std::size_t{8} << 20;
  std::size_t array = std::size_t{1} << 20;
  std::size_t batch = std::size_t{1} << 20;
};

Status Decode(PaddedJson json, void* target, DecodeFn decode, const SplitLimits& limits = {});

// The element texts, batch by batch, that Decode reads piecewise in `text`
// (nothing when it reads it whole).
std::vector<std::string_view> Batches(std::string_view text, const SplitLimits& limits = {});
template <class T>
bool DecodeRoot(Cursor& c, void* target) {
  return Codec<T>::Decode(c, *static_cast<T*>(target));
}
}  // namespace detail

// Decodes into an existing value: fields the JSON does not mention keep their
// values. On failure `out` may be partly filled. Nothing is read past the end
// of the text: a text without room for kJsonPadding bytes behind it (every
// plain string_view) is copied into a padded buffer first; a PaddedJson that
// declares the room is decoded where it lies.
template <class T>
Status DecodeInto(std::string_view json, T& out) {
  return detail::Decode(PaddedJson{json, 0}, &out, &detail::DecodeRoot<T>);
}
template <class T>
Status DecodeInto(PaddedJson json, T& out) {
  return detail::Decode(json, &out, &detail::DecodeRoot<T>);
}

template <class T>
Result<T> FromJson(std::string_view json) {
  T value{};
  auto status = DecodeInto(json, value);
  if (!status) return Fail(status.error());
  return value;
}
template <class T>
Result<T> FromJson(PaddedJson json) {
  T value{};
  auto status = DecodeInto(json, value);
  if (!status) return Fail(status.error());
  return value;
}

}  // namespace norvik::platform::record

// ---- messages ------------------------------------------------------------------

namespace norvik::platform {

// A record prints as {v1 v2}, {Name:v1 ...} or pkg.Type{Name:v1, ...}; a record
// with its own `std::string String() const` prints that text under %v, %+v
// and %s.
template <class T>
requires(record::Record<T> && !SelfFormatting<T>) struct FmtTraits<T> {
  static FmtValue Make(const T& v) {
    FmtValue out = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return FmtValue::Record(TypeName(), {std::string(std::get<I>(T::kFields).name)...},
                              {ToFmt(v.*(std::get<I>(T::kFields).member))...});
    }
    (std::make_index_sequence<record::kFieldCount<T>>{});
    if constexpr (requires {
                    { v.String() } -> std::convertible_to<std::string>;
                  }) {
      out.stringer = v.String();
    }
    return out;
  }
  static std::string TypeName() {
    return std::string(T::kFmtPackage) + "." + std::string(T::kFmtName);
  }
};

}  // namespace norvik::platform
