/*
 * Checks a feature setting: only an empty name fails, and Enable is never checked.
 */
#include "marshal/feature_setting.h"

#include "shared/errors/error.h"

namespace norvik::marshal {

Status FeatureSetting::Validate() const {
  if (Name.empty()) {
    return Fail(shared::errors::Newf("feature settings is missing required property name"));
  }
  return {};
}

}  // namespace norvik::marshal
