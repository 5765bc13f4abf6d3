/*
 * Decides whether a gateway's agent app supports a feature. Each feature is a name plus a list of
 * checkers, built once as a function-local static and listed by AllFeatures. SupportsFeature first
 * answers container gateways from a fixed name set. For other gateways it reads the revision text
 * with ParseAgentRevision and passes the number and experimental flag to AgentFeature::Check,
 * which runs every checker and joins their messages into one error. ManagesConfigStatefully maps a
 * stored configuration type to its feature and keeps only the yes/no part of that answer.
 */
#include "model/constants/agent_features.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/format.h"
#include "shared/errors/error.h"

namespace norvik::model::constants {

using platform::Sprintf;
using shared::errors::Newf;

namespace {

// Each feature built here has exactly one requirement, an ImplementedChecker with the given
// minimum, held as a shared const pointer.
AgentFeature MakeFeature(std::string name, std::int64_t minimum) {
  return AgentFeature(std::move(name), {std::make_shared<const ImplementedChecker>(minimum)});
}

}  // namespace

// The minimum is inclusive: with minimum 1095, revision 1095 passes and 1094 fails with a message
// naming both numbers. An experimental build passes whatever its number.
FeatureAnswer ImplementedChecker::check(std::int64_t revision, bool experimental) const {
  if (experimental || revision >= minimum_) return {true, std::nullopt};
  return {false, Newf("not implemented in version %d of norvik-zaverozaz, update to revision %d",
                      revision, minimum_)};
}

// supported starts true and is ANDed with each answer, so a feature with no checkers is supported
// with no error. Checkers keep running after a failure so that every reason is collected.
FeatureAnswer AgentFeature::Check(std::int64_t revision, bool experimental) const {
  bool supported = true;
  std::string reasons;
  bool anyReason = false;
  for (const auto& checker : requirements_) {
    FeatureAnswer answer = checker->check(revision, experimental);
    supported = supported && answer.supported;
    if (answer.error) {
      if (anyReason) reasons += "; ";
      // Each reason is its error's %v text, and the separator goes only between reasons, so
      // reasons a and b give "a; b".
      reasons += platform::Sprintf("%v", *answer.error);
      anyReason = true;
    }
  }
  // Without any reason the plain verdict is returned. Otherwise the joined text is wrapped
  // according to the final verdict, so errors from checkers that all passed become warnings.
  if (!anyReason) return {supported, std::nullopt};
  if (supported) {
    return {true, Newf("the %s feature is supported on the requested Gateway, but with the "
                       "following warning(s): %s",
                       name_, reasons)};
  }
  return {false, Newf("the %s feature is not currently available on the requested Gateway, for "
                      "the following reason(s): %s",
                      name_, reasons)};
}

const AgentFeature& FeatureLogging() {
  // The feature is built on the first call, even with concurrent callers, and lives until program
  // exit, so AllFeatures and the lookup tables can keep its address.
  static const AgentFeature f = MakeFeature("logging", 109);
  return f;
}
const AgentFeature& FeatureSnapCommand() {
  static const AgentFeature f = MakeFeature("snap-command", 470);
  return f;
}
const AgentFeature& FeatureConfigManagementAppSets() {
  static const AgentFeature f = MakeFeature("config-management-app-sets", 1095);
  return f;
}
const AgentFeature& FeatureReprovision() {
  static const AgentFeature f = MakeFeature("reprovision", 3348);
  return f;
}
const AgentFeature& FeatureConfigManagementNetwork() {
  static const AgentFeature f = MakeFeature("config-management-network", 1095);
  return f;
}
const AgentFeature& FeatureConfigManagementTime() {
  static const AgentFeature f = MakeFeature("config-management-time", 1095);
  return f;
}
const AgentFeature& FeatureConfigManagementEAP() {
  static const AgentFeature f = MakeFeature("config-management-eap", 1096);
  return f;
}
const AgentFeature& FeatureConfigManagementRefresh() {
  static const AgentFeature f = MakeFeature("config-management-refresh", 1096);
  return f;
}
const AgentFeature& FeatureConfigManagementSSH() {
  static const AgentFeature f = MakeFeature("config-management-ssh", 1100);
  return f;
}
const AgentFeature& FeatureConfigSites() {
  static const AgentFeature f = MakeFeature("config-sites", 1826);
  return f;
}

// The order here is the order FeatureByName scans, so the first feature with a matching name wins.
const std::vector<const AgentFeature*>& AllFeatures() {
  static const std::vector<const AgentFeature*> all = {
      &FeatureLogging(),
      &FeatureSnapCommand(),
      &FeatureConfigManagementAppSets(),
      &FeatureReprovision(),
      &FeatureConfigManagementNetwork(),
      &FeatureConfigManagementTime(),
      &FeatureConfigManagementEAP(),
      &FeatureConfigManagementRefresh(),
      &FeatureConfigManagementSSH(),
      &FeatureConfigSites(),
  };
  return all;
}

// The scan is linear and compares names exactly, case included; an unknown name gives null.
const AgentFeature* FeatureByName(std::string_view name) {
  for (const AgentFeature* f : AllFeatures()) {
    if (f->Name() == name) return f;
  }
  return nullptr;
}

// std::less<> makes the set transparent, so lookups can use a string_view without building a
// std::string.
const std::set<std::string, std::less<>>& ContainerFeatures() {
  static const std::set<std::string, std::less<>> names = {
      FeatureLogging().Name(), FeatureConfigSites().Name(), FeatureConfigManagementAppSets().Name(),
      FeatureReprovision().Name()};
  return names;
}

// Both APP_SETS and ADMIN_APP_SETS map to the same feature. Lookup is exact and case-sensitive.
const AgentFeature* FeatureForConfigType(std::string_view storedType) {
  static const std::map<std::string, const AgentFeature*, std::less<>> table = {
      {"APP_SETS", &FeatureConfigManagementAppSets()},
      {"ADMIN_APP_SETS", &FeatureConfigManagementAppSets()},
      {"NETWORK", &FeatureConfigManagementNetwork()},
      {"TIME", &FeatureConfigManagementTime()},
      {"EAP", &FeatureConfigManagementEAP()},
      {"APP_REFRESHES", &FeatureConfigManagementRefresh()},
      {"SSH_DISABLER", &FeatureConfigManagementSSH()},
  };
  auto it = table.find(storedType);
  return it == table.end() ? nullptr : it->second;
}

// For example, "x1095" gives revision 1095 marked experimental, and "-5" gives -5. "x" alone and
// "12a" fail as invalid syntax, and the error quotes the text after the x is dropped.
Result<AgentRevision> ParseAgentRevision(std::string_view text) {
  AgentRevision out;
  if (!text.empty() && text.front() == 'x') {
    out.experimental = true;
    text.remove_prefix(1);
  }
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // One sign is allowed and it must be followed by at least one digit, so "", "+" and "+-1" are
  // all invalid syntax.
  const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  if (!allDigits) return Failf("strconv.Atoi: parsing %q: invalid syntax", text);
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // The magnitude is read unsigned so that the most negative value fits: the negative limit is
  // 2^63 and the positive limit is 2^63-1. A from_chars overflow or anything above the limit is
  // out of range.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  if (ec != std::errc() || end != digits.data() + digits.size() || magnitude > limit) {
    return Failf("strconv.Atoi: parsing %q: value out of range", text);
  }
  // Negating in unsigned arithmetic wraps modulo 2^64, and the conversion back gives the negative
  // value, including the minimum for magnitude 2^63.
  out.revision =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return out;
}

