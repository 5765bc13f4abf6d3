// Alphabetical order of names and serials, as the data model sorts them.
#pragma once

#include <string>
#include <string_view>

namespace norvik::util {

// True when `a` sorts before `b`: the texts are compared lower-cased (Unicode
// simple lower-case mapping, byte by byte on the result), and texts that are
// equal apart from case are ordered by their own bytes, so "Alpha" < "alpha" <
// "Zeta". It is a strict weak ordering, usable with std::sort and std::set.
bool Alphabetical(std::string_view a, std::string_view b);

// The lower-cased form Alphabetical compares: every code point mapped to its
// simple lower case; bytes that are not valid UTF-8 are kept as they are.
std::string LowerCase(std::string_view s);

}  // namespace norvik::util
