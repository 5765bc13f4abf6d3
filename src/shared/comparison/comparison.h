// Structural comparison: whether a stored, requested or reported value has
// changed, with the first difference explained in words.
//
// IsEqual(a, b) compares any two values. A record supplies its own comparison
// by being Equatable: it has a member
//
//   comparison::Equality IsEqualTo(const comparison::Value& other) const;
//
// where Value is any other value (of any type, possibly absent). IsEqual uses
// it whenever both sides are Equatable; records compare their fields with it.
//
// The record pattern. Every record's IsEqualTo does, in order:
//   1. other is not this record type: the record's wrong-type message, filled
//      with the other value (its %T or %+v, as the message says);
//   2. other is an absent reference: "comparing a non-nil with a nil: %+v";
//   3. the fields in their listed order; the first difference ends the
//      comparison with its message;
//   4. otherwise equal.
// Expect() does steps 1 and 2, Fields does step 3:
//
//   struct NMIPv4 {
//     std::vector<std::string> Addresses;
//     std::string Method;
//     std::optional<bool> MayFail;
//     ...
//     static constexpr std::string_view kWrongTypeFormat =
//         "comparing pointer of configs.NMIPv4 to non-configs.NMIPv4: %T";
//
//     comparison::Equality IsEqualTo(const comparison::Value& other) const {
//       auto [b, answer] = comparison::Expect(*this, other);
//       if (b == nullptr) return answer;
//       return comparison::Fields()
//           .Check(comparison::SameEntries(Addresses, b->Addresses),
//                  "addresses configurations for IPv4 don't match")
//           .Check(Method == b->Method, "method configurations for IPv4 don't match")
//           .Check(MayFail == b->MayFail, "may fail configurations for IPv4 don't match")
//           .Result();
//     }
//   };
//
// Other forms of step 3: Values(a, b, "... %s, %s") fills the message with
// both values; General(a, b, "... : %s") compares with IsEqual and fills the
// message with its reason; General(a, b) returns IsEqual's reason unchanged;
// Optional(a, b, "... %s") does the absent-reference check of two optional
// records (its message returned unchanged) before the general comparison;
// Then(fn) runs any other comparison. The wrong-type message can also be given
// to Expect directly instead of declaring kWrongTypeFormat.
//
// A record is the same record type whether the other value holds it by value,
// in a std::optional, a pointer or a std::shared_ptr. An absent A (an empty
// optional compared through IsEqual) cannot run its IsEqualTo: it is equal to
// another absent one, answers "comparing nil with a non-nil: %+v" for a
// present one, and its kWrongTypeFormat message for a value of another type.
//
// Every value that a message prints in full passes through the redaction of
// shared/secrets first, so no secret reaches a reason.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/format.h"
#include "platform/json_value.h"
#include "platform/record.h"
#include "shared/errors/error.h"
#include "shared/secrets/redactor.h"

namespace norvik::shared::comparison {

// The answer of a comparison: equal, or not with the reason. ComparingNilValues
// also answers "not equal, no reason" for two present references, meaning that
// their fields are to be compared next.
struct Equality {
  bool equal = true;
  std::optional<Error> reason;

  static Equality Equal() { return {}; }
  static Equality Differ(Error reason) { return {false, std::move(reason)}; }
  // The reason's message, or "" when there is none.
  std::string ReasonText() const { return reason ? reason->Message() : std::string(); }
};

class Value;

// A record that compares itself with another value.
template <class T>
concept Equatable = requires(const T& a, const Value& b) {
  { a.IsEqualTo(b) } -> std::same_as<Equality>;
};

namespace detail {

// What Value needs of the type it refers to. One table per C++ type.
struct Ops {
  // The Go-style kind name: "struct", "ptr", "slice", "map", ...
  std::string (*kind)(const Value& v);
  // The %T text.
  std::string (*typeName)(const Value& v);
  platform::FmtValue (*fmt)(const Value& v);
  // The record (or other value) this value is or refers to: itself for a
  // value, the referent (null when absent) for a reference.
  const std::type_info* target;
  const void* (*targetPtr)(const Value& v);
  bool isRef;
  // Lists: element count, element and element type name; null otherwise.
  std::size_t (*size)(const Value& v);
  Value (*elem)(const Value& v, std::size_t i);
  std::string (*elemTypeName)(const Value& v);
  // Deep equality with another value of the same C++ type.
  bool (*deepEqual)(const Value& a, const Value& b);
  // The generic values: deep equality across json and ordered_json.
  bool (*jsonEqual)(const Value& a, const Value& b);
  // Equatable referents: the record's IsEqualTo (absent referents included).
  Equality (*isEqualTo)(const Value& a, const Value& b);
};

template <class T>
const Ops* OpsFor();

}  // namespace detail

// Any value, seen through what comparison needs: its kind, type, shape, form
// in messages and, for records, the record itself. A Value refers to the value
// it was made from, which must outlive it; it is made implicitly at a call:
// IsEqual(a.Settings, b.Settings), record.IsEqualTo(other).
class Value {
 public:
  // Nothing at all (not an absent reference of some type).
  Value() = default;
  Value(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)

