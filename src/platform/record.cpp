// Decoding of the record tables with simdjson On-Demand.
//
// Templates in record.h turn each type into calls of the small functions
// here, which are the only code that sees simdjson: one copy of the parsing
// logic, and no simdjson.h in the hundreds of files that declare records.
#include "platform/record.h"

#include <simdjson.h>

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>
#include <vector>

namespace norvik::platform::record {

namespace od = simdjson::ondemand;

static_assert(kJsonPadding >= simdjson::SIMDJSON_PADDING);

namespace {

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

std::string DescribeError(simdjson::error_code e) {
  switch (e) {
    case simdjson::EMPTY:
      return "json: unexpected end of input";
    case simdjson::UTF8_ERROR:
      return "json: invalid input: not valid UTF-8";
    case simdjson::TRAILING_CONTENT:
      return "json: invalid input: unexpected content after the top-level value";
    case simdjson::CAPACITY:
      return "json: input too large";
    case simdjson::MEMALLOC:
      return "json: out of memory";
    case simdjson::NUMBER_ERROR:
      return "json: invalid input: malformed number";
    case simdjson::STRING_ERROR:
    case simdjson::UNCLOSED_STRING:
      return "json: invalid input: malformed string";
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
      return "json: invalid input: malformed literal";
    default:
      break;
  }
  std::string text = simdjson::error_message(e);
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return "json: invalid input: " + text;
}

bool SyntaxError(DecodeState& s, simdjson::error_code e) {
  s.failure = Failure::Syntax;
  s.message = DescribeError(e);
  return false;
}

bool Enter(DecodeState& s) {
  if (++s.depth <= kMaxDepth) return true;
  s.failure = Failure::Syntax;
  s.message = "json: nesting deeper than " + std::to_string(kMaxDepth) + " levels";
  return false;
}
void Leave(DecodeState& s) { --s.depth; }

std::string_view TrimRight(std::string_view t) {
  while (!t.empty() &&
         (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r')) {
    t.remove_suffix(1);
  }
  return t;
}

// JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  auto digit = [&](std::size_t k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
  if (i < n && t[i] == '-') ++i;
  if (!digit(i)) return false;
  if (t[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < n && t[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
}

}  // namespace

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

namespace {

// The segment whose stand-in is the array at `c`, if the document is read
// piecewise and it is one.
const Segment* SegmentAt(Cursor& c) {
  const Split* split = c.state->split;
  if (split == nullptr) return nullptr;
  const char* p = c.RawToken().data();
  if (p < split->skeleton.data() || p >= split->skeleton.data() + split->skeleton.size()) {
    return nullptr;
  }
  const auto offset = static_cast<std::size_t>(p - split->skeleton.data());
  auto it = std::partition_point(split->segments.begin(), split->segments.end(),
                                 [&](const Segment& g) { return g.at < offset; });
  return it != split->segments.end() && it->at == offset ? &*it : nullptr;
}

// Restores the end of the indexed text when a batch has been read.
class EndGuard {
 public:
  explicit EndGuard(DecodeState& s) : s_(s), end_(s.end) {}
  ~EndGuard() { s_.end = end_; }
  EndGuard(const EndGuard&) = delete;
  EndGuard& operator=(const EndGuard&) = delete;

 private:
  DecodeState& s_;
  const char* end_;
};

// Calls each(child) for every element of the array `arr`, which `c` held:
// from the document itself, or batch by batch from the input when `c` is the
// stand-in of a segment.
template <class Each>
bool ForEachElement(DecodeState& s, od::array& arr, const Segment* segment, Each&& each) {
  if (segment == nullptr) {
    for (auto r : arr) {
      od::value v;
      if (auto e = std::move(r).get(v)) return SyntaxError(s, e);
      Cursor child(s, v);
      if (!each(child)) return false;
    }
    return true;
  }
  // The stand-in is empty; walking it moves the document past it.
  for (auto r : arr) {
    od::value v;
    if (auto e = std::move(r).get(v)) return SyntaxError(s, e);
  }
  Split& split = *s.split;
  if (!split.parser) split.parser = std::make_unique<od::parser>();
  EndGuard guard(s);
  for (std::size_t k = 0; k <= segment->cuts.size(); ++k) {
    const auto [from, to] = segment->Batch(k);
    split.batch.clear();
    split.batch.reserve(to - from + 2 + simdjson::SIMDJSON_PADDING);
    split.batch.append(1, '[').append(split.input.substr(from, to - from)).append(1, ']');
    split.batchFrom = from;
    s.end = split.batch.data() + split.batch.size();
    od::document doc;
    od::array elements;
    if (auto e = split.parser
                     ->iterate(simdjson::padded_string_view(split.batch.data(), split.batch.size(),
                                                            split.batch.capacity()))
                     .get(doc)) {
      return SyntaxError(s, e);
    }
    if (auto e = doc.get_array().get(elements)) return SyntaxError(s, e);
    for (auto r : elements) {
      od::value v;
      if (auto e = std::move(r).get(v)) return SyntaxError(s, e);
      Cursor child(s, v);
      if (!each(child)) return false;
    }
  }
  return true;
}

// What the input held, for a wrong-type error: "string", "number 1.5" ...
std::string Describe(Cursor& c) {
  od::json_type t{};
  if (c.Visit([](auto& v) { return v.type(); }).get(t)) return "value";
  switch (t) {
    case od::json_type::array:
      return "array";
    case od::json_type::object:
      return "object";
    case od::json_type::number: {
      // Quoted in full unless it is absurdly long.
      std::string_view token = c.RawToken();
      if (token.size() > 64) return "number " + std::string(token.substr(0, 64)) + "...";
      return "number " + std::string(token);
    }
    case od::json_type::string:
      return "string";
    case od::json_type::boolean:
      return "bool";
    case od::json_type::null:
      return "null";
  }
  return "value";
}

bool TypeError(Cursor& c, std::string expected) {
  DecodeState& s = *c.state;
  s.failure = Failure::Type;
  s.message = Describe(c);
  s.expected = std::move(expected);
  s.path.clear();
  s.record.clear();
  return false;
}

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
std::string_view NumberToken(Cursor& c) {
  std::string_view t = c.RawToken();
  if (!t.empty() && (t[0] == '-' || (t[0] >= '0' && t[0] <= '9'))) return t;
  return {};
}

bool IsIntegerToken(std::string_view t) { return t.find_first_of(".eE") == std::string_view::npos; }

// The decimal exponent of the first significant digit of a well-formed number
// token that is not zero (1.5 -> 0, 0.01 -> -2, 12e3 -> 4), clamped far beyond
// the range of a double.
long long DecimalMagnitude(std::string_view t) {
  constexpr long long kClamp = 1'000'000'000;
  std::size_t i = t[0] == '-' ? 1 : 0;
  long long intDigits = 0;
  long long fracZeros = 0;
  bool significant = false;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (significant || t[i] != '0') {
      significant = true;
      intDigits = std::min(intDigits + 1, kClamp);
    }
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (!significant) {
        if (t[i] == '0') {
          fracZeros = std::min(fracZeros + 1, kClamp);
        } else {
          significant = true;
        }
      }
    }
  }
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    for (; i < t.size(); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), kClamp);
    if (negative) exponent = -exponent;
  }
  return (intDigits > 0 ? intDigits - 1 : -(fracZeros + 1)) + exponent;
}

enum class Parsed : std::uint8_t { Ok, OutOfRange };

// A well-formed number token as a double, correctly rounded; values too small
// for a double become zero, values too large are out of range.
Parsed ParseDouble(std::string_view t, double& out) {
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  (void)end;  // the token is well formed, so all of it was read
  if (ec != std::errc::result_out_of_range) return Parsed::Ok;
  if (DecimalMagnitude(t) < 0) {
    out = t[0] == '-' ? -0.0 : 0.0;
    return Parsed::Ok;
  }
  return Parsed::OutOfRange;
}

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

bool ReadHex4(std::string_view raw, std::size_t i, std::uint32_t& out) {
  if (raw.size() - i < 4) return false;
  out = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    int h = HexValue(raw[i + k]);
    if (h < 0) return false;
    out = out * 16 + static_cast<std::uint32_t>(h);
  }
  return true;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Unescapes the text of a string with backslashes into `out`; false for a
// malformed escape (lone surrogates included, which simdjson refuses too).
bool Unescape(std::string_view raw, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char ch = raw[i];
    if (ch != '\\') {
      out.push_back(ch);
      continue;
    }
    if (++i >= raw.size()) return false;
    switch (raw[i]) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '/':
        out.push_back('/');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        std::uint32_t cp = 0;
        if (!ReadHex4(raw, i + 1, cp)) return false;
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          std::uint32_t lo = 0;
          if (raw.size() - i < 7 || raw[i + 1] != '\\' || raw[i + 2] != 'u' ||
              !ReadHex4(raw, i + 3, lo) || lo < 0xDC00 || lo > 0xDFFF) {
            return false;
          }
          i += 6;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return false;
        }
        AppendUtf8(out, cp);
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// The text of a string token whose opening quote simdjson has checked:
// `start` is just past the quote. Strings are read from the input directly
// rather than through simdjson's string buffer: one copy instead of two, no
// second buffer the size of the input, and object keys can be read again when
// an object is walked twice (see ReadRecord).
bool StringAt(DecodeState& s, const char* start, std::string_view& text, std::string& scratch) {
  const void* hit = std::memchr(start, '"', static_cast<std::size_t>(s.end - start));
  if (!hit) return SyntaxError(s, simdjson::UNCLOSED_STRING);
  const char* q = static_cast<const char*>(hit);
  if (std::memchr(start, '\\', static_cast<std::size_t>(q - start)) == nullptr) {
    text = std::string_view(start, static_cast<std::size_t>(q - start));
    return true;
  }
  // A quote preceded by an odd number of backslashes is part of the text.
  for (;;) {
    std::size_t backslashes = 0;
    while (q - backslashes > start && q[-1 - static_cast<std::ptrdiff_t>(backslashes)] == '\\') {
      ++backslashes;
    }
    if (backslashes % 2 == 0) break;
    hit = std::memchr(q + 1, '"', static_cast<std::size_t>(s.end - (q + 1)));
    if (!hit) return SyntaxError(s, simdjson::UNCLOSED_STRING);
    q = static_cast<const char*>(hit);
  }
  if (!Unescape(std::string_view(start, static_cast<std::size_t>(q - start)), scratch)) {
    return SyntaxError(s, simdjson::STRING_ERROR);
  }
  text = scratch;
  return true;
}

// Whether a raw key is exactly `declared`, which needs no escaping: compared
// in place, without looking for the end of the key first.
bool RawKeyIs(const DecodeState& s, const char* raw, std::string_view declared) {
  return static_cast<std::size_t>(s.end - raw) > declared.size() && raw[declared.size()] == '"' &&
         std::memcmp(raw, declared.data(), declared.size()) == 0;
}

constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

std::size_t FindExact(const RecordTable& t, std::string_view key) {
  for (std::size_t i = 0; i < t.count; ++i) {
    if (t.fields[i].key == key) return i;
  }
  return kNoField;
}

char AsciiLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

// Folds a key for comparison with the (ASCII) declared keys: ASCII letters to
// lower case, U+212A KELVIN SIGN to k and U+017F LONG S to s. Any other
// non-ASCII character cannot match a declared key: returns false.
bool FoldKey(std::string_view key, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c < 0x80) {
      out.push_back(AsciiLower(static_cast<char>(c)));
    } else if (c == 0xE2 && key.size() - i >= 3 && static_cast<unsigned char>(key[i + 1]) == 0x84 &&
               static_cast<unsigned char>(key[i + 2]) == 0xAA) {
      out.push_back('k');
      i += 2;
    } else if (c == 0xC5 && key.size() - i >= 2 && static_cast<unsigned char>(key[i + 1]) == 0xBF) {
      out.push_back('s');
      i += 1;
    } else {
      return false;
    }
  }
  return true;
}

