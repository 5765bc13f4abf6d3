#include "model/names.h"

#include <utf8proc.h>

#include "platform/format.h"

namespace norvik::model {

namespace {

// The whitespace of the rule: exactly tab, line feed, form feed, carriage
// return and space (vertical tab is not whitespace here).
bool IsRuleSpace(utf8proc_int32_t r) {
  return r == '\t' || r == '\n' || r == '\f' || r == '\r' || r == ' ';
}

bool IsAsciiWord(utf8proc_int32_t r) {
  return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9') || r == '_';
}

bool IsLetter(utf8proc_int32_t r) {
  switch (utf8proc_category(r)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool IsAllowed(utf8proc_int32_t r) {
  return IsAsciiWord(r) || IsRuleSpace(r) || IsLetter(r) || r == ',' || r == '.' || r == '/' ||
         r == '-' || r == '&';
}

Error InvalidName(std::string_view name, std::string detail) {
  Error e = Error::New(std::string(kInvalidNameFormat),
                       platform::Sprintf(kInvalidNameFormat, name, detail));
  e.WithStatusCode(400);
  return e;
}

}  // namespace

Status validateNameForHV(std::string_view name) {
  if (name.size() > kMaxNameBytes) {
    return Fail(InvalidName(name, platform::Sprintf("names must have fewer than %d characters",
                                                    static_cast<int>(kMaxNameBytes))));
  }
  if (name.empty()) return {};

  // Whitespace at either end: both ends are single bytes when they are
  // whitespace, since every whitespace character of the rule is ASCII.
  if (IsRuleSpace(static_cast<unsigned char>(name.front())) ||
      IsRuleSpace(static_cast<unsigned char>(name.back()))) {
    return Fail(InvalidName(name, "names must not have leading or trailing whitespace"));
  }

  std::size_t i = 0;
  while (i < name.size()) {
    utf8proc_int32_t r = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(name.data() + i),
                                    static_cast<utf8proc_ssize_t>(name.size() - i), &r);
    if (n <= 0 || !IsAllowed(r)) {
      return Fail(
          InvalidName(name, "names must not contain any special characters other than ,./-&_"));
    }
    i += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace norvik::model
