// The name rule shared by site names, organization names and tag keys.
#pragma once

#include <cstddef>
#include <string_view>

#include "shared/errors/error.h"

namespace norvik::model {

// Longest name, in bytes of its UTF-8 form.
inline constexpr std::size_t kMaxNameBytes = 32;

// The type text of every name-rule failure.
inline constexpr std::string_view kInvalidNameFormat = "'%s' is not a valid name - %s";

// Checks a name against the rule; the first failing check decides:
//   1. at most 32 bytes: "names must have fewer than %d characters" (32);
//   2. no leading or trailing whitespace (tab, line feed, form feed, carriage
//      return, space): "names must not have leading or trailing whitespace";
//   3. only ASCII letters and digits, "_", those whitespace characters,
//      Unicode letters and , . / - &: "names must not contain any special
//      characters other than ,./-&_" (bytes that are not UTF-8 fail here).
// A failure is the shared error record with the type "'%s' is not a valid
// name - %s", the message filled with the name and the detail, and HTTP
// status 400. The empty name passes; callers check for emptiness first.
Status validateNameForHV(std::string_view name);

}  // namespace norvik::model
