// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace norvik::testing {

class TempDir {
 public:
  // Made under the system's temporary folder, named after `prefix`.
  explicit TempDir(std::string_view prefix = "norvik-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A whole file's bytes ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);
// Writes a file whole, making its folders first.
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace norvik::testing
