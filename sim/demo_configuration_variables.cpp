/*
 * Fills the demo organization's configuration variables under the state's mutex. It declares six
 * variables that cover all five types, including a sensitive string. It gives values, each with a
 * required flag, at two sites, and gateway values on two demo gateways, each value written as JSON
 * text.
 */
#include "sim/demo_configuration_variables.h"

#include <mutex>
#include <string>

#include "sim/demo.h"
#include "sim/demo_fleet.h"

namespace norvik::sim::demo {
namespace {

// A value written as JSON text; the texts below are all valid.
marshal::VariableValue Value(std::string_view json) {
  // A text that does not parse yields a default-constructed value instead of an error.
  return marshal::VariableValue::Parse(json).value_or(marshal::VariableValue());
}

}  // namespace

void SeedConfigurationVariables(State& state) {
  std::lock_guard lock(state.mu);
  OrganizationVariables& org =
      state.configurationVariables.organizations[std::string(kOrganizationID)];
  // The whole map is assigned, so seeding again replaces the declarations rather than adding to
  // them.
  org.declared = {
      {"broker_url", {"string", false}},      {std::string(kSensitiveVariable), {"string", true}},
      {"sample_interval", {"number", false}}, {"debug_logging", {"boolean", false}},
      {"modbus_registers", {"array", false}}, {"line_settings", {"object", false}},
  };
  // Only broker_url and the sensitive variable are required at this site, so every one of its
  // gateways must have a value for them.
  org.sites[std::string(kVariablesSite)] = {
      {"broker_url", {Value(R"("mqtts://broker.harbor.example:8883")"), true}},
      {std::string(kSensitiveVariable), {Value(R"("harbor-demo-passphrase")"), true}},
      {"sample_interval", {Value("60"), false}},
      {"modbus_registers", {Value("[40001, 40002, 40010]"), false}},
  };
  org.sites["Lab North"] = {
      {"debug_logging", {Value("true"), false}},
  };
  org.gateways[std::string(kFullGateway)] = {
      {"sample_interval", Value("15")},
      {"line_settings",
       Value(R"({"line": "packaging", "speed": 1.5, "shifts": ["early", "late"]})")},
  };
  org.gateways[std::string(kEAPGateway)] = {
      {"debug_logging", Value("true")},
  };
}

}  // namespace norvik::sim::demo
