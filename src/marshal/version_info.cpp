/*
 * Formats a VersionInfo's four texts as one labelled line, and builds a VersionInfo from the texts
 * the version module reports for this build.
 */
#include "marshal/version_info.h"

#include "platform/format.h"
#include "version/version.h"

namespace norvik::marshal {

std::string VersionInfo::String() const {
  return platform::Sprintf("Version: %v Build Time: %v Environment: %v Hash: %v", VersionNumber,
                           BuildTime, Environment, GitHash);
}

VersionInfo CurrentVersionInfo() {
  return VersionInfo{std::string(version::VersionNumber()), std::string(version::BuildTime()),
                     std::string(version::Environment()), std::string(version::GitHash())};
}

}  // namespace norvik::marshal
