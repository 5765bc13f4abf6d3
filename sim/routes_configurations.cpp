// Configuration documents sent to single gateways: the whole-gateway
// configuration file, typed configuration documents (stored as configuration
// states, or only checked in a dry run), and the requested states read back.
//
// Documents are decoded and validated with the client's own document code
// (the factory of shared/configs), and stored redacted, as the service
// answers them.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "marshal/config_request.h"
#include "marshal/configuration_state.h"
#include "marshal/gateway_config.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/time.h"
#include "shared/configs/app_settings.h"
#include "shared/configs/network_configuration.h"
#include "shared/configs/raw_object.h"
#include "shared/configs/time_settings.h"
#include "shared/errors/error.h"
#include "sim/configuration_documents.h"
#include "sim/service.h"
#include "util/alphabetical.h"

namespace norvik::sim {
namespace {

namespace configs = shared::configs;
using platform::Sprintf;

// Error code for any configuration document that fails to parse, decode or validate.
constexpr std::string_view kInvalidConfiguration = "invalid_configuration";
// Error code for a request whose query parameters are missing or empty.
constexpr std::string_view kInvalidRequest = "invalid_request";
// The one connection of a network configuration that users may not change.
constexpr std::string_view kDefaultEthernetConnection = "default-ethernet-dhcp";

}  // namespace

// Reads a query parameter and percent-decodes it once more. If that second decoding fails, the
// value is returned as it was read. An absent parameter gives nullopt.
std::optional<std::string> QueryValue(const RouteContext& ctx, std::string_view name) {
  auto value = ctx.Query(name);
  if (!value) return std::nullopt;
  auto again = PercentDecode(*value, true);
  return again ? *again : *value;
}

namespace {

// Builds a JSON answer whose body is already encoded text. Callers pass the status and take over
// ownership of the body.
Answer JSONText(int status, std::string body) {
  Answer a;
  a.status = status;
  a.contentType = "application/json; charset=utf-8";
  a.body = std::move(body);
  return a;
}

// Maps a document error to an answer. The error's own status is kept only when it is 400 or above,
// so an error carrying 0 or 200 is answered as 400, while one carrying 422 stays 422.
Answer Invalid(const Error& e) {
  const int status = e.StatusCode() >= 400 ? e.StatusCode() : 400;
  return Answer::Error(status, kInvalidConfiguration, e.Message());
}

// Encodes any record as the body of a 200 answer. If encoding fails, a 500 with the encoder's
// message is returned instead.
template <class T>
Answer EncodedAnswer(const T& value) {
  auto body = platform::record::TryToJson(value);
  if (!body) return Answer::Error(500, "internal", body.error().Message());
  return JSONText(200, std::move(*body));
}

// The parts of a whole-gateway configuration that the documents know how to
// check: the apps' option names and the time zone.
Status CheckGatewayConfig(const marshal::GatewayConfig& config) {
  // Each app's option map is copied into a JSON object so the shared app-settings document can
  // check it. The first app that WithApp refuses ends the check with that app's error.
  auto apps = configs::NewAppSettings();
  for (const auto& [name, app] : config.Apps) {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [option, value] : app.Values) values[option] = value;
    if (Status s = apps->WithApp(configs::AppConfig(name, std::move(values))); !s) return s;
  }
  // The apps are validated as a whole only after all of them are added. The time zone is checked
  // last, so an app error is reported before a zone error.
  if (Status s = apps->Validate(); !s) return s;
  configs::TimeSettings time;
  time.Zone = config.Time.Zone;
  return time.Validate();
}

}  // namespace

// Decodes, checks and redacts one requested configuration. The steps run in order: parse, decode
// by type, role, presence of settings, meta, network rules, validation, redaction. The returned
// state carries only RequestType, Settings and Meta; the caller sets State, Version and
// LastModified.
std::expected<marshal::ConfigurationState, Answer> CheckRequested(const Caller& caller,
                                                                  const std::string& body) {
  auto raw = configs::ParseRawObject(body);
  if (!raw) return std::unexpected(Invalid(raw.error()));
  marshal::ConfigurationState requested;
  if (Status s = requested.FromRawObject(*raw, configs::settingsFactory()); !s) {
    return std::unexpected(Invalid(s.error()));
  }
  // Types marked admin-only for writing are refused with 403 for every other role. This happens
  // before the document's settings or meta are looked at.
  if (requested.RequestType.AdminOnlyWrite() && caller.identity.role != kRoleAdmin) {
    return std::unexpected(Answer::Error(
        403, "forbidden",
        Sprintf("only administrators may send %s configurations", requested.RequestType)));
  }
  // Presence is checked on the raw object as sent, not on the decoded document.
  if (!raw->Get("settings")) {
    return std::unexpected(
        Answer::Error(400, kInvalidConfiguration, "a configuration needs its settings"));
  }
  auto stored = requested.RequestType.Type();
  if (!stored) return std::unexpected(Invalid(stored.error()));
  configs::Meta meta(requested.Meta);
  if (!meta.ValidFor(*stored)) {
    return std::unexpected(Invalid(shared::errors::Newf(
        "meta value %s is not valid for reported %s configuration", meta, *stored)));
  }
  configs::Settings& doc = *requested.Settings;
  // Network documents are completed with their defaults before they are
  // checked, as users rarely write every member of a connection.
  if (auto* network = dynamic_cast<configs::NetworkConfiguration*>(&doc)) {
    // The reserved connection is looked for in the document as sent, before AddDefaults runs.
    if (network->NamedConnections.contains(std::string(kDefaultEthernetConnection))) {
      return std::unexpected(Answer::Error(
          400, kInvalidConfiguration,
          Sprintf("the %s connection cannot be changed", kDefaultEthernetConnection)));
    }
    network->AddDefaults();
  }
  if (Status s = doc.Validate(); !s) return std::unexpected(Invalid(s.error()));
  // Only the redacted form is kept. The stored and echoed state therefore never holds the document
  // as it was validated.
  auto redacted = doc.Redacted();
  if (!redacted) return std::unexpected(Invalid(redacted.error()));

  marshal::ConfigurationState state;
  state.RequestType = requested.RequestType;
  state.Settings = configs::AnySettings(std::move(*redacted));
  state.Meta = requested.Meta;
  return state;
}

