// Manual pages made from the command tree itself: the same usage lines, texts,
// flags and defaults as --help, in roff for man(1). Built at build time by a
// small program, so a page can never say something --help does not.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/command.h"

namespace norvik::cli {

// A section given whole, its body already in roff.
struct ManSection {
  std::string title;
  std::string roff;
};

struct ManPageSettings {
  // The page footer: the program and its version, and the date.
  std::string source;
  std::string date;
  // The page header's centre.
  std::string manual;
  // Sections the program's own page adds before SEE ALSO (its environment
  // and files).
  std::vector<ManSection> rootSections;
};

// The page's name: the command path joined by hyphens ("norvik-gateway-list").
std::string ManPageName(const Command& c);

// The commands that get a page: the root and every command below it that help
// lists (hidden ones are left out, with everything below them).
std::vector<Command*> ManPageCommands(Command& root);

// The whole page of a command, in section 1.
std::string ManPage(Command& c, const ManPageSettings& settings);

// Text made safe for a roff text line: backslashes and hyphens escaped (a
// hyphen stays the minus of an option name when copied), a leading dot or
// apostrophe kept from being read as a request.
std::string RoffEscape(std::string_view text);

// The body of the Markdown section whose heading reads `heading` (any level),
// up to the next heading of the same or a higher level; none when the
// document has no such heading.
std::optional<std::string> MarkdownSection(std::string_view markdown, std::string_view heading);

// The little Markdown a settings section of the README uses, in roff:
// paragraphs, tables (a tagged paragraph per row, the first cell its tag),
// fenced code, "-" lists, sub-headings and `code` spans (in bold).
std::string MarkdownToRoff(std::string_view markdown);

}  // namespace norvik::cli
