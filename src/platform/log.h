// The process-wide levelled logger: text lines on standard error, no time
// stamps, full level names (debug, info, warning, error, fatal).
#pragma once

#include <iosfwd>
#include <string_view>

#include "platform/format.h"

namespace norvik::platform::log {

enum class Level { Debug, Info, Warning, Error, Fatal };

void SetLevel(Level level);
Level GetLevel();
bool DebugEnabled();

// Where lines go: standard error (coloured when it is a terminal), nowhere
// (silent mode), or a stream of the caller's (tests).
void ToStandardError();
void ToNowhere();
void ToStream(std::ostream& out);

void Debug(std::string_view message);
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
// Writes the line, then ends the process with exit status 1.
[[noreturn]] void Fatal(std::string_view message);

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
[[noreturn]] void Fatalf(std::string_view format, const Args&... args) {
  Fatal(Sprintf(format, args...));
}

// The plain standard-error log: one line with the local date and time in
// front ("2006/01/02 15:04:05 message"), written even in silent mode.
void Plain(std::string_view message);

}  // namespace norvik::platform::log
