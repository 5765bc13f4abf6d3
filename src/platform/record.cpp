// Decoding of the record tables with simdjson On-Demand.
//
// Templates in record.h turn each type into calls of the small functions of
// this file and its siblings (record_decoding.h names them), which are the
// only code that sees simdjson: one copy of the parsing logic, and no
// simdjson.h in the hundreds of files that declare records. This part reads
// documents: the parser, the document's root, arrays, objects and raw texts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/record_decoding.h"

namespace norvik::platform::record {

static_assert(kJsonPadding >= simdjson::SIMDJSON_PADDING);

namespace {

// A parser's buffers grow to the largest document it has read; allocating and
// first touching them costs more than reading a small document. Each thread
// keeps one parser for documents up to kKeepCapacity and lends it out; a
// decoding that starts while it is lent (a codec decoding JSON of its own)
// gets a parser of its own, as does a larger document, whose buffers are
// released as soon as it is read.
class ParserLease {
 public:
  ParserLease() {
    if (!busy_) {
      busy_ = true;
      shared_ = true;
      if (!cached_) cached_ = std::make_unique<od::parser>();
    }
  }
  ~ParserLease() {
    if (!shared_) return;
    busy_ = false;
    if (cached_->capacity() > kKeepCapacity) cached_.reset();
  }
  ParserLease(const ParserLease&) = delete;
  ParserLease& operator=(const ParserLease&) = delete;

  od::parser& parser() { return shared_ ? *cached_ : own_; }