  template <class T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, Value>)
      Value(const T& v) {  // NOLINT(google-explicit-constructor)
    Init(v);
  }

  // Nothing at all (also a JSON null inside a generic value).
  bool IsNil() const { return shape_ == Shape::Nil; }
  // "string", "int", "int64", "float64", "bool", "struct", "ptr", "slice",
  // "map", or "invalid" for nothing at all.
  std::string Kind() const;
  // The %T text ("<nil>" for nothing at all).
  std::string TypeName() const;
  // The value as the formatter sees it.
  platform::FmtValue Fmt() const;

  // Whether this is a T, held by value or by a reference (absent or not).
  template <class T>
  bool Holds() const {
    return ops_ != nullptr && *ops_->target == typeid(T);
  }
  // That T; null when it is not a T or an absent reference.
  template <class T>
  const T* Get() const {
    if (!Holds<T>()) return nullptr;
    return static_cast<const T*>(ops_->targetPtr(*this));
  }
  // A reference (optional, pointer) that refers to nothing.
  bool IsAbsentRef() const {
    return ops_ != nullptr && ops_->isRef && ops_->targetPtr(*this) == nullptr;
  }
  bool IsEquatable() const { return ops_ != nullptr && ops_->isEqualTo != nullptr; }

 private:
  friend Equality IsEqual(const Value& a, const Value& b);
  friend bool DeepEqual(const Value& a, const Value& b);
  friend struct ValueAccess;

  enum class Shape : std::uint8_t { Nil, Text, Int, Uint, Float, Bool, Object };

  template <class T>
  void Init(const T& v);
  void InitJson(const nlohmann::json& v);
  void InitJson(const nlohmann::ordered_json& v);

  Shape shape_ = Shape::Nil;
  std::string_view scalarType_;  // the %T text of a scalar
  std::string_view text_;
  std::int64_t int_ = 0;
  std::uint64_t uint_ = 0;
  double float_ = 0;
  bool bool_ = false;
  const void* ptr_ = nullptr;
  const detail::Ops* ops_ = nullptr;
};

// General comparison, in this order: nothing at all on either side; different
// kinds; two lists (element types, lengths, then elements in order); two
// Equatable values (A's IsEqualTo with B); otherwise deep structural equality
// (an absent list differs from an empty one inside records, two absent
// references of one type are equal). Generic values (nlohmann::json and
// ordered_json) compare as the service's documents do: objects without regard
// to key order, numbers by value, a null as nothing at all; parts nested
// deeper than the JSON depth limit of the record tables never compare equal.
Equality IsEqual(const Value& a, const Value& b);

// Deep structural equality alone, without reasons.
bool DeepEqual(const Value& a, const Value& b);

// The form in which a record given by reference prints (with its "&"),
// redacted for a message.
template <class T>
platform::FmtValue ReferenceFmt(const T& v) {
  platform::FmtValue out = secrets::Redacted(v);
  out.isRef = true;
  if (out.kind != platform::FmtValue::Kind::Custom) out.type = "*" + platform::FmtTypeName<T>();
  return out;
}

