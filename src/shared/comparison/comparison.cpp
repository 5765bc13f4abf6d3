/*
 * Implements the comparison declared in comparison.h: it loads scalars and nlohmann generic values
 * into a Value, decides deep equality, and words the first difference for IsEqual. IsEqual runs
 * IsEqualAt, which checks for nothing at all, then compares kinds, then walks lists element by
 * element through their Ops tables, then calls A's IsEqualTo when both sides are Equatable, and
 * otherwise uses DeepEqualityAnswer. DeepEqual compares scalars by their stored fields and objects
 * through their Ops tables, and falls back to comparing formatter views with SameFmt. Fields keeps
 * only the first difference reported by its chained checks.
 */
#include "shared/comparison/comparison.h"

#include <nlohmann/json.hpp>

#include "shared/errors/error.h"

namespace norvik::shared::comparison {

using errors::Newf;
using platform::FmtValue;

namespace detail {

namespace {

// A linear scan; KindOfFmt uses it to pass through only the listed integer type names.
bool IsOneOf(std::string_view s, std::initializer_list<std::string_view> names) {
  for (auto n : names) {
    if (s == n) return true;
  }
  return false;
}

// Numbers of a generic value compare by value, whether they were read as
// integers or not.
template <class A, class B>
bool JsonNumbersEqual(const A& a, const B& b) {
  // If either side is a float, both compare as doubles, so 1 read as an integer and 1.0 are equal.
  if (a.is_number_float() || b.is_number_float()) {
    return a.template get<double>() == b.template get<double>();
  }
  if (a.is_number_unsigned() && b.is_number_unsigned()) {
    return a.template get<std::uint64_t>() == b.template get<std::uint64_t>();
  }
  // Example: the signed value -1 and the unsigned value 18446744073709551615 have the same bits,
  // but the sv >= 0 test keeps them unequal.
  if (a.is_number_unsigned() || b.is_number_unsigned()) {
    // One unsigned, one signed: equal only when the signed one is not
    // negative and the magnitudes agree.
    const std::int64_t sv =
        a.is_number_unsigned() ? b.template get<std::int64_t>() : a.template get<std::int64_t>();
    const std::uint64_t uv =
        a.is_number_unsigned() ? a.template get<std::uint64_t>() : b.template get<std::uint64_t>();
    return sv >= 0 && static_cast<std::uint64_t>(sv) == uv;
  }
  return a.template get<std::int64_t>() == b.template get<std::int64_t>();
}

// Objects compare without regard to the order of their keys (ordered_json
// keeps insertion order, which is not part of the value).
template <class A, class B>
bool JsonEqual(const A& a, const B& b, int depth) {
  // Past the depth limit the answer is false, even for identical values; this bounds the
  // recursion.
  if (depth > platform::record::kMaxDepth) return false;
  // Numbers are checked before the type test because integer, unsigned and float are distinct
  // value_t tags, so 1 and 1u would otherwise differ.
  if (a.is_number() && b.is_number()) return JsonNumbersEqual(a, b);
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case nlohmann::json::value_t::null:
      return true;
    case nlohmann::json::value_t::boolean:
      return a.template get<bool>() == b.template get<bool>();
    case nlohmann::json::value_t::string:
      return a.template get_ref<const std::string&>() == b.template get_ref<const std::string&>();
    case nlohmann::json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!JsonEqual(a[i], b[i], depth + 1)) return false;
      }
      return true;
    }
    case nlohmann::json::value_t::object: {
      // Equal sizes plus every key of a found in b with an equal value means the key sets match,
      // because an object's keys are unique.
      if (a.size() != b.size()) return false;
      for (const auto& [key, value] : a.items()) {
        auto it = b.find(key);
        if (it == b.end() || !JsonEqual(value, *it, depth + 1)) return false;
      }
      return true;
    }
    // The remaining tags, such as binary, never compare equal, not even to themselves.
    default:
      return false;
  }
}

