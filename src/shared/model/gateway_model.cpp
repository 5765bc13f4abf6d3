/*
 * Tells whether a gateway model is the container-based one.
 */
#include "shared/model/gateway_model.h"

namespace norvik::shared::model {

bool GWModel::IsDocker() const { return *this == kDockerV1; }

}  // namespace norvik::shared::model
