// A list in a record that is not kept: each element, as soon as it has been
// decoded, is handed to a function and dropped. For answers whose decoded
// records would be several times their size, where the caller only needs to
// see each element once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/record.h"

namespace norvik::platform::record {

template <class T>
struct Each {
  // Called once per element, in order; it may move from the element.
  std::function<void(T&)> each;
};

// Reads as std::vector<T> does (null is no element, each element is decoded
// into a fresh T) and fails with the same texts; it cannot be encoded.
template <class T>
struct Codec<Each<T>> {
  static bool Decode(Cursor& c, Each<T>& v) { return ReadArray(c, &v, &Element, &TypeName); }
  static std::string TypeName() { return Codec<std::vector<T>>::TypeName(); }

 private:
  static bool Element(Cursor& c, void* target) {
    T element{};
    if (!Codec<T>::Decode(c, element)) return false;
    static_cast<Each<T>*>(target)->each(element);
    return true;
  }
};

}  // namespace norvik::platform::record
