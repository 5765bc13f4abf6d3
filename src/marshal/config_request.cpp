/*
 * Maps each of the seven request types to its stored type and to its admin-only read and write
 * flags, through one static table that every lookup here scans in order. The request-side methods
 * find a row by text, and ToConfigRequest finds one by stored type. A text or type missing from
 * the table gives false for both flags and an error from the two conversions.
 */
#include "marshal/config_request.h"

#include <array>

#include "shared/errors/error.h"

namespace norvik::marshal {

namespace {

namespace configs = shared::configs;
using shared::errors::Newf;

struct Mapping {
  const ConfigRequest* request;
  const configs::Type* stored;
  bool adminOnlyRead;
  bool adminOnlyWrite;
};

// Returns a reference to a function-local static, so the table is built on the first call and then
// shared by every lookup.
const std::array<Mapping, 7>& Mappings() {
  static const std::array<Mapping, 7> table{{
      {&kAppSetRequest, &configs::kAppSets, false, false},
      {&kAdminAppSetRequest, &configs::kAdminAppSets, true, true},
      {&kManagedRefreshRequest, &configs::kAppRefreshes, false, true},
      {&kTimeRequest, &configs::kTime, false, false},
      {&kNetworkRequest, &configs::kNetwork, false, false},
      {&kEAPModeRequest, &configs::kEAP, false, false},
      {&kSSHDisablerRequest, &configs::kSSHDisabler, true, true},
  }};
  return table;
}

const Mapping* ByRequest(const std::string& text) {
  for (const auto& m : Mappings()) {
    if (m.request->Text() == text) return &m;
  }
  return nullptr;
}

}  // namespace

bool ConfigRequest::AdminOnlyRead() const {
  const Mapping* m = ByRequest(text_);
  // A text not in the table gives false rather than an error, so callers cannot tell an unknown
  // type from an open one.
  return m && m->adminOnlyRead;
}

bool ConfigRequest::AdminOnlyWrite() const {
  const Mapping* m = ByRequest(text_);
  return m && m->adminOnlyWrite;
}

Result<shared::configs::Type> ConfigRequest::Type() const {
  if (const Mapping* m = ByRequest(text_)) return *m->stored;
  return Fail(Newf("unsupported configuration type %s", text_));
}

Result<ConfigRequest> ConfigRequestType(std::string_view text) {
  for (const auto& m : Mappings()) {
    if (m.request->Text() == text) return *m.request;
  }
  auto e = Newf("unsupported configuration request type %s", text);
  // Only this lookup sets status 400; the stored-type failures in Type and ToConfigRequest carry
  // no status code.
  e.WithStatusCode(400);
  return Fail(std::move(e));
}

Result<ConfigRequest> ToConfigRequest(const shared::configs::Type& type) {
  for (const auto& m : Mappings()) {
    if (*m.stored == type) return *m.request;
  }
  return Fail(Newf("unsupported configuration type %s", type));
}

}  // namespace norvik::marshal
