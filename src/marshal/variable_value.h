// The value of a configuration variable: any one JSON value.
//
// Values travel between the command line, the service and the views without
// the client needing to understand them, so a value keeps exactly what it was
// given: every number keeps the digits it was written with (an integer beyond
// 2^53, or beyond 64 bits, is never rounded through a double), texts keep their
// characters, and objects are held with their keys in ascending order (a key
// given twice keeps its last value), which is also how they are written.
//
// Parsing is strict JSON: one value, no trailing text, no leading zeros, no
// "+", no NaN, valid UTF-8, nesting no deeper than the record tables accept.
// The value lives behind a shared immutable tree, so copies are cheap and the
// JSON libraries stay out of this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/errors/error.h"

namespace norvik::marshal {

class VariableValue {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };
  struct Node;

  // JSON null.
  VariableValue() = default;

  // The one JSON value in `text`; anything else fails with the parser's error.
  static Result<VariableValue> Parse(std::string_view text);
  // A JSON text value.
  static VariableValue FromString(std::string text);

  Kind kind() const;
  bool IsNull() const { return kind() == Kind::Null; }
  // The text of a JSON text value; null for any other kind.
  const std::string* AsString() const;

  // The compact JSON text: objects with sorted keys, numbers as written.
  std::string Json() const;
  // The default text form of the views: a text unchanged, numbers as the
  // double they stand for in shortest form (1e+06), true or false, <nil>,
  // [a b] and map[k:v ...].
  std::string DefaultText() const;
  // The name of the value's kind as the service's tools print it: "float64",
  // "string", "bool", "map[string]interface {}", "[]interface {}" or "<nil>".
  std::string TypeName() const;

  bool operator==(const VariableValue& other) const;

  // In messages a value prints as a generic JSON value does.
  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "interface {}"; }

  const Node* root() const { return root_.get(); }

 private:
  explicit VariableValue(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
  friend struct VariableValueAccess;

  // Null when the value is JSON null.
  std::shared_ptr<const Node> root_;
};

}  // namespace norvik::marshal

namespace norvik::platform::record {

template <>
struct Codec<marshal::VariableValue> {
  // A value nested near the depth limit cannot be written inside records
  // that add their own levels.
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const marshal::VariableValue& v);
  // JSON null gives the null value (it does not leave the field unchanged).
  static bool Decode(Cursor& c, marshal::VariableValue& v);
  static bool IsEmpty(const marshal::VariableValue& v) { return v.IsNull(); }
  static std::string TypeName() { return "interface {}"; }
};

}  // namespace norvik::platform::record
