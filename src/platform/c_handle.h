// Ownership of handles from C libraries (OpenSSL, libcurl): a unique_ptr
// whose deleter is the library's own free function, so every handle is
// released on every path.
#pragma once

#include <memory>

namespace norvik::platform {

template <auto FreeFn>
struct CFree {
  template <class T>
  void operator()(T* p) const {
    FreeFn(p);
  }
};

// CHandle<X509, X509_free> owns an X509* and frees it with X509_free.
template <class T, auto FreeFn>
using CHandle = std::unique_ptr<T, CFree<FreeFn>>;

}  // namespace norvik::platform
