// Decodes arbitrary bytes as the configuration-variable records (organization,
// site and gateway variables, their lists and the two batch records) and
// parses them as a variable value the way --value is read. Whatever decodes
// must encode, decode again and encode to the same text; a parsed value must
// read back from its own JSON as the same value; printing, redaction checks
// and type names must not crash or recurse without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "marshal/configuration_variables.h"
#include "marshal/variable_value.h"
#include "platform/format.h"
#include "platform/record.h"

namespace {

using namespace norvik;
using platform::record::FromJson;
using platform::record::TryToJson;

template <class T>
std::optional<T> CheckRoundTrip(std::string_view text) {
  auto value = FromJson<T>(text);
  if (!value) return std::nullopt;
  auto json = TryToJson(*value);
  if (!json) std::abort();  // nothing decoded from JSON is unencodable
  auto again = FromJson<T>(*json);
  if (!again || !(*again == *value)) std::abort();
  auto json2 = TryToJson(*again);
  if (!json2 || *json2 != *json) std::abort();
  return std::move(*value);
}

void ExerciseValue(const marshal::VariableValue& v) {
  (void)v.DefaultText();
  (void)v.TypeName();
  (void)platform::Sprintf("%v %+v %#v %T", v, v, v, v);
  auto again = marshal::VariableValue::Parse(v.Json());
  if (!again || !(*again == v) || again->Json() != v.Json()) std::abort();
}

template <class List>
void ExerciseList(const List& list) {
  for (const auto& item : list) {
    (void)item.Redacted();
    ExerciseValue(item.Val());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto value = marshal::VariableValue::Parse(text)) ExerciseValue(*value);

  if (auto v = CheckRoundTrip<marshal::SiteConfigurationVariable>(text)) {
    (void)v->Redacted();
    ExerciseValue(v->Val());
  }
  if (auto v = CheckRoundTrip<marshal::GatewayConfigurationVariable>(text)) {
    (void)v->Redacted();
    ExerciseValue(v->Val());
  }
  if (auto v = CheckRoundTrip<marshal::OrganizationConfigurationVariable>(text)) {
    (void)platform::Sprintf("%+v", *v);
  }
  if (auto l = CheckRoundTrip<marshal::SiteConfigurationVariablesList>(text)) {
    ExerciseList(l->Configs);
  }
  if (auto l = CheckRoundTrip<marshal::GatewayConfigurationVariablesList>(text)) {
    ExerciseList(l->Configs);
  }
  CheckRoundTrip<marshal::OrganizationConfigurationVariablesList>(text);
  if (auto b = CheckRoundTrip<marshal::SiteConfigurationVariableBatchUpdate>(text)) {
    ExerciseList(b->CreateItems);
    ExerciseList(b->UpdateItems);
    ExerciseList(b->DeleteItems);
  }
  if (auto b = CheckRoundTrip<marshal::GatewayConfigurationVariableBatchUpdate>(text)) {
    ExerciseList(b->CreateItems);
    ExerciseList(b->UpdateItems);
    ExerciseList(b->DeleteItems);
  }
  return 0;
}