// Absent references: both absent are equal (true, no reason); both present
// answer (false, no reason): their fields are to be compared next; one absent
// answers "comparing a non-nil with a nil: %+v" with A, or "comparing nil with
// a non-nil: %+v" with B.
template <class T>
Equality ComparingNilValues(const T* a, const T* b) {
  if (a == nullptr && b == nullptr) return Equality::Equal();
  if (a != nullptr && b != nullptr) return Equality{false, std::nullopt};
  if (a != nullptr) {
    return Equality::Differ(errors::Newf("comparing a non-nil with a nil: %+v", ReferenceFmt(*a)));
  }
  return Equality::Differ(errors::Newf("comparing nil with a non-nil: %+v", ReferenceFmt(*b)));
}
template <class T>
Equality ComparingNilValues(const std::optional<T>& a, const std::optional<T>& b) {
  return ComparingNilValues(a ? &*a : nullptr, b ? &*b : nullptr);
}
template <class T>
Equality ComparingNilValues(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  return ComparingNilValues(a.get(), b.get());
}

// The wrong-type message of a record, filled with the other value (redacted).
Equality WrongType(std::string_view format, const Value& other);

// Steps 1 and 2 of the record pattern: `other` when it is a present T,
// otherwise null and the answer to return.
template <class T>
struct Counterpart {
  const T* other = nullptr;
  Equality answer;
};

template <class T>
Counterpart<T> Expect(const T& self, const Value& other, std::string_view wrongTypeFormat) {
  if (!other.Holds<T>()) return {nullptr, WrongType(wrongTypeFormat, other)};
  const T* b = other.Get<T>();
  if (b == nullptr) return {nullptr, ComparingNilValues<T>(&self, nullptr)};
  return {b, Equality::Equal()};
}

template <class T>
requires requires { T::kWrongTypeFormat; }
Counterpart<T> Expect(const T& self, const Value& other) {
  return Expect(self, other, T::kWrongTypeFormat);
}

// Whether two lists hold the same entries in any order, each entry as many
// times in one as in the other: [a b] and [b a] are the same, [a b] and [a a]
// are not (a check that only looks up B's entries in A would take them for
// the same list).
template <class T>
bool SameEntries(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  if constexpr (std::totally_ordered<T>) {
    // Sorted copies keep long lists linear-logarithmic.
    std::vector<T> sa = a;
    std::vector<T> sb = b;
    std::sort(sa.begin(), sa.end());
    std::sort(sb.begin(), sb.end());
    return sa == sb;
  } else {
    return std::is_permutation(a.begin(), a.end(), b.begin(), b.end());
  }
}
template <class T>
bool SameEntries(const std::optional<std::vector<T>>& a, const std::optional<std::vector<T>>& b) {
  static const std::vector<T> kNone;
  return SameEntries(a ? *a : kNone, b ? *b : kNone);
}

// Step 3 of the record pattern: fields compared in order until the first
// difference, which becomes the answer. Once a difference is found the later
// comparisons are skipped.
class Fields {
 public:
  // A comparison the record made itself; `message` has no verbs.
  Fields& Check(bool equal, std::string_view message);

  // Two values compared with ==; a difference fills `format` with A and B,
  // redacted.
  template <class X, class Y>
  Fields& Values(const X& a, const Y& b, std::string_view format) {
    if (!answer_ && !(a == b)) {
      answer_ = Equality::Differ(errors::Newf(format, secrets::Redacted(a), secrets::Redacted(b)));
    }
    return *this;
  }

  // General comparison; a difference fills the one verb of `format` with the
  // reason.
  Fields& General(const Value& a, const Value& b, std::string_view format);
  // General comparison; a difference is answered with its reason unchanged.
  Fields& General(const Value& a, const Value& b);

  // Two optional records: the absent-reference check first (both absent are
  // equal, one absent ends with its message), then the general comparison.
  template <class T>
  Fields& Optional(const std::optional<T>& a, const std::optional<T>& b, std::string_view format) {
    if (answer_) return *this;
    Equality nil = ComparingNilValues(a, b);
    if (nil.equal) return *this;
    if (nil.reason) {
      answer_ = std::move(nil);
      return *this;
    }
    return General(*a, *b, format);
  }

  // Any other comparison, run only while no difference is known: `compare()`
  // returns an Equality; a false answer ends the comparison with it.
  template <class F>
  Fields& Then(F&& compare) {
    if (!answer_) {
      Equality e = std::forward<F>(compare)();
      if (!e.equal) answer_ = std::move(e);
    }
    return *this;
  }

