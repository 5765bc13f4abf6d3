// The printf-style formatter behind every message of the program.
//
// Messages are shared with scripts and with the service's own tooling, so
// values render exactly as the message-formatting reference describes: lists in
// brackets, records in braces, maps with sorted keys, shortest floats, and
// argument mistakes printed in place ("%!s(MISSING)") instead of thrown.
//
// Every argument is first turned into a FmtValue, a small tree that knows its
// type name (for %T and %#v) and its shape; the formatter then renders that
// tree for the verb. Types take part through FmtTraits<T>, which this header
// specializes for the built-in kinds; record tables, errors and times add their
// own specializations beside their types.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace norvik::platform {

// What a verb asked for: the verb letter and its flags, width and precision.
struct FmtDirective {
  char verb = 'v';
  bool plus = false;   // '+'
  bool minus = false;  // '-'
  bool sharp = false;  // '#'
  bool space = false;  // ' '
  bool zero = false;   // '0'
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
};

// A value as the formatter sees it.
struct FmtValue {
  enum class Kind : std::uint8_t {
    Nil,     // absent value; `type` names what is absent ("" for a bare nil)
    String,  // text
    Int,     // signed integer
    Uint,    // unsigned integer
    Float,   // double
    Bool,
    List,    // elems; isNil for an absent list
    Map,     // keys and elems side by side; isNil for an absent map
    Record,  // fieldNames and elems; isRef when given by reference
    Custom,  // renders itself for every verb through `custom`
  };

  Kind kind = Kind::Nil;
  std::string type;  // the %T text: "string", "int64", "[]string", "configs.NMIPv4" ...
  std::string text;  // Kind::String
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double f = 0;
  bool b = false;
  std::vector<FmtValue> elems;
  std::vector<FmtValue> keys;
  std::vector<std::string> fieldNames;
  bool isNil = false;
  bool isRef = false;
  // A value with its own text form (String of a record, an error's message, a
  // time) prints that text under %v, %+v and %s; %#v still shows the record.
  std::optional<std::string> stringer;
  // A value that formats itself under every verb (redacting records, the shared
  // error record).
  std::function<std::string(const FmtDirective&)> custom;

  static FmtValue Nil(std::string type = {});
  static FmtValue Str(std::string s, std::string type = "string");
  static FmtValue Int(std::int64_t v, std::string type = "int");
  static FmtValue Uint(std::uint64_t v, std::string type = "uint");
  static FmtValue Float(double v, std::string type = "float64");
  static FmtValue Bool(bool v);
  // An element of a generic container ([]interface {}, map[string]interface {})
  // prints its dynamic type under %#v; this marks a value as such.
  static FmtValue List(std::string type, std::vector<FmtValue> elems);
  static FmtValue Map(std::string type, std::vector<FmtValue> keys, std::vector<FmtValue> elems);
  static FmtValue Record(std::string type, std::vector<std::string> names,
                         std::vector<FmtValue> elems);
  static FmtValue Custom(std::string type, std::function<std::string(const FmtDirective&)> fn);
};

// Customization point: FmtTraits<T>::Make(value) -> FmtValue and
// FmtTraits<T>::TypeName() -> the %T text of the static type (needed for empty
// and absent containers). The primary template is left undefined so that an
// unsupported type fails to compile instead of printing nonsense.
template <class T, class Enable = void>
struct FmtTraits;

// A type can also describe itself with a member `FmtValue ToFmtValue() const`
// and a static `std::string FmtTypeName()`.
template <class T>
concept SelfFormatting = requires(const T& v) {
  { v.ToFmtValue() } -> std::convertible_to<FmtValue>;
  { T::FmtTypeName() } -> std::convertible_to<std::string>;
};

template <SelfFormatting T>
struct FmtTraits<T> {
  static FmtValue Make(const T& v) { return v.ToFmtValue(); }
  static std::string TypeName() { return T::FmtTypeName(); }
};

template <class T>
FmtValue ToFmt(const T& v) {
  return FmtTraits<std::remove_cvref_t<T>>::Make(v);
}
template <class T>
std::string FmtTypeName() {
  return FmtTraits<std::remove_cvref_t<T>>::TypeName();
}

