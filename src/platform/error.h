// The one error value of the program, and the result types built on it.
//
// Functions report failure in their return value (Result<T>, Status); nothing
// is thrown across our own code. An Error is a message plus what the callers
// need to recognise and route it: a type text (by convention the unformatted
// message format, so errors of one kind compare equal whatever their
// arguments), an optional cause, an HTTP status to report, and whether it is
// the authentication step's error.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/format.h"

namespace norvik::platform {

class Error {
 public:
  enum class Kind { Plain, Shared, Auth };

  Error() = default;
  // A plain error: only a message.
  explicit Error(std::string message) : message_(std::move(message)) {}

  // The shared error record: type text and filled-in message.
  static Error New(std::string type, std::string message) {
    Error e(std::move(message));
    e.type_ = std::move(type);
    e.kind_ = Kind::Shared;
    return e;
  }
  // The authentication step's error (its Type and ErrorString).
  static Error Auth(std::string type, std::string message) {
    Error e(std::move(message));
    e.type_ = std::move(type);
    e.kind_ = Kind::Auth;
    return e;
  }

  // The message, without the cause.
  const std::string& Message() const { return message_; }
  const std::string& Type() const { return type_; }
  Kind kind() const { return kind_; }
  bool IsAuth() const { return kind_ == Kind::Auth; }

  Error& WithType(std::string type) {
    type_ = std::move(type);
    return *this;
  }
  const Error* Cause() const { return cause_.get(); }
  Error& WithCause(Error cause) {
    cause_ = std::make_shared<const Error>(std::move(cause));
    return *this;
  }

  // The status of this error, else the first one found down the chain of
  // causes, else 0.
  int StatusCode() const {
    if (status_ != 0) return status_;
    if (cause_ && cause_->kind_ == Kind::Shared) return cause_->StatusCode();
    return 0;
  }
  Error& WithStatusCode(int status) {
    status_ = status;
    return *this;
  }
  Error& WithStatusCodeFrom(const Error& other) {
    if (other.kind_ == Kind::Shared) status_ = other.StatusCode();
    return *this;
  }

  // Under %v a shared record with a cause prints ": " and the cause after its
  // message (a line break instead with %+v); every other verb prints the
  // message alone.
  FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "*errors.Error"; }

 private:
  std::string message_;
  std::string type_;
  std::shared_ptr<const Error> cause_;
  int status_ = 0;
  Kind kind_ = Kind::Plain;
};

// Newf("%s is required", "Name"): a shared error record whose type text is
// the format and whose message is the format filled in.
template <class... Args>
Error Newf(std::string_view format, const Args&... args) {
  return Error::New(std::string(format), Sprintf(format, args...));
}

// Errorf("error sending request to server - %v", e): a plain error.
template <class... Args>
Error Errorf(std::string_view format, const Args&... args) {
  return Error(Sprintf(format, args...));
}

}  // namespace norvik::platform

namespace norvik {

using platform::Error;

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}
template <class... Args>
std::unexpected<Error> Failf(std::string_view format, const Args&... args) {
  return std::unexpected<Error>(platform::Errorf(format, args...));
}

}  // namespace norvik
