// The catalogue of the service's routes, as named constants.
//
// Naming: a constant is named after its template, segment by segment, in
// CamelCase. A literal segment is capitalized with its hyphens removed
// ("network-reset" -> NetworkReset, "{recipeName}" -> RecipeName); a verb
// segment takes the name of its argument ("%s" named "serial" -> Serial). So
// "gateways/%s/reboot" is urls::GatewaysSerialReboot, "apps/%s/revisions/%v" is
// urls::AppsNameRevisionsRevision and "%s/apps/refresh" is
// urls::OrganizationAppsRefresh.
//
// Every entry has an empty host and no queries; commands add queries with
// WithQueries and never change an entry. The list itself is catalogue.def.
#pragma once

#include <span>
#include <string_view>

#include "urls/route.h"

namespace norvik::urls {

#define NORVIK_ROUTE(name, ...) extern const Route name;
#include "urls/catalogue.def"
#undef NORVIK_ROUTE

// One catalogue entry with the name of its constant.
struct CatalogueEntry {
  std::string_view name;
  const Route* route;
};

// Every entry, in catalogue order.
std::span<const CatalogueEntry> Catalogue();

// The entry whose template is `pathTemplate`, or nullptr.
const Route* Find(std::string_view pathTemplate);

}  // namespace norvik::urls
