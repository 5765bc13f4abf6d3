// Where the checkout and the built programs are. Only paths.cpp is compiled
// with them, so every other test source compiles the same in any checkout and
// the compiler cache serves it wherever the tree lies.
#pragma once

#include <filesystem>
#include <string>

namespace norvik::testing {

// The root of the source tree.
const std::filesystem::path& SourceDir();
// The norvik binary the end-to-end tests run.
const std::string& NorvikBinary();

}  // namespace norvik::testing
