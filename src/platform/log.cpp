/*
 * Keeps one process-wide spdlog logger and a level threshold in a function-local State; Debug,
 * Info, Warning, Error and Fatal pass through Write, which checks the threshold before handing the
 * text to the logger. The first write with no sink installed sends output to standard error, and
 * ToStandardError, ToNowhere and ToStream each replace the logger through Install. Fatal also
 * returns an error marked with a fixed type text that IsAlreadyShown looks for. Plain bypasses
 * both the logger and the threshold.
 */
#include "platform/log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include "platform/config_store.h"

namespace norvik::platform::log {
namespace {

// Our level names, written in full.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm& /*tm*/,
              spdlog::memory_buf_t& dest) override {
    // Any level the switch does not name keeps this name.
    std::string_view name = "info";
    switch (msg.level) {
      case spdlog::level::trace:
      case spdlog::level::debug:
        name = "debug";
        break;
      case spdlog::level::info:
        name = "info";
        break;
      case spdlog::level::warn:
        name = "warning";
        break;
      case spdlog::level::err:
        name = "error";
        break;
      case spdlog::level::critical:
        name = "fatal";
        break;
      default:
        break;
    }
    dest.append(name.data(), name.data() + name.size());
  }
  // spdlog clones flag formatters along with their pattern formatter, and this flag keeps no
  // state, so a new instance is enough.
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelNameFlag>();
  }
};

struct State {
  std::shared_ptr<spdlog::logger> logger;
  Level level = Level::Info;
};

// Because this is a function-local static, it is built on first use rather than in some unknown
// order among other statics.
State& Get() {
  static State state;
  return state;
}

void Install(spdlog::sink_ptr sink) {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  // The colour range (%^ %$) covers the level name when the sink colours.
  formatter->add_flag<LevelNameFlag>('*').set_pattern("%^%*%$: %v");
  sink->set_formatter(std::move(formatter));
  auto logger = std::make_shared<spdlog::logger>("norvik", std::move(sink));
  // The logger lets every level through and flushes after each line, so the only filtering is
  // Enabled against State::level.
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  Get().logger = std::move(logger);
}

spdlog::logger& Logger() {
  if (!Get().logger) ToStandardError();
  return *Get().logger;
}

// Relies on Level's declared order: at the default Info (1), Debug (0) is dropped and Fatal (4)
// passes.
bool Enabled(Level level) { return static_cast<int>(level) >= static_cast<int>(Get().level); }

void Write(Level level, spdlog::level::level_enum spdLevel, std::string_view message) {
  // Because the threshold is checked first, a dropped message never sets up the fallback
  // standard-error sink.
  if (!Enabled(level)) return;
  Logger().log(spdLevel, spdlog::string_view_t(message.data(), message.size()));
}

}  // namespace

void SetLevel(Level level) { Get().level = level; }
Level GetLevel() { return Get().level; }
bool DebugEnabled() { return Enabled(Level::Debug); }

void ToStandardError() {
  // NO_COLOR set to anything but an empty text turns colours off whatever the
  // terminal can show, the common convention of command-line programs.
  const bool refused = !Config().GetEnvSetting("NO_COLOR").empty();
  Install(std::make_shared<spdlog::sinks::stderr_color_sink_st>(
      refused ? spdlog::color_mode::never : spdlog::color_mode::automatic));
}
void ToNowhere() { Install(std::make_shared<spdlog::sinks::null_sink_st>()); }
void ToStream(std::ostream& out) {
  // The true argument makes the sink flush the stream after each line.
  Install(std::make_shared<spdlog::sinks::ostream_sink_st>(out, true));
}

void Debug(std::string_view message) { Write(Level::Debug, spdlog::level::debug, message); }
void Info(std::string_view message) { Write(Level::Info, spdlog::level::info, message); }
void Warning(std::string_view message) { Write(Level::Warning, spdlog::level::warn, message); }
void Error(std::string_view message) { Write(Level::Error, spdlog::level::err, message); }

namespace {
// Chosen so that no message format of the program can collide with it.
constexpr std::string_view kAlreadyShownType = "(already shown to the user)";
}  // namespace

platform::Error Fatal(std::string_view message) {
  Write(Level::Fatal, spdlog::level::critical, message);
  // The error's text is the message itself, marked so that the command layer does not print it
  // again.
  return AlreadyShown(platform::Error(std::string(message)));
}

platform::Error AlreadyShown(platform::Error error) {
  error.WithType(std::string(kAlreadyShownType));
  return error;
}

bool IsAlreadyShown(const platform::Error& error) { return error.Type() == kAlreadyShownType; }

void Plain(std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills a caller-owned tm instead of shared static storage.
  localtime_r(&now, &local);
  char stamp[32];
  // The stamp is 20 characters with a four-digit year, so it fits the 32-byte buffer with its
  // terminator.
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = stamp;
  line.append(message);
  // A message that already ends in a line break does not get a second one.
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace norvik::platform::log
