/*
 * Turns a command into a roff manual page and turns a small Markdown subset into roff. ManPage
 * writes the sections in a fixed order from the command's usage lines, description, visible
 * children, aliases, local and inherited flags, example and its parent and children. Help texts
 * and examples go through HelpTextToRoff and Preformatted, which fill plain paragraphs and keep
 * indented ones as written. README text is cut out by MarkdownSection and converted by
 * MarkdownToRoff. Text taken from commands reaches the output through RoffEscape, either directly
 * or through Bold, Inline or QuotedArg.
 */
#include "cli/commands/man_page.h"

#include <algorithm>
#include <cctype>

namespace norvik::cli {
namespace {

// Splits on '\n' only: "a\n\nb\n" gives {"a", "", "b"}, with no empty entry after the final
// newline, and empty text gives no lines. The views point into `text`, so its storage must outlive
// the result.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto end = text.find('\n');
    if (end == std::string_view::npos) {
      out.push_back(text);
      break;
    }
    out.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return out;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// A line of only blanks gives an empty view; for "  ab " first is 2 and last is 3, giving "ab".
std::string_view Trim(std::string_view s) {
  auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr clamps to the string's size, so a string shorter than the prefix compares unequal
  // instead of throwing.
  return s.substr(0, prefix.size()) == prefix;
}

// A macro argument: quoted, with any double quote in it written as the
// character escape.
std::string QuotedArg(std::string_view text) {
  std::string out = "\"";
  // Escaping runs before the quote replacement, so the backslash that this loop adds is not
  // doubled.
  for (char c : RoffEscape(text)) {
    if (c == '"') {
      out += "\\(dq";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Bold(std::string_view text) { return "\\fB" + RoffEscape(text) + "\\fR"; }

std::string Upper(std::string text) {
  // The lambda takes unsigned char so that bytes above 127 never reach toupper as negative values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Lines kept as they are, in an indented block, less the indentation they all
// share; blank lines at either end dropped.
std::string Preformatted(std::vector<std::string_view> lines) {
  while (!lines.empty() && IsBlank(lines.front())) lines.erase(lines.begin());
  while (!lines.empty() && IsBlank(lines.back())) lines.pop_back();
  if (lines.empty()) return "";
  std::optional<std::string_view> common;
  for (auto line : lines) {
    if (IsBlank(line)) continue;
    auto indent = line.substr(0, line.find_first_not_of(" \t"));
    if (!common) {
      common = indent;
      continue;
    }
    std::size_t n = 0;
    while (n < common->size() && n < indent.size() && (*common)[n] == indent[n]) ++n;
    common = common->substr(0, n);
  }
  std::string out = ".PP\n.RS 4\n.nf\n";
  for (auto line : lines) {
    // A blank line inside the block is written as an empty line, with its whitespace dropped.
    if (IsBlank(line)) {
      out += "\n";
      continue;
    }
    out += RoffEscape(line.substr(common->size())) + "\n";
  }
  return out + ".fi\n.RE\n";
}

// A help text: its paragraphs filled, and a paragraph with an indented line
// (an example, a table, a JSON document) kept as it stands.
std::string HelpTextToRoff(std::string_view text) {
  std::string out;
  std::vector<std::string_view> block;
  auto flush = [&] {
    if (block.empty()) return;
    bool indented = std::any_of(block.begin(), block.end(), [](std::string_view line) {
      return line.front() == ' ' || line.front() == '\t';
    });
    if (indented) {
      out += Preformatted(block);
    } else {
      out += ".PP\n";
      // An unindented paragraph has each line trimmed and is left for roff to fill after .PP.
      for (auto line : block) out += RoffEscape(Trim(line)) + "\n";
    }
    block.clear();
  };
  for (auto line : SplitLines(text)) {
    if (IsBlank(line)) {
      flush();
    } else {
      block.push_back(line);
    }
  }
  // Writes the last paragraph, because the text need not end with a blank line.
  flush();
  return out;
}

std::string FlagsToRoff(const std::vector<Flag>& flags) {
  std::string out;
  for (const Flag& f : flags) {
    out += ".TP\n";
    // A shorthand of 0 means the flag has none. The tag reads like "-v, --verbose", followed by
    // the type name in italics when there is one.
    if (f.shorthand != 0) out += Bold(std::string("-") + f.shorthand) + ", ";
    out += Bold("--" + f.name);
    if (!f.TypeName().empty()) out += " \\fI" + RoffEscape(f.TypeName()) + "\\fR";
    out += "\n";
    const std::string usage = f.HelpUsage();
    // Each line of the usage text, trimmed, becomes a body line of the tagged paragraph.
    for (auto line : SplitLines(usage)) out += RoffEscape(Trim(line)) + "\n";
  }
  return out;
}

// The pointers do not own their commands and keep the children's order.
std::vector<Command*> VisibleChildren(const Command& c) {
  std::vector<Command*> out;
  for (const auto& child : c.Commands()) {
    if (!child->hidden) out.push_back(child.get());
  }
  return out;
}

// Markdown's inline text: `code` in bold, the rest as it reads.
std::string Inline(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    // With no closing backtick the rest is escaped as it stands, backtick included: "run `x` now"
    // bolds x, while "a `b" stays literal.
    auto open = text.find('`');
    auto close = open == std::string_view::npos ? open : text.find('`', open + 1);
    if (close == std::string_view::npos) {
      out += RoffEscape(text);
      break;
    }
    out += RoffEscape(text.substr(0, open));
    out += Bold(text.substr(open + 1, close - open - 1));
    text.remove_prefix(close + 1);
  }
  return out;
}

// The cells of a table row; a bar inside a code span or written "\|" is text.
std::vector<std::string> TableCells(std::string_view row) {
  // Removes one leading and one trailing bar, so "| a | b |" gives the cells "a" and "b".
  row = Trim(row);
  if (StartsWith(row, "|")) row.remove_prefix(1);
  if (!row.empty() && row.back() == '|') row.remove_suffix(1);
  std::vector<std::string> cells(1);
  bool inCode = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    char c = row[i];
    // "\|" becomes a bar in the cell, and its backslash is dropped.
    if (c == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cells.back() += '|';
      ++i;
    } else if (c == '`') {
      inCode = !inCode;
      cells.back() += c;
    } else if (c == '|' && !inCode) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  for (auto& cell : cells) cell = std::string(Trim(cell));
  return cells;
}

bool IsSeparatorRow(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& cell) {
    // Each cell must be non-empty and made only of '-', ':' and spaces, as in "---" or ":--:"; a
    // row with an empty cell is not a separator.
    return !cell.empty() && cell.find_first_not_of("-: ") == std::string::npos;
  });
}

// A space must follow the marker, so "-x" stays paragraph text.
bool IsListItem(std::string_view line) { return StartsWith(line, "- ") || StartsWith(line, "* "); }

// Where a paragraph ends: before a table, code, heading or list.
std::size_t HeadingLevel(std::string_view line) {
  std::size_t level = 0;
  while (level < line.size() && line[level] == '#') ++level;
  // Needs a space after the hashes, so "#tag" and a bare "##" are not headings, while "## " is
  // level 2. The level has no upper bound.
  if (level == 0 || level >= line.size() || line[level] != ' ') return 0;
  return level;
}

// Ends the continuation lines of a list item or paragraph in MarkdownToRoff.
bool StartsBlock(std::string_view line) {
  return StartsWith(line, "|") || StartsWith(line, "```") || HeadingLevel(line) != 0 ||
         IsListItem(line);
}

}  // namespace

std::string RoffEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // True at the start and after each newline, so every line of multi-line text gets the same
  // leading-dot guard.
  bool lineStart = true;
  for (char c : text) {
    // The zero-width \& keeps ".x" or "'x" from being read as a request: ".x" becomes "\&.x".
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    lineStart = c == '\n';
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ManPageName(const Command& c) {
  std::string name = c.CommandPath();
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

std::vector<Command*> ManPageCommands(Command& root) {
  std::vector<Command*> out{&root};
  // Breadth-first: `out` grows while it is walked, so an index is used, because push_back would
  // invalidate a range-for's iterators. A hidden child is never queued, so nothing below it is
  // reached.
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (Command* child : VisibleChildren(*out[i])) out.push_back(child);
  }
  return out;
}

std::string ManPage(Command& c, const ManPageSettings& settings) {
  const std::string name = ManPageName(c);
  // The .TH arguments are the upper-cased page name, section 1, the date, the source and the
  // manual.
  std::string out = ".TH " + QuotedArg(Upper(name)) + " \"1\" " + QuotedArg(settings.date) + " " +
                    QuotedArg(settings.source) + " " + QuotedArg(settings.manual) + "\n";
  out += ".SH NAME\n" + RoffEscape(name) + " \\- " + RoffEscape(Trim(c.shortDesc)) + "\n";

  out += ".SH SYNOPSIS\n.nf\n";
  // Inside .nf each usage line keeps its own output line instead of being filled.
  for (const auto& line : c.UsageLines()) out += RoffEscape(line) + "\n";
  out += ".fi\n";

  out += ".SH DESCRIPTION\n" + HelpTextToRoff(c.Description());

  auto children = VisibleChildren(c);
  if (!children.empty()) {
    out += ".SH COMMANDS\n";
    for (Command* child : children) {
      out += ".TP\n" + Bold(child->Name()) + "\n" + RoffEscape(Trim(child->shortDesc)) + "\n";
    }
  }

  if (!c.aliases.empty()) {
    out += ".SH ALIASES\n" + Bold(c.Name());
    for (const auto& alias : c.aliases) out += ", " + Bold(alias);
    out += "\n";
  }

  // OPTIONS is written even when the command has no local flags; GLOBAL OPTIONS appears only when
  // there are inherited ones.
  out += ".SH OPTIONS\n" + FlagsToRoff(c.HelpLocalFlags());
  auto inherited = c.HelpInheritedFlags();
  if (!inherited.empty()) out += ".SH \"GLOBAL OPTIONS\"\n" + FlagsToRoff(inherited);

  // Only the command without a parent gets the extra sections, whose roff is inserted unchanged.
  if (c.Parent() == nullptr) {
    for (const auto& section : settings.rootSections) {
      out += ".SH " + QuotedArg(section.title) + "\n" + section.roff;
    }
  }

  // An example of only blanks adds no section.
  if (!Trim(c.example).empty()) {
    out += ".SH EXAMPLES\n";
    std::vector<std::string_view> lines = SplitLines(c.example);
    out += Preformatted(lines);
  }

  // The parent comes first, then the visible children, with a comma after each but the last: for
  // "a b" with child c, this gives "a(1)," and then "a-b-c(1)".
  std::vector<std::string> related;
  if (c.Parent() != nullptr) related.push_back(ManPageName(*c.Parent()));
  for (Command* child : children) related.push_back(ManPageName(*child));
  if (!related.empty()) {
    out += ".SH \"SEE ALSO\"\n";
    for (std::size_t i = 0; i < related.size(); ++i) {
      out += Bold(related[i]) + "(1)" + (i + 1 < related.size() ? "," : "") + "\n";
    }
  }
  return out;
}

std::optional<std::string> MarkdownSection(std::string_view markdown, std::string_view heading) {
  std::optional<std::string> body;
  std::size_t level = 0;
  bool inFence = false;
  for (auto line : SplitLines(markdown)) {
    // The fence state toggles before the heading check, so "#" lines inside code neither start nor
    // end a section.
    if (StartsWith(line, "```")) inFence = !inFence;
    std::size_t lineLevel = inFence ? 0 : HeadingLevel(line);
    if (lineLevel != 0) {
      // Only a heading of the same or a higher level ends the body; deeper sub-headings stay in
      // it.
      if (body && lineLevel <= level) break;
      if (!body && Trim(line.substr(lineLevel)) == heading) {
        // Only the first heading whose trimmed text matches exactly is taken. The heading line
        // itself is left out, so a heading with no body gives an empty string, not none.
        body.emplace();
        level = lineLevel;
        continue;
      }
    }
    if (body) *body += std::string(line) + "\n";
  }
  return body;
}

std::string MarkdownToRoff(std::string_view markdown) {
  auto lines = SplitLines(markdown);
  std::string out;
  std::size_t i = 0;
  while (i < lines.size()) {
    std::string_view line = lines[i];
    if (IsBlank(line)) {
      ++i;
    } else if (StartsWith(line, "```")) {
      std::vector<std::string_view> code;
      // Each branch moves `i` forward, so the outer loop ends.
      for (++i; i < lines.size() && !StartsWith(lines[i], "```"); ++i) code.push_back(lines[i]);
      // Skips the closing fence; without one, `i` passes the end and the loop stops.
      ++i;
      // Code keeps its indentation: no line of it is the block's margin.
      out += ".PP\n.RS 4\n.nf\n";
      for (auto c : code) out += RoffEscape(c) + "\n";
      out += ".fi\n.RE\n";
    } else if (std::size_t level = HeadingLevel(line); level != 0) {
      out += ".SS " + QuotedArg(Trim(line.substr(level))) + "\n";
      ++i;
    } else if (StartsWith(line, "|")) {
      bool first = true;
      for (; i < lines.size() && StartsWith(lines[i], "|"); ++i) {
        auto cells = TableCells(lines[i]);
        // The first row is treated as a header only when the next row is a separator; header and
        // separator rows are both dropped, so a table with no separator keeps its first row.
        bool header = first && i + 1 < lines.size() && IsSeparatorRow(TableCells(lines[i + 1]));
        first = false;
        if (header || IsSeparatorRow(cells)) continue;
        std::string rest;
        // The cells after the first are joined with single spaces as the body: "| `--x` | on | y
        // |" gives the tag --x in bold and the body "on y".
        for (std::size_t k = 1; k < cells.size(); ++k) rest += (k > 1 ? " " : "") + cells[k];
        out += ".TP\n" + Inline(cells[0]) + "\n" + Inline(rest) + "\n";
      }
    } else if (IsListItem(line)) {
      // A bullet paragraph indented by 2; substr(2) drops the "- " or "* ".
      out += ".IP \\(bu 2\n" + Inline(Trim(line.substr(2))) + "\n";
      for (++i; i < lines.size() && !IsBlank(lines[i]) && !StartsBlock(lines[i]); ++i) {
        out += Inline(Trim(lines[i])) + "\n";
      }
    } else {
      out += ".PP\n" + Inline(Trim(line)) + "\n";
      for (++i; i < lines.size() && !IsBlank(lines[i]) && !StartsBlock(lines[i]); ++i) {
        out += Inline(Trim(lines[i])) + "\n";
      }
    }
  }
  return out;
}

}  // namespace norvik::cli