bool EqualFoldAscii(std::string_view folded, std::string_view declared) {
  if (folded.size() != declared.size()) return false;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (folded[i] != AsciiLower(declared[i])) return false;
  }
  return true;
}

std::size_t FindFolded(DecodeState& s, const RecordTable& t, std::string_view key) {
  if (!FoldKey(key, s.foldScratch)) return kNoField;
  for (std::size_t i = 0; i < t.count; ++i) {
    if (EqualFoldAscii(s.foldScratch, t.fields[i].key)) return i;
  }
  return kNoField;
}

// Matches the key of `f` to a field of `t`: exactly (`exact` set) or, failing
// that, without regard to case. Services write keys in the order records
// declare them, so the field after the last exact match is tried first, in
// place.
bool MatchKey(DecodeState& s, od::field& f, const RecordTable& t, std::size_t hint,
              std::size_t& index, bool& exact) {
  const char* raw = f.key().raw();
  if (hint < t.count && RawKeyIs(s, raw, t.fields[hint].key)) {
    index = hint;
    exact = true;
    return true;
  }
  std::string_view key;
  if (!StringAt(s, raw, key, s.keyScratch)) return false;
  index = FindExact(t, key);
  exact = index != kNoField;
  if (!exact) index = FindFolded(s, t, key);
  return true;
}

