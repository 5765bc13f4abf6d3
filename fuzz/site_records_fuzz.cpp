// Decodes arbitrary bytes as the site records the service sends (the site with
// its associated data, the site list and update) and as maintenance windows
// and cadences. Whatever decodes must encode, decode again and encode to the
// same text. Decoded windows are validated, described and asked for their
// openings from fixed instants, from instants at the ends of the range and
// from an instant taken from the input: nothing may crash, overflow or loop,
// and a window that validates must find its openings on the right side of the
// instant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/cadence.h"
#include "model/maintenance_window.h"
#include "model/site.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/time.h"
#include "shared/comparison/comparison.h"

namespace {

using namespace norvik;
using platform::Time;
using platform::record::FromJson;
using platform::record::TryToJson;

template <class T>
std::optional<T> CheckRoundTrip(std::string_view text) {
  auto value = FromJson<T>(text);
  if (!value) return std::nullopt;
  auto json = TryToJson(*value);
  if (!json) std::abort();  // nothing decoded from JSON is unencodable
  auto again = FromJson<T>(*json);
  if (!again) std::abort();
  auto json2 = TryToJson(*again);
  if (!json2 || *json2 != *json) std::abort();
  return std::move(*value);
}

// Inside the calendar's range: a valid cadence always has its openings there.
bool InRange(const Time& t) {
  constexpr std::int64_t kFar = 9'000'000'000'000;
  return t.Unix() > -kFar && t.Unix() < kFar;
}

void ExerciseWindow(const model::MaintenanceWindow& w, std::int64_t fromInput) {
  const bool valid = w.ValidateContent().has_value();
  (void)w.Validate();
  (void)w.IsEmpty();
  if (w.Cadence) {
    (void)w.Cadence->String();
    (void)w.Cadence->IsEmpty();
    (void)platform::Sprintf("%v %+v %#v", *w.Cadence, w, w.Cadence);
  }
  const Time instants[] = {
      Time::ParseRFC3339("2024-03-13T15:30:00Z").value(),
      Time::ParseRFC3339("2024-12-31T23:59:59.999999999Z").value(),
      Time(),
      Time::Unix(fromInput),
      Time::Unix(INT64_MAX),
      Time::Unix(INT64_MIN),
  };
  for (const Time& t : instants) {
    auto next = w.nextStartFrom(t);
    auto previous = w.previousStartFrom(t);
    const bool computable = valid && w.Cadence && InRange(t) &&
                            w.Cadence->Label != model::kCadenceOngoing && w.Cadence->HourOfDay;
    if (computable && (!next || !previous)) std::abort();
    if (next && previous && w.Cadence->Label != model::kCadenceOngoing) {
      if (*next < t || !(*previous < t)) std::abort();
    }
    const internal::timecalc::Clock clock = [t] { return t; };
    (void)w.IsOpenNow(clock);
    (void)w.OpenForMinimumDuration(clock);
    (void)w.NextStartTime(clock);
  }
  model::MaintenanceWindow updated = w;
  updated.ApplyUpdate(w);
  if (!(updated == w)) std::abort();
  if (!w.IsEqualTo(w).equal) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto site = CheckRoundTrip<model::SiteMarshal>(text)) {
    (void)site->Validate();
    (void)site->GetMaintenanceWindowID();
    (void)site->LocalTime(Time());
    (void)site->String();
    if (!site->IsEqualTo(*site).equal) std::abort();
    model::MaintenanceWindow w;
    if (w.FromSiteMarshal(*site)) ExerciseWindow(w, site->MaintenanceWindow->DurationMinutes);
    if (site->MaintenanceWindow) {
      ExerciseWindow(*site->MaintenanceWindow, site->MaintenanceWindow->DurationMinutes);
    }
    (void)site->ToMarshal(site->MaintenanceWindow);
  }
  if (auto list = CheckRoundTrip<model::SitesList>(text)) list->Sort();
  if (auto update = CheckRoundTrip<model::SiteUpdate>(text)) {
    (void)update->Validate();
    (void)update->IsEmpty();
    model::Site s;
    s.ApplyUpdate(*update);
  }
  if (auto window = CheckRoundTrip<model::MaintenanceWindow>(text)) {
    ExerciseWindow(*window, window->DurationMinutes);
  }
  if (auto cadence = CheckRoundTrip<model::Cadence>(text)) {
    model::MaintenanceWindow w;
    w.DurationMinutes = cadence->HourOfDay.value_or(480);
    w.Cadence = *cadence;
    // Unsigned arithmetic: any number from the input gives some instant.
    const auto days = static_cast<std::uint64_t>(cadence->DayOfMonth.value_or(0));
    ExerciseWindow(w, static_cast<std::int64_t>(days * 86400u));
  }
  return 0;
}
