// What the parts of the record decoder share: the state of one decoding run,
// the cursor over a simdjson value and the small steps every part takes. Only
// the decoder's own sources (record*.cpp) include this header, so simdjson
// stays out of every file that declares a record.
//
// The parts: record.cpp reads documents (the parser, the root, arrays,
// objects, raw texts); record_text.cpp reads JSON text (numbers, strings and
// the scalar primitives); record_keys.cpp matches object keys to record
// fields; record_generic.cpp reads values of any shape; record_piecewise.cpp
// reads large arrays batch by batch.
#pragma once

#include <simdjson.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/record.h"

namespace norvik::platform::record {

namespace od = simdjson::ondemand;

enum class Failure : std::uint8_t { None, Syntax, Type, Custom };

// A large array of the input that the indexed document holds as "[]" and
// whose elements are read from the input in batches (see detail::SplitLimits).
struct Segment {
  std::size_t begin = 0;  // offset of its '[' in the input
  std::size_t end = 0;    // offset just past its ']'
  std::size_t count = 0;  // its elements
  // Offsets of the commas between elements at which one batch ends and the
  // next begins.
  std::vector<std::size_t> cuts;
  std::size_t at = 0;       // offset of its "[]" in the skeleton
  std::size_t removed = 0;  // input bytes left out of the skeleton up to and including it

  // The input range of the elements of batch k (of cuts.size() + 1).
  std::pair<std::size_t, std::size_t> Batch(std::size_t k) const {
    return {k == 0 ? begin + 1 : cuts[k - 1] + 1, k < cuts.size() ? cuts[k] : end - 1};
  }
};

// A document read piecewise: the skeleton is the input with every segment
// replaced by "[]"; the batch holds the elements being read, as an array.
struct Split {
  std::string_view input;
  std::string skeleton;
  std::vector<Segment> segments;  // in input order
  std::string batch;
  std::size_t batchFrom = 0;  // input offset of batch[1]
  std::unique_ptr<od::parser> parser;

  // Where a position in the skeleton or in the batch lies in the input, so
  // that raw texts are taken from what was sent rather than from stand-ins.
  const char* InInput(const char* p) const {
    if (p >= skeleton.data() && p <= skeleton.data() + skeleton.size()) {
      const auto offset = static_cast<std::size_t>(p - skeleton.data());
      auto after = std::partition_point(segments.begin(), segments.end(),
                                        [&](const Segment& g) { return g.at < offset; });
      const std::size_t removed = after == segments.begin() ? 0 : std::prev(after)->removed;
      return input.data() + offset + removed;
    }
    if (!batch.empty() && p > batch.data() && p < batch.data() + batch.size()) {
      return input.data() + batchFrom + static_cast<std::size_t>(p - batch.data() - 1);
    }
    return p;
  }
  std::string_view InInput(std::string_view text) const {
    const char* first = InInput(text.data());
    const char* last = InInput(text.data() + text.size());
    return {first, static_cast<std::size_t>(last - first)};
  }
};

// What one decoding run knows beside the document: the nesting depth and,
// after a failure, what went wrong and where.
struct DecodeState {
  const char* end = nullptr;  // end of the text being indexed
  int depth = 0;
  Split* split = nullptr;  // when the input is read piecewise

  Failure failure = Failure::None;
  std::string message;   // Syntax: the whole text; Type: what the input held
  std::string expected;  // Type: the field's type
  std::string path;      // Type: keys from the outermost record inward
  std::string record;    // Type: the outermost record on the path
  std::optional<Error> custom;

  // Strings with escapes, and keys that need folding, are rebuilt here.
  std::string keyScratch;
  std::string stringScratch;
  std::string foldScratch;

