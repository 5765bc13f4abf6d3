/*
 * Tests the man page generator. RoffEscape keeps help text from being read as roff requests or
 * escapes. ManPageCommands and ManPageName choose and name one page per visible command, and
 * ManPage renders a command's title, synopsis, prose, examples, options, command list, aliases and
 * see-also links. MarkdownSection and MarkdownToRoff turn markdown documentation into roff. Most
 * tests render the small Tree with fixed Settings so whole roff fragments can be matched exactly,
 * and one test scans every page of the real program for control lines outside a fixed set of
 * requests.
 */
#include "cli/commands/man_page.h"

#include <gmock/gmock.h>

#include <set>
#include <sstream>

#include "cli/commands/framework_commands.h"
#include "cmd/root.h"

namespace norvik::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Optional;

// Dashes become \-, backslashes become \e, and a line that starts with '.' or '\'' gets a leading
// \& so roff reads it as text. The multi-line case shows this applies after every newline, while a
// dot or quote in mid-line is left alone.
TEST(RoffEscapeTest, KeepsTextFromBeingReadAsRequestsOrEscapes) {
  struct Case {
    std::string in, want;
  };
  for (const auto& c : std::vector<Case>{
           {"plain text", "plain text"},
           {"--json", "\\-\\-json"},
           {"C:\\path\\n", "C:\\epath\\en"},
           {".hidden start", "\\&.hidden start"},
           {"'quoted start", "\\&'quoted start"},
           {"mid. sentence's end", "mid. sentence's end"},
           {"one\n.two\n'three", "one\n\\&.two\n\\&'three"},
           {"\\fBnot bold", "\\efBnot bold"},
       }) {
    // Streaming c.in names the failing input in the test output.
    EXPECT_EQ(RoffEscape(c.in), c.want) << c.in;
  }
}

// root (persistent --json, hidden persistent --secret) > group "grp" (alias
// "g", hidden child "ghost" with its own child) > leaf "leaf NAME".
struct Tree {
  // root owns the whole tree, and group and leaf point into it through the references AddCommand
  // returns, so they stay valid only while the Tree lives.
  std::unique_ptr<Command> root = std::make_unique<Command>();
  Command* group = nullptr;
  Command* leaf = nullptr;

  Tree() {
    root->use = "prog";
    root->shortDesc = "The program";
    root->PersistentBoolFlag("json", 'j', false, "json output");
    root->PersistentStringFlag("secret", 0, "", "a hidden one");
    // secret is persistent yet hidden, so it must not appear on any page, including the leaf's
    // global options.
    root->MarkFlagHidden("secret");

    auto g = std::make_unique<Command>();
    g->use = "grp";
    g->aliases = {"g"};
    g->shortDesc = "A group";
    group = &root->AddCommand(std::move(g));

    auto l = std::make_unique<Command>();
    l->use = "leaf NAME";
    l->shortDesc = "Does a thing";
    // Three paragraphs cover the three ways ManPage treats paragraphs: filled prose, a paragraph
    // with indented lines kept verbatim, and a paragraph whose first line begins with a dot.
    l->longDesc =
        "Does a thing to NAME, with\n--force or without.\n\n"
        "Example:\n  prog grp leaf x\n    -> done\n\n"
        ".dotted line\nend";
    // The leading newline and the tab indentation are dropped in the EXAMPLES section, while the
    // blank line between the two commands is kept.
    l->example = "\n\tprog grp leaf a\n\n\tprog grp leaf b\n";
    // leaf is the only command here given a run function; its synopsis ends in [flags] while the
    // group's ends in [command].
    l->run = [](Command&, const Args&) -> Status { return {}; };
    l->StringFlag("mode", 'm', "fast", "the mode");
    l->Int64Flag("count", 0, 0, "how many");
    l->BoolFlag("quiet", 0, false, "hidden too");
    l->MarkFlagHidden("quiet");
    leaf = &group->AddCommand(std::move(l));

    auto ghost = std::make_unique<Command>();
    ghost->use = "ghost";
    // ghost is hidden, so neither it nor its child below may get a page or a COMMANDS entry.
    ghost->hidden = true;
    auto below = std::make_unique<Command>();
    below->use = "below";
    ghost->AddCommand(std::move(below));
    group->AddCommand(std::move(ghost));
  }
};

// Fixed values make the .TH line predictable. The manual name holds double quotes to show they
// become \(dq inside a quoted .TH argument, and rootSections adds an ENVIRONMENT section that only
// the root page carries.
ManPageSettings Settings() {
  ManPageSettings s;
  s.source = "prog 1.0";
  s.date = "2024-01-02";
  s.manual = "Prog \"Manual\"";
  s.rootSections = {{"ENVIRONMENT", ".TP\n\\fBVAR\\fR\nwhat it does\n"}};
  return s;
}

