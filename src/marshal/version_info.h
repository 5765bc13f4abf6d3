#pragma once

#include <string>

namespace norvik::marshal {

// The build's version texts.
struct VersionInfo {
  std::string VersionNumber;
  std::string BuildTime;
  std::string Environment;
  std::string GitHash;

  // "Version: %v Build Time: %v Environment: %v Hash: %v".
  std::string String() const;
};

// The values this program was built with.
VersionInfo CurrentVersionInfo();

}  // namespace norvik::marshal
