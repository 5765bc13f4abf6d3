/*
 * Renders a Tag as one line for messages, writing ForSite as true or false.
 */
#include "marshal/tags.h"

#include "platform/format.h"

namespace norvik::marshal {

std::string Tag::String() const {
  return platform::Sprintf("{Key: %s, Value: %s, ForSite: %s}", Key, Value,
                           ForSite ? "true" : "false");
}

}  // namespace norvik::marshal