// Each page name is the command path joined with '-', with parents before children; ghost and
// below are skipped because ghost is hidden.
TEST(ManPageTest, OnePagePerVisibleCommandNamedByItsPath) {
  Tree t;
  std::vector<std::string> names;
  for (auto* c : ManPageCommands(*t.root)) names.push_back(ManPageName(*c));
  EXPECT_EQ(names, (std::vector<std::string>{"prog", "prog-grp", "prog-grp-leaf"}));
}

TEST(ManPageTest, LeafPageSaysWhatHelpSays) {
  Tree t;
  std::string page = ManPage(*t.leaf, Settings());

  // The .TH title is the page name upper-cased with dashes escaped, followed by section 1, then
  // date, source and manual, each quoted.
  EXPECT_THAT(page, HasSubstr(".TH \"PROG\\-GRP\\-LEAF\" \"1\" \"2024\\-01\\-02\" \"prog 1.0\" "
                              "\"Prog \\(dqManual\\(dq\"\n"));
  EXPECT_THAT(page, HasSubstr(".SH NAME\nprog\\-grp\\-leaf \\- Does a thing\n"));
  EXPECT_THAT(page, HasSubstr(".SH SYNOPSIS\n.nf\nprog grp leaf NAME [flags]\n.fi\n"));
  // Prose is filled; the indented example keeps its lines, less the common
  // indentation; a line that starts with a dot stays text.
  EXPECT_THAT(page, HasSubstr(".PP\nDoes a thing to NAME, with\n\\-\\-force or without.\n"));
  EXPECT_THAT(page, HasSubstr(".PP\n.RS 4\n.nf\nExample:\n  prog grp leaf x\n    \\-> done\n.fi\n"))
      << "a paragraph with an indented line is kept as it stands";
  EXPECT_THAT(page, HasSubstr(".PP\n\\&.dotted line\nend\n"));
  EXPECT_THAT(page, HasSubstr(".SH EXAMPLES\n.PP\n.RS 4\n.nf\nprog grp leaf a\n\nprog grp leaf b\n"
                              ".fi\n.RE\n"));

  // The leaf's own visible flags come in declaration order, followed by -h/--help. count has no
  // shorthand and shows only its long form. Typed flags show their type in italics, and mode's
  // default "fast" is printed while count's zero default is not. The inherited --json goes under
  // GLOBAL OPTIONS.
  EXPECT_THAT(page, HasSubstr(".SH OPTIONS\n"
                              ".TP\n\\fB\\-m\\fR, \\fB\\-\\-mode\\fR \\fIstring\\fR\n"
                              "the mode (default \"fast\")\n"
                              ".TP\n\\fB\\-\\-count\\fR \\fIint\\fR\nhow many\n"
                              ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nhelp for leaf\n"
                              ".SH \"GLOBAL OPTIONS\"\n"
                              ".TP\n\\fB\\-j\\fR, \\fB\\-\\-json\\fR\njson output\n"));
  EXPECT_THAT(page, Not(HasSubstr("quiet")));
  EXPECT_THAT(page, Not(HasSubstr("secret")));
  // The leaf's SEE ALSO links only its parent page.
  EXPECT_THAT(page, HasSubstr(".SH \"SEE ALSO\"\n\\fBprog\\-grp\\fR(1)\n"));
  EXPECT_THAT(page, Not(HasSubstr("ENVIRONMENT"))) << "only the program's own page has it";
}

TEST(ManPageTest, GroupAndRootPagesListCommandsAliasesAndTheirOwnSections) {
  Tree t;
  std::string group = ManPage(*t.group, Settings());
  EXPECT_THAT(group, HasSubstr(".SH SYNOPSIS\n.nf\nprog grp [command]\n.fi\n"));
  // COMMANDS lists visible children with their short descriptions, and ALIASES lists the command's
  // own name first, then its aliases.
  EXPECT_THAT(group, HasSubstr(".SH COMMANDS\n.TP\n\\fBleaf\\fR\nDoes a thing\n.SH ALIASES\n"
                               "\\fBgrp\\fR, \\fBg\\fR\n"));
  EXPECT_THAT(group, Not(HasSubstr("ghost")));
  // The group's SEE ALSO lists its parent and then its visible child, separated by commas.
  EXPECT_THAT(group,
              HasSubstr(".SH \"SEE ALSO\"\n\\fBprog\\fR(1),\n\\fBprog\\-grp\\-leaf\\fR(1)\n"));

  std::string root = ManPage(*t.root, Settings());
  // On the root page its own persistent flag is an ordinary option, so no GLOBAL OPTIONS section
  // is written.
  EXPECT_THAT(root, HasSubstr(".SH OPTIONS\n.TP\n\\fB\\-j\\fR, \\fB\\-\\-json\\fR\njson output\n"));
  EXPECT_THAT(root, Not(HasSubstr("GLOBAL OPTIONS")));
  // A rootSections title is quoted and its body is copied as given, ahead of SEE ALSO.
  EXPECT_THAT(root, HasSubstr(".SH \"ENVIRONMENT\"\n.TP\n\\fBVAR\\fR\nwhat it does\n.SH \"SEE "
                              "ALSO\"\n\\fBprog\\-grp\\fR(1)\n"));
}

