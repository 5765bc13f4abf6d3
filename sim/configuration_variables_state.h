// The simulator's configuration variables: what each organization declares
// (name, type, sensitivity) and the values its sites and gateways give them.
// Values are kept in the clear and answered as redaction markers when the
// variable is sensitive, as the service does. Part of State, guarded by its
// mutex.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "marshal/variable_value.h"

namespace norvik::sim {

// The five types a variable may be declared with.
inline constexpr std::string_view kVariableTypes[] = {"boolean", "number", "string", "array",
                                                      "object"};

struct DeclaredVariable {
  std::string type;
  bool sensitive = false;
};

struct SiteVariableValue {
  marshal::VariableValue value;
  // Every gateway of the site must have a value.
  bool required = false;
};

// Variable name to its value, in name order.
using SiteVariables = std::map<std::string, SiteVariableValue>;
using GatewayVariables = std::map<std::string, marshal::VariableValue>;

struct OrganizationVariables {
  // By variable name.
  std::map<std::string, DeclaredVariable> declared;
  // By site name. A site's variables are kept under its name whether or not
  // the simulator holds a record of the site itself.
  std::map<std::string, SiteVariables> sites;
  // By gateway serial.
  std::map<std::string, GatewayVariables> gateways;
};

struct ConfigurationVariablesState {
  // By organization id.
  std::map<std::string, OrganizationVariables> organizations;
};

}  // namespace norvik::sim
