/*
 * Turns generic nlohmann values into three forms: a JsonWriter stream, an emptiness verdict, and
 * the FmtValue tree that FormatValue prints. Each helper is a template, so the plain and ordered
 * JSON kinds share one path and the public overloads below only pick the type. Writing stops
 * descending once the writer has failed, and formatting cuts nesting at kMaxDepth, so both
 * recursions stay bounded.
 */
#include "platform/json_value.h"

#include <nlohmann/json.hpp>

#include "platform/json_writer.h"

namespace norvik::platform::record {

namespace {

// Each case emits exactly one value; the unsupported kinds write null before failing the writer,
// so the slot in the enclosing array or object still holds a value.
template <class J>
void WriteGeneric(JsonWriter& w, const J& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      w.Null();
      return;
    case nlohmann::json::value_t::boolean:
      w.Bool(v.template get<bool>());
      return;
    case nlohmann::json::value_t::number_integer:
      w.Int(v.template get<std::int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      w.Uint(v.template get<std::uint64_t>());
      return;
    case nlohmann::json::value_t::number_float:
      w.Double(v.template get<double>());
      return;
    case nlohmann::json::value_t::string:
      w.String(v.template get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::array:
      w.BeginArray();
      for (const auto& e : v) {
        // The writer refuses to open a level beyond kMaxDepth; stopping here
        // keeps the recursion bounded too.
        if (w.failed()) break;
        WriteGeneric(w, e);
      }
      // EndArray runs even after a failure, pairing with the BeginArray above.
      w.EndArray();
      return;
    case nlohmann::json::value_t::object:
      w.BeginObject();
      // items() yields nlohmann::json keys in ascending order and ordered_json keys in insertion
      // order, which fixes the key order of the output.
      for (const auto& [key, e] : v.items()) {
        if (w.failed()) break;
        w.Key(key);
        WriteGeneric(w, e);
      }
      w.EndObject();
      return;
    case nlohmann::json::value_t::binary:
      w.Null();
      w.Fail(Error("json: unsupported value: binary data"));
      return;
    case nlohmann::json::value_t::discarded:
      w.Null();
      w.Fail(Error("json: unsupported value: discarded value"));
      return;
  }
}

template <class J>
bool IsEmptyGeneric(const J& v) {
  // null, {} and [] count as empty; "", 0 and false do not.
  return v.is_null() || ((v.is_object() || v.is_array()) && v.empty());
}

// A null is an interface {} holding nothing, which %#v shows as
// interface {}(nil). Nesting beyond kMaxDepth is cut short to bound recursion.
template <class J>
FmtValue GenericFmt(const J& v, int depth) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return FmtValue::Nil("interface {}");
    case nlohmann::json::value_t::boolean:
      return FmtValue::Bool(v.template get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // All three number kinds become a double, so an integer 3 prints as 3, and a uint64 above
      // 2^53 can lose its low digits.
      return FmtValue::Float(v.template get<double>());
    case nlohmann::json::value_t::string:
      return FmtValue::Str(v.template get<std::string>());
    case nlohmann::json::value_t::array: {
      std::vector<FmtValue> elems;
      if (depth < kMaxDepth) {
        elems.reserve(v.size());
        for (const auto& e : v) elems.push_back(GenericFmt(e, depth + 1));
      } else {
        // At the depth limit an array shows a single "..." element instead of its contents.
        elems.push_back(FmtValue::Str("..."));
      }
      return FmtValue::List("[]interface {}", std::move(elems));
    }
    case nlohmann::json::value_t::object: {
      std::vector<FmtValue> keys;
      std::vector<FmtValue> elems;
      // Past the depth limit an object becomes an empty map, with no marker, unlike an array.
      if (depth < kMaxDepth) {
        keys.reserve(v.size());
        elems.reserve(v.size());
        for (const auto& [key, e] : v.items()) {
          keys.push_back(FmtValue::Str(key));
          elems.push_back(GenericFmt(e, depth + 1));
        }
      }
      return FmtValue::Map("map[string]interface {}", std::move(keys), std::move(elems));
    }
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      break;
  }
  // Binary and discarded values print as nil, the same as null.
  return FmtValue::Nil("interface {}");
}

}  // namespace

void WriteJsonValue(JsonWriter& w, const nlohmann::json& v) { WriteGeneric(w, v); }
void WriteJsonValue(JsonWriter& w, const nlohmann::ordered_json& v) { WriteGeneric(w, v); }

bool JsonIsEmpty(const nlohmann::json& v) { return IsEmptyGeneric(v); }
bool JsonIsEmpty(const nlohmann::ordered_json& v) { return IsEmptyGeneric(v); }

std::string DefaultText(const nlohmann::json& v) {
  // Formatting starts at depth 0, so kMaxDepth counts levels from this value down.
  return FormatValue(GenericFmt(v, 0), FmtDirective{});
}
std::string DefaultText(const nlohmann::ordered_json& v) {
  return FormatValue(GenericFmt(v, 0), FmtDirective{});
}

}  // namespace norvik::platform::record

namespace norvik::platform {

FmtValue FmtTraits<nlohmann::json>::Make(const nlohmann::json& v) {
  return record::GenericFmt(v, 0);
}
FmtValue FmtTraits<nlohmann::ordered_json>::Make(const nlohmann::ordered_json& v) {
  return record::GenericFmt(v, 0);
}

}  // namespace norvik::platform
