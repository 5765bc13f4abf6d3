#include "platform/error.h"

namespace norvik::platform {

FmtValue Error::ToFmtValue() const {
  // Copies, so the value stays valid after this error is gone.
  auto message = message_;
  auto cause = cause_;
  auto kind = kind_;
  return FmtValue::Custom(FmtTypeName(), [message, cause, kind](const FmtDirective& dir) {
    FmtDirective inner = dir;
    // The message itself is formatted without the directive's width and precision.
    inner.width = -1;
    inner.precision = -1;
    std::string out;
    if (dir.verb == 'v' || dir.verb == 's') {
      out = message;
    } else {
      out = FormatValue(FmtValue::Str(message), inner);
    }
    if (kind == Kind::Shared && dir.verb == 'v' && cause) {
      out += dir.plus ? "\n" : ": ";
      out += FormatValue(cause->ToFmtValue(), FmtDirective{});
    }
    return out;
  });
}

}  // namespace norvik::platform