FeatureAnswer SupportsFeature(const AgentFeature& feature, std::string_view gatewayModel,
                              std::string_view serial,
                              std::optional<std::string_view> agentRevision) {
  // The container check comes first, so a docker-v1 gateway is answered without any agent
  // revision.
  if (gatewayModel == kContainerModel) {
    if (ContainerFeatures().contains(feature.Name())) return {true, std::nullopt};
    return {false,
            Newf("the %s feature is not supported on the requested Gateway", feature.Name())};
  }
  if (!agentRevision) {
    return {false, Newf("the app %s is not installed on gateway %s", kAgentApp, serial)};
  }
  auto revision = ParseAgentRevision(*agentRevision);
  // A revision that does not read makes the feature unsupported, with the reading error passed
  // through unchanged.
  if (!revision) return {false, revision.error()};
  return feature.Check(revision->revision, revision->experimental);
}

bool ManagesConfigStatefully(std::string_view storedType, std::string_view gatewayModel,
                             std::string_view serial,
                             std::optional<std::string_view> agentRevision) {
  const AgentFeature* feature = FeatureForConfigType(storedType);
  // A type without a feature is never managed statefully, and no gateway check is made for it.
  if (feature == nullptr) return false;
  return SupportsFeature(*feature, gatewayModel, serial, agentRevision).supported;
}

}  // namespace norvik::model::constants
