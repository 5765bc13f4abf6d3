/*
 * Turns stored texts into config types and states by matching them against fixed lists of known
 * constants, failing on any other text. It also decides whether a meta text fits a config type by
 * looking only at its first word.
 */
#include "shared/configs/config_types.h"

#include <array>

#include "shared/errors/error.h"

namespace norvik::shared::configs {

using errors::Newf;

Result<Type> ToValidConfigType(std::string_view text) {
  for (const Type* t :
       {&kAppSets, &kAdminAppSets, &kAppRefreshes, &kTime, &kNetwork, &kEAP, &kSSHDisabler}) {
    if (t->Text() == text) return *t;
  }
  return Fail(Newf("%s is not a valid config type", text));
}

Result<State> ToValidState(std::string_view text) {
  for (const State* s : {&kStateApplied, &kStatePending, &kStateInProgress, &kStateError}) {
    if (s->Text() == text) return *s;
  }
  return Fail(Newf("%s is not a valid State", text));
}

Result<State> State::FromJsonText(std::string_view text) { return ToValidState(text); }

// The first word ends at the first space, or is the whole text when there is no space. For
// example, "MANUALLY_RESET x" is valid for NETWORK and invalid for TIME, and an unknown first word
// is invalid for every type.
bool Meta::ValidFor(const Type& type) const {
  if (text_.empty()) return true;
  const std::string_view first = std::string_view(text_).substr(0, text_.find(' '));
  struct Word {
    const Meta* meta;
    const Type* type;
  };
  const std::array<Word, 4> words{{{&kManuallyReset, &kNetwork},
                                   {&kApplyAfterReset, &kNetwork},
                                   {&kSSHIsDisabled, &kSSHDisabler},
                                   {&kSSHIsEnabled, &kSSHDisabler}}};
  for (const auto& w : words) {
    if (w.meta->Text() == first) return *w.type == type;
  }
  return false;
}

bool Meta::NetworkHasBeenReset() const {
  // This is a plain substring search, so the word can appear in any position in the text.
  return text_.find(kManuallyReset.Text()) != std::string::npos;
}

}  // namespace norvik::shared::configs
