/*
 * Implements the managed-refresh document, with one AppRefresh entry per system app. A single
 * table, kEntries, pairs each entry member with its JSON key, whether it is required and its
 * mismatch message. Validate, IsEqualTo and operator== all walk that table, so an Entry member
 * that has no row there is ignored by all three. Printing uses the JSON text of the document.
 */
#include "shared/configs/managed_refresh.h"

#include <utility>

#include "shared/errors/error.h"

namespace norvik::shared::configs {

using errors::Newf;

namespace {

// The entries in their field order: JSON key, whether the entry is required
// unless AllLatest is on, and the difference message of the comparison.
struct EntryRule {
  // A pointer to member, read as this->*member, so one loop can reach every entry.
  ManagedRefreshes::Entry ManagedRefreshes::*member;
  std::string_view key;
  bool required;
  std::string_view mismatch;
};

// Rows follow the field order of kFields, and required rows come first. The flags mark the nine
// entries Validate demands.
constexpr EntryRule kEntries[] = {
    {&ManagedRefreshes::PellionAction, "pellion", true,
     "managed refresh for Pellion does not match: %s"},
    {&ManagedRefreshes::PellionConfigAction, "pellion-configuration", true,
     "managed refresh for Pellion Configuration does not match: %s"},
    {&ManagedRefreshes::KernelAction, "pellion-kernel", true,
     "managed refresh for Kernel does not match: %s"},
    {&ManagedRefreshes::CoreAction, "core", true, "managed refresh for Core does not match: %s"},
    {&ManagedRefreshes::ModemManagerAction, "modem-manager", true,
     "managed refresh for Modem Manager does not match: %s"},
    {&ManagedRefreshes::NetworkManagerAction, "network-manager", true,
     "managed refresh for Network Manager does not match: %s"},
    {&ManagedRefreshes::TarnAgentAction, "tarn-agent", true,
     "managed refresh for Tarn Agent does not match: %s"},
    {&ManagedRefreshes::ZaveroZazAction, "norvik-zaverozaz", true,
     "managed refresh for ZaveroZaz does not match: %s"},
    {&ManagedRefreshes::QuillonAction, "norvik-quillon", true,
     "managed refresh for Quillon does not match: %s"},
    {&ManagedRefreshes::FirmwareLoaderAction, "norvik-fw-loader", false,
     "managed refresh for Firmware Loader does not match: %s"},
    {&ManagedRefreshes::NetworkConfigAction, "norvik-network-config", false,
     "managed refresh for Network Config does not match: %s"},
    {&ManagedRefreshes::WifiAPAction, "wifi-ap", false,
     "managed refresh for Wifi AP does not match: %s"},
    {&ManagedRefreshes::Core18Action, "core18", false,
     "managed refresh for core18 does not match: %s"},
    {&ManagedRefreshes::Core20Action, "core20", false,
     "managed refresh for core20 does not match: %s"},
    {&ManagedRefreshes::BluezAction, "bluez", false,
     "managed refresh for bluez does not match: %s"},
};

// Passes when the entry follows the newest revision or names a revision of 1 or more. For example,
// Latest false with MinRevision 0 fails, and MinRevision 1 passes.
norvik::Status CheckEntry(const AppRefresh& entry, std::string_view key) {
  if (entry.MinRevision >= 1 || entry.Latest) return {};
  return Fail(
      Newf("managed refresh configuration invalid for %s, if minimum revision is not at least 1, "
           "then `latest` must be set to true",
           key));
}

}  // namespace

comparison::Equality AppRefresh::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return comparison::Fields()
      .Values(Latest, b->Latest, "app refreshes' latest property don't match %v, %v")
      .Values(MinRevision, b->MinRevision, "app refreshes' minimum revision don't match %d, %d")
      .Values(Channel, b->Channel, "app refreshes' channel don't match %s, %s")
      .Result();
}

Result<std::unique_ptr<Settings>> ManagedRefreshes::Redacted() const { return Clone(); }

norvik::Status ManagedRefreshes::Validate() const {
  // AllLatest skips every check, including the check on entries that are present.
  if (AllLatest) return {};
  // The first pass covers the required entries, so a missing required entry is reported before any
  // problem in an optional one.
  for (const auto& rule : kEntries) {
    if (!rule.required) continue;
    const Entry& entry = this->*rule.member;
    if (!entry) {
      return Fail(
          Newf("managed refresh configuration is missing a required property for %s", rule.key));
    }
    if (auto st = CheckEntry(*entry, rule.key); !st) return st;
  }
  // The second pass checks only the optional entries that are present. An absent optional entry is
  // fine.
  for (const auto& rule : kEntries) {
    if (rule.required) continue;
    const Entry& entry = this->*rule.member;
    if (!entry) continue;
    if (auto st = CheckEntry(*entry, rule.key); !st) return st;
  }
  return {};
}

comparison::Equality ManagedRefreshes::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  comparison::Fields fields;
  // AllLatest is compared first, then each entry in table order, with the row's own message.
  fields.Check(AllLatest == b->AllLatest, "managed refresh property for AllLatest does not match");
  for (const auto& rule : kEntries)
    fields.General(this->*rule.member, b->*rule.member, rule.mismatch);
  return fields.Result();
}

std::string ManagedRefreshes::String() const { return platform::record::ToJson(*this); }

platform::FmtValue ManagedRefreshes::ToFmtValue() const {
  // Starts from the base formatting and swaps the stringer for the JSON text.
  platform::FmtValue out = RecordSettings<ManagedRefreshes>::ToFmtValue();
  out.stringer = String();
  return out;
}

// A mismatch in AllLatest or in any table entry makes the documents unequal. The first difference
// ends the scan.
bool ManagedRefreshes::operator==(const ManagedRefreshes& o) const {
  if (AllLatest != o.AllLatest) return false;
  for (const auto& rule : kEntries) {
    if (this->*rule.member != o.*rule.member) return false;
  }
  return true;
}

void RegisterManagedRefreshes(SettingsFactory& factory) {
  // Registered under kAppRefreshes, the same type that ConfigType reports.
  factory.Register(kAppRefreshes,
                   [] { return std::unique_ptr<Settings>(std::make_unique<ManagedRefreshes>()); });
}

}  // namespace norvik::shared::configs
