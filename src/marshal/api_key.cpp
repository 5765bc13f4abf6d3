/*
 * Gives APIKey its message form, built by the secrets redactor.
 */
#include "marshal/api_key.h"

#include "shared/secrets/redactor.h"

namespace norvik::marshal {

platform::FmtValue APIKey::ToFmtValue() const { return shared::secrets::RedactingFmt(*this); }

}  // namespace norvik::marshal