using FieldBits = std::bitset<kMaxRecordFields>;

// Walks the whole object once, noting which fields have their exact key in
// it, and rewinds it.
bool ScanExactKeys(DecodeState& s, od::object& obj, const RecordTable& t, FieldBits& present) {
  bool empty = false;
  if (auto e = obj.reset().get(empty)) return SyntaxError(s, e);
  std::size_t hint = 0;
  for (auto r : obj) {
    od::field f;
    if (auto e = std::move(r).get(f)) return SyntaxError(s, e);
    std::size_t i = kNoField;
    bool exact = false;
    if (!MatchKey(s, f, t, hint, i, exact)) return false;
    if (exact) {
      present.set(i);
      hint = i + 1;
    }
  }
  if (auto e = obj.reset().get(empty)) return SyntaxError(s, e);
  return true;
}

bool AddPath(DecodeState& s, const RecordTable& t, std::size_t i) {
  if (s.failure == Failure::Type) {
    std::string key(t.fields[i].key);
    s.path = s.path.empty() ? key : key + "." + s.path;
    s.record = std::string(t.name);
  }
  return false;
}

// ---- generic values ----

// Sets a member of a generic object; the last occurrence of a key wins.
void PutMember(nlohmann::json::object_t& obj, std::string_view key, nlohmann::json&& v,
               std::unordered_map<std::string, std::size_t>&) {
  obj.insert_or_assign(std::string(key), std::move(v));
}

