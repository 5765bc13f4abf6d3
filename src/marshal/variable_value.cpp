/*
 * Parses JSON text into an immutable tree of nodes through nlohmann's event parser, then writes
 * the tree back as JSON, turns it into a generic JSON value for printing, and compares trees.
 * Builder receives the parser's events and keeps a stack of pointers to the open containers; as
 * each object closes, it sorts that object's members and drops duplicate keys. Parse hands the
 * finished root to VariableValueAccess, which wraps it in a shared pointer, or leaves the value
 * without a tree when it is null. Every reading method treats a missing root as the shared null
 * node. The Codec functions join the value to the record encoder, and decoding parses the field's
 * raw JSON again.
 */
#include "marshal/variable_value.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/json_value.h"
#include "platform/json_writer.h"

namespace norvik::marshal {

// One JSON value. Only the members its kind uses are filled and the rest keep their defaults, so
// SameNode can compare two nodes member by member.
struct VariableValue::Node {
  Kind kind = Kind::Null;
  bool boolean = false;
  // A text value, or a number's token as written.
  std::string text;
  // Elements of an array, values of an object.
  std::vector<Node> items;
  // Keys of an object, ascending, beside their values in `items`.
  std::vector<std::string> keys;
};

struct VariableValueAccess {
  // A null root becomes the default value with no tree, so a parsed "null" equals a
  // default-constructed value and kind() needs to check only the pointer.
  static VariableValue Make(VariableValue::Node node) {
    if (node.kind == VariableValue::Kind::Null) return {};
    return VariableValue(std::make_shared<const VariableValue::Node>(std::move(node)));
  }
};

namespace {

using Node = VariableValue::Node;
using Kind = VariableValue::Kind;

Node MakeNode(Kind kind, std::string text = {}, bool boolean = false) {
  Node n;
  n.kind = kind;
  n.text = std::move(text);
  n.boolean = boolean;
  return n;
}

// Builds the tree from nlohmann's event parser, which keeps its own state on
// the heap (no recursion on deep input) and hands over the token of every
// number it cannot hold as an integer.
class Builder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  bool null() { return Add(Node{}); }
  bool boolean(bool v) { return Add(MakeNode(Kind::Bool, {}, v)); }
  // Integers that fit the parser's 64-bit types arrive as binary values and are written back as
  // decimal text; only the float event hands over the written token.
  bool number_integer(number_integer_t v) { return Number(std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) { return Number(std::to_string(v)); }
  // The parsed double is ignored, so the token's digits survive; for example "1.10" stays "1.10"
  // rather than becoming 1.1.
  bool number_float(number_float_t /*value*/, const string_t& token) { return Number(token); }
  bool string(string_t& v) { return Add(MakeNode(Kind::String, std::move(v))); }
  // Returning false stops the parse, and Parse fails with error_.
  bool binary(binary_t& /*unused*/) {
    error_ = "binary values are not JSON";
    return false;
  }
  bool start_object(std::size_t /*unused*/) { return Open(Kind::Object); }
  // The key waits here until its value arrives, and Place then moves it into keys at the same
  // index as the value.
  bool key(string_t& k) {
    key_ = std::move(k);
    return true;
  }
  // Sorting runs once the object is complete and before its pointer leaves the stack.
  bool end_object() {
    SortMembers(*stack_.back());
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t /*unused*/) { return Open(Kind::Array); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  // The exception's message becomes the error that Parse returns.
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  // Moves the root out, so it gives the tree only once, after a successful parse.
  Node Take() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  bool Number(std::string token) { return Add(MakeNode(Kind::Number, std::move(token))); }

  // Places a value in the container being built (or as the root) and returns
  // where it now lives. A container's storage only grows while it is the
  // innermost one, so pointers to the open containers stay valid.
  Node* Place(Node node) {
    // With no container open, the value is the whole document.
    if (stack_.empty()) {
      root_ = std::move(node);
      return &root_;
    }
    Node& parent = *stack_.back();
    if (parent.kind == Kind::Object) parent.keys.push_back(std::move(key_));
    parent.items.push_back(std::move(node));
    return &parent.items.back();
  }
  bool Add(Node node) {
    Place(std::move(node));
    return true;
  }
  bool Open(Kind kind) {
    // Opening a container fails when kMaxDepth containers are already open, so arrays and objects
    // nest at most kMaxDepth levels deep.
    if (stack_.size() >= static_cast<std::size_t>(platform::record::kMaxDepth)) {
      error_ = "JSON value nested deeper than " + std::to_string(platform::record::kMaxDepth);
      return false;
    }
    // The new container is placed in its parent first, and only then is its address pushed, so
    // later values land inside it.
    stack_.push_back(Place(MakeNode(kind)));
    return true;
  }

  // Keys in ascending order; of a key given twice the last value stays.
  static void SortMembers(Node& object) {
    // order holds indices into keys. The stable sort keeps equal keys in input order, so the last
    // one given ends last among its equals. Example: keys b, a, b with values 1, 2, 3 give order
    // 1, 0, 2; index 0 is skipped because the next entry is also b, leaving keys a, b with values
    // 2, 3.
    std::vector<std::size_t> order(object.keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return object.keys[a] < object.keys[b]; });
    std::vector<std::string> keys;
    std::vector<Node> items;
    keys.reserve(order.size());
    items.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::size_t at = order[i];
      // An entry is dropped when the next one in sorted order has the same key, so only the last
      // of each run stays.
      if (i + 1 < order.size() && object.keys[order[i + 1]] == object.keys[at]) continue;
      keys.push_back(std::move(object.keys[at]));
      items.push_back(std::move(object.items[at]));
    }
    object.keys = std::move(keys);
    object.items = std::move(items);
  }

