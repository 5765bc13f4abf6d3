// The desired configuration: a stored, versioned document addressed to one
// gateway.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/config_types.h"
#include "shared/configs/raw_object.h"
#include "shared/configs/settings.h"
#include "shared/errors/error.h"

namespace norvik::shared::configs {

struct DesiredConfiguration {
  Type ConfigType;
  std::int64_t Version = 0;
  std::string Serial;
  std::string OrgID;
  std::int64_t CreatedAt = 0;
  AnySettings Settings;
  std::int64_t DiffFrom = 0;  // 0 for a whole document
  configs::Meta Meta;
  std::int64_t SiteConfigVersion = 0;  // not in JSON

  // Decodes the JSON form: the type first, then the document of that type
  // from `factory`, then the other keys. Required keys that are missing (or
  // null) fail with "unmarshaling error: expected field %s was not present.
  // %+v.", the object printed with sensitive values redacted.
  norvik::Status UnmarshalJSON(std::string_view json);
  norvik::Status UnmarshalJSON(std::string_view json, const SettingsFactory& factory);
  norvik::Status FromRawObject(const RawObject& raw, const SettingsFactory& factory);

  norvik::Status Validate() const;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of model.DesiredConfiguration to non-model.DesiredConfiguration: %+v";
  // Type, serial, version, org, diff-from, creation time, meta and document;
  // the site version is not compared.
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  // Prints with sensitive values redacted under every verb.
  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "configs.DesiredConfiguration"; }

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "DesiredConfiguration";
  static constexpr auto kFields =
      std::tuple{platform::record::F("ConfigType", "type", &DesiredConfiguration::ConfigType),
                 platform::record::F("Version", "version", &DesiredConfiguration::Version),
                 platform::record::F("Serial", "serial", &DesiredConfiguration::Serial),
                 platform::record::F("OrgID", "org", &DesiredConfiguration::OrgID),
                 platform::record::F("CreatedAt", "created", &DesiredConfiguration::CreatedAt),
                 platform::record::F("Settings", "settings", &DesiredConfiguration::Settings),
                 platform::record::F("DiffFrom", "diffFromVersion", &DesiredConfiguration::DiffFrom,
                                     platform::record::Omit::Empty),
                 platform::record::F("Meta", "meta", &DesiredConfiguration::Meta,
                                     platform::record::Omit::Empty)};
  bool operator==(const DesiredConfiguration&) const = default;
};

}  // namespace norvik::shared::configs

namespace norvik::platform::record {

// Encoded from the record table; decoded through UnmarshalJSON's rules with
// the process-wide document factory.
template <>
struct Codec<shared::configs::DesiredConfiguration>
    : TableEncodedCodec<shared::configs::DesiredConfiguration> {
  static bool Decode(Cursor& c, shared::configs::DesiredConfiguration& v);
};

}  // namespace norvik::platform::record
