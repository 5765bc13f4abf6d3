// The managed-refresh document: for each system app of the gateway platform,
// whether it follows the newest revision or must be at least a given one, and
// on which channel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/settings.h"

namespace norvik::shared::configs {

// How one system app is refreshed.
struct AppRefresh {
  // Follow the newest revision.
  bool Latest = false;
  // The lowest acceptable revision.
  std::int64_t MinRevision = 0;
  // The channel to follow; free text.
  std::string Channel;

  // The message format used when an AppRefresh is compared with a value of another type.
  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.AppRefresh to non-configs.AppRefresh : %+v";
  // Compares Latest, MinRevision and Channel, in that order, and reports the first kind of
  // mismatch it finds.
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "AppRefresh";
  // Latest is left out of the JSON when false. MinRevision is always written, under "minRev".
  static constexpr auto kFields = std::tuple{
      platform::record::F("Latest", "latest", &AppRefresh::Latest, platform::record::Omit::Empty),
      platform::record::F("MinRevision", "minRev", &AppRefresh::MinRevision),
      platform::record::F("Channel", "channel", &AppRefresh::Channel,
                          platform::record::Omit::Empty)};
  // Member-wise equality, which the document's operator== uses through the optional entries.
  bool operator==(const AppRefresh&) const = default;
};

// The entry members must stay in step with kEntries in the source file. That table drives
// validation, comparison and equality.
struct ManagedRefreshes : RecordSettings<ManagedRefreshes> {
  using Entry = std::optional<AppRefresh>;

  // When true, Validate accepts any set of entries, present or not.
  bool AllLatest = false;
  // Required unless AllLatest is on.
  Entry PellionAction;
  // Each entry is optional. An empty one means the app is not listed in the document.
  Entry PellionConfigAction;
  Entry KernelAction;
  Entry CoreAction;
  Entry ModemManagerAction;
  Entry NetworkManagerAction;
  Entry TarnAgentAction;
  Entry ZaveroZazAction;
  Entry QuillonAction;
  // Optional.
  Entry FirmwareLoaderAction;
  Entry NetworkConfigAction;
  Entry WifiAPAction;
  Entry Core18Action;
  Entry Core20Action;
  Entry BluezAction;

  // These accessors return references to the stored optionals, so callers see absence directly.
  const Entry& PellionProperty() const { return PellionAction; }
  const Entry& PellionConfigProperty() const { return PellionConfigAction; }
  const Entry& KernelProperty() const { return KernelAction; }
  const Entry& CoreProperty() const { return CoreAction; }
  const Entry& ModemManagerProperty() const { return ModemManagerAction; }
  const Entry& NetworkManagerProperty() const { return NetworkManagerAction; }
  const Entry& TarnAgentProperty() const { return TarnAgentAction; }
  const Entry& ZaveroZazProperty() const { return ZaveroZazAction; }
  const Entry& QuillonProperty() const { return QuillonAction; }
  const Entry& FirmwareLoaderProperty() const { return FirmwareLoaderAction; }
  const Entry& NetworkConfigProperty() const { return NetworkConfigAction; }
  const Entry& WifiAPProperty() const { return WifiAPAction; }
  const Entry& Core18Property() const { return Core18Action; }
  const Entry& Core20Property() const { return Core20Action; }
  const Entry& BluezProperty() const { return BluezAction; }

  // Must match the key used in RegisterManagedRefreshes for the factory to rebuild this type.
  Type ConfigType() const override { return kAppRefreshes; }
  // Returns an unchanged copy.
  Result<std::unique_ptr<Settings>> Redacted() const override;
  // With AllLatest on every document is valid. Otherwise the nine required
  // entries must be present, and every present entry must follow the newest
  // revision or name a minimum revision of at least 1.
  norvik::Status Validate() const override;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.ManagedRefreshes to non-configs.ManagedRefreshes: %T";
  comparison::Equality IsEqualTo(const comparison::Value& other) const override;

  // The JSON form as text.
  std::string String() const;
  // Prints its JSON form under %v, %+v and %s.
  platform::FmtValue ToFmtValue() const override;

  // Defined by walking kEntries rather than defaulted, so only members listed in that table take
  // part.
  bool operator==(const ManagedRefreshes& o) const;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "ManagedRefreshes";
  // AllLatest is left out when false. The six optional entries carry Omit::Absent, so an empty one
  // produces no key. The nine required entries use the default rule.
  static constexpr auto kFields = std::tuple{
      platform::record::F("AllLatest", "allLatest", &ManagedRefreshes::AllLatest,
                          platform::record::Omit::Empty),
      platform::record::F("PellionAction", "pellion", &ManagedRefreshes::PellionAction),
      platform::record::F("PellionConfigAction", "pellion-configuration",
                          &ManagedRefreshes::PellionConfigAction),
      platform::record::F("KernelAction", "pellion-kernel", &ManagedRefreshes::KernelAction),
      platform::record::F("CoreAction", "core", &ManagedRefreshes::CoreAction),
      platform::record::F("ModemManagerAction", "modem-manager",
                          &ManagedRefreshes::ModemManagerAction),
      platform::record::F("NetworkManagerAction", "network-manager",
                          &ManagedRefreshes::NetworkManagerAction),
      platform::record::F("TarnAgentAction", "tarn-agent", &ManagedRefreshes::TarnAgentAction),
      platform::record::F("ZaveroZazAction", "norvik-zaverozaz",
                          &ManagedRefreshes::ZaveroZazAction),
      platform::record::F("QuillonAction", "norvik-quillon", &ManagedRefreshes::QuillonAction),
      platform::record::F("FirmwareLoaderAction", "norvik-fw-loader",
                          &ManagedRefreshes::FirmwareLoaderAction, platform::record::Omit::Absent),
      platform::record::F("NetworkConfigAction", "norvik-network-config",
                          &ManagedRefreshes::NetworkConfigAction, platform::record::Omit::Absent),
      platform::record::F("WifiAPAction", "wifi-ap", &ManagedRefreshes::WifiAPAction,
                          platform::record::Omit::Absent),
      platform::record::F("Core18Action", "core18", &ManagedRefreshes::Core18Action,
                          platform::record::Omit::Absent),
      platform::record::F("Core20Action", "core20", &ManagedRefreshes::Core20Action,
                          platform::record::Omit::Absent),
      platform::record::F("BluezAction", "bluez", &ManagedRefreshes::BluezAction,
                          platform::record::Omit::Absent)};
};

// Adds the managed-refresh document to the given factory.
void RegisterManagedRefreshes(SettingsFactory& factory);

}  // namespace norvik::shared::configs