 private:
  static constexpr std::size_t kKeepCapacity = std::size_t{1} << 20;
  static thread_local std::unique_ptr<od::parser> cached_;
  static thread_local bool busy_;
  bool shared_ = false;
  od::parser own_;
};
thread_local std::unique_ptr<od::parser> ParserLease::cached_;
thread_local bool ParserLease::busy_ = false;

// The raw text as the indexed document holds it.
bool ReadIndexedRawJson(Cursor& c, std::string_view& out) {
  DecodeState& s = *c.state;
  if (c.doc) {
    if (auto e = c.doc->raw_json().get(out)) return SyntaxError(s, e);
    out = TrimRight(out);
    return true;
  }
  od::json_type type{};
  if (auto e = c.value.type().get(type)) return SyntaxError(s, e);
  if (type == od::json_type::object) {
    od::object obj;
    if (auto e = c.value.get_object().get(obj)) return SyntaxError(s, e);
    if (auto e = obj.raw_json().get(out)) return SyntaxError(s, e);
    return true;
  }
  if (type == od::json_type::array) {
    od::array arr;
    if (auto e = c.value.get_array().get(arr)) return SyntaxError(s, e);
    if (auto e = arr.raw_json().get(out)) return SyntaxError(s, e);
    return true;
  }
  out = c.RawToken();
  return true;
}

}  // namespace

bool ReadRawJson(Cursor& c, std::string_view& out) {
  if (!ReadIndexedRawJson(c, out)) return false;
  if (c.state->split != nullptr) out = c.state->split->InInput(out);
  return true;
}

bool ReadArray(Cursor& c, void* target, bool (*element)(Cursor&, void*), TypeNameFn typeName,
               void (*reserve)(void*, std::size_t)) {
  DecodeState& s = *c.state;
  const Segment* segment = SegmentAt(c);
  od::array arr;
  if (auto e = c.Visit([](auto& v) { return v.get_array(); }).get(arr)) {
    return Mismatch(c, e, typeName);
  }
  if (!Enter(s)) return false;
  if (reserve) {
    std::size_t n = segment != nullptr ? segment->count : 0;
    if (segment == nullptr) {
      if (auto e = arr.count_elements().get(n)) return SyntaxError(s, e);
    }
    reserve(target, n);
  }
  if (!ForEachElement(s, arr, segment, element, target)) return false;
  Leave(s);
  return true;
}

bool ReadObject(Cursor& c, void* target, bool (*entry)(std::string_view, Cursor&, void*),
                TypeNameFn typeName) {
  DecodeState& s = *c.state;
  od::object obj;
  if (auto e = c.Visit([](auto& v) { return v.get_object(); }).get(obj)) {
    return Mismatch(c, e, typeName);
  }
  if (!Enter(s)) return false;
  std::string escapedKey;
  for (auto r : obj) {
    od::field f;
    if (auto e = std::move(r).get(f)) return SyntaxError(s, e);
    std::string_view key;
    if (!StringAt(s, f.key().raw(), key, s.keyScratch)) return false;
    // The entry decodes its value before it stores the key, and nested
    // objects reuse the scratch space an escaped key was unescaped into.
    if (key.data() == s.keyScratch.data()) {
      escapedKey = key;
      key = escapedKey;
    }
    Cursor child(s, f.value());
    if (!entry(key, child, target)) return false;
  }
  Leave(s);
  return true;
}

bool FailDecode(Cursor& c, Error error) {
  c.state->failure = Failure::Custom;
  c.state->custom = std::move(error);
  return false;
}

bool FailType(Cursor& c, std::string_view expected) { return TypeError(c, std::string(expected)); }

// ---- primitives of the field options (Read) ---------------------------------

bool ReadTruncated(Cursor& c, std::int64_t& out, std::int64_t min, std::int64_t max,
                   std::string_view typeName) {
  const std::string_view t = NumberToken(c);
  if (t.empty()) return Mismatch(c, simdjson::INCORRECT_TYPE, typeName);
  if (!IsJsonNumber(t)) return SyntaxError(*c.state, simdjson::NUMBER_ERROR);
  std::int64_t v = 0;
  if (IsIntegerToken(t) && std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc()) {
    out = std::clamp(v, min, max);
    return true;
  }
  // A fraction, an exponent or an integer beyond 64 bits: read as a double.
  // Comparing against 2^63 exactly keeps the conversion back defined.
  double d = 0;
  const bool inRange = ParseDouble(t, d) == Parsed::Ok;
  constexpr double kTwo63 = 9223372036854775808.0;
  if (!inRange || d >= kTwo63 || d < -kTwo63) {
    out = t[0] == '-' ? min : max;
    return true;
  }
  out = std::clamp(static_cast<std::int64_t>(std::trunc(d)), min, max);
  return true;
}

bool IsObject(Cursor& c) {
  od::json_type type{};
  if (c.Visit([](auto& v) { return v.type(); }).get(type)) return false;
  return type == od::json_type::object;
}

// ---- documents --------------------------------------------------------------

namespace {

// This simdjson version reads numbers at the top level of a document through a
// short buffer and misreads long ones (111111111111111111111 comes back with
// 20 digits). A document that is one scalar is therefore read as the only
// element of an array around it, where numbers are read in place.
Status DecodeScalarDocument(od::document& doc, std::string_view input, DecodeState& state,
                            void* target, detail::DecodeFn decode) {
  std::string_view token;
  if (auto e = doc.raw_json_token().get(token)) return Fail(Error(DescribeError(e)));
  // The token runs up to the next structural character: anything after it
  // is a second value.
  if (token.data() + token.size() != input.data() + input.size()) {
    return Fail(Error(DescribeError(simdjson::TRAILING_CONTENT)));
  }
  token = TrimRight(token);
  std::string wrapped;
  wrapped.reserve(token.size() + 2 + simdjson::SIMDJSON_PADDING);
  wrapped.append("[").append(token).append("]");
  od::parser parser;
  od::document array;
  if (auto e = parser
                   .iterate(simdjson::padded_string_view(wrapped.data(), wrapped.size(),
                                                         wrapped.capacity()))
                   .get(array)) {
    return Fail(Error(DescribeError(e)));
  }
  state.end = wrapped.data() + wrapped.size();
  od::value value;
  if (auto e = array.at(0).get(value)) return Fail(Error(DescribeError(e)));
  Cursor root(state, value);
  if (!decode(root, target)) return Fail(state.ToError());
  return {};
}

}  // namespace

Status detail::Decode(PaddedJson json, void* target, DecodeFn decode, const SplitLimits& limits) {
  const std::string_view text = json.text;
  simdjson::padded_string copy;
  simdjson::padded_string_view input;
  Split split;
  if (PrepareSplit(text, limits, split)) {
    input = simdjson::padded_string_view(split.skeleton.data(), split.skeleton.size(),
                                         split.skeleton.capacity());
  } else if (json.capacity >= text.size() + simdjson::SIMDJSON_PADDING) {
    input = simdjson::padded_string_view(text.data(), text.size(), json.capacity);
  } else {
    copy = simdjson::padded_string(text);
    input = copy;
  }

  DecodeState state;
  state.end = input.data() + input.size();
  if (!split.skeleton.empty()) state.split = &split;
  ParserLease lease;
  od::document doc;
  if (auto e = lease.parser().iterate(input).get(doc)) return Fail(Error(DescribeError(e)));
  bool scalar = false;
  if (auto e = doc.is_scalar().get(scalar)) return Fail(Error(DescribeError(e)));
  if (scalar) return DecodeScalarDocument(doc, input, state, target, decode);
  Cursor root(state, doc);
  bool ok = decode(root, target);
  if (ok && doc.current_location().error() != simdjson::OUT_OF_BOUNDS) {
    ok = SyntaxError(state, simdjson::TRAILING_CONTENT);
  }
  if (!ok) return Fail(state.ToError());
  return {};
}

}  // namespace norvik::platform::record
