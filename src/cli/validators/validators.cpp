/*
 * Each check returns an empty Status when the arguments pass and a failure with a formatted
 * message otherwise; whether a text is a gateway serial is decided by the shared validation rule,
 * not here.
 */
#include "cli/validators/validators.h"

#include "shared/validation/gateway_serial.h"

namespace norvik::cli::validators {

Status GatewayAsOnlyArg(const std::vector<std::string>& args) {
  if (args.empty()) return Fail("requires a gateway serial number");
  if (args.size() > 1) return Fail("allows only a gateway serial number as argument");
  if (!shared::validation::GatewaySerial(args.front())) {
    return Failf("invalid gateway specified: %s", args.front());
  }
  return {};
}

Status ValidateGatewaySerial(std::string_view serial) {
  if (!shared::validation::GatewaySerial(serial)) {
    return Failf(" %v is not valid gateway serial number", serial);
  }
  return {};
}

Status ExactArgs(std::size_t n, const std::vector<std::string>& args) {
  // Only the count is compared; for example, n = 1 with two arguments fails as "accepts 1 arg(s),
  // received 2".
  if (args.size() != n) return Failf("accepts %d arg(s), received %d", n, args.size());
  return {};
}

}  // namespace norvik::cli::validators
