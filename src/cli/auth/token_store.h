// The token file: the signed-in user's tokens, kept between invocations.
#pragma once

#include <string>
#include <tuple>

#include "platform/record.h"
#include "shared/errors/error.h"

namespace norvik::cli::auth {

struct SavedRefreshTokenFile {
  std::string Username;
  std::string RefreshToken;
  std::string AccessToken;
  bool FromWeb = false;

  static constexpr std::string_view kFmtPackage = "auth";
  static constexpr std::string_view kFmtName = "SavedRefreshTokenFile";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Username", "username", &SavedRefreshTokenFile::Username,
                          platform::record::Omit::Empty),
      platform::record::F("RefreshToken", "refresh_token", &SavedRefreshTokenFile::RefreshToken,
                          platform::record::Omit::Empty),
      platform::record::F("AccessToken", "access_token", &SavedRefreshTokenFile::AccessToken,
                          platform::record::Omit::Empty),
      platform::record::F("FromWeb", "from_web", &SavedRefreshTokenFile::FromWeb,
                          platform::record::Omit::Empty),
  };
  bool operator==(const SavedRefreshTokenFile&) const = default;
};

// Registers the default path ($HOME/.norvik/Halvora.RefreshToken) for the
// configuration key NORVIK_ACCESS_TOKEN_FILENAME; a home directory that
// cannot be determined is fatal (the error of log::Fatal).
Status RegisterDefaultTokenFilePath();
// The path, read from the setting each time.
std::string TokenFilePath();

// Reads and decodes the whole file. A missing, unreadable or invalid file
// (an empty one included) is an error, and so, at once, is a path that names
// anything but a regular file (a FIFO, a device).
Result<SavedRefreshTokenFile> LoadTokenFile();
// Replaces the file atomically, owner-only, creating missing parent folders.
// A FIFO, a device or a socket in the file's place is refused.
Status SaveTokenFile(const SavedRefreshTokenFile& tokens);
// Cuts the file to length 0; a file that does not exist is not an error, a
// path that names anything but a regular file is.
Status EmptyTokenFile();

}  // namespace norvik::cli::auth
