// Writing code points as UTF-8: what the unescaping of JSON text and of the
// configuration formats' \u escapes has in common.
#pragma once

#include <cstdint>
#include <string>

namespace norvik::platform {

// Appends the UTF-8 form of a code point. A value that is no Unicode scalar
// value (a surrogate, or above U+10FFFF) is written as U+FFFD, the
// replacement character.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

}  // namespace norvik::platform
