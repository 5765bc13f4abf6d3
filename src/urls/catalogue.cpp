/*
 * Expands catalogue.def twice: once to define each route with an empty host and no queries, once
 * to list the routes by name in that same order. Find scans them in that order.
 */
#include "urls/catalogue.h"

#include <array>

namespace norvik::urls {

#define NORVIK_ROUTE(name, pathTemplate, ...) const Route name{"", pathTemplate, {__VA_ARGS__}, {}};
#include "urls/catalogue.def"
#undef NORVIK_ROUTE

namespace {

#define NORVIK_ROUTE(name, ...) CatalogueEntry{#name, &name},
constexpr std::array kEntries = {
#include "urls/catalogue.def"
};
#undef NORVIK_ROUTE

}  // namespace

std::span<const CatalogueEntry> Catalogue() { return kEntries; }

const Route* Find(std::string_view pathTemplate) {
  for (const auto& entry : kEntries) {
    if (entry.route->pathFragment == pathTemplate) return entry.route;
  }
  return nullptr;
}

}  // namespace norvik::urls