template <class J>
const J& JsonOf(const Value& v) {
  // ptr_ points at the node InitJson was given; the cast is right only because the table for J is
  // used solely for J nodes.
  return *static_cast<const J*>(ValueAccess::Ptr(v));
}

template <class J>
bool JsonEqualWith(const Value& a, const Value& b) {
  // b is a generic container too; find out which of the two kinds.
  if (b.Holds<nlohmann::json>()) return JsonEqual(JsonOf<J>(a), JsonOf<nlohmann::json>(b), 0);
  if (b.Holds<nlohmann::ordered_json>()) {
    return JsonEqual(JsonOf<J>(a), JsonOf<nlohmann::ordered_json>(b), 0);
  }
  return false;
}

// The table of a generic container (object or array) of type J.
template <class J>
const Ops* JsonOps() {
  // One table per flavor, built once. Arrays report kind "slice" and objects "map", so IsEqualAt
  // walks only arrays as lists. size is 0 for objects. Both flavors share the element type name
  // "interface {}" and the same array and map type names, so a json and an ordered_json pass the
  // type checks. deepEqual and jsonEqual are one function, so two flavors with different tables
  // still compare. isEqualTo stays null, so generic values are never Equatable.
  static const Ops ops = [] {
    Ops o{};
    o.target = &typeid(J);
    o.isRef = false;
    o.targetPtr = [](const Value& v) { return ValueAccess::Ptr(v); };
    o.kind = [](const Value& v) { return std::string(JsonOf<J>(v).is_array() ? "slice" : "map"); };
    o.typeName = [](const Value& v) {
      return std::string(JsonOf<J>(v).is_array() ? "[]interface {}" : "map[string]interface {}");
    };
    o.fmt = [](const Value& v) { return platform::ToFmt(JsonOf<J>(v)); };
    o.size = [](const Value& v) -> std::size_t {
      return JsonOf<J>(v).is_array() ? JsonOf<J>(v).size() : 0;
    };
    o.elem = [](const Value& v, std::size_t i) { return ValueAccess::Of(JsonOf<J>(v)[i]); };
    o.elemTypeName = [](const Value&) { return std::string("interface {}"); };
    o.deepEqual = &JsonEqualWith<J>;
    o.jsonEqual = &JsonEqualWith<J>;
    return o;
  }();
  return &ops;
}

}  // namespace

// Gives the Go-style kind of a value from its formatter view; OpsFor uses it for types that are
// not lists, maps, references or records. For a Nil value the type text decides: "*X" gives ptr,
// "[]X" slice, "map[" map, empty or "interface {}" invalid, and any other text struct.
std::string KindOfFmt(const FmtValue& v) {
  switch (v.kind) {
    case FmtValue::Kind::Nil:
      if (v.type.starts_with("*")) return "ptr";
      if (v.type.starts_with("[]")) return "slice";
      if (v.type.starts_with("map[")) return "map";
      if (v.type.empty() || v.type == "interface {}") return "invalid";
      return "struct";
    case FmtValue::Kind::String:
      return "string";
    case FmtValue::Kind::Int:
      if (v.isRef) return "ptr";
      // A type name outside the list, such as a named type, falls back to the plain "int".
      return IsOneOf(v.type, {"int", "int8", "int16", "int32", "int64"}) ? v.type : "int";
    case FmtValue::Kind::Uint:
      if (v.isRef) return "ptr";
      return IsOneOf(v.type, {"uint", "uint8", "uint16", "uint32", "uint64"}) ? v.type : "uint";
    case FmtValue::Kind::Float:
      if (v.isRef) return "ptr";
      return v.type == "float32" ? "float32" : "float64";
    case FmtValue::Kind::Bool:
      return v.isRef ? "ptr" : "bool";
    case FmtValue::Kind::List:
      return "slice";
    case FmtValue::Kind::Map:
      return "map";
    case FmtValue::Kind::Record:
      return v.isRef ? "ptr" : "struct";
    case FmtValue::Kind::Custom:
      return v.type.starts_with("*") ? "ptr" : "struct";
  }
  return "invalid";
}

