// Writing code points as UTF-8: what the unescaping of JSON text and of the
// configuration formats' \u escapes has in common.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvik::platform {

// Appends the UTF-8 form of a code point. A value that is no Unicode scalar
// value (a surrogate, or above U+10FFFF) is written as U+FFFD, the
// replacement character.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

// The length of the longest prefix of `text` of at most `limit` bytes that
// does not end inside a UTF-8 character: `limit` itself (or the whole text's
// length when shorter), unless the byte at `limit` continues a character that
// starts before it, in which case the cut moves back to that character's
// start. Bytes that are not well-formed UTF-8 are cut where they fall.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t limit);

}  // namespace norvik::platform