  Node root_;
  std::vector<Node*> stack_;
  std::string key_;
  std::string error_;
};

// Writes the tree depth first. Object keys are already sorted and numbers go out as their stored
// text, so the output is canonical.
void Write(platform::record::JsonWriter& w, const Node& n) {
  switch (n.kind) {
    case Kind::Null:
      w.Null();
      return;
    case Kind::Bool:
      w.Bool(n.boolean);
      return;
    case Kind::Number:
      w.Number(n.text);
      return;
    case Kind::String:
      w.String(n.text);
      return;
    case Kind::Array:
      w.BeginArray();
      for (const Node& item : n.items) Write(w, item);
      w.EndArray();
      return;
    case Kind::Object:
      w.BeginObject();
      for (std::size_t i = 0; i < n.items.size(); ++i) {
        w.Key(n.keys[i]);
        Write(w, n.items[i]);
      }
      w.EndObject();
      return;
  }
}

// The generic value the views and messages print: numbers become what they
// stand for (integers that fit 64 bits as integers, all others as doubles),
// since those print every number as a double anyway.
nlohmann::json ToGeneric(const Node& n) {
  switch (n.kind) {
    case Kind::Null:
      return nullptr;
    case Kind::Bool:
      return n.boolean;
    case Kind::Number: {
      const char* first = n.text.data();
      const char* last = first + n.text.size();
      // Only tokens without a fraction or an exponent are tried as integers. "42" becomes int64
      // 42; "18446744073709551615" overflows int64 and becomes uint64; a 30-digit integer and
      // "1e3" fall through to double.
      if (n.text.find_first_of(".eE") == std::string::npos) {
        std::int64_t i = 0;
        if (std::from_chars(first, last, i).ec == std::errc()) return i;
        std::uint64_t u = 0;
        // Negative tokens that overflow int64 skip the unsigned attempt and go straight to double.
        if (n.text[0] != '-' && std::from_chars(first, last, u).ec == std::errc()) return u;
      }
      double d = 0;
      std::from_chars(first, last, d);
      return d;
    }
    case Kind::String:
      return n.text;
    case Kind::Array: {
      nlohmann::json out = nlohmann::json::array();
      for (const Node& item : n.items) out.push_back(ToGeneric(item));
      return out;
    }
    case Kind::Object: {
      nlohmann::json out = nlohmann::json::object();
      for (std::size_t i = 0; i < n.items.size(); ++i) out[n.keys[i]] = ToGeneric(n.items[i]);
      return out;
    }
  }
  // Reached only when kind holds a value outside the enumerators.
  return nullptr;
}

// Numbers are compared by their text, so 1 and 1.0 differ. Objects are compared after their keys
// were sorted, so member order in the input does not matter.
bool SameNode(const Node& a, const Node& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text || a.keys != b.keys ||
      a.items.size() != b.items.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!SameNode(a.items[i], b.items[i])) return false;
  }
  return true;
}

