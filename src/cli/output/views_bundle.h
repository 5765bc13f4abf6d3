// The pieces of the bundle views. The views themselves are tablePrinter
// operations (printBundle, printBundlesList).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "marshal/bundle.h"
#include "marshal/tags.h"

namespace norvik::cli::output {

// The most bytes of a description the bundle list shows.
inline constexpr std::size_t kBundleDescriptionLimit = 64;

// The description as the bundle list shows it: whole up to the limit,
// otherwise its first bytes up to the limit and "...". The cut never falls
// inside a UTF-8 character: when it would, it moves back to that character's
// start, so the cell stays readable text.
std::string bundleDescriptionCell(std::string_view description);

// One line per app, `indent`, the name, "/" and the channel; no line break
// after the last.
std::string appsToInstallString(const std::vector<marshal::AppToInstall>& apps,
                                std::string_view indent);

// One line per tag, the key, " = " and the value; no line break after the
// last.
std::string bundleTagsCell(const std::vector<marshal::Tag>& tags);

}  // namespace norvik::cli::output