// Kind, type, nil-ness and reference-ness must all match before any payload is looked at.
bool SameFmt(const FmtValue& a, const FmtValue& b) {
  if (a.kind != b.kind || a.type != b.type || a.isNil != b.isNil || a.isRef != b.isRef) {
    return false;
  }
  switch (a.kind) {
    case FmtValue::Kind::Nil:
      return true;
    case FmtValue::Kind::String:
      return a.text == b.text;
    case FmtValue::Kind::Int:
      return a.i == b.i;
    case FmtValue::Kind::Uint:
      return a.u == b.u;
    case FmtValue::Kind::Float:
      return a.f == b.f;
    case FmtValue::Kind::Bool:
      return a.b == b.b;
    case FmtValue::Kind::List:
    case FmtValue::Kind::Map:
    case FmtValue::Kind::Record: {
      // Element and key counts, and a record's field names, must agree before elements are
      // compared.
      if (a.elems.size() != b.elems.size() || a.keys.size() != b.keys.size() ||
          a.fieldNames != b.fieldNames) {
        return false;
      }
      for (std::size_t i = 0; i < a.elems.size(); ++i) {
        if (!SameFmt(a.elems[i], b.elems[i])) return false;
      }
      if (a.kind == FmtValue::Kind::Map) {
        // Entries in any order: look each key of a up in b.
        for (std::size_t i = 0; i < a.keys.size(); ++i) {
          bool found = false;
          for (std::size_t j = 0; j < b.keys.size() && !found; ++j) {
            found = SameFmt(a.keys[i], b.keys[j]) && SameFmt(a.elems[i], b.elems[j]);
          }
          if (!found) return false;
        }
      }
      return true;
    }
    // Custom values are the same when their %#v renderings are identical.
    case FmtValue::Kind::Custom: {
      platform::FmtDirective d;
      d.sharp = true;
      return platform::FormatValue(a, d) == platform::FormatValue(b, d);
    }
  }
  return false;
}

// Both values are redacted before formatting, so a secret never reaches the reason. Pointer kinds
// get their own wording.
Equality DeepEqualityAnswer(const Value& a, const Value& b) {
  if (DeepEqual(a, b)) return Equality::Equal();
  const FmtValue fa = secrets::RedactFmt(a.Fmt());
  const FmtValue fb = secrets::RedactFmt(b.Fmt());
  if (a.Kind() == "ptr") {
    return Equality::Differ(
        Newf("reflect.DeepEquals fails comparing two pointers types %v & %v : \n%#v and \n%#v",
             a.TypeName(), b.TypeName(), fa, fb));
  }
  return Equality::Differ(Newf("reflect.DeepEquals fails comparing types %v & %v : \n%#v and \n%#v",
                               a.TypeName(), b.TypeName(), fa, fb));
}

}  // namespace detail

// Scalars are copied into the Value's fields; text_ is a view into the node's string, so the node
// must outlive the Value. Arrays and objects keep a pointer to the node. Every number becomes
// float64, so a JSON 1 equals a C++ double 1.0 but not a C++ integer, whose Shape is Int.
void Value::InitJson(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::string:
      shape_ = Shape::Text;
      scalarType_ = "string";
      text_ = v.get_ref<const std::string&>();
      return;
    case nlohmann::json::value_t::boolean:
      shape_ = Shape::Bool;
      scalarType_ = "bool";
      bool_ = v.get<bool>();
      return;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // A generic number is a float64, as the service's documents read.
      shape_ = Shape::Float;
      scalarType_ = "float64";
      float_ = v.get<double>();
      return;
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      shape_ = Shape::Object;
      ptr_ = &v;
      ops_ = detail::JsonOps<nlohmann::json>();
      return;
    // A null, or anything else, is Nil, so it equals nothing at all and nullptr.
    default:
      shape_ = Shape::Nil;
      return;
  }
}