  Error ToError() const {
    switch (failure) {
      case Failure::Custom:
        return *custom;
      case Failure::Type: {
        std::string where = path.empty() ? "value" : record + "." + path;
        return Error("json: cannot decode " + message + " into " + where + " of type " + expected);
      }
      case Failure::Syntax:
      case Failure::None:
        break;
    }
    return Error(message);
  }
};

// ---- JSON text (record_text.cpp) ------------------------------------------------

std::string DescribeError(simdjson::error_code e);
// Records a syntax error; returns false.
bool SyntaxError(DecodeState& s, simdjson::error_code e);

inline bool Enter(DecodeState& s) {
  if (++s.depth <= kMaxDepth) return true;
  s.failure = Failure::Syntax;
  s.message = "json: nesting deeper than " + std::to_string(kMaxDepth) + " levels";
  return false;
}
inline void Leave(DecodeState& s) { --s.depth; }

inline std::string_view TrimRight(std::string_view t) {
  while (!t.empty() &&
         (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r')) {
    t.remove_suffix(1);
  }
  return t;
}

// JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view t);

// One JSON value: the root document when it is an object or an array (see
// DecodeScalarDocument), else a value inside a document.
class Cursor {
 public:
  Cursor(DecodeState& s, od::document& d) : state(&s), doc(&d) {}
  Cursor(DecodeState& s, od::value v) : state(&s), value(v) {}

  // Runs the same simdjson call on the document or on the value.
  template <class Fn>
  auto Visit(Fn&& fn) {
    return doc ? fn(*doc) : fn(value);
  }

  std::string_view RawToken() {
    if (doc) {
      std::string_view t;
      if (doc->raw_json_token().get(t)) return {};
      return TrimRight(t);
    }
    return TrimRight(value.raw_json_token());
  }

  DecodeState* state;
  od::document* doc = nullptr;
  od::value value;
};

// Records a wrong-type error for the value at `c`; returns false.
bool TypeError(Cursor& c, std::string expected);

// After a simdjson call refused the value: null is accepted (the caller's
// value stays as it is), another type is a type error, anything else is a
// syntax error. `expected` is only evaluated for the type error.
template <class Expected>
bool Mismatch(Cursor& c, simdjson::error_code e, Expected&& expected) {
  if (e != simdjson::INCORRECT_TYPE) return SyntaxError(*c.state, e);
  bool isNull = false;
  if (auto ne = c.Visit([](auto& v) { return v.is_null(); }).get(isNull)) {
    return SyntaxError(*c.state, ne);
  }
  if (isNull) return true;
  od::json_type type{};
  if (auto te = c.Visit([](auto& v) { return v.type(); }).get(type)) {
    return SyntaxError(*c.state, te);
  }
  if (type == od::json_type::boolean) {
    // Only the first letter was looked at so far.
    bool b = false;
    if (auto be = c.Visit([](auto& v) { return v.get_bool(); }).get(b)) {
      return SyntaxError(*c.state, be);
    }
  }
  if constexpr (std::is_invocable_v<Expected>) {
    return TypeError(c, std::string(expected()));
  } else {
    return TypeError(c, std::string(expected));
  }
}

// Numbers are parsed from their token with std::from_chars, which is exact:
// the number parsing of this simdjson version misreads long mantissas
// (0.777... with a hundred digits comes back as 2e-103). simdjson still
// delimits the token.

// The token of a value that is a number, else an empty view.
std::string_view NumberToken(Cursor& c);
bool IsIntegerToken(std::string_view t);

enum class Parsed : std::uint8_t { Ok, OutOfRange };

// A well-formed number token as a double, correctly rounded; values too small
// for a double become zero, values too large are out of range.
Parsed ParseDouble(std::string_view t, double& out);

// The text of a string token whose opening quote simdjson has checked:
// `start` is just past the quote. Strings are read from the input directly
// rather than through simdjson's string buffer: one copy instead of two, no
// second buffer the size of the input, and object keys can be read again when
// an object is walked twice (see ReadRecord).
bool StringAt(DecodeState& s, const char* start, std::string_view& text, std::string& scratch);

// ---- piecewise reading (record_piecewise.cpp) -------------------------------------

// The segment whose stand-in is the array at `c`, if the document is read
// piecewise and it is one.
const Segment* SegmentAt(Cursor& c);

// Calls each(child, context) for every element of the array `arr`, which `c`
// held: from the document itself, or batch by batch from the input when `c`
// is the stand-in of `segment`.
bool ForEachElement(DecodeState& s, od::array& arr, const Segment* segment,
                    bool (*each)(Cursor& child, void* context), void* context);

// Prepares reading `text` piecewise; false when it is better read whole.
bool PrepareSplit(std::string_view text, const detail::SplitLimits& limits, Split& split);

}  // namespace norvik::platform::record