// Every line of every page of the real program is text or one of the
// requests the pages are made of: no help text can slip a request in.
TEST(ManPageTest, RealProgramPagesHoldOnlyTheirOwnRequests) {
  // Default settings are enough here because only the request name at the start of each line is
  // checked.
  auto root = cmd::NewNorvikCmd();
  AddFrameworkCommands(*root);
  const std::set<std::string> requests = {".TH", ".SH", ".SS", ".PP", ".TP",
                                          ".RS", ".RE", ".nf", ".fi", ".IP"};
  std::size_t pages = 0;
  for (auto* c : ManPageCommands(*root)) {
    ++pages;
    std::istringstream page(ManPage(*c, ManPageSettings{}));
    std::string line;
    while (std::getline(page, line)) {
      // Only lines beginning with '.' or '\'' are control lines, and their request name is the
      // text before the first space.
      if (line.empty() || (line[0] != '.' && line[0] != '\'')) continue;
      EXPECT_TRUE(requests.contains(line.substr(0, line.find(' '))))
          << ManPageName(*c) << ": " << line;
    }
    // The completion command must not get a page.
    EXPECT_THAT(ManPageName(*c), Not(HasSubstr("__complete")));
  }
  // The lower bound on the page count keeps the loop above from passing on an empty or truncated
  // command list.
  EXPECT_GT(pages, 50u);
}

TEST(MarkdownSectionTest, TakesOneSectionWithItsSubsections) {
  const std::string md =
      "# Top\n\n## Settings\n\nintro\n\n### Sub\n\nsub text\n```sh\n# not a heading\n```\n\n"
      "## Next\n\nother\n";
  // The section runs from just after its heading to the next heading of the same or a higher
  // level, so the ### subsection and the '#' line inside the code fence are included.
  EXPECT_THAT(MarkdownSection(md, "Settings"),
              Optional(std::string("\nintro\n\n### Sub\n\nsub text\n```sh\n# not a "
                                   "heading\n```\n\n")));
  // A level-three heading is found as well, and its section ends at the following ## heading.
  EXPECT_THAT(MarkdownSection(md, "Sub"),
              Optional(std::string("\nsub text\n```sh\n# not a heading\n```\n\n")));
  EXPECT_EQ(MarkdownSection(md, "Missing"), std::nullopt);
  // Lines inside a fenced block are never treated as headings, so searching for one finds nothing.
  EXPECT_EQ(MarkdownSection(md, "not a heading"), std::nullopt) << "a line of code is no heading";
}

TEST(MarkdownToRoffTest, ParagraphsTablesCodeAndLists) {
  const std::string md =
      "Text with `--flag`\nand more.\n\n"
      "| Key | Meaning |\n|---|:---|\n| `A`, `B` | what `a|b` does |\n| `.x` | dotted |\n\n"
      "```yaml\nkey: value\n  nested: -1\n```\n\n"
      "- one\n  continued\n- two\n\n#### Deeper\n\n#not a heading\n";
  // Backticked text becomes escaped bold, and a table row becomes a .TP entry whose first cell is
  // the tag; the | inside backticks stays in its cell and the alignment row is dropped. Fenced
  // code becomes an indented no-fill block with its dash escaped, list items become bullet .IP
  // paragraphs with continuation lines joined, #### becomes .SS, and "#not a heading", which has
  // no space after the '#', stays text.
  EXPECT_EQ(MarkdownToRoff(md),
            ".PP\nText with \\fB\\-\\-flag\\fR\nand more.\n"
            ".TP\n\\fBA\\fR, \\fBB\\fR\nwhat \\fBa|b\\fR does\n"
            ".TP\n\\fB\\&.x\\fR\ndotted\n"
            ".PP\n.RS 4\n.nf\nkey: value\n  nested: \\-1\n.fi\n.RE\n"
            ".IP \\(bu 2\none\ncontinued\n.IP \\(bu 2\ntwo\n"
            ".SS \"Deeper\"\n"
            ".PP\n#not a heading\n");
}

}  // namespace
}  // namespace norvik::cli
