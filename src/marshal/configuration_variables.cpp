#include "marshal/configuration_variables.h"

#include "shared/secrets/redactor.h"

namespace norvik::marshal {

namespace {

// HashRedact returns a value unchanged only when it is already a marker.
bool IsRedactionMarker(const VariableValue& value) {
  const std::string* text = value.AsString();
  return text != nullptr && shared::secrets::IsMarker(*text);
}

}  // namespace

bool SiteConfigurationVariable::Redacted() const { return IsRedactionMarker(Value); }

bool GatewayConfigurationVariable::Redacted() const { return IsRedactionMarker(Value); }

}  // namespace norvik::marshal
