// The table writer of the text views.
//
// Layout: every line, the header line included, starts with two spaces; each
// cell is its text padded on the right to its column's width (the widest text
// of the column in display columns, so "日本" counts 4 and a combining mark 0);
// every cell is followed by two spaces, and the line by a line break. No
// borders and no wrapping: a cell whose text holds line breaks takes several
// lines, and the other cells of its row are blank on those lines. Header texts
// are shown through FormatTableHeader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/writer.h"

namespace norvik::platform {

class Table {
 public:
  explicit Table(Writer& out) : out_(&out) {}

  // Without a header (or with an empty one) no header line is printed.
  void SetHeader(std::vector<std::string> header);
  // A row shorter than the widest row or the header gets empty cells.
  void Append(std::vector<std::string> row);
  std::size_t NumRows() const { return rows_.size(); }

  // The whole table as text ("" for a table without header and rows).
  std::string RenderToString() const;
  // Writes the whole table through the writer in one write (none when the
  // table is empty).
  Status Render();

 private:
  Writer* out_;
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

// How a header text is shown: "_", and a "." that does not stand between
// digits or spaces, become spaces; surrounding white space is trimmed; the
// text is upper-cased ("Update_Available" -> "UPDATE AVAILABLE", "v1.2" ->
// "V1.2", "a.b" -> "A B").
std::string FormatTableHeader(std::string_view text);

// Every letter in its upper-case form; a byte that is not UTF-8 becomes the
// replacement character.
std::string UpperCase(std::string_view text);

// Width of a text on a terminal: the sum of the code points' widths (two for
// East Asian wide and full-width characters, none for combining marks and
// control characters); a byte that is not valid UTF-8 counts one.
std::size_t DisplayWidth(std::string_view text);

}  // namespace norvik::platform
