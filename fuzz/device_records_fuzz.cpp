// Decodes arbitrary bytes as the device records the service sends (a device,
// its properties, the device lists of a gateway, a site and the organization,
// one device's context) and as the device events gateways report. Whatever
// decodes must encode, decode again to the same value, validate, sort and
// print in both the JSON and the text views without trouble.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "cli/output/printer.h"
#include "model/device.h"
#include "platform/format.h"
#include "platform/log.h"
#include "platform/record.h"
#include "platform/writer.h"
#include "shared/devices/events.h"

namespace {

using namespace norvik;
using platform::record::FromJson;
using platform::record::TryToJson;

template <class T>
T* CheckRoundTrip(std::string_view text, std::optional<T>& slot) {
  auto value = FromJson<T>(text);
  if (!value) return nullptr;
  auto json = TryToJson(*value);
  if (!json) std::abort();  // nothing decoded from JSON is unencodable
  auto again = FromJson<T>(*json);
  if (!again || !(*again == *value)) std::abort();
  slot = std::move(*value);
  return &*slot;
}

// Both views of a value, into memory.
template <class Op>
void Print(Op&& op) {
  platform::StringWriter text;
  cli::output::tablePrinter table = cli::output::newTablePrinter(text);
  (void)op(static_cast<cli::output::printer&>(table));
  platform::StringWriter json;
  cli::output::jsonPrinter printer(json);
  (void)op(static_cast<cli::output::printer&>(printer));
}

template <class Context>
void CheckList(std::string_view text) {
  std::optional<Context> slot;
  Context* context = CheckRoundTrip(text, slot);
  if (context == nullptr) return;
  const auto counted = context->Stats;
  const std::size_t assigned = context->Assigned.size();
  context->SortDevices();
  if (!(context->Stats == counted) || context->Assigned.size() != assigned) std::abort();
  for (const auto& d : context->Assigned) (void)d.Validate();
  cli::output::DevicesList list(*context);
  Print([&](cli::output::printer& p) { return p.printDevices(list); });
}

}  // namespace

// Adding a device without an ID logs an error line, which would drown the
// fuzzer's own output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::log::ToNowhere();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::optional<model::Device> device;
  if (const auto* d = CheckRoundTrip(text, device)) {
    (void)d->Validate();
    (void)platform::Sprintf("%v %+v %#v %v", *d, d->Errors, d->SnapshotInterval, d->LastAdv);
    model::DevicesContext context;
    context.Add(*d);
    if (context.Assigned.size() + context.Unassigned.size() != (d->ID.empty() ? 0u : 1u)) {
      std::abort();
    }
  }
  std::optional<model::DeviceProp> prop;
  if (const auto* p = CheckRoundTrip(text, prop)) {
    (void)p->Validate();
    (void)p->String();
  }
  CheckList<model::GWDevicesContext>(text);
  CheckList<model::SiteDevicesContext>(text);
  CheckList<model::OrgDevicesContext>(text);

  std::optional<model::DeviceContext> one;
  if (const auto* c = CheckRoundTrip(text, one)) {
    Print([&](cli::output::printer& p) { return p.printDevice(*c); });
  }
  std::optional<model::DeviceHealth> health;
  if (const auto* h = CheckRoundTrip(text, health)) {
    Print([&](cli::output::printer& p) { return p.printDeviceHealth(*h, false); });
  }

  for (const auto& [name, make] : shared::devices::EventTypes()) {
    auto event = make();
    if (!event->DecodeJSON(text)) continue;
    auto json = event->EncodeJSON();
    if (!json) std::abort();
    auto again = make();
    if (!again->DecodeJSON(*json)) std::abort();
    auto twice = again->EncodeJSON();
    if (!twice || *twice != *json) std::abort();
    (void)event->GetDeviceID();
  }
  return 0;
}
