// The configuration-variable routes: the variables an organization declares,
// and their values at its sites and on its gateways.
//
// A value must fit the type its variable is declared with (null stands for
// "no value yet" and fits every type). A sensitive variable's value is kept
// in the clear and answered as its redaction marker; a marker sent back for
// such a variable stands for the value it was made from, so a record read
// and sent again keeps its value. Batches are applied whole or not at all.
#include <algorithm>
#include <expected>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "marshal/configuration_variables.h"
#include "platform/format.h"
#include "platform/record.h"
#include "shared/secrets/redactor.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using marshal::VariableValue;
using platform::Sprintf;

// The holder routes append /batch and /{name} to these bases, and the organization routes append
// /{name}.
const std::string kOrganization = "/v1/configuration-variables/organization";
const std::string kSite = "/v1/configuration-variables/site/{site}";
const std::string kGateway = "/v1/configuration-variables/gateway/{serial}";

// Either the result, or the error Answer that a handler returns as it is.
template <class T>
using Checked = std::expected<T, Answer>;

Answer BadRequest(std::string_view message) { return Answer::Error(400, "bad_request", message); }
Answer NotFound(std::string_view message) { return Answer::Error(404, "not_found", message); }
Answer Conflict(std::string_view message) { return Answer::Error(409, "conflict", message); }

const std::string& Organization(const RouteContext& ctx) {
  return ctx.caller->identity.organization;
}

// An exact, case-sensitive search of kVariableTypes, so "Boolean" is not a known type.
bool KnownType(std::string_view type) {
  return std::find(std::begin(kVariableTypes), std::end(kVariableTypes), type) !=
         std::end(kVariableTypes);
}

// The declared type a value's kind fits; empty for null, which fits all.
std::string_view TypeOf(const VariableValue& value) {
  // Maps each value kind to the type name that declarations use, and Accept compares against it.
  // E.g. true maps to "boolean", so a variable declared "string" refuses it.
  switch (value.kind()) {
    case VariableValue::Kind::Null:
      return {};
    case VariableValue::Kind::Bool:
      return "boolean";
    case VariableValue::Kind::Number:
      return "number";
    case VariableValue::Kind::String:
      return "string";
    case VariableValue::Kind::Array:
      return "array";
    case VariableValue::Kind::Object:
      return "object";
  }
  // Reached only if kind() holds a value outside the listed enumerators. Such a value is treated
  // like null, which fits every type.
  return {};
}

// The marker of a value: the digest of its JSON text with numbers in their
// shortest form and object keys in order.
std::string Marker(const VariableValue& value) {
  // The held value's JSON text is parsed with exceptions off. Text that cannot be parsed gets the
  // fixed unencodable marker instead of a digest.
  auto generic = nlohmann::json::parse(value.Json(), nullptr, false);
  if (generic.is_discarded()) return std::string(shared::secrets::kUnencodableMarker);
  // Accept compares this result against markers sent back, so the same held value has to give the
  // same text on every call.
  return shared::secrets::HashRedact(generic);
}

// A value as the service shows it.
VariableValue Shown(const DeclaredVariable& declared, const VariableValue& value) {
  // A sensitive null is shown as null, so a reader can tell an unset secret from a set one.
  if (!declared.sensitive || value.IsNull()) return value;
  // Whatever its kind, a sensitive value is shown as a string. E.g. a sensitive number comes back
  // as a marker string.
  return VariableValue::FromString(Marker(value));
}

// Returns a copy of the declaration. An empty name answers 400, and an undeclared name answers
// 404.
Checked<DeclaredVariable> Declaration(const OrganizationVariables& org, const std::string& name) {
  if (name.empty()) return std::unexpected(BadRequest("name is required"));
  auto it = org.declared.find(name);
  if (it == org.declared.end()) {
    return std::unexpected(
        NotFound(Sprintf("configuration variable %q is not declared in the organization", name)));
  }
  return it->second;
}

// The value to keep for `given`, checked against the declaration; `held` is
// the value kept now, if any. Error texts never repeat a value, which may be
// a secret.
Checked<VariableValue> Accept(const std::string& name, const DeclaredVariable& declared,
                              const VariableValue& given, const VariableValue* held) {
  // For a sensitive variable, a string that is a marker is never stored as such. E.g. a read shows
  // marker M; sending M back returns the held value unchanged, while a marker of any other value,
  // or any marker with no held value, answers 400.
  if (const std::string* text = given.AsString();
      declared.sensitive && text != nullptr && shared::secrets::IsMarker(*text)) {
    if (held != nullptr && Marker(*held) == *text) return *held;
    return std::unexpected(BadRequest(
        Sprintf("the value given for %q is a redaction marker of no value it holds", name)));
  }
  // The type check comes after the marker case, which returns the held value without checking its
  // type again.
  const std::string_view kind = TypeOf(given);
  if (!kind.empty() && kind != declared.type) {
    return std::unexpected(
        BadRequest(Sprintf("configuration variable %q is of type %s; a value of type %s was given",
                           name, declared.type, kind)));
  }
  return given;
}

