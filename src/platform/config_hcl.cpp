// The HCL (tfvars) reader of configuration files.
#include <algorithm>

#include "platform/ascii.h"
#include "platform/config_format.h"
#include "platform/utf8.h"

namespace norvik::platform::detail {
namespace {

// The subset of HCL that variable files use: `name = value` attributes, one a
// line, whose values are strings, numbers, booleans or null, with '#', '//'
// and '/* */' comments. Blocks, lists, objects and expressions are rejected
// with an error that names the line; string templates are kept as written.
class HclReader {
 public:
  explicit HclReader(std::string_view text) : text_(text) {}

  Result<ConfigEntries> Read() {
    ConfigEntries out;
    while (true) {
      // Blank lines and comment lines between attributes are skipped, along with their line
      // breaks.
      if (auto st = SkipBlanks(true); !st) return Fail(st.error());
      if (pos_ >= text_.size()) break;
      auto key = ReadKey();
      if (!key) return Fail(key.error());
      // With newlines off, the name, '=' and the value must all be on one line.
      if (auto st = SkipBlanks(false); !st) return Fail(st.error());
      // A brace or a string after a name is the start of a block, as in `resource "x" {`.
      if (pos_ < text_.size() && (text_[pos_] == '{' || text_[pos_] == '"')) {
        return Failure("blocks are not supported; only name = value attributes are");
      }
      if (pos_ >= text_.size() || text_[pos_] != '=') return Failure("expected '=' after the name");
      ++pos_;
      if (auto st = SkipBlanks(false); !st) return Fail(st.error());
      auto value = ReadValue();
      if (!value) return Fail(value.error());
      if (auto st = PutEntry(out, *key, std::move(*value), "hcl"); !st) return Fail(st.error());
      if (auto st = SkipBlanks(false); !st) return Fail(st.error());
      // Only the line break may follow the value; the next SkipBlanks(true) at the top of the loop
      // consumes it.
      if (pos_ < text_.size() && text_[pos_] != '\n') {
        return Failure("expected the end of the line after the value");
      }
    }
    return out;
  }

 private:
  // The message carries line_ as it is when the failure happens.
  std::unexpected<Error> Failure(std::string_view what) const {
    return Failf("hcl: line %d: %s", line_, what);
  }

  // Skips white space and comments; line breaks too when `newlines`.
  Status SkipBlanks(bool newlines) {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        if (!newlines) return {};
        ++line_;
        ++pos_;
      } else if (IsLineBlank(c) || c == '\r') {
        ++pos_;
      } else if (c == '#' || (c == '/' && Peek(1) == '/')) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '/' && Peek(1) == '*') {
        int startLine = line_;
        std::size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) {
          line_ = startLine;
          return Failure("unterminated comment");
        }
        // Each line break inside the block comment still counts, so later errors name the right
        // line.
        line_ +=
            static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                        text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        pos_ = end + 2;
      } else {
        return {};
      }
    }
    return {};
  }

  // Past the end, Peek gives '\0', so callers need no bounds check of their own.
  char Peek(std::size_t ahead) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  static bool IsIdentStart(char c) { return IsAsciiLetter(c) || c == '_'; }
  // After its first character, a name may contain digits and '-', as in instance-type.
  static bool IsIdentChar(char c) { return IsIdentStart(c) || IsAsciiDigit(c) || c == '-'; }

  Result<std::string> ReadKey() {
    // Read calls this only when pos_ < text_.size(), so indexing here stays within the text.
    if (text_[pos_] == '"') return ReadString();
    if (!IsIdentStart(text_[pos_])) return Failure("expected a name");
    std::size_t start = pos_;
    while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  Result<std::string> ReadString() {
    ++pos_;  // opening quote
    std::string out;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return out;
      // Strings may not span lines: a line break or the end of the text ends the loop and leads to
      // "unterminated string".
      if (c == '\n') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case 'u':
        case 'U': {
          std::size_t digits = e == 'u' ? 4 : 8;
          auto cp = ReadHexDigits(text_, pos_, digits);
          if (!cp) return Failure("malformed unicode escape");
          pos_ += digits;
          AppendUtf8(out, *cp);
          break;
        }
        default:
          return Failure("unknown escape sequence");
      }
    }
    return Failure("unterminated string");
  }

  Result<ConfigValue> ReadValue() {
    // An empty value, as in "a =", is an error.
    if (pos_ >= text_.size() || text_[pos_] == '\n') return Failure("expected a value");
    char c = text_[pos_];
    if (c == '"') {
      auto s = ReadString();
      if (!s) return Fail(s.error());
      return ConfigValue(std::move(*s));
    }
    // A leading '-' commits the value to being a number, so "-x" fails as a malformed number.
    if (c == '-' || IsAsciiDigit(c)) return ReadNumber();
    if (IsIdentStart(c)) {
      std::size_t start = pos_;
      while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
      std::string_view word = text_.substr(start, pos_ - start);
      // Any other word is rejected; a reference such as var.x also stops at "var", since '.' is
      // not a name character, and fails here.
      if (word == "true") return ConfigValue(true);
      if (word == "false") return ConfigValue(false);
      if (word == "null") return ConfigValue();
      return Failure("only strings, numbers and booleans are supported as values");
    }
    return Failure("only strings, numbers and booleans are supported as values");
  }

  // Reads an optional '-', then digits, an optional fraction and an optional exponent, each part
  // needing at least one digit: "10" is integral, while "1.5" and "1e3" are not, and "1." fails.
  Result<ConfigValue> ReadNumber() {
    std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    std::size_t digits = 0;
    while (pos_ < text_.size() && IsAsciiDigit(text_[pos_])) ++pos_, ++digits;
    if (digits == 0) return Failure("malformed number");
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      integral = false;
      ++pos_;
      std::size_t frac = 0;
      while (pos_ < text_.size() && IsAsciiDigit(text_[pos_])) ++pos_, ++frac;
      if (frac == 0) return Failure("malformed number");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      std::size_t exp = 0;
      while (pos_ < text_.size() && IsAsciiDigit(text_[pos_])) ++pos_, ++exp;
      if (exp == 0) return Failure("malformed number");
    }
    // Integral text that does not fit an int64 becomes the nearest double.
    return NumberFromText(std::string(text_.substr(start, pos_ - start)), integral);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

Result<ConfigEntries> ParseHcl(std::string_view text) { return HclReader(text).Read(); }

}  // namespace norvik::platform::detail
