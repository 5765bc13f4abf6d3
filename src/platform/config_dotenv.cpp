// The dotenv reader of configuration files.
#include "platform/ascii.h"
#include "platform/config_format.h"

namespace norvik::platform::detail {
namespace {

bool IsEnvNameChar(char c) { return IsAsciiAlphanumeric(c) || c == '_' || c == '.' || c == '-'; }

}  // namespace

// A dotenv file: NAME=value lines, optionally led by "export ", with '#'
// comments. Values may be double-quoted (backslash escapes \n \r \t \" \\ \$,
// may span lines), single-quoted (taken literally, may span lines) or bare (up
// to a " #" comment, trailing white space dropped). Variables are not expanded.
Result<ConfigEntries> ParseDotenv(std::string_view text) {
  ConfigEntries out;
  std::size_t pos = 0;
  int line = 1;
  // The message uses `line` as it is at the moment of failure, so every step that moves past a
  // line break must keep it up to date.
  auto fail = [&](std::string_view what) -> Result<ConfigEntries> {
    return Failf("dotenv: line %d: %s", line, what);
  };
  auto atLineEnd = [&] { return pos >= text.size() || text[pos] == '\n' || text[pos] == '\r'; };
  auto skipSpaces = [&] {
    while (pos < text.size() && IsLineBlank(text[pos])) ++pos;
  };
  // Consumes the rest of the line after a value: only blanks or a comment.
  auto finishLine = [&]() -> bool {
    // A lone '\r', "\r\n" or '\n' each end one line here and add one to the line count.
    skipSpaces();
    if (pos < text.size() && text[pos] == '#') {
      while (!atLineEnd()) ++pos;
    }
    if (!atLineEnd()) return false;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    ++line;
    return true;
  };
  while (pos < text.size()) {
    skipSpaces();
    if (atLineEnd() || text[pos] == '#') {
      if (!finishLine()) return fail("unexpected text");
      continue;
    }
    constexpr std::string_view kExport = "export";
    // "export" counts only when a blank follows it: in "export=1" the character after it is '=',
    // so "export" itself is read as the name.
    if (text.substr(pos).starts_with(kExport) && pos + kExport.size() < text.size() &&
        IsLineBlank(text[pos + kExport.size()])) {
      pos += kExport.size();
      skipSpaces();
    }
    std::size_t nameStart = pos;
    while (pos < text.size() && IsEnvNameChar(text[pos])) ++pos;
    std::string_view name = text.substr(nameStart, pos - nameStart);
    if (name.empty()) return fail("expected a variable name");
    skipSpaces();
    if (pos >= text.size() || text[pos] != '=') return fail("expected '=' after the variable name");
    ++pos;
    skipSpaces();
    std::string value;
    // The start line is kept so that an unterminated quote is reported at the line where its value
    // began, not at the end of the file.
    int valueLine = line;
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
      char quote = text[pos++];
      bool closed = false;
      while (pos < text.size()) {
        char c = text[pos++];
        if (c == quote) {
          closed = true;
          break;
        }
        if (c == '\n') ++line;
        // Escapes apply only inside double quotes; inside single quotes a backslash is an ordinary
        // character.
        if (c == '\\' && quote == '"' && pos < text.size()) {
          char e = text[pos++];
          switch (e) {
            case 'n':
              value += '\n';
              break;
            case 'r':
              value += '\r';
              break;
            case 't':
              value += '\t';
              break;
            case '"':
            case '\\':
            case '$':
              value += e;
              break;
            default:
              // An unknown escape keeps its backslash: "\a" gives the two characters \a.
              value += '\\';
              value += e;
              if (e == '\n') ++line;
              break;
          }
          continue;
        }
        value += c;
      }
      if (!closed) {
        line = valueLine;
        return fail("unterminated quoted value");
      }
    } else {
      std::size_t start = pos;
      while (!atLineEnd()) {
        // '#' starts a comment only after a blank, so "a=b#c" gives "b#c" while "a=b #c" gives
        // "b"; a value that begins with '#', as in "a= #x", keeps it and gives "#x".
        if (text[pos] == '#' && pos > start && IsLineBlank(text[pos - 1])) break;
        ++pos;
      }
      // Leading blanks were skipped before start; this drops the trailing blanks and the '\r' of a
      // CRLF line.
      value = std::string(TrimAscii(text.substr(start, pos - start), " \t\v\f\r"));
    }
    if (auto st = PutEntry(out, name, ConfigValue(std::move(value)), "dotenv"); !st) {
      return Fail(st.error());
    }
    // After a quoted value, only blanks or a comment may follow on its line, so A="x"y fails.
    if (!finishLine()) return fail("unexpected text after the value");
  }
  return out;
}

}  // namespace norvik::platform::detail
