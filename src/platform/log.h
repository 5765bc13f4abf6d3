// The process-wide levelled logger: text lines on standard error, no time
// stamps, full level names (debug, info, warning, error, fatal).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/format.h"

namespace norvik::platform::log {

enum class Level { Debug, Info, Warning, Error, Fatal };

void SetLevel(Level level);
Level GetLevel();
bool DebugEnabled();

// Where lines go: standard error (the level names coloured when it is a
// terminal that shows colours, unless NO_COLOR is set), nowhere (silent
// mode), or a stream of the caller's (tests).
void ToStandardError();
void ToNowhere();
void ToStream(std::ostream& out);

void Debug(std::string_view message);
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);

// A fatal line ends the command, not the process on the spot: Fatal writes
// the line and returns the error that the caller hands back unchanged, up to
// the command layer, which exits with status 1 without printing it again. On
// the way every object is destroyed as on any other error, so that nothing
// (a temporary file, a half-written download) outlives the command.
[[nodiscard]] platform::Error Fatal(std::string_view message);

// An error whose text the user has been shown already (by Fatal, or by a step
// that printed it itself): the command layer ends the command with status 1
// and prints nothing more. The mark is the error's type text, so an error
// wrapped into another one loses it; return such errors unchanged.
platform::Error AlreadyShown(platform::Error error);
bool IsAlreadyShown(const platform::Error& error);

template <class... Args>
void Debugf(std::string_view format, const Args&... args) {
  if (DebugEnabled()) Debug(Sprintf(format, args...));
}
template <class... Args>
void Infof(std::string_view format, const Args&... args) {
  Info(Sprintf(format, args...));
}
template <class... Args>
void Warningf(std::string_view format, const Args&... args) {
  Warning(Sprintf(format, args...));
}
template <class... Args>
void Errorf(std::string_view format, const Args&... args) {
  Error(Sprintf(format, args...));
}
template <class... Args>
[[nodiscard]] platform::Error Fatalf(std::string_view format, const Args&... args) {
  return Fatal(Sprintf(format, args...));
}

// The plain standard-error log: one line with the local date and time in
// front ("2006/01/02 15:04:05 message"), written even in silent mode.
void Plain(std::string_view message);

}  // namespace norvik::platform::log
