// Writes the manual pages of norvik, one per command, from its command tree,
// and takes the settings of the program's own page from README.md, where they
// are written for users; the build runs it, so the pages always say what
// --help and the README say.
//
//   norvik_man README.md OUTPUT_FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands/framework_commands.h"
#include "cli/commands/man_page.h"
#include "cmd/root.h"
#include "platform/file.h"
#include "version/version.h"

namespace {

using norvik::Status;
using norvik::cli::ManSection;

// The README's sections that become sections of norvik(1).
struct ReadmeSection {
  const char* heading;
  const char* title;
};
constexpr ReadmeSection kReadmeSections[] = {
    {"Environment", "ENVIRONMENT"},
    {"The configuration file", "FILES"},
};

constexpr std::size_t kReadmeLimit = 1 << 20;

// The date of the build time's text ("2024-04-11_05:46:16AM"), so that a
// build makes the same pages whenever it runs.
std::string PageDate() {
  std::string_view time = norvik::version::BuildTime();
  return std::string(time.substr(0, time.find('_')));
}

Status WritePages(const std::string& readmePath, const std::string& folder) {
  auto readme = norvik::platform::ReadSmallFile(readmePath, kReadmeLimit);
  if (!readme) return norvik::Fail(readme.error());

  norvik::cli::ManPageSettings settings;
  settings.source = "norvik " + std::string(norvik::version::VersionNumber());
  settings.date = PageDate();
  settings.manual = "Norvik Manual";
  for (const auto& s : kReadmeSections) {
    auto body = norvik::cli::MarkdownSection(*readme, s.heading);
    if (!body) return norvik::Fail(readmePath + " has no section \"" + s.heading + "\"");
    settings.rootSections.push_back(ManSection{s.title, norvik::cli::MarkdownToRoff(*body)});
  }

  auto root = norvik::cmd::NewNorvikCmd();
  norvik::cli::AddFrameworkCommands(*root);
  for (auto* c : norvik::cli::ManPageCommands(*root)) {
    std::string path = folder + "/" + norvik::cli::ManPageName(*c) + ".1";
    auto written =
        norvik::platform::ReplaceFile(path, norvik::cli::ManPage(*c, settings), {0644, true});
    if (!written) return written;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s README.md OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  if (auto status = WritePages(argv[1], argv[2]); !status) {
    std::fprintf(stderr, "%s: %s\n", argv[0], status.error().Message().c_str());
    return 1;
  }
  return 0;
}