  bool Decided() const { return answer_.has_value(); }
  // The first difference, or equal.
  Equality Result() const { return answer_ ? *answer_ : Equality::Equal(); }

 private:
  std::optional<Equality> answer_;
};

// ---- how Value takes in each kind of C++ value --------------------------------

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Elem = T;
};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Inner = T;
};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
  using Inner = T;
};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};

// Lists and maps that may be absent.
template <class T>
struct IsOptionalVector : std::false_type {};
template <class T, class A>
struct IsOptionalVector<std::optional<std::vector<T, A>>> : std::true_type {
  using Elem = T;
};
template <class T>
struct IsOptionalMap : std::false_type {};
template <class T>
requires IsMap<T>::value struct IsOptionalMap<std::optional<T>> : std::true_type {
};

template <class T>
inline constexpr bool kIsJson =
    std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>;

template <class T>
inline constexpr bool kIsText = std::is_same_v<T, std::string> ||
                                std::is_same_v<T, std::string_view> ||
                                std::is_same_v<T, const char*> || std::is_same_v<T, char*> ||
                                (std::is_array_v<T> &&
                                 std::is_same_v<std::remove_extent_t<T>, char>);

// What a value refers to: the referent of a reference, the value otherwise.
template <class T>
struct Target {
  using Type = T;
  static constexpr bool kIsRef = false;
  static const T* Of(const T& v) { return &v; }
};
template <class T>
requires(IsOptional<T>::value && !IsOptionalVector<T>::value &&
         !IsOptionalMap<T>::value) struct Target<T> {
  using Type = typename IsOptional<T>::Inner;
  static constexpr bool kIsRef = true;
  static const Type* Of(const T& v) { return v ? &*v : nullptr; }
};
template <class T>
struct Target<T*> {
  using Type = std::remove_cv_t<T>;
  static constexpr bool kIsRef = true;
  static const Type* Of(T* const& v) { return v; }
};
template <class T>
struct Target<std::shared_ptr<T>> {
  using Type = std::remove_cv_t<T>;
  static constexpr bool kIsRef = true;
  static const Type* Of(const std::shared_ptr<T>& v) { return v.get(); }
};

std::string KindOfFmt(const platform::FmtValue& v);
bool SameFmt(const platform::FmtValue& a, const platform::FmtValue& b);
// Deep structural equality of a and b as an answer with its message.
Equality DeepEqualityAnswer(const Value& a, const Value& b);

}  // namespace detail

// Gives the Ops tables access to a Value's referent.
struct ValueAccess {
  static const void* Ptr(const Value& v) { return v.ptr_; }
  static const detail::Ops* OpsOf(const Value& v) { return v.ops_; }
  template <class T>
  static Value Of(const T& v) {
    return Value(v);
  }
};

