// The error record as the service's modules name it.
//
// The error value itself, with Result, Status, Fail, Failf, Errorf and Newf,
// is the platform's (platform/error.h): every layer returns it, so it lives
// in the bottom one. This header keeps the names under which the service's
// modules have always known it, so that they need not change their includes.
// The texts of the service's own failures (API errors, answers that do not
// decode, the authentication step's errors) are made by cli/output/errors.h.
#pragma once

#include "platform/error.h"

namespace norvik::shared::errors {

using platform::Error;
using platform::Errorf;
using platform::Newf;

}  // namespace norvik::shared::errors