// ordered_json looks keys up linearly; past a few dozen members an index keeps
// an object with many keys from taking quadratic time.
void PutMember(nlohmann::ordered_json::object_t& obj, std::string_view key,
               nlohmann::ordered_json&& v, std::unordered_map<std::string, std::size_t>& index) {
  using Container = nlohmann::ordered_json::object_t::Container;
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
  Container& members = obj;
  if (index.empty()) {
    for (std::size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
  }
  auto [it, inserted] = index.emplace(std::string(key), members.size());
  if (!inserted) {
    members[it->second].second = std::move(v);
    return;
  }
  obj.Container::emplace_back(std::string(key), std::move(v));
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
      if (!Enter(s)) return false;
      J result = J::object();
      auto& members = result.template get_ref<typename J::object_t&>();
      std::unordered_map<std::string, std::size_t> index;
      for (auto r : obj) {
        od::field f;
        if (auto e = std::move(r).get(f)) return SyntaxError(s, e);
        std::string_view key;
        if (!StringAt(s, f.key().raw(), key, s.keyScratch)) return false;
        const std::string name(key);
        Cursor child(s, f.value());
        J member;
        if (!ReadGeneric(child, member)) return false;
        PutMember(members, name, std::move(member), index);
      }
      Leave(s);
      out = std::move(result);
      return true;
    }
    case od::json_type::array: {
      const Segment* segment = SegmentAt(c);
      od::array arr;
      if (auto e = c.Visit([](auto& v) { return v.get_array(); }).get(arr)) {
        return SyntaxError(s, e);
      }
      if (!Enter(s)) return false;
      J result = J::array();
      if (!ForEachElement(s, arr, segment, [&](Cursor& child) {
            J element;
            if (!ReadGeneric(child, element)) return false;
            result.push_back(std::move(element));
            return true;
          })) {
        return false;
      }
      Leave(s);
      out = std::move(result);
      return true;
    }
    case od::json_type::number: {
      const std::string_view t = NumberToken(c);
      if (!IsJsonNumber(t)) return SyntaxError(s, simdjson::NUMBER_ERROR);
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
      if (!isNull) return SyntaxError(s, simdjson::N_ATOM_ERROR);
      out = nullptr;
      return true;
    }
  }
  return SyntaxError(s, simdjson::TAPE_ERROR);
}