// Sites and gateways, told apart by what their routes, values and records
// hold; the handlers below are the same for both.
struct SiteKind {
  using Record = marshal::SiteConfigurationVariable;
  using List = marshal::SiteConfigurationVariablesList;
  using Batch = marshal::SiteConfigurationVariableBatchUpdate;
  using Values = SiteVariables;
  // The path parameter that names the holder in each route.
  static constexpr const char* kParam = "site";

  static std::map<std::string, Values>& Holders(OrganizationVariables& org) { return org.sites; }

  // The site must exist for the caller's organization. Otherwise the answer is 404 before any
  // value entry is created.
  static std::optional<Answer> CheckHolder(const State& state, const std::string& organization,
                                           const std::string& site) {
    if (state.sites.Find(organization, site) != nullptr) return std::nullopt;
    return NotFound(Sprintf("site %s not found", site));
  }
  static const VariableValue& ValueOf(const SiteVariableValue& held) { return held.value; }
  // The required flag comes from the request, so each set replaces it along with the value.
  static SiteVariableValue Keep(const Record& record, VariableValue accepted) {
    return SiteVariableValue{std::move(accepted), record.Required};
  }
  static Record ToRecord(const std::string& name, const DeclaredVariable& declared,
                         const SiteVariableValue& held) {
    return Record{name, Shown(declared, held.value), held.required, declared.type,
                  declared.sensitive};
  }
};

// Gateways hold bare values with no required flag. They are checked against the fleet by serial.
struct GatewayKind {
  using Record = marshal::GatewayConfigurationVariable;
  using List = marshal::GatewayConfigurationVariablesList;
  using Batch = marshal::GatewayConfigurationVariableBatchUpdate;
  using Values = GatewayVariables;
  static constexpr const char* kParam = "serial";

  static std::map<std::string, Values>& Holders(OrganizationVariables& org) { return org.gateways; }
  static std::optional<Answer> CheckHolder(const State& state, const std::string& organization,
                                           const std::string& serial) {
    if (state.fleet.Find(organization, serial) != nullptr) return std::nullopt;
    return NotFound(Sprintf("gateway %s not found", serial));
  }
  static const VariableValue& ValueOf(const VariableValue& held) { return held; }
  static VariableValue Keep(const Record&, VariableValue accepted) { return accepted; }
  static Record ToRecord(const std::string& name, const DeclaredVariable& declared,
                         const VariableValue& held) {
    return Record{name, Shown(declared, held), declared.type, declared.sensitive};
  }
};

// Builds one record per held value, in map key order. A value whose name has no declaration gets a
// default-constructed DeclaredVariable for its type and sensitivity.
template <class K>
typename K::List ListOf(const OrganizationVariables& org, const typename K::Values& values) {
  typename K::List list;
  for (const auto& [name, held] : values) {
    auto declared = org.declared.find(name);
    list.Configs.push_back(K::ToRecord(
        name, declared != org.declared.end() ? declared->second : DeclaredVariable{}, held));
  }
  return list;
}

// Runs `body` with the organization's variables and the holder's values
// (created empty when the holder has none yet), once the holder is known.
template <class K, class F>
Answer WithHolder(Service& service, const RouteContext& ctx, F&& body) {
  const std::string& holder = ctx.params.at(K::kParam);
  std::lock_guard lock(service.state().mu);
  State& state = service.state();
  // An unknown holder is refused before the organization's entry is touched.
  if (auto refused = K::CheckHolder(state, Organization(ctx), holder)) return *refused;
  // operator[] creates the organization's entry and, on the next line, the holder's empty values.
  // UsedBy checks contains, so such empty entries never count as uses.
  OrganizationVariables& org = state.configurationVariables.organizations[Organization(ctx)];
  return body(org, K::Holders(org)[holder]);
}

template <class K>
Handler ListRoute(Service& service) {
  return [&service](const RouteContext& ctx) {
    return WithHolder<K>(service, ctx, [](OrganizationVariables& org, typename K::Values& values) {
      return Answer::Record(200, ListOf<K>(org, values));
    });
  };
}

