/*
 * Renders a table of text cells as plain, aligned text, and measures text in terminal columns.
 * Table stores the header already passed through FormatTableHeader, and it stores the rows.
 * Rendering builds a temporary Layout over references to both. The Layout first measures every
 * cell to fix each column's width and the output size, then writes line by line, padding each cell
 * to its column width. Cells holding line breaks are read through one CellCursor per column, so a
 * row spans as many lines as its tallest cell. DisplayWidth, not the byte count, drives all
 * measuring and padding.
 */
#include "platform/table.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace norvik::platform {
namespace {

constexpr std::string_view kMargin = "  ";
constexpr std::string_view kGap = "  ";

// Only these ASCII spaces are trimmed from a header's ends; non-ASCII spaces stay.
bool IsTrimmedSpace(utf8proc_int32_t cp) {
  return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f';
}

// Judged on the original text, so a literal space counts but an underscore (later shown as a
// space) does not.
bool IsDigitOrSpace(utf8proc_int32_t cp) { return (cp >= '0' && cp <= '9') || cp == ' '; }

void AppendUpperCase(std::string& out, utf8proc_int32_t cp) {
  utf8proc_uint8_t buf[4];
  // The encoded form takes one to four bytes, which is the size of buf.
  utf8proc_ssize_t len = utf8proc_encode_char(utf8proc_toupper(cp), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
}

// Decodes text into code points; an invalid byte becomes U+FFFD so that it
// still occupies one place.
std::vector<utf8proc_int32_t> CodePoints(std::string_view text) {
  std::vector<utf8proc_int32_t> out;
  // Each code point takes at least one byte, so the byte count bounds the count of code points.
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    // A malformed sequence gives a negative result; stepping a single byte resynchronises on the
    // next one, so "a", one bad byte and "b" give three code points.
    if (n <= 0) {
      cp = 0xFFFD;
      n = 1;
    }
    out.push_back(cp);
    p += n;
    left -= n;
  }
  return out;
}

// Appends `count` spaces.
void Pad(std::string& out, std::size_t count) { out.append(count, ' '); }

// The line of a cell that the next output line shows; a cell whose lines
// are used up shows nothing.
struct CellCursor {
  std::string_view rest;
  // Set once the text after the final break (possibly empty) has been returned; afterwards
  // NextLine yields empty views, which pad out to blanks.
  bool done = false;

  std::string_view NextLine() {
    if (done) return {};
    // "a\nb" yields "a" then "b"; "a\n" yields "a" then "".
    std::size_t nl = rest.find('\n');
    if (nl == std::string_view::npos) {
      done = true;
      return rest;
    }
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl + 1);
    return line;
  }
};

std::size_t LineCount(std::string_view cell) {
  // Breaks separate lines rather than end them: "a\nb" and "a\n" both count 2, and "" counts 1.
  return 1 + static_cast<std::size_t>(std::count(cell.begin(), cell.end(), '\n'));
}

// Widest line of a cell.
std::size_t CellWidth(std::string_view cell) {
  std::size_t widest = 0;
  // A fresh cursor is not done, so an empty cell is read once and measures 0.
  CellCursor cursor{cell};
  while (!cursor.done) widest = std::max(widest, DisplayWidth(cursor.NextLine()));
  return widest;
}

// Holds references to the table's header and rows, so it must not outlive them; RenderToString
// creates and uses it within one expression.
class Layout {
 public:
  Layout(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows)
      : header_(header), rows_(rows) {
    columns_ = header_.size();
    // A header of 2 cells with rows of 3 and 1 cells gives 3 columns; cells missing from shorter
    // rows print as empty.
    for (const auto& row : rows_) columns_ = std::max(columns_, row.size());
    widths_.assign(columns_, 0);
    cursors_.resize(columns_);
  }

  std::string Render() {
    // Neither header cells nor cells in any row: the result is empty, and Table::Render then
    // writes nothing.
    if (columns_ == 0) return {};
    // First pass: column widths, line counts and an upper bound of the size.
    std::size_t textBytes = 0;
    std::size_t lines = 0;
    auto measure = [&](const std::vector<std::string>& row) {
      std::size_t rowLines = 1;
      for (std::size_t c = 0; c < row.size(); ++c) {
        const std::string& cell = row[c];
        textBytes += cell.size();
        if (cell.find('\n') == std::string::npos) {
          widths_[c] = std::max(widths_[c], DisplayWidth(cell));
        } else {
          widths_[c] = std::max(widths_[c], CellWidth(cell));
          rowLines = std::max(rowLines, LineCount(cell));
        }
      }
      lines += rowLines;
    };
    if (!header_.empty()) measure(header_);
    for (const auto& row : rows_) measure(row);

    // Bytes per line besides cell text: margin, a gap per column, plus 1 for the line break;
    // widths 3 and 5 give 2 + 5 + 7 + 1 = 15.
    std::size_t lineWidth = kMargin.size() + 1;
    for (std::size_t w : widths_) lineWidth += w + kGap.size();
    std::string out;
    // Padding per line is at most lineWidth and text at most textBytes, so this bounds the output
    // and the string does not grow while writing.
    out.reserve(lines * lineWidth + textBytes);

    // Second pass: the text.
    if (!header_.empty()) Write(header_, out);
    for (const auto& row : rows_) Write(row, out);
    return out;
  }

