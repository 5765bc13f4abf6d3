// Generic values: a JSON value of any shape read into nlohmann's types, for
// the fields whose content no record declares.
#include <charconv>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/record_decoding.h"

namespace norvik::platform::record {

namespace {

// Sets a member of a generic object; the last occurrence of a key wins.
void PutMember(nlohmann::json::object_t& obj, std::string_view key, nlohmann::json&& v,
               std::unordered_map<std::string, std::size_t>&) {
  // nlohmann::json keeps its members in a std::map, so a lookup is already logarithmic and the
  // index goes unused here.
  obj.insert_or_assign(std::string(key), std::move(v));
}

// ordered_json looks keys up linearly; past a few dozen members an index keeps
// an object with many keys from taking quadratic time.
void PutMember(nlohmann::ordered_json::object_t& obj, std::string_view key,
               nlohmann::ordered_json&& v, std::unordered_map<std::string, std::size_t>& index) {
  using Container = nlohmann::ordered_json::object_t::Container;
  // Below 32 members a linear scan is cheap, and no index is built.
  constexpr std::size_t kIndexFrom = 32;
  if (obj.size() < kIndexFrom) {
    for (auto& member : obj) {
      if (member.first == key) {
        member.second = std::move(v);
        return;
      }
    }
    obj.Container::emplace_back(std::string(key), std::move(v));
    return;
  }
  // Members are reached by position through the underlying vector, the positions that the index
  // stores.
  Container& members = obj;
  // The index is built once, when the object first has 32 members, and covers all of them. After
  // that, each new key enters it with the position it is about to take. For example, with 32
  // members the next new key maps to 32 and is then appended at 32.
  if (index.empty()) {
    for (std::size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
  }
  auto [it, inserted] = index.emplace(std::string(key), members.size());
  // A repeated key keeps the position of its first occurrence and takes the new value.
  if (!inserted) {
    members[it->second].second = std::move(v);
    return;
  }
  // Appending through Container skips ordered_map's own search for the key, which the index has
  // already done.
  obj.Container::emplace_back(std::string(key), std::move(v));
}

// Declared ahead because AppendElement and ReadGeneric call each other for nested arrays.
template <class J>
bool ReadGeneric(Cursor& c, J& out);

// Reads one element onto the end of the array `result`.
template <class J>
bool AppendElement(Cursor& child, void* result) {
  J element;
  // On failure the partly built array is dropped by the caller, and `out` is left untouched.
  if (!ReadGeneric(child, element)) return false;
  static_cast<J*>(result)->push_back(std::move(element));
  return true;
}

template <class J>
bool ReadGeneric(Cursor& c, J& out) {
  DecodeState& s = *c.state;
  od::json_type type{};
  if (auto e = c.Visit([](auto& v) { return v.type(); }).get(type)) return SyntaxError(s, e);
  switch (type) {
    case od::json_type::object: {
      od::object obj;
      if (auto e = c.Visit([](auto& v) { return v.get_object(); }).get(obj)) {
        return SyntaxError(s, e);
      }
      // Enter bounds the nesting depth before any member is read.
      if (!Enter(s)) return false;
      J result = J::object();
      auto& members = result.template get_ref<typename J::object_t&>();
      std::unordered_map<std::string, std::size_t> index;
      for (auto r : obj) {
        od::field f;
        if (auto e = std::move(r).get(f)) return SyntaxError(s, e);
        std::string_view key;
        // The key is copied into `name` because reading the member value can reuse keyScratch for
        // nested keys.
        if (!StringAt(s, f.key().raw(), key, s.keyScratch)) return false;
        const std::string name(key);
        Cursor child(s, f.value());
        J member;
        if (!ReadGeneric(child, member)) return false;
        PutMember(members, name, std::move(member), index);
      }
      Leave(s);
      // `out` is only assigned once the whole object has been read.
      out = std::move(result);
      return true;
    }
    case od::json_type::array: {
      // When this array stands in for a piecewise segment, ForEachElement reads its elements from
      // the batches of the input instead.
      const Segment* segment = SegmentAt(c);
      od::array arr;
      if (auto e = c.Visit([](auto& v) { return v.get_array(); }).get(arr)) {
        return SyntaxError(s, e);
      }
      if (!Enter(s)) return false;
      J result = J::array();
      if (!ForEachElement(s, arr, segment, &AppendElement<J>, &result)) return false;
      Leave(s);
      out = std::move(result);
      return true;
    }
    case od::json_type::number: {
      const std::string_view t = NumberToken(c);
      if (!IsJsonNumber(t)) return SyntaxError(s, simdjson::NUMBER_ERROR);
      // Negative integers go to int64 and the rest to uint64, so 18446744073709551615 stays exact.
      // Tokens beyond 64 bits, such as -9223372036854775809, fail from_chars and fall through to
      // double.
      if (IsIntegerToken(t)) {
        if (t[0] == '-') {
          std::int64_t i = 0;
          if (std::from_chars(t.data(), t.data() + t.size(), i).ec == std::errc()) {
            out = i;
            return true;
          }
        } else {
          std::uint64_t u = 0;
          if (std::from_chars(t.data(), t.data() + t.size(), u).ec == std::errc()) {
            out = u;
            return true;
          }
        }
      }
      // A fraction, an exponent, or an integer beyond 64 bits: a double.
      double d = 0;
      // 1e-400 becomes zero, while 1e400 is out of range and reported as a wrong type expecting
      // float64.
      if (ParseDouble(t, d) != Parsed::Ok) return TypeError(c, "float64");
      out = d;
      return true;
    }
    case od::json_type::string: {
      od::raw_json_string raw;
      if (auto e = c.Visit([](auto& v) { return v.get_raw_json_string(); }).get(raw)) {
        return SyntaxError(s, e);
      }
      std::string_view text;
      if (!StringAt(s, raw.raw(), text, s.stringScratch)) return false;
      out = std::string(text);
      return true;
    }
    case od::json_type::boolean: {
      bool b = false;
      if (auto e = c.Visit([](auto& v) { return v.get_bool(); }).get(b)) return SyntaxError(s, e);
      out = b;
      return true;
    }
    case od::json_type::null: {
      bool isNull = false;
      if (auto e = c.Visit([](auto& v) { return v.is_null(); }).get(isNull)) {
        return SyntaxError(s, e);
      }
      // A value typed null that does not read as null is a malformed literal.
      if (!isNull) return SyntaxError(s, simdjson::N_ATOM_ERROR);
      out = nullptr;
      return true;
    }
  }
  // Reached only for a type value that none of the cases name.
  return SyntaxError(s, simdjson::TAPE_ERROR);
}

}  // namespace

// Both overloads share one template; ordered_json keeps members in input order.
bool ReadJson(Cursor& c, nlohmann::json& out) { return ReadGeneric(c, out); }
bool ReadJson(Cursor& c, nlohmann::ordered_json& out) { return ReadGeneric(c, out); }

}  // namespace norvik::platform::record
