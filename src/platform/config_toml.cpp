// The TOML reader of configuration files. It is the only source that
// includes toml++, whose header is large enough to matter for build times.
#include <toml++/toml.h>

#include <exception>
#include <sstream>

#include "platform/config_format.h"

namespace norvik::platform::detail {
namespace {

// toml++ builds and frees nested tables recursively, so a key of a few
// hundred thousand dotted parts ("a.a.a...") would exhaust the stack. This
// scan estimates, before parsing, how deep the tables of each statement go
// (header parts, key parts, open arrays and inline tables with their key
// parts) and refuses a text that goes deeper than the converter would accept.
// It only has to agree with the parser on well-formed text; on anything else
// it errs on the side of counting more.
class TomlDepthScan {
 public:
  explicit TomlDepthScan(std::string_view text) : text_(text) {}

  bool TooDeep() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '"' || c == '\'') {
        SkipString(c);
        continue;
      }
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        continue;
      }
      ++pos_;
      if (c == '\n') {
        if (stack_.empty()) {
          mode_ = Mode::LineStart;
          keyDots_ = 0;
        }
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') continue;
      switch (mode_) {
        case Mode::LineStart:
          if (c == '[') {
            mode_ = Mode::Header;
            headerDots_ = 0;
            headerDepth_ = 1;
            if (pos_ < text_.size() && text_[pos_] == '[') ++headerDepth_, ++pos_;
          } else {
            mode_ = Mode::Key;
            if (c == '.') ++keyDots_;
            if (c == '=') mode_ = Mode::Value;
          }
          break;
        case Mode::Header:
          if (c == '.') ++headerDots_;
          if (c == ']') {
            headerDepth_ += headerDots_;
            headerDots_ = 0;
            mode_ = Mode::Value;
          }
          break;
        case Mode::Key:
          if (c == '.') ++keyDots_;
          if (c == '=') mode_ = Mode::Value;
          break;
        case Mode::InlineKey:
          if (c == '.') ++stack_.back().keyDots;
          if (c == '=') mode_ = Mode::Value;
          if (c == '}') Pop();
          break;
        case Mode::Value:
          if (c == '[' || c == '{') {
            stack_.push_back(Frame{c == '{', 0});
            if (c == '{') mode_ = Mode::InlineKey;
          } else if (c == ']' || c == '}') {
            Pop();
          } else if (c == ',' && !stack_.empty() && stack_.back().table) {
            stack_.back().keyDots = 0;
            mode_ = Mode::InlineKey;
          } else if (c == '.' && !BetweenDigits()) {
            // Not a decimal point: count it like a key's.
            if (stack_.empty()) {
              ++keyDots_;
            } else {
              ++stack_.back().keyDots;
            }
          }
          break;
      }
      if (Depth() > kMaxConfigDepth + 1) return true;
    }
    return false;
  }

 private:
  enum class Mode { LineStart, Header, Key, InlineKey, Value };
  struct Frame {
    bool table;
    int keyDots;
  };

  std::size_t Depth() const {
    std::size_t depth = headerDepth_ + headerDots_ + 1 + keyDots_;
    for (const Frame& f : stack_) depth += 1 + static_cast<std::size_t>(f.keyDots);
    return depth;
  }

  void Pop() {
    if (!stack_.empty()) stack_.pop_back();
    mode_ = Mode::Value;
  }

  bool BetweenDigits() const {
    return pos_ >= 2 && pos_ < text_.size() && IsAsciiDigit(text_[pos_ - 2]) &&
           IsAsciiDigit(text_[pos_]);
  }

  // Skips a string starting at pos_: basic or literal, on one line or, with
  // three quotes, on several.
  void SkipString(char quote) {
    bool triple = text_.substr(pos_, 3) == std::string(3, quote);
    pos_ += triple ? 3 : 1;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\\' && quote == '"') {
        pos_ += 2;
        continue;
      }
      if (c == '\n' && !triple) return;
      if (c == quote && (!triple || text_.substr(pos_, 3) == std::string(3, quote))) {
        pos_ += triple ? 3 : 1;
        return;
      }
      ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  Mode mode_ = Mode::LineStart;
  std::size_t headerDepth_ = 0;
  std::size_t headerDots_ = 0;
  std::size_t keyDots_ = 0;
  std::vector<Frame> stack_;
};

class TomlConverter {
 public:
  Result<ConfigValue> Convert(const toml::node& node, int depth) {
    if (!budget_.Take()) return Fail(TooMany("toml"));
    switch (node.type()) {
      case toml::node_type::table: {
        if (depth >= kMaxConfigDepth) return Fail(TooDeep("toml"));
        ConfigValue::Members members;
        for (const auto& [key, member] : *node.as_table()) {
          auto v = Convert(member, depth + 1);
          if (!v) return v;
          members.emplace_back(std::string(key.str()), std::move(*v));
        }
        return ConfigValue::Map(std::move(members));
      }
      case toml::node_type::array: {
        if (depth >= kMaxConfigDepth) return Fail(TooDeep("toml"));
        std::vector<ConfigValue> items;
        for (const auto& element : *node.as_array()) {
          auto v = Convert(element, depth + 1);
          if (!v) return v;
          items.push_back(std::move(*v));
        }
        return ConfigValue::List(std::move(items));
      }
      case toml::node_type::string:
        return ConfigValue(node.as_string()->get());
      case toml::node_type::integer:
        return ConfigValue(std::int64_t{node.as_integer()->get()});
      case toml::node_type::floating_point:
        return ConfigValue(double{node.as_floating_point()->get()});
      case toml::node_type::boolean:
        return ConfigValue(bool{node.as_boolean()->get()});
      // Dates and times are kept in their TOML text form.
      case toml::node_type::date:
        return Text(node.as_date()->get());
      case toml::node_type::time:
        return Text(node.as_time()->get());
      case toml::node_type::date_time:
        return Text(node.as_date_time()->get());
      case toml::node_type::none:
        break;
    }
    return ConfigValue();
  }

 private:
  template <class T>
  static ConfigValue Text(const T& value) {
    std::ostringstream out;
    out << value;
    return ConfigValue(out.str());
  }

  ValueBudget budget_;
};

}  // namespace

Result<ConfigValue> ParseTomlDocument(std::string_view text) {
  if (TomlDepthScan(text).TooDeep()) return Fail(TooDeep("toml"));
  try {
    toml::table doc = toml::parse(text);
    TomlConverter converter;
    return converter.Convert(doc, 0);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    return Failf("toml: parse error at line %d, column %d: %s", static_cast<std::int64_t>(at.line),
                 static_cast<std::int64_t>(at.column), std::string(e.description()));
  } catch (const std::exception& e) {
    return Failf("toml: %s", e.what());
  }
}

}  // namespace norvik::platform::detail
