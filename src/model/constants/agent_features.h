// Agent features: capabilities of the gateway's device-operations system app
// "norvik-zaverozaz", each available from a minimum revision of that app, and
// the answers a gateway gives about them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shared/errors/error.h"

namespace norvik::model::constants {

// The system app whose revision decides which features a gateway has.
inline constexpr std::string_view kAgentApp = "norvik-zaverozaz";
// The model of container-based gateways, which support a fixed set of
// features whatever their revisions.
inline constexpr std::string_view kContainerModel = "docker-v1";

// Whether something is available, and why not (or with which warnings).
struct FeatureAnswer {
  bool supported = false;
  std::optional<Error> error;
};

// One requirement that a revision of the agent app must meet.
class AppRequirementChecker {
 public:
  virtual ~AppRequirementChecker() = default;
  // Given the revision of "norvik-zaverozaz" and whether it is an
  // experimental build.
  virtual FeatureAnswer check(std::int64_t revision, bool experimental) const = 0;
};

// Met by experimental builds and by revisions from `Minimum` on; otherwise
// "not implemented in version %d of norvik-zaverozaz, update to revision %d".
class ImplementedChecker final : public AppRequirementChecker {
 public:
  explicit ImplementedChecker(std::int64_t minimum) : minimum_(minimum) {}
  std::int64_t Minimum() const { return minimum_; }
  FeatureAnswer check(std::int64_t revision, bool experimental) const override;

 private:
  std::int64_t minimum_;
};

class AgentFeature {
 public:
  AgentFeature(std::string name,
               std::vector<std::shared_ptr<const AppRequirementChecker>> requirements)
      : name_(std::move(name)), requirements_(std::move(requirements)) {}

  const std::string& Name() const { return name_; }
  const std::vector<std::shared_ptr<const AppRequirementChecker>>& AppRequirements() const {
    return requirements_;
  }

  // Runs every checker in order; supported only when all of them are. The
  // error texts of the checkers are joined with "; " into "the %s feature is
  // supported on the requested Gateway, but with the following warning(s): %s"
  // when supported, else "the %s feature is not currently available on the
  // requested Gateway, for the following reason(s): %s".
  FeatureAnswer Check(std::int64_t revision, bool experimental) const;

 private:
  std::string name_;
  std::vector<std::shared_ptr<const AppRequirementChecker>> requirements_;
};

// The features, built once on first use and read-only afterwards.
const AgentFeature& FeatureLogging();                  // "logging", 109
const AgentFeature& FeatureSnapCommand();              // "snap-command", 470
const AgentFeature& FeatureConfigManagementAppSets();  // "config-management-app-sets", 1095
const AgentFeature& FeatureReprovision();              // "reprovision", 3348
const AgentFeature& FeatureConfigManagementNetwork();  // "config-management-network", 1095
const AgentFeature& FeatureConfigManagementTime();     // "config-management-time", 1095
const AgentFeature& FeatureConfigManagementEAP();      // "config-management-eap", 1096
const AgentFeature& FeatureConfigManagementRefresh();  // "config-management-refresh", 1096
const AgentFeature& FeatureConfigManagementSSH();      // "config-management-ssh", 1100
const AgentFeature& FeatureConfigSites();              // "config-sites", 1826

// Every feature, in the order above.
const std::vector<const AgentFeature*>& AllFeatures();
// The feature of that name, or null.
const AgentFeature* FeatureByName(std::string_view name);

// The features that container-based gateways support whatever their
// revisions: "logging", "config-sites", "config-management-app-sets",
// "reprovision".
const std::set<std::string, std::less<>>& ContainerFeatures();

// The feature that decides whether a stored configuration type ("APP_SETS",
// "ADMIN_APP_SETS", "NETWORK", "TIME", "EAP", "APP_REFRESHES",
// "SSH_DISABLER") is managed statefully; null for any other type.
const AgentFeature* FeatureForConfigType(std::string_view storedType);

// Reads an agent revision text: a leading "x" marks an experimental build and
// is dropped; the rest is a decimal integer (an optional sign, digits), else
// the reading error `strconv.Atoi: parsing "%s": invalid syntax` (or `value
// out of range`).
struct AgentRevision {
  std::int64_t revision = 0;
  bool experimental = false;
};
Result<AgentRevision> ParseAgentRevision(std::string_view text);

// Whether a gateway supports `feature`, from what the gateway entity knows:
// its model, its serial and the revision text of its first app status named
// exactly "norvik-zaverozaz" (absent when there is none).
//   - model "docker-v1": supported when the feature is a container feature,
//     else "the %s feature is not supported on the requested Gateway";
//   - no agent app: "the app %s is not installed on gateway %s";
//   - a revision that does not read: its reading error;
//   - otherwise the feature's Check.
FeatureAnswer SupportsFeature(const AgentFeature& feature, std::string_view gatewayModel,
                              std::string_view serial,
                              std::optional<std::string_view> agentRevision);

// Whether a stored configuration type is managed statefully on that gateway:
// false for a type without a feature, else SupportsFeature's answer without
// its error (supported with warnings counts as managed).
bool ManagesConfigStatefully(std::string_view storedType, std::string_view gatewayModel,
                             std::string_view serial,
                             std::optional<std::string_view> agentRevision);

}  // namespace norvik::model::constants