// ---- built-in kinds ---------------------------------------------------------

template <>
struct FmtTraits<std::string> {
  static FmtValue Make(const std::string& v) { return FmtValue::Str(v); }
  static std::string TypeName() { return "string"; }
};
template <>
struct FmtTraits<std::string_view> {
  static FmtValue Make(std::string_view v) { return FmtValue::Str(std::string(v)); }
  static std::string TypeName() { return "string"; }
};
template <>
struct FmtTraits<const char*> {
  static FmtValue Make(const char* v) { return FmtValue::Str(v ? v : ""); }
  static std::string TypeName() { return "string"; }
};
template <std::size_t N>
struct FmtTraits<char[N]> {
  static FmtValue Make(const char (&v)[N]) { return FmtValue::Str(std::string(v)); }
  static std::string TypeName() { return "string"; }
};
template <>
struct FmtTraits<bool> {
  static FmtValue Make(bool v) { return FmtValue::Bool(v); }
  static std::string TypeName() { return "bool"; }
};
template <>
struct FmtTraits<char> {
  static FmtValue Make(char v) { return FmtValue::Int(v, "int32"); }
  static std::string TypeName() { return "int32"; }
};
// `int` is the service's plain integer; 64-bit fields are declared as
// std::int64_t and print their type as int64.
template <>
struct FmtTraits<int> {
  static FmtValue Make(int v) { return FmtValue::Int(v, "int"); }
  static std::string TypeName() { return "int"; }
};
template <>
struct FmtTraits<long> {
  static FmtValue Make(long v) { return FmtValue::Int(v, "int64"); }
  static std::string TypeName() { return "int64"; }
};
template <>
struct FmtTraits<long long> {
  static FmtValue Make(long long v) { return FmtValue::Int(v, "int64"); }
  static std::string TypeName() { return "int64"; }
};
template <>
struct FmtTraits<unsigned> {
  static FmtValue Make(unsigned v) { return FmtValue::Uint(v, "uint"); }
  static std::string TypeName() { return "uint"; }
};
template <>
struct FmtTraits<unsigned long> {
  static FmtValue Make(unsigned long v) { return FmtValue::Uint(v, "uint64"); }
  static std::string TypeName() { return "uint64"; }
};
template <>
struct FmtTraits<unsigned long long> {
  static FmtValue Make(unsigned long long v) { return FmtValue::Uint(v, "uint64"); }
  static std::string TypeName() { return "uint64"; }
};
template <>
struct FmtTraits<double> {
  static FmtValue Make(double v) { return FmtValue::Float(v); }
  static std::string TypeName() { return "float64"; }
};
template <>
struct FmtTraits<float> {
  static FmtValue Make(float v) { return FmtValue::Float(v, "float32"); }
  static std::string TypeName() { return "float32"; }
};
template <>
struct FmtTraits<std::nullptr_t> {
  static FmtValue Make(std::nullptr_t) { return FmtValue::Nil(); }
  static std::string TypeName() { return "<nil>"; }
};
template <>
struct FmtTraits<FmtValue> {
  static FmtValue Make(const FmtValue& v) { return v; }
  static std::string TypeName() { return "interface {}"; }
};

template <class T, class A>
struct FmtTraits<std::vector<T, A>> {
  static FmtValue Make(const std::vector<T, A>& v) {
    std::vector<FmtValue> elems;
    elems.reserve(v.size());
    for (const auto& e : v) elems.push_back(ToFmt(e));
    return FmtValue::List(TypeName(), std::move(elems));
  }
  static std::string TypeName() { return "[]" + FmtTypeName<T>(); }
};

template <class M>
FmtValue MakeFmtMap(const M& m, std::string type) {
  std::vector<FmtValue> keys;
  std::vector<FmtValue> elems;
  keys.reserve(m.size());
  elems.reserve(m.size());
  for (const auto& [k, v] : m) {
    keys.push_back(ToFmt(k));
    elems.push_back(ToFmt(v));
  }
  return FmtValue::Map(std::move(type), std::move(keys), std::move(elems));
}

