// Generic JSON values (nlohmann::json, nlohmann::ordered_json) inside records
// and messages.
//
// Only the forward declarations of nlohmann/json are pulled in here: record.h,
// which includes this header, is read by most of the program, and the full
// library header is expensive to compile. Code that builds or inspects
// generic values includes <nlohmann/json.hpp> itself.
//
// In messages a generic value prints as its dynamically typed form: objects as
// map[string]interface {} with sorted keys, arrays as []interface {}, every
// number as a float64 (1, 2.5, 1e+06), null as <nil> (interface {}(nil) under
// %#v).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/format.h"

namespace norvik::platform::record {

class JsonWriter;

// Writes a generic value: objects of nlohmann::json in ascending key order,
// objects of ordered_json in their own order. Fails the writer on NaN,
// infinities, binary values and nesting beyond kMaxDepth.
void WriteJsonValue(JsonWriter& w, const nlohmann::json& v);
void WriteJsonValue(JsonWriter& w, const nlohmann::ordered_json& v);

// A generic value counts as empty for Omit::Empty when it is null, an empty
// object or an empty array.
bool JsonIsEmpty(const nlohmann::json& v);
bool JsonIsEmpty(const nlohmann::ordered_json& v);

// The default text form of a JSON value in views: %v of its generic form (text
// unchanged, numbers as floats, true/false, <nil>, [a b], map[k:v ...]).
std::string DefaultText(const nlohmann::json& v);
std::string DefaultText(const nlohmann::ordered_json& v);

}  // namespace norvik::platform::record

namespace norvik::platform {

template <>
struct FmtTraits<nlohmann::json> {
  static FmtValue Make(const nlohmann::json& v);
  static std::string TypeName() { return "interface {}"; }
};

template <>
struct FmtTraits<nlohmann::ordered_json> {
  static FmtValue Make(const nlohmann::ordered_json& v);
  static std::string TypeName() { return "interface {}"; }
};

}  // namespace norvik::platform
