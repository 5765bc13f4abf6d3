#include "cmd/execute.h"

namespace norvik::cmd {

int Execute(int /*argc*/, char** /*argv*/) { return 0; }

}  // namespace norvik::cmd