// Same as the json overload except for the table, which is what lets JsonEqualWith tell the two
// flavors apart.
void Value::InitJson(const nlohmann::ordered_json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::string:
      shape_ = Shape::Text;
      scalarType_ = "string";
      text_ = v.get_ref<const std::string&>();
      return;
    case nlohmann::json::value_t::boolean:
      shape_ = Shape::Bool;
      scalarType_ = "bool";
      bool_ = v.get<bool>();
      return;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      shape_ = Shape::Float;
      scalarType_ = "float64";
      float_ = v.get<double>();
      return;
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      shape_ = Shape::Object;
      ptr_ = &v;
      ops_ = detail::JsonOps<nlohmann::ordered_json>();
      return;
    default:
      shape_ = Shape::Nil;
      return;
  }
}

// A numeric kind is its type name ("int64", "float32"), so an int and an int64 already differ by
// kind in IsEqualAt.
std::string Value::Kind() const {
  switch (shape_) {
    case Shape::Nil:
      return "invalid";
    case Shape::Text:
      return "string";
    case Shape::Int:
    case Shape::Uint:
    case Shape::Float:
      return std::string(scalarType_);
    case Shape::Bool:
      return "bool";
    case Shape::Object:
      return ops_->kind(*this);
  }
  return "invalid";
}

std::string Value::TypeName() const {
  if (shape_ == Shape::Object) return ops_->typeName(*this);
  if (shape_ == Shape::Nil) return "<nil>";
  return std::string(scalarType_);
}

FmtValue Value::Fmt() const {
  switch (shape_) {
    case Shape::Nil:
      return FmtValue::Nil();
    case Shape::Text:
      return FmtValue::Str(std::string(text_));
    case Shape::Int:
      return FmtValue::Int(int_, std::string(scalarType_));
    case Shape::Uint:
      return FmtValue::Uint(uint_, std::string(scalarType_));
    case Shape::Float:
      return FmtValue::Float(float_, std::string(scalarType_));
    case Shape::Bool:
      return FmtValue::Bool(bool_);
    case Shape::Object:
      return ops_->fmt(*this);
  }
  return FmtValue::Nil();
}

// Order of checks: nil, then type name, then shape. One nil side is unequal, two are equal.
bool DeepEqual(const Value& a, const Value& b) {
  using Shape = Value::Shape;
  if (a.IsNil() || b.IsNil()) return a.IsNil() && b.IsNil();
  if (a.TypeName() != b.TypeName()) return false;
  if (a.shape_ != b.shape_) return false;
  switch (a.shape_) {
    case Shape::Nil:
      return true;
    case Shape::Text:
      return a.text_ == b.text_;
    case Shape::Int:
      return a.int_ == b.int_;
    case Shape::Uint:
      return a.uint_ == b.uint_;
    case Shape::Float:
      return a.float_ == b.float_;
    case Shape::Bool:
      return a.bool_ == b.bool_;
    case Shape::Object:
      break;
  }
  // The same table means the same C++ type, so that type's own deepEqual applies.
  if (a.ops_ == b.ops_) return a.ops_->deepEqual(a, b);
  // Different tables that both have jsonEqual can only be json and ordered_json.
  if (a.ops_->jsonEqual != nullptr && b.ops_->jsonEqual != nullptr) {
    return a.ops_->jsonEqual(a, b);
  }
  // One type reached two ways (an optional and a pointer to one record):
  // compare what they show.
  return detail::SameFmt(a.Fmt(), b.Fmt());
}

