// What every document fuzz target checks of one document type: whatever
// decodes (from its JSON form or from a generic object) encodes and decodes
// again to the same document, in either form, compares equal to that copy,
// validates, redacts idempotently and prints, without crashing, hanging or
// failing.
#pragma once

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/format.h"
#include "platform/json_writer.h"
#include "platform/record.h"
#include "shared/configs/settings.h"

namespace norvik::fuzzing {

inline std::string EncodeDocument(const shared::configs::Settings& doc) {
  std::string out;
  platform::record::JsonWriter w(out);
  doc.EncodeJson(w);
  if (w.failed()) std::abort();  // a decoded document always encodes
  return out;
}

// `make` gives a fresh empty document of the type under test.
template <class D, class Make>
void CheckDecoded(const D& doc, Make make) {
  const std::string json = EncodeDocument(doc);
  D again = make();
  if (!again.DecodeJson(json) || !(again == doc)) std::abort();
  if (!doc.IsEqualTo(again).equal) std::abort();
  (void)doc.Validate();
  if (auto redacted = doc.Redacted()) {
    // Redacting a redacted copy changes nothing.
    auto twice = (*redacted)->Redacted();
    if (!twice || EncodeDocument(**twice) != EncodeDocument(**redacted)) std::abort();
  }
  // The generic form is the same codec: it reads back to the same document.
  auto object = doc.ToJSONObject();
  if (!object) std::abort();
  D back = make();
  if (!back.FromJSONObject(*object) || !(back == doc)) std::abort();
  (void)platform::Sprintf("%v %+v %#v %T", doc, doc, doc, doc);
}

template <class D, class Make>
void CheckDocument(std::string_view text, Make make) {
  D doc = make();
  if (doc.DecodeJson(text)) CheckDecoded(doc, make);

  const auto generic = nlohmann::json::parse(text, nullptr, false);
  if (!generic.is_discarded() && generic.is_object()) {
    D fromObject = make();
    if (fromObject.FromJSONObject(generic)) CheckDecoded(fromObject, make);
  }
}

}  // namespace norvik::fuzzing
