/*
 * Prints a provisioning token record for messages as a five-field record.
 */
#include "shared/provision/token.h"

namespace norvik::shared::provision {

platform::FmtValue TokenMarshal::ToFmtValue() const {
  using platform::FmtValue;
  // JWT is in neither list, so no verb can print it; the names and values must stay the same
  // length and in the same order.
  return FmtValue::Record(FmtTypeName(), {"OrgID", "ID", "Scope", "Serial", "Expiration"},
                          {FmtValue::Str(OrgID), FmtValue::Str(ID), FmtValue::Str(Scope),
                           FmtValue::Str(Serial), FmtValue::Str(Expiration)});
}

}  // namespace norvik::shared::provision