// Stands in for a missing root, so every reader handles null the same way.
const Node kNullNode{};

}  // namespace

// A failure the parser reports through the handler carries Builder's message. An exception thrown
// while parsing becomes the same kind of failure.
Result<VariableValue> VariableValue::Parse(std::string_view text) {
  Builder builder;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& e) {
    return Fail(Error(e.what()));
  }
  if (!ok) return Fail(Error(builder.error()));
  return VariableValueAccess::Make(builder.Take());
}

VariableValue VariableValue::FromString(std::string text) {
  return VariableValueAccess::Make(MakeNode(Kind::String, std::move(text)));
}

VariableValue::Kind VariableValue::kind() const { return root_ ? root_->kind : Kind::Null; }

// The pointer points into the shared tree and stays valid while this value or a copy of it holds
// that tree.
const std::string* VariableValue::AsString() const {
  return kind() == Kind::String ? &root_->text : nullptr;
}

std::string VariableValue::Json() const {
  std::string out;
  platform::record::JsonWriter w(out);
  Write(w, root_ ? *root_ : kNullNode);
  return out;
}

std::string VariableValue::DefaultText() const {
  return platform::record::DefaultText(ToGeneric(root_ ? *root_ : kNullNode));
}

// Every number reports float64, integers included.
std::string VariableValue::TypeName() const {
  switch (kind()) {
    case Kind::Null:
      return "<nil>";
    case Kind::Bool:
      return "bool";
    case Kind::Number:
      return "float64";
    case Kind::String:
      return "string";
    case Kind::Array:
      return "[]interface {}";
    case Kind::Object:
      return "map[string]interface {}";
  }
  return "<nil>";
}

bool VariableValue::operator==(const VariableValue& other) const {
  // Sharing the same tree, or both having none, settles equality without walking the tree.
  if (root_ == other.root_) return true;
  return SameNode(root_ ? *root_ : kNullNode, other.root_ ? *other.root_ : kNullNode);
}

platform::FmtValue VariableValue::ToFmtValue() const {
  return platform::ToFmt(ToGeneric(root_ ? *root_ : kNullNode));
}

}  // namespace norvik::marshal

namespace norvik::platform::record {

void Codec<marshal::VariableValue>::Encode(JsonWriter& w, const marshal::VariableValue& v) {
  static const marshal::VariableValue::Node kNull{};
  marshal::Write(w, v.root() != nullptr ? *v.root() : kNull);
}

// A JSON null is consumed first and clears v. Any other value's raw text is parsed again, so its
// digits and keys are kept as written, and a parse failure becomes a decode failure at the cursor.
bool Codec<marshal::VariableValue>::Decode(Cursor& c, marshal::VariableValue& v) {
  if (ConsumeNull(c)) {
    v = {};
    return true;
  }
  std::string_view raw;
  if (!ReadRawJson(c, raw)) return false;
  auto parsed = marshal::VariableValue::Parse(raw);
  if (!parsed) return FailDecode(c, parsed.error());
  v = std::move(*parsed);
  return true;
}

}  // namespace norvik::platform::record
