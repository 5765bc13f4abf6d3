#include "shared/validation/gateway_serial.h"

#include <re2/re2.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace norvik::shared::validation {
namespace {

RE2::Options Quiet() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

// The classic serial: letter, three digits, two characters, year, week, a
// hyphen and five digits. The groups are checked further in ClassicSerial.
const RE2& ClassicPattern() {
  static const RE2 re("([A-O])([0-9]{3})([0-9A-E][0-9A-Z])([1-3][0-9])([0-5][0-9])-[0-9]{5}",
                      Quiet());
  return re;
}

const RE2& EightDigits() {
  static const RE2 re("[0-9]{8}", Quiet());
  return re;
}

// The forms after the classic one, in the order they are tried.
const std::array<std::unique_ptr<const RE2>, 5>& LaterForms() {
  static const std::array<std::unique_ptr<const RE2>, 5> forms = {
      std::make_unique<const RE2>("[A-Z0-9]{14}", Quiet()),
      std::make_unique<const RE2>("([0-9A-Fa-f]{2}[:-]){5}([0-9A-Fa-f]{2})", Quiet()),
      std::make_unique<const RE2>("[a-zA-Z]{3}\\d{4}\\w{4}", Quiet()),
      std::make_unique<const RE2>("\\d{10}", Quiet()),
      std::make_unique<const RE2>("[A-Z]{2}[0-9]{6}[A-Z]-[0-9]{5}", Quiet()),
  };
  return forms;
}

// nullopt when `serial` does not have the classic shape; otherwise whether
// its groups are in range.
std::optional<bool> ClassicSerial(std::string_view serial) {
  std::string letter;
  std::string digits;
  std::string chars;
  int year = 0;
  int week = 0;
  if (!RE2::FullMatch(serial, ClassicPattern(), &letter, &digits, &chars, &year, &week)) {
    return std::nullopt;
  }
  return digits != "000" && chars != "00" && year >= 18 && year <= 33 && week >= 1 && week <= 53;
}

}  // namespace

bool GatewaySerial(std::string_view serial) {
  // The forms are tried in turn and the first that matches decides.
  if (RE2::FullMatch(serial, EightDigits())) return true;
  if (auto classic = ClassicSerial(serial)) return *classic;
  for (const auto& form : LaterForms()) {
    if (RE2::FullMatch(serial, *form)) return true;
  }
  return false;
}

}  // namespace norvik::shared::validation
