#include "cli/auth/token_store.h"

#include "platform/config_store.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/user_home.h"

namespace norvik::cli::auth {

namespace {

constexpr std::string_view kTokenFileKey = "NORVIK_ACCESS_TOKEN_FILENAME";
// A token file is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxTokenFileSize = 1 << 20;

}  // namespace

Status RegisterDefaultTokenFilePath() {
  auto home = platform::UserHomeDir();
  if (!home) return Fail(platform::log::Fatal(home.error().Message()));
  platform::Config().SetDefault(std::string(kTokenFileKey),
                                *home + "/.norvik/Halvora.RefreshToken");
  return {};
}

std::string TokenFilePath() { return platform::Config().GetString(std::string(kTokenFileKey)); }

Result<SavedRefreshTokenFile> LoadTokenFile() {
  // A FIFO or a device in the file's place is refused at once, never waited
  // on or read without end.
  auto text = platform::ReadSmallFile(TokenFilePath(), kMaxTokenFileSize);
  if (!text) return Fail(text.error());
  return platform::record::FromJson<SavedRefreshTokenFile>(*text);
}

Status SaveTokenFile(const SavedRefreshTokenFile& tokens) {
  std::string path = TokenFilePath();
  if (Status s = platform::CreateParentDirectories(path, 0755); !s) return s;
  // Replaced whole, so that a crash or a full disk never leaves a truncated
  // token file behind; owner-only whatever the file had before.
  return platform::ReplaceFile(path, platform::record::ToJson(tokens),
                               {.mode = 0600, .exactMode = true});
}

Status EmptyTokenFile() { return platform::EmptyFileIfExists(TokenFilePath()); }

}  // namespace norvik::cli::auth