// Whether the kJsonPadding bytes after the text lie in the same memory page as
// its last byte, so that reading them cannot fault. Reading them is still
// outside the object, which AddressSanitizer rightly reports: sanitized builds
// always copy.
bool PaddingReadable(std::string_view text) {
#if defined(__SANITIZE_ADDRESS__)
  (void)text;
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  (void)text;
  return false;
#endif
#endif
  if (text.empty()) return false;
  constexpr std::uintptr_t kPage = 4096;
  const auto last = reinterpret_cast<std::uintptr_t>(text.data() + text.size() - 1);
  return last / kPage == (last + kJsonPadding) / kPage;
}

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

}  // namespace

// ---- primitives -------------------------------------------------------------

bool ConsumeNull(Cursor& c) {
  bool isNull = false;
  auto e = c.Visit([](auto& v) { return v.is_null(); }).get(isNull);
  return !e && isNull;
}

bool ReadString(Cursor& c, std::string& out) {
  od::raw_json_string raw;
  if (auto e = c.Visit([](auto& v) { return v.get_raw_json_string(); }).get(raw)) {
    return Mismatch(c, e, "string");
  }
  std::string_view text;
  if (!StringAt(*c.state, raw.raw(), text, c.state->stringScratch)) return false;
  out.assign(text);
  return true;
}

bool ReadBool(Cursor& c, bool& out) {
  bool b = false;
  auto e = c.Visit([](auto& v) { return v.get_bool(); }).get(b);
  if (!e) {
    out = b;
    return true;
  }
  return Mismatch(c, e, "bool");
}

bool ReadSigned(Cursor& c, std::int64_t& out, std::int64_t min, std::int64_t max,
                std::string_view typeName) {
  const std::string_view t = NumberToken(c);
  if (t.empty()) return Mismatch(c, simdjson::INCORRECT_TYPE, typeName);
  if (!IsJsonNumber(t)) return SyntaxError(*c.state, simdjson::NUMBER_ERROR);
  std::int64_t v = 0;
  if (!IsIntegerToken(t) || std::from_chars(t.data(), t.data() + t.size(), v).ec != std::errc() ||
      v < min || v > max) {
    return TypeError(c, std::string(typeName));
  }
  out = v;
  return true;
}

bool ReadUnsigned(Cursor& c, std::uint64_t& out, std::uint64_t max, std::string_view typeName) {
  const std::string_view t = NumberToken(c);
  if (t.empty()) return Mismatch(c, simdjson::INCORRECT_TYPE, typeName);
  if (!IsJsonNumber(t)) return SyntaxError(*c.state, simdjson::NUMBER_ERROR);
  std::uint64_t v = 0;
  if (t[0] == '-' || !IsIntegerToken(t) ||
      std::from_chars(t.data(), t.data() + t.size(), v).ec != std::errc() || v > max) {
    return TypeError(c, std::string(typeName));
  }
  out = v;
  return true;
}

bool ReadDouble(Cursor& c, double& out) {
  const std::string_view t = NumberToken(c);
  if (t.empty()) return Mismatch(c, simdjson::INCORRECT_TYPE, "float64");
  if (!IsJsonNumber(t)) return SyntaxError(*c.state, simdjson::NUMBER_ERROR);
  double v = 0;
  if (ParseDouble(t, v) != Parsed::Ok) return TypeError(c, "float64");
  out = v;
  return true;
}