// POST gives a variable its first value there, PUT changes the value held.
template <class K>
Handler SetRoute(Service& service, bool create) {
  // create is captured by value: true for POST, false for PUT.
  return [&service, create](const RouteContext& ctx) {
    auto record = platform::record::FromJson<typename K::Record>(ctx.request.body);
    if (!record) return BadRequest(record.error().Message());
    return WithHolder<K>(
        service, ctx, [&](OrganizationVariables& org, typename K::Values& values) -> Answer {
          // The declaration is checked first, so an undeclared name answers 404 whether or not a
          // value exists.
          auto declared = Declaration(org, record->Name);
          if (!declared) return declared.error();
          auto held = values.find(record->Name);
          // POST refuses a variable that already has a value here (409), and PUT refuses one that
          // has none (404).
          if (create && held != values.end()) {
            return Conflict(Sprintf("configuration variable %q already has a value for %s",
                                    record->Name, ctx.params.at(K::kParam)));
          }
          if (!create && held == values.end()) {
            return NotFound(Sprintf("configuration variable %q has no value for %s to update",
                                    record->Name, ctx.params.at(K::kParam)));
          }
          // Only PUT passes a held value. On POST the pointer is null, so any marker for a
          // sensitive variable is refused.
          auto accepted = Accept(record->Name, *declared, record->Value,
                                 held != values.end() ? &K::ValueOf(held->second) : nullptr);
          if (!accepted) return accepted.error();
          // The answer is built from the stored copy, so a sensitive value comes back as its
          // marker, not as the value sent.
          auto& kept = values[record->Name] = K::Keep(*record, std::move(*accepted));
          return Answer::Record(create ? 201 : 200, K::ToRecord(record->Name, *declared, kept));
        });
  };
}

template <class K>
Handler DeleteRoute(Service& service) {
  return [&service](const RouteContext& ctx) {
    const std::string& name = ctx.params.at("name");
    return WithHolder<K>(
        service, ctx, [&](OrganizationVariables&, typename K::Values& values) -> Answer {
          // Deleting a value does not consult the declarations. A name with no value here answers
          // 404.
          if (values.erase(name) == 0) {
            return NotFound(Sprintf("configuration variable %q has no value for %s", name,
                                    ctx.params.at(K::kParam)));
          }
          return Answer::Empty(204);
        });
  };
}

// Every item is checked against the values as the items before it left
// them; the first refusal leaves everything as it was.
template <class K>
Answer ApplyBatch(const OrganizationVariables& org, typename K::Values& values,
                  const typename K::Batch& batch, const std::string& holder) {
  // All work is done on a copy, and the copy replaces values only after every item passes.
  typename K::Values next = values;
  // Creates run first, then updates, then deletes. So a batch can create x and update it, and an
  // item listed in both updates and deletes is updated and then removed.
  for (const auto& item : batch.CreateItems) {
    auto declared = Declaration(org, item.Name);
    if (!declared) return declared.error();
    if (next.contains(item.Name)) {
      return Conflict(
          Sprintf("configuration variable %q already has a value for %s", item.Name, holder));
    }
    // Create items pass no held value, so a marker is always refused for them.
    auto accepted = Accept(item.Name, *declared, item.Value, nullptr);
    if (!accepted) return accepted.error();
    next[item.Name] = K::Keep(item, std::move(*accepted));
  }
  for (const auto& item : batch.UpdateItems) {
    auto declared = Declaration(org, item.Name);
    if (!declared) return declared.error();
    // Updates look in the copy, so an update follows a create of the same name earlier in the
    // batch, and its marker must match the value just created.
    auto held = next.find(item.Name);
    if (held == next.end()) {
      return NotFound(
          Sprintf("configuration variable %q has no value for %s to update", item.Name, holder));
    }
    auto accepted = Accept(item.Name, *declared, item.Value, &K::ValueOf(held->second));
    if (!accepted) return accepted.error();
    held->second = K::Keep(item, std::move(*accepted));
  }
  for (const auto& item : batch.DeleteItems) {
    // A name listed twice in DeleteItems answers 404 on the second entry, and the whole batch is
    // dropped.
    if (next.erase(item.Name) == 0) {
      return NotFound(Sprintf("configuration variable %q has no value for %s", item.Name, holder));
    }
  }
  values = std::move(next);
  // Answers the full list of the holder's values after the batch.
  return Answer::Record(200, ListOf<K>(org, values));
}