namespace {

Equality IsEqualAt(const Value& a, const Value& b, int depth);

// Lists nested deeper than the JSON depth limit are compared as wholes, which
// keeps the recursion bounded on generic values of any shape.
Equality CompareLists(const Value& a, const Value& b, const detail::Ops& oa, const detail::Ops& ob,
                      int depth) {
  // Past the depth limit the whole lists go to DeepEqualityAnswer instead of recursing further.
  if (depth > platform::record::kMaxDepth) return detail::DeepEqualityAnswer(a, b);
  const std::string ta = oa.elemTypeName(a);
  const std::string tb = ob.elemTypeName(b);
  // Element types are compared first, then lengths, then elements.
  if (ta != tb) {
    return Equality::Differ(Newf("slice type of A is %v but slice Type of B is %v", ta, tb));
  }
  const std::size_t na = oa.size(a);
  const std::size_t nb = ob.size(b);
  if (na != nb) {
    return Equality::Differ(Newf("slice  A is length %v but slice B is length %v", na, nb));
  }
  // Stops at the first differing index and wraps the inner reason; a difference without a reason
  // is wrapped as an empty Error.
  for (std::size_t i = 0; i < na; ++i) {
    Equality e = IsEqualAt(oa.elem(a, i), ob.elem(b, i), depth + 1);
    if (!e.equal) {
      Error reason = e.reason ? *e.reason : Error();
      return Equality::Differ(Newf("slice index %v not equal - %v", i, reason));
    }
  }
  return Equality::Equal();
}

Equality IsEqualAt(const Value& a, const Value& b, int depth) {
  if (a.IsNil()) {
    if (b.IsNil()) return Equality::Equal();
    return Equality::Differ(Newf("A is nil but b is not"));
  }
  if (b.IsNil()) return Equality::Differ(Newf("A is not nil but b is nil"));
  const std::string ka = a.Kind();
  const std::string kb = b.Kind();
  if (ka != kb) {
    return Equality::Differ(Newf("kind of A is %v but kind of B is %v", ka, kb));
  }
  // Scalars and generic scalars have no table, so these may be null.
  const detail::Ops* oa = ValueAccess::OpsOf(a);
  const detail::Ops* ob = ValueAccess::OpsOf(b);
  // Lists take this path only when both tables provide size. JSON objects have kind "map" and skip
  // it.
  if (ka == "slice" && oa != nullptr && ob != nullptr && oa->size != nullptr &&
      ob->size != nullptr) {
    return CompareLists(a, b, *oa, *ob, depth);
  }
  // A's table decides, including when A is an absent reference: its isEqualTo then answers from
  // B's side.
  if (a.IsEquatable() && b.IsEquatable()) return oa->isEqualTo(a, b);
  return detail::DeepEqualityAnswer(a, b);
}

}  // namespace

// Recursion depth starts at 0 for the list depth limit.
Equality IsEqual(const Value& a, const Value& b) { return IsEqualAt(a, b, 0); }

// The other value is redacted before it fills the format.
Equality WrongType(std::string_view format, const Value& other) {
  return Equality::Differ(Newf(format, secrets::RedactFmt(other.Fmt())));
}

// Only the first failure is recorded; once answer_ is set, later checks change nothing.
Fields& Fields::Check(bool equal, std::string_view message) {
  if (!answer_ && !equal) answer_ = Equality::Differ(Newf(message));
  return *this;
}

// Once a difference is known, IsEqual is skipped altogether, which keeps the first reason.
Fields& Fields::General(const Value& a, const Value& b, std::string_view format) {
  if (answer_) return *this;
  Equality e = IsEqual(a, b);
  if (!e.equal) {
    Error reason = e.reason ? *e.reason : Error();
    answer_ = Equality::Differ(Newf(format, reason));
  }
  return *this;
}

Fields& Fields::General(const Value& a, const Value& b) {
  if (answer_) return *this;
  Equality e = IsEqual(a, b);
  // The whole answer is kept, so the inner reason passes through unchanged.
  if (!e.equal) answer_ = std::move(e);
  return *this;
}

}  // namespace norvik::shared::comparison