bool ReadJson(Cursor& c, nlohmann::json& out) { return ReadGeneric(c, out); }
bool ReadJson(Cursor& c, nlohmann::ordered_json& out) { return ReadGeneric(c, out); }

namespace {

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
  if (!ForEachElement(s, arr, segment, [&](Cursor& child) { return element(child, target); })) {
    return false;
  }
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

// Matches each key to a field: the exact key, else a case-folded one. A folded
// key must lose to the field's exact key wherever that stands in the object,
// so the first folded match of a field whose exact key has not been seen yet
// walks the object once to learn which exact keys it holds, then resumes
// where it was. Objects without case variants are walked once; one with them
// at most twice (the extra walk skips values, it does not decode them), so the
// cost stays within the nesting depth of the record types times the input.
bool ReadRecord(Cursor& c, const RecordTable& t, void* target) {
  DecodeState& s = *c.state;
  od::object obj;
  if (auto e = c.Visit([](auto& v) { return v.get_object(); }).get(obj)) {
    return Mismatch(c, e, [&t] { return std::string(t.package) + "." + std::string(t.name); });
  }
  if (!Enter(s)) return false;
  FieldBits seenExact;
  FieldBits presentExact;
  bool scanned = false;
  std::size_t hint = 0;
  std::size_t resumeAt = 0;  // fields before this index were handled before a rescan
  for (;;) {
    bool rescanned = false;
    std::size_t index = 0;
    for (auto r : obj) {
      od::field f;
      if (auto e = std::move(r).get(f)) return SyntaxError(s, e);
      if (index++ < resumeAt) continue;
      std::size_t i = kNoField;
      bool exact = false;
      if (!MatchKey(s, f, t, hint, i, exact)) return false;
      if (i == kNoField) continue;
      if (exact) {
        seenExact.set(i);
        hint = i + 1;
      } else {
        if (!scanned && !seenExact.test(i)) {
          if (!ScanExactKeys(s, obj, t, presentExact)) return false;
          scanned = true;
          resumeAt = index - 1;
          rescanned = true;
          break;
        }
        if (scanned ? presentExact.test(i) : seenExact.test(i)) continue;
      }
      Cursor child(s, f.value());
      if (!t.fields[i].decode(child, target)) return AddPath(s, t, i);
    }
    if (!rescanned) break;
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

// Whether any of the n bytes at p is a control character (below 0x20),
// eight bytes at a time.
bool HasControlCharacter(const char* p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = 0;
    std::memcpy(&x, p + i, 8);
    if (((x - kOnes * 0x20) & ~x & kHigh) != 0) return true;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) < 0x20) return true;
  }
  return false;
}

