// Configuration variables: named, typed values declared once for the
// organization and given values per site or per gateway. Their types are
// "boolean", "number", "string", "array" and "object"; the service redacts the
// value of a sensitive variable, and the records carry such markers exactly as
// they come.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "marshal/variable_value.h"
#include "platform/record.h"

namespace norvik::marshal {

// A variable as the organization declares it.
struct OrganizationConfigurationVariable {
  std::string Name;
  std::string Type;
  // Absent is written as null.
  std::optional<std::vector<std::string>> UsedBy;
  bool Sensitive = false;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "OrganizationConfigurationVariable";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Name", "name", &OrganizationConfigurationVariable::Name),
      platform::record::F("Type", "type", &OrganizationConfigurationVariable::Type),
      platform::record::F("UsedBy", "usedBy", &OrganizationConfigurationVariable::UsedBy),
      platform::record::F("Sensitive", "sensitive", &OrganizationConfigurationVariable::Sensitive),
  };
  bool operator==(const OrganizationConfigurationVariable&) const = default;
};

// A variable's value at one site.
struct SiteConfigurationVariable {
  std::string Name;
  VariableValue Value;
  // Every gateway of the site must have a value.
  bool Required = false;
  std::string Type;
  bool Sensitive = false;

  const VariableValue& Val() const { return Value; }
  // The value is a text that redaction leaves unchanged: a redaction marker.
  bool Redacted() const;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "SiteConfigurationVariable";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Name", "name", &SiteConfigurationVariable::Name),
      platform::record::F("Value", "value", &SiteConfigurationVariable::Value),
      platform::record::F("Required", "required", &SiteConfigurationVariable::Required),
      platform::record::F("Type", "type", &SiteConfigurationVariable::Type),
      platform::record::F("Sensitive", "sensitive", &SiteConfigurationVariable::Sensitive),
  };
  bool operator==(const SiteConfigurationVariable&) const = default;
};

// A variable's value on one gateway.
struct GatewayConfigurationVariable {
  std::string Name;
  VariableValue Value;
  std::string Type;
  bool Sensitive = false;

  const VariableValue& Val() const { return Value; }
  // The value is a text that redaction leaves unchanged: a redaction marker.
  bool Redacted() const;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayConfigurationVariable";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Name", "name", &GatewayConfigurationVariable::Name),
      platform::record::F("Value", "value", &GatewayConfigurationVariable::Value),
      platform::record::F("Type", "type", &GatewayConfigurationVariable::Type),
      platform::record::F("Sensitive", "sensitive", &GatewayConfigurationVariable::Sensitive),
  };
  bool operator==(const GatewayConfigurationVariable&) const = default;
};

struct OrganizationConfigurationVariablesList {
  std::vector<OrganizationConfigurationVariable> Configs;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "OrganizationConfigurationVariablesList";
  static constexpr auto kFields = std::tuple{platform::record::F(
      "Configs", "configurationVariables", &OrganizationConfigurationVariablesList::Configs)};
  bool operator==(const OrganizationConfigurationVariablesList&) const = default;
};

struct SiteConfigurationVariablesList {
  std::vector<SiteConfigurationVariable> Configs;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "SiteConfigurationVariablesList";
  static constexpr auto kFields = std::tuple{platform::record::F(
      "Configs", "configurationVariables", &SiteConfigurationVariablesList::Configs)};
  bool operator==(const SiteConfigurationVariablesList&) const = default;
};

struct GatewayConfigurationVariablesList {
  std::vector<GatewayConfigurationVariable> Configs;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayConfigurationVariablesList";
  static constexpr auto kFields = std::tuple{platform::record::F(
      "Configs", "configurationVariables", &GatewayConfigurationVariablesList::Configs)};
  bool operator==(const GatewayConfigurationVariablesList&) const = default;
};

// The variables of a site to create, update and delete in one request.
struct SiteConfigurationVariableBatchUpdate {
  std::vector<SiteConfigurationVariable> CreateItems;
  std::vector<SiteConfigurationVariable> UpdateItems;
  std::vector<SiteConfigurationVariable> DeleteItems;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "SiteConfigurationVariableBatchUpdate";
  static constexpr auto kFields = std::tuple{
      platform::record::F("CreateItems", "create",
                          &SiteConfigurationVariableBatchUpdate::CreateItems),
      platform::record::F("UpdateItems", "update",
                          &SiteConfigurationVariableBatchUpdate::UpdateItems),
      platform::record::F("DeleteItems", "delete",
                          &SiteConfigurationVariableBatchUpdate::DeleteItems),
  };
  bool operator==(const SiteConfigurationVariableBatchUpdate&) const = default;
};

// The variables of a gateway to create, update and delete in one request.
struct GatewayConfigurationVariableBatchUpdate {
  std::vector<GatewayConfigurationVariable> CreateItems;
  std::vector<GatewayConfigurationVariable> UpdateItems;
  std::vector<GatewayConfigurationVariable> DeleteItems;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayConfigurationVariableBatchUpdate";
  static constexpr auto kFields = std::tuple{
      platform::record::F("CreateItems", "create",
                          &GatewayConfigurationVariableBatchUpdate::CreateItems),
      platform::record::F("UpdateItems", "update",
                          &GatewayConfigurationVariableBatchUpdate::UpdateItems),
      platform::record::F("DeleteItems", "delete",
                          &GatewayConfigurationVariableBatchUpdate::DeleteItems),
  };
  bool operator==(const GatewayConfigurationVariableBatchUpdate&) const = default;
};

}  // namespace norvik::marshal