 private:
  // Needs widths_ from Render's first pass: padding subtracts each line's width from its column
  // width as unsigned numbers, which holds only because every cell was measured first.
  void Write(const std::vector<std::string>& row, std::string& out) {
    bool multiLine = false;
    for (const auto& cell : row) {
      if (cell.find('\n') != std::string::npos) {
        multiLine = true;
        break;
      }
    }
    if (!multiLine) {
      out += kMargin;
      for (std::size_t c = 0; c < columns_; ++c) {
        std::string_view cell = c < row.size() ? std::string_view(row[c]) : std::string_view();
        out += cell;
        Pad(out, widths_[c] - DisplayWidth(cell));
        out += kGap;
      }
      out += '\n';
      return;
    }
    std::size_t rowLines = 1;
    for (std::size_t c = 0; c < columns_; ++c) {
      // cursors_ is reused and reset for each multi-line row; columns beyond the row's end get an
      // empty cursor.
      cursors_[c] = CellCursor{c < row.size() ? std::string_view(row[c]) : std::string_view()};
      if (c < row.size()) rowLines = std::max(rowLines, LineCount(row[c]));
    }
    // Cells "a\nb" and "x" give two lines: "a" beside "x", then "b" beside a blank.
    for (std::size_t l = 0; l < rowLines; ++l) {
      out += kMargin;
      for (std::size_t c = 0; c < columns_; ++c) {
        std::string_view line = cursors_[c].NextLine();
        out += line;
        Pad(out, widths_[c] - DisplayWidth(line));
        out += kGap;
      }
      out += '\n';
    }
  }

  const std::vector<std::string>& header_;
  const std::vector<std::vector<std::string>>& rows_;
  std::size_t columns_ = 0;
  std::vector<std::size_t> widths_;
  std::vector<CellCursor> cursors_;
};

}  // namespace

// Non-printable ASCII bytes take the decoding path, where utf8proc_charwidth gives control
// characters 0; a negative width is clamped to 0. "日本" gives 2 + 2 = 4.
std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Printable ASCII, the common case, is one column a byte.
    if (*p >= 0x20 && *p < 0x7F) {
      ++width;
      ++p;
      continue;
    }
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, end - p, &cp);
    if (n <= 0) {
      ++width;
      ++p;
      continue;
    }
    width += static_cast<std::size_t>(std::max(0, utf8proc_charwidth(cp)));
    p += n;
  }
  return width;
}

// Works on code points so that a multi-byte letter is one neighbour of a ".". Tests read cps and
// replacements go to shown: "_id.x" becomes " id x", then trims and upper-cases to "ID X".
std::string FormatTableHeader(std::string_view text) {
  std::vector<utf8proc_int32_t> cps = CodePoints(text);
  const std::size_t n = cps.size();
  std::vector<utf8proc_int32_t> shown(cps);
  for (std::size_t i = 0; i < n; ++i) {
    if (cps[i] == '_') {
      shown[i] = ' ';
    } else if (cps[i] == '.') {
      // A decimal point ("v1.2", "0.5") stays; a separator ("a.b") does not.
      bool before = i == 0 || IsDigitOrSpace(cps[i - 1]);
      bool after = i + 1 == n || IsDigitOrSpace(cps[i + 1]);
      // The text's ends count as allowed neighbours, so "1." and ".5" keep their points.
      if (!(before && after)) shown[i] = ' ';
    }
  }
  // Trimming runs on the replaced text, so "_id_" ends as "ID".
  std::size_t first = 0;
  std::size_t last = n;
  while (first < last && IsTrimmedSpace(shown[first])) ++first;
  while (last > first && IsTrimmedSpace(shown[last - 1])) --last;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = first; i < last; ++i) AppendUpperCase(out, shown[i]);
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (utf8proc_int32_t cp : CodePoints(text)) AppendUpperCase(out, cp);
  return out;
}

// Stored already formatted, so the layout measures the texts as shown.
void Table::SetHeader(std::vector<std::string> header) {
  header_.clear();
  header_.reserve(header.size());
  for (const auto& h : header) header_.push_back(FormatTableHeader(h));
}

void Table::Append(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

std::string Table::RenderToString() const { return Layout(header_, rows_).Render(); }

Status Table::Render() {
  std::string text = RenderToString();
  // An empty table makes no Write call; otherwise the writer's Status is returned as is.
  if (text.empty()) return {};
  return out_->Write(text);
}

}  // namespace norvik::platform