template <class K>
Handler BatchRoute(Service& service) {
  return [&service](const RouteContext& ctx) {
    auto batch = platform::record::FromJson<typename K::Batch>(ctx.request.body);
    if (!batch) return BadRequest(batch.error().Message());
    return WithHolder<K>(service, ctx, [&](OrganizationVariables& org, typename K::Values& values) {
      return ApplyBatch<K>(org, values, *batch, ctx.params.at(K::kParam));
    });
  };
}

template <class K>
void AddHolderRoutes(Router& router, Service& service, const std::string& base) {
  // Registers five routes per holder kind. The same templates serve both sites and gateways.
  router.Add("GET", base, Access::Credentials, ListRoute<K>(service));
  router.Add("POST", base, Access::Credentials, SetRoute<K>(service, true));
  router.Add("PUT", base, Access::Credentials, SetRoute<K>(service, false));
  router.Add("POST", base + "/batch", Access::Credentials, BatchRoute<K>(service));
  router.Add("DELETE", base + "/{name}", Access::Credentials, DeleteRoute<K>(service));
}

// Where a variable has a value: the sites, then the gateways.
std::vector<std::string> UsedBy(const OrganizationVariables& org, const std::string& name) {
  // Site names come before gateway serials, each group in map key order.
  std::vector<std::string> out;
  for (const auto& [site, values] : org.sites) {
    if (values.contains(name)) out.push_back(site);
  }
  for (const auto& [serial, values] : org.gateways) {
    if (values.contains(name)) out.push_back(serial);
  }
  return out;
}

marshal::OrganizationConfigurationVariable OrganizationRecord(const OrganizationVariables& org,
                                                              const std::string& name,
                                                              const DeclaredVariable& declared) {
  return {name, declared.type, UsedBy(org, name), declared.sensitive};
}

void AddOrganizationRoutes(Router& router, Service& service) {
  router.Add("GET", kOrganization, Access::Credentials, [&service](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    marshal::OrganizationConfigurationVariablesList list;
    auto& orgs = service.state().configurationVariables.organizations;
    // find is used so that listing creates no entry for the organization.
    if (auto it = orgs.find(Organization(ctx)); it != orgs.end()) {
      for (const auto& [name, declared] : it->second.declared) {
        list.Configs.push_back(OrganizationRecord(it->second, name, declared));
      }
    }
    return Answer::Record(200, list);
  });

  router.Add("POST", kOrganization, Access::Credentials, [&service](const RouteContext& ctx) {
    auto record =
        platform::record::FromJson<marshal::OrganizationConfigurationVariable>(ctx.request.body);
    if (!record) return BadRequest(record.error().Message());
    if (record->Name.empty()) return BadRequest("name is required");
    // The type must be one of kVariableTypes, checked before the lock.
    if (!KnownType(record->Type)) {
      return BadRequest(
          Sprintf("invalid type %q: must be one of boolean, number, string, array or object",
                  record->Type));
    }
    std::lock_guard lock(service.state().mu);
    // operator[] creates the organization's entry on its first declaration.
    OrganizationVariables& org =
        service.state().configurationVariables.organizations[Organization(ctx)];
    if (org.declared.contains(record->Name)) {
      return Conflict(Sprintf("configuration variable %q already exists", record->Name));
    }
    // The declaration is stored with the given type and sensitivity, and the record answered is
    // built from the stored entry.
    const DeclaredVariable& declared = org.declared[record->Name] =
        DeclaredVariable{record->Type, record->Sensitive};
    return Answer::Record(201, OrganizationRecord(org, record->Name, declared));
  });

  // A variable that still has values somewhere stays.
  router.Add(
      "DELETE", kOrganization + "/{name}", Access::Credentials,
      [&service](const RouteContext& ctx) {
        const std::string& name = ctx.params.at("name");
        std::lock_guard lock(service.state().mu);
        OrganizationVariables& org =
            service.state().configurationVariables.organizations[Organization(ctx)];
        if (!org.declared.contains(name)) {
          return NotFound(Sprintf("configuration variable %q not found", name));
        }
        // E.g. a value held at site s1 makes this a 409 that lists s1. The value has to be deleted
        // there first.
        if (auto users = UsedBy(org, name); !users.empty()) {
          return Conflict(Sprintf("configuration variable %q has values for %v", name, users));
        }
        org.declared.erase(name);
        return Answer::Empty(204);
      });
}

}  // namespace

// Each route captures service by reference, so service must outlive every use of these routes.
void AddConfigurationVariableRoutes(Router& router, Service& service) {
  AddOrganizationRoutes(router, service);
  AddHolderRoutes<SiteKind>(router, service, kSite);
  AddHolderRoutes<GatewayKind>(router, service, kGateway);
}

}  // namespace norvik::sim
