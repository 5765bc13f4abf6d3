/*
 * Turns an error into a formatter value that prints its message and, for the %v verb on a
 * Shared-kind error that has a cause, also prints the cause after it.
 */
#include "shared/errors/error.h"

namespace norvik::shared::errors {

platform::FmtValue Error::ToFmtValue() const {
  // Copies, so the value stays valid after this error is gone.
  auto message = message_;
  auto cause = cause_;
  auto kind = kind_;
  // The lambda captures copies of the message, cause and kind, so the value can be formatted after
  // this Error is destroyed.
  return platform::FmtValue::Custom(FmtTypeName(), [message, cause, kind](
                                                       const platform::FmtDirective& dir) {
    platform::FmtDirective inner = dir;
    // The inner directive drops width and precision, so only the verb and flags shape the message
    // text.
    inner.width = -1;
    inner.precision = -1;
    std::string out;
    if (dir.verb == 'v' || dir.verb == 's') {
      out = message;
    } else {
      out = platform::FormatValue(platform::FmtValue::Str(message), inner);
    }
    if (kind == Kind::Shared && dir.verb == 'v' && cause) {
      // With %+v the cause goes on a new line; with plain %v it reads like "open failed: no such
      // file".
      out += dir.plus ? "\n" : ": ";
      out += platform::FormatValue(cause->ToFmtValue(), platform::FmtDirective{});
    }
    return out;
  });
}

}  // namespace norvik::shared::errors