// Finds the outermost arrays of at least limits.array bytes, with their
// element counts and batch cuts. Only a text whose strings all end and hold
// no control characters, with neither control characters but white space
// nor backslashes between tokens, whose brackets pair up within kMaxDepth
// levels and whose arrays have a value between every two commas is read
// piecewise; anything else is left to the whole-document reading, which
// reports the fault as usual (some of these faults it finds before reading
// any value).
bool FindSegments(std::string_view text, const detail::SplitLimits& limits,
                  std::vector<Segment>& found) {
  struct Open {
    char close;
    std::size_t begin;
    std::size_t commas = 0;
    std::size_t lastCut;
    bool sawValue = false;
    std::vector<std::size_t> cuts;
  };
  std::vector<Open> open;
  const char* p = text.data();
  const std::size_t n = text.size();
  auto valueSeen = [&open] {
    if (!open.empty() && open.back().close == ']') open.back().sawValue = true;
  };
  for (std::size_t i = 0; i < n; ++i) {
    switch (p[i]) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        break;
      case '"': {
        valueSeen();
        // A quote after an odd number of backslashes belongs to the text.
        std::size_t from = i + 1;
        for (;;) {
          const void* hit = std::memchr(p + from, '"', n - from);
          if (hit == nullptr) return false;
          const auto q = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
          std::size_t backslashes = 0;
          while (q - backslashes > i + 1 && p[q - 1 - backslashes] == '\\') ++backslashes;
          if (backslashes % 2 == 0) {
            if (HasControlCharacter(p + i + 1, q - i - 1)) return false;
            i = q;
            break;
          }
          from = q + 1;
        }
        break;
      }
      case '[':
      case '{':
        valueSeen();
        if (open.size() > static_cast<std::size_t>(kMaxDepth)) return false;
        open.push_back(Open{p[i] == '[' ? ']' : '}', i, 0, i, false, {}});
        break;
      case ']':
      case '}': {
        if (open.empty() || open.back().close != p[i]) return false;
        Open& o = open.back();
        if (p[i] == ']') {
          if (!o.sawValue && o.commas > 0) return false;
          if (i + 1 - o.begin >= limits.array) {
            Segment g;
            g.begin = o.begin;
            g.end = i + 1;
            g.count = o.commas + (o.sawValue ? 1 : 0);
            g.cuts = std::move(o.cuts);
            found.push_back(std::move(g));
          }
        }
        open.pop_back();
        break;
      }
      case ',':
        if (!open.empty() && open.back().close == ']') {
          Open& o = open.back();
          if (!o.sawValue) return false;
          ++o.commas;
          o.sawValue = false;
          if (i - o.lastCut >= limits.batch) {
            o.cuts.push_back(i);
            o.lastCut = i;
          }
        }
        break;
      case '\\':
        // Never valid between tokens, and simdjson would take the quote
        // after it for an escaped one.
        return false;
      default:
        if (static_cast<unsigned char>(p[i]) < 0x20) return false;
        valueSeen();
        break;
    }
  }
  if (!open.empty()) return false;
  // Arrays were found as they closed, inner ones first: keep the outermost.
  std::sort(found.begin(), found.end(),
            [](const Segment& a, const Segment& b) { return a.begin < b.begin; });
  std::size_t kept = 0;
  std::size_t keptEnd = 0;
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (kept > 0 && found[k].begin < keptEnd) continue;
    keptEnd = found[k].end;
    // A vector moved onto itself is left empty.
    if (k != kept) found[kept] = std::move(found[k]);
    ++kept;
  }
  found.resize(kept);
  return true;
}

// The segments of `text`; none when it is better read whole.
std::vector<Segment> SegmentsOf(std::string_view text, const detail::SplitLimits& limits) {
  std::vector<Segment> found;
  if (text.size() < limits.document) return found;
  // Invalid UTF-8 anywhere fails the whole document, also inside arrays that
  // no field ever reads.
  if (!simdjson::validate_utf8(text.data(), text.size())) return found;
  if (!FindSegments(text, limits, found)) found.clear();
  return found;
}

// Prepares reading `text` piecewise; false when it is better read whole.
bool PrepareSplit(std::string_view text, const detail::SplitLimits& limits, Split& split) {
  split.segments = SegmentsOf(text, limits);
  if (split.segments.empty()) return false;
  std::size_t removed = 0;
  for (const auto& g : split.segments) removed += g.end - g.begin - 2;
  split.input = text;
  split.skeleton.reserve(text.size() - removed + simdjson::SIMDJSON_PADDING);
  std::size_t from = 0;
  removed = 0;
  for (auto& g : split.segments) {
    split.skeleton.append(text.substr(from, g.begin - from));
    g.at = split.skeleton.size();
    split.skeleton.append("[]");
    removed += g.end - g.begin - 2;
    g.removed = removed;
    from = g.end;
  }
  split.skeleton.append(text.substr(from));
  return true;
}

}  // namespace

std::vector<std::string_view> detail::Batches(std::string_view text, const SplitLimits& limits) {
  std::vector<std::string_view> batches;
  for (const auto& g : SegmentsOf(text, limits)) {
    for (std::size_t k = 0; k <= g.cuts.size(); ++k) {
      const auto [from, to] = g.Batch(k);
      batches.push_back(text.substr(from, to - from));
    }
  }
  return batches;
}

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
  } else if (PaddingReadable(text)) {
    input = simdjson::padded_string_view(text.data(), text.size(),
                                         text.size() + simdjson::SIMDJSON_PADDING);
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
