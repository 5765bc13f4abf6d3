// A small configuration document for tests of the envelopes, shaped like the
// time setting with one sensitive field, and a factory that knows it.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/settings.h"
#include "shared/secrets/redactor.h"

namespace norvik::testfakes {

// A record-backed document that reports itself as the time type, with a required zone, an optional
// server list and a password that Redacted hides; kFields maps each member to its JSON key.
struct FakeTime : shared::configs::RecordSettings<FakeTime> {
  std::string Zone;
  std::vector<std::string> Servers;
  std::string Password;

  shared::configs::Type ConfigType() const override { return shared::configs::kTime; }

  // Redacts by encoding through RedactStruct and then decoding that JSON into a fresh FakeTime; a
  // failure in either step is passed up unchanged.
  Result<std::unique_ptr<shared::configs::Settings>> Redacted() const override {
    auto json = shared::secrets::RedactStruct(*this);
    if (!json) return Fail(json.error());
    auto copy = std::make_unique<FakeTime>();
    if (auto st = copy->DecodeJson(*json); !st) return Fail(st.error());
    return std::unique_ptr<shared::configs::Settings>(std::move(copy));
  }

  // Only an empty zone is refused; servers and password are not checked.
  norvik::Status Validate() const override {
    if (Zone.empty()) return Fail(Error("zone is required"));
    return {};
  }

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.FakeTime to non-configs.FakeTime : %T";
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const override {
    // Expect gives a typed pointer when other is a FakeTime; otherwise b is null and the ready
    // answer is returned as is.
    auto [b, answer] = shared::comparison::Expect(*this, other);
    if (b == nullptr) return answer;
    // Zone is compared first, then password; Servers takes no part here, although operator==
    // includes it.
    return shared::comparison::Fields()
        .Values(Zone, b->Zone, "time configs' zones don't match: %s, %s")
        .Check(Password == b->Password, "passwords don't match")
        .Result();
  }

  bool operator==(const FakeTime& o) const {
    return Zone == o.Zone && Servers == o.Servers && Password == o.Password;
  }

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "FakeTime";
  // JSON keys are lower case; zone is always written, while servers and password are left out when
  // empty.
  static constexpr auto kFields = std::tuple{
      platform::record::F("Zone", "zone", &FakeTime::Zone),
      platform::record::F("Servers", "servers", &FakeTime::Servers, platform::record::Omit::Empty),
      platform::record::F("Password", "password", &FakeTime::Password,
                          platform::record::Omit::Empty)};
};

inline std::unique_ptr<shared::configs::Settings> MakeFakeTime() {
  return std::make_unique<FakeTime>();
}

// A factory that knows only the fake time document.
inline const shared::configs::SettingsFactory& FakeFactory() {
  // Built once on first use and shared afterwards; only kTime is registered, so every other type
  // is unknown to it.
  static const shared::configs::SettingsFactory factory = [] {
    shared::configs::SettingsFactory f;
    f.Register(shared::configs::kTime, &MakeFakeTime);
    return f;
  }();
  return factory;
}

// Wraps a FakeTime with the given zone and optional password, Servers left empty, as type-erased
// settings.
inline shared::configs::AnySettings FakeDoc(std::string zone, std::string password = "") {
  FakeTime t;
  t.Zone = std::move(zone);
  t.Password = std::move(password);
  return shared::configs::AnySettings::Of(std::move(t));
}

}  // namespace norvik::testfakes