namespace {

// The states of a gateway to list: of one type or of all, the most recent of
// each type or every one; grouped by type in alphabetical order, oldest first.
std::vector<marshal::ConfigurationState> Select(const std::vector<marshal::ConfigurationState>& all,
                                                const std::optional<std::string>& type,
                                                bool mostRecent) {
  // Entries are kept in the order they appear in `all`, which is their order of arrival.
  std::vector<marshal::ConfigurationState> out;
  for (const auto& state : all) {
    if (type && state.RequestType.Text() != *type) continue;
    // With mostRecent, a later state of a type overwrites the earlier one in its slot. For
    // example, [A1, B1, A2] becomes [A2, B1]. Without mostRecent, all three entries stay.
    if (mostRecent) {
      auto same = std::find_if(out.begin(), out.end(), [&](const marshal::ConfigurationState& s) {
        return s.RequestType == state.RequestType;
      });
      if (same != out.end()) {
        *same = state;
        continue;
      }
    }
    out.push_back(state);
  }
  // Stable sorting orders the types alphabetically while keeping arrival order within each type.
  // For example, [A1, B1, A2] sorts to [A1, A2, B1].
  std::stable_sort(out.begin(), out.end(),
                   [](const marshal::ConfigurationState& a, const marshal::ConfigurationState& b) {
                     return util::Alphabetical(a.RequestType.Text(), b.RequestType.Text());
                   });
  return out;
}

}  // namespace

void AddConfigurationRoutes(Router& router, Service& service) {
  router.Add(
      "PUT", "/v1/gateways/{serial}/config", Access::Credentials,
      [&service](const RouteContext& ctx) {
        // The whole-gateway configuration replaces any earlier one stored for this organization
        // and serial. Nothing is merged.
        auto config = platform::record::FromJson<marshal::GatewayConfig>(ctx.request.body);
        if (!config) return Invalid(config.error());
        if (Status s = CheckGatewayConfig(*config); !s) return Invalid(s.error());
        std::lock_guard lock(service.state().mu);
        service.state().gatewayConfigs[ctx.caller->identity.organization][ctx.params.at("serial")] =
            std::move(*config);
        return Answer::Empty(200);
      });

  router.Add(
      "POST", "/v1/configurations", Access::Credentials, [&service](const RouteContext& ctx) {
        auto serial = ctx.ClientQuery("serial");
        if (!serial || serial->empty()) {
          return Answer::Error(400, kInvalidRequest, "the serial query parameter is required");
        }
        auto state = CheckRequested(*ctx.caller, ctx.request.body);
        if (!state) return state.error();
        // A dry run answers with the checked, redacted state and stores nothing. Its State,
        // Version and LastModified are left unset.
        if (ctx.ClientQuery("dryRun") == "true") return EncodedAnswer(*state);

        state->State = configs::kStatePending;
        state->LastModified = platform::Time::Now().In(platform::Location::UTC()).FormatRFC3339();
        {
          std::lock_guard lock(service.state().mu);
          auto& states =
              service.state().requestedConfigurations[ctx.caller->identity.organization][*serial];
          // The version is one above the highest version stored for this type, so the first state
          // of a type gets 1. Versions keep rising even after old states are dropped.
          std::int64_t version = 0;
          std::size_t ofType = 0;
          for (const auto& s : states) {
            if (s.RequestType != state->RequestType) continue;
            version = std::max(version, s.Version);
            ++ofType;
          }
          state->Version = version + 1;
          // Once the cap is reached, the first stored state of this type is removed. That is the
          // oldest one, because new states are appended. The count then stays at the cap.
          if (ofType >= kMaxConfigurationStates) {
            auto oldest = std::find_if(states.begin(), states.end(), [&](const auto& s) {
              return s.RequestType == state->RequestType;
            });
            states.erase(oldest);
          }
          states.push_back(*state);
        }
        // The answer is encoded from the local copy after the lock is released.
        return EncodedAnswer(*state);
      });

  router.Add("GET", "/v1/configurations", Access::Credentials, [&service](const RouteContext& ctx) {
    auto serial = ctx.ClientQuery("serial");
    if (!serial || serial->empty()) {
      return Answer::Error(400, kInvalidRequest, "the serial query parameter is required");
    }
    auto type = ctx.ClientQuery("type");
    if (type) {
      // The type is only checked for validity here. Select then compares it as plain text with
      // each state's type text.
      auto request = marshal::ConfigRequestType(*type);
      if (!request) return Invalid(request.error());
    }
    // mostRecent is on unless the parameter is exactly "false".
    const bool mostRecent = ctx.ClientQuery("mostRecent") != "false";
    std::vector<marshal::ConfigurationState> selected;
    {
      std::lock_guard lock(service.state().mu);
      const auto& byOrg = service.state().requestedConfigurations;
      auto org = byOrg.find(ctx.caller->identity.organization);
      if (org != byOrg.end()) {
        auto gateway = org->second.find(*serial);
        // An unknown organization or serial gives an empty list with 200, not a 404.
        if (gateway != org->second.end()) selected = Select(gateway->second, type, mostRecent);
      }
    }
    return EncodedAnswer(selected);
  });
}

}  // namespace norvik::sim
