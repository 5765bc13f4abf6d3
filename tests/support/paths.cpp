/*
 * Returns the source root and the program binary's path, fixed at build time by compiler macros
 * and each built once into a function-local static.
 */
#include "support/paths.h"

#ifndef NORVIK_SOURCE_DIR
#error "the build passes NORVIK_SOURCE_DIR to this file"
#endif
#ifndef NORVIK_BINARY
#error "the build passes NORVIK_BINARY to this file"
#endif

namespace norvik::testing {

const std::filesystem::path& SourceDir() {
  static const std::filesystem::path dir(NORVIK_SOURCE_DIR);
  return dir;
}

const std::string& NorvikBinary() {
  static const std::string binary(NORVIK_BINARY);
  return binary;
}

}  // namespace norvik::testing