namespace detail {

template <class T>
const Ops* OpsFor() {
  using Tgt = Target<T>;
  using R = typename Tgt::Type;
  static const Ops ops = [] {
    Ops o{};
    o.target = &typeid(R);
    o.isRef = Tgt::kIsRef;
    o.targetPtr = [](const Value& v) -> const void* {
      return Tgt::Of(*static_cast<const T*>(ValueAccess::Ptr(v)));
    };
    if constexpr (std::is_pointer_v<T>) {
      // A plain pointer prints like an optional record.
      o.typeName = [](const Value&) { return "*" + platform::FmtTypeName<R>(); };
      o.fmt = [](const Value& v) {
        const R* p = *static_cast<const T*>(ValueAccess::Ptr(v));
        return platform::ToFmt(p != nullptr ? std::optional<R>(*p) : std::optional<R>());
      };
    } else {
      o.typeName = [](const Value&) { return platform::FmtTypeName<T>(); };
      o.fmt = [](const Value& v) {
        return platform::ToFmt(*static_cast<const T*>(ValueAccess::Ptr(v)));
      };
    }
    if constexpr (IsVector<T>::value || IsOptionalVector<T>::value) {
      o.kind = [](const Value&) { return std::string("slice"); };
      o.size = [](const Value& v) -> std::size_t {
        const T& x = *static_cast<const T*>(ValueAccess::Ptr(v));
        if constexpr (IsOptional<T>::value) {
          return x ? x->size() : 0;
        } else {
          return x.size();
        }
      };
      o.elem = [](const Value& v, std::size_t i) {
        const T& x = *static_cast<const T*>(ValueAccess::Ptr(v));
        if constexpr (IsOptional<T>::value) {
          return ValueAccess::Of((*x)[i]);
        } else {
          return ValueAccess::Of(x[i]);
        }
      };
      o.elemTypeName = [](const Value&) {
        if constexpr (IsOptional<T>::value) {
          return platform::FmtTypeName<typename IsOptionalVector<T>::Elem>();
        } else {
          return platform::FmtTypeName<typename IsVector<T>::Elem>();
        }
      };
    } else if constexpr (IsMap<T>::value || IsOptionalMap<T>::value) {
      o.kind = [](const Value&) { return std::string("map"); };
    } else if constexpr (Tgt::kIsRef) {
      o.kind = [](const Value&) { return std::string("ptr"); };
    } else if constexpr (platform::record::Record<T>) {
      o.kind = [](const Value&) { return std::string("struct"); };
    } else {
      o.kind = [](const Value& v) { return KindOfFmt(v.Fmt()); };
    }
    if constexpr (std::is_pointer_v<T> || IsSharedPtr<T>::value) {
      // References are equal when they refer to equal values.
      o.deepEqual = [](const Value& a, const Value& b) {
        const R* pa = Tgt::Of(*static_cast<const T*>(ValueAccess::Ptr(a)));
        const R* pb = Tgt::Of(*static_cast<const T*>(ValueAccess::Ptr(b)));
        if (pa == nullptr || pb == nullptr) return pa == pb;
        if constexpr (std::equality_comparable<R>) {
          return *pa == *pb;
        } else {
          return SameFmt(platform::ToFmt(*pa), platform::ToFmt(*pb));
        }
      };
    } else if constexpr (std::equality_comparable<T>) {
      o.deepEqual = [](const Value& a, const Value& b) {
        return *static_cast<const T*>(ValueAccess::Ptr(a)) ==
               *static_cast<const T*>(ValueAccess::Ptr(b));
      };
    } else {
      o.deepEqual = [](const Value& a, const Value& b) { return SameFmt(a.Fmt(), b.Fmt()); };
    }
    if constexpr (Equatable<R>) {
      o.isEqualTo = [](const Value& a, const Value& b) -> Equality {
        const R* self = a.Get<R>();
        if (self != nullptr) return self->IsEqualTo(b);
        // An absent record: the other side decides.
        if (b.Holds<R>()) return ComparingNilValues<R>(nullptr, b.Get<R>());
        if constexpr (requires { R::kWrongTypeFormat; }) {
          return WrongType(R::kWrongTypeFormat, b);
        } else {
          return DeepEqualityAnswer(a, b);
        }
      };
    }
    return o;
  }();
  return &ops;
}

}  // namespace detail

template <class T>
void Value::Init(const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (detail::kIsText<U>) {
    shape_ = Shape::Text;
    scalarType_ = "string";
    if constexpr (std::is_pointer_v<U>) {
      text_ = v != nullptr ? std::string_view(v) : std::string_view();
    } else {
      text_ = std::string_view(v);
    }
  } else if constexpr (std::is_same_v<U, bool>) {
    shape_ = Shape::Bool;
    scalarType_ = "bool";
    bool_ = v;
  } else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, char>) {
    scalarType_ = platform::record::IntegerTypeName<U>();
    if constexpr (std::is_signed_v<U>) {
      shape_ = Shape::Int;
      int_ = v;
    } else {
      shape_ = Shape::Uint;
      uint_ = v;
    }
  } else if constexpr (std::is_floating_point_v<U>) {
    shape_ = Shape::Float;
    scalarType_ = std::is_same_v<U, float> ? "float32" : "float64";
    float_ = static_cast<double>(v);
  } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
    shape_ = Shape::Nil;
  } else if constexpr (detail::kIsJson<U>) {
    InitJson(v);
  } else {
    shape_ = Shape::Object;
    ptr_ = &v;
    ops_ = detail::OpsFor<U>();
  }
}

}  // namespace norvik::shared::comparison
