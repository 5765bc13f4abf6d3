// The JSON writer behind the record tables: compact or indented JSON appended
// to a std::string.
//
// The output matches what the service and the scripts around it expect of our
// JSON: '<', '>' and '&' inside strings as \u003c \u003e \u0026, U+2028 and
// U+2029 escaped, invalid UTF-8 replaced by \ufffd, integers as integers and
// floats in their shortest form that reads back. Numbers that JSON cannot
// carry (NaN, infinities) make the writer fail instead of writing something a
// reader would reject.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace norvik::platform::record {

// Deepest nesting of arrays and objects that encoding and decoding accept; it
// bounds the recursion of our own code on values of any shape.
inline constexpr int kMaxDepth = 512;

// Appends `s` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view s);

// Appends a finite double in its shortest round-trip form: plain decimal for
// 1e-6 <= |v| < 1e21 (3, not 3.0), exponent form otherwise (1e-7, 1e+21).
// Returns false, appending nothing, for NaN and infinities.
bool AppendJsonDouble(std::string& out, double v);

void AppendJsonInt(std::string& out, std::int64_t v);
void AppendJsonUint(std::string& out, std::uint64_t v);

// Streams one JSON value into `out`, placing commas, and in the indented form
// line breaks and indentation, itself. The caller pairs Begin/End calls and
// writes a Key before each member of an object.
//
// A failure (a number JSON cannot hold, a value that refuses to encode, nesting
// beyond kMaxDepth) is kept; later writes still append but the caller must
// check failed() and throw the output away.
class JsonWriter {
 public:
  // An empty `indent` writes compact JSON; otherwise every element goes on its
  // own line, indented by `indent` once per level, with "key": value.
  explicit JsonWriter(std::string& out, std::string_view indent = {})
      : out_(out), indent_(indent) {}

  void BeginObject() {
    BeforeValue();
    out_.push_back('{');
    Open();
  }
  void EndObject() { Close('}'); }
  void BeginArray() {
    BeforeValue();
    out_.push_back('[');
    Open();
  }
  void EndArray() { Close(']'); }

  // A key that needs no escaping: record keys are checked when a record is
  // declared, so the hot path copies them as they are.
  void PlainKey(std::string_view key) {
    BeforeKey();
    out_.push_back('"');
    out_.append(key);
    out_.push_back('"');
    AfterKey();
  }
  // Any other key (map keys, keys of generic objects).
  void Key(std::string_view key) {
    BeforeKey();
    AppendJsonString(out_, key);
    AfterKey();
  }

  void String(std::string_view v) {
    BeforeValue();
    AppendJsonString(out_, v);
  }
  void Int(std::int64_t v) {
    BeforeValue();
    AppendJsonInt(out_, v);
  }
  void Uint(std::uint64_t v) {
    BeforeValue();
    AppendJsonUint(out_, v);
  }
  void Double(double v);
  // A number exactly as it was read: `token` must be a JSON number, so that
  // values that only pass through keep every digit.
  void Number(std::string_view token) {
    BeforeValue();
    out_.append(token);
  }
  void Bool(bool v) {
    BeforeValue();
    out_.append(v ? "true" : "false");
  }
  void Null() {
    BeforeValue();
    out_.append("null");
  }

  void Fail(Error error) {
    if (!error_) error_ = std::move(error);
  }
  bool failed() const { return error_.has_value(); }
  // The first failure; only meaningful when failed().
  const Error& error() const { return *error_; }
  int depth() const { return depth_; }

  // From here on, once the text reaches `pieceSize` bytes it moves to the end
  // of `pieces` before the next value and writing goes on in a fresh buffer:
  // a large encoding is then never copied to grow, and never held twice.
  void SpillInto(std::vector<std::string>& pieces, std::size_t pieceSize) {
    pieces_ = &pieces;
    pieceSize_ = pieceSize;
  }

 private:
  void BeforeValue() {
    if (pieces_ != nullptr && out_.size() >= pieceSize_) [[unlikely]]
      Spill();
    if (indent_.empty()) {
      if (needComma_) out_.push_back(',');
    } else if (afterKey_) {
      afterKey_ = false;
    } else if (depth_ > 0) {
      if (needComma_) out_.push_back(',');
      NewLine(depth_);
    }
    needComma_ = true;
  }
  void BeforeKey() {
    if (needComma_) out_.push_back(',');
    if (!indent_.empty()) NewLine(depth_);
  }
  void AfterKey() {
    out_.push_back(':');
    if (!indent_.empty()) {
      out_.push_back(' ');
      afterKey_ = true;
    }
    needComma_ = false;
  }
  void Spill();
  void Open();
  void Close(char bracket);
  void NewLine(int level);

  std::string& out_;
  std::string indent_;
  int depth_ = 0;
  // Something was written at this level: the next element needs a comma, and
  // a closing bracket goes on its own line.
  bool needComma_ = false;
  // The indented form writes the value on the key's line.
  bool afterKey_ = false;
  std::optional<Error> error_;
  std::vector<std::string>* pieces_ = nullptr;
  std::size_t pieceSize_ = 0;
};

}  // namespace norvik::platform::record