template <class K, class V, class C, class A>
struct FmtTraits<std::map<K, V, C, A>> {
  static FmtValue Make(const std::map<K, V, C, A>& m) { return MakeFmtMap(m, TypeName()); }
  static std::string TypeName() { return "map[" + FmtTypeName<K>() + "]" + FmtTypeName<V>(); }
};
template <class K, class V, class H, class E, class A>
struct FmtTraits<std::unordered_map<K, V, H, E, A>> {
  static FmtValue Make(const std::unordered_map<K, V, H, E, A>& m) {
    return MakeFmtMap(m, TypeName());
  }
  static std::string TypeName() { return "map[" + FmtTypeName<K>() + "]" + FmtTypeName<V>(); }
};

// An optional value is a reference that may be absent: an absent record prints
// <nil> (or (*pkg.T)(nil) under %#v), a present one prints with its "&".
template <class T>
struct FmtTraits<std::optional<T>> {
  static FmtValue Make(const std::optional<T>& v) {
    if (!v) return FmtValue::Nil(TypeName());
    FmtValue out = ToFmt(*v);
    out.isRef = true;
    out.type = TypeName();
    return out;
  }
  static std::string TypeName() { return "*" + FmtTypeName<T>(); }
};
// An optional list or map is how a record says "this list may be absent": it
// prints as the list or map itself, absent as [] / map[] ([]T(nil) under %#v).
template <class T, class A>
struct FmtTraits<std::optional<std::vector<T, A>>> {
  static FmtValue Make(const std::optional<std::vector<T, A>>& v) {
    if (v) return ToFmt(*v);
    FmtValue out = FmtValue::List(TypeName(), {});
    out.isNil = true;
    return out;
  }
  static std::string TypeName() { return FmtTypeName<std::vector<T, A>>(); }
};
template <class K, class V, class C, class A>
struct FmtTraits<std::optional<std::map<K, V, C, A>>> {
  static FmtValue Make(const std::optional<std::map<K, V, C, A>>& v) {
    if (v) return ToFmt(*v);
    FmtValue out = FmtValue::Map(TypeName(), {}, {});
    out.isNil = true;
    return out;
  }
  static std::string TypeName() { return FmtTypeName<std::map<K, V, C, A>>(); }
};

template <class T>
struct FmtTraits<std::shared_ptr<T>> {
  static FmtValue Make(const std::shared_ptr<T>& v) {
    if (!v) return FmtValue::Nil(TypeName());
    FmtValue out = ToFmt(*v);
    out.isRef = true;
    out.type = TypeName();
    return out;
  }
  static std::string TypeName() { return "*" + FmtTypeName<T>(); }
};

// One directive as read from a format text.
struct ParsedDirective {
  FmtDirective directive;
  // The verb as written: one code point, "%" for a literal percent sign.
  std::string_view verbText;
  // From the "%" to the end of the verb.
  std::size_t length = 0;
};

// Reads the directive that starts at `format[start]` (a "%"); nothing when
// the text ends before its verb.
std::optional<ParsedDirective> ParseDirective(std::string_view format, std::size_t start);

// "%!<verb>(<type>=<value>)": the text of a value its verb cannot print.
std::string MistakeMarker(std::string_view verbText, const FmtValue& arg);

// Renders one value under one directive ("%v" is FmtDirective{}).
std::string FormatValue(const FmtValue& value, const FmtDirective& dir);

// The formatter proper: printf-style `format` filled with already converted
// arguments.
std::string FormatValues(std::string_view format, const std::vector<FmtValue>& args);

// Sprintf("gateway %s (%d)", serial, count).
template <class... Args>
std::string Sprintf(std::string_view format, const Args&... args) {
  return FormatValues(format, std::vector<FmtValue>{ToFmt(args)...});
}

// The default text form of a JSON value in views is %v of its generic form.
// Floats in the shortest form that reads back, with an exponent below 1e-04 and
// from 1e+06 on.
std::string FormatFloatShortest(double v);

// %q of a text: double-quoted with backslash escapes.
std::string Quote(std::string_view s);

}  // namespace norvik::platform
