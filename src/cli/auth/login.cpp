#include "cli/auth/auth.h"
#include "cli/output/errors.h"

namespace norvik::cli::auth {

Status Auth0AuthMechanism::Authenticate(const Process& process) {
  return Fail(
      output::AuthError(std::string(kNoProcessesType),
                        platform::Sprintf(kNoProcessesType, std::vector<Process>{process})));
}

}  // namespace norvik::cli::auth
