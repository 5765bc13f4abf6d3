#include "support/sim_fixture.h"

#include <cstdlib>

#include "cli/config/endpoint.h"

namespace norvik::testing {

const platform::jwt::KeyPair& SharedSigningKey() {
  static const platform::jwt::KeyPair key = [] {
    auto k = platform::jwt::KeyPair::Generate();
    if (!k) std::abort();
    return *k;
  }();
  return key;
}

sim::Options SimFixture::SimOptions() const {
  sim::Options options;
  options.signingKey = SharedSigningKey();
  return options;
}

void SimFixture::SetUp() {
  sim_ = std::make_unique<sim::Simulator>(SimOptions());
  ASSERT_TRUE(sim_->Start());
}

void SimFixture::TearDown() {
  if (sim_) sim_->Stop();
}

void ClientFixture::SetUp() {
  SimFixture::SetUp();
  if (HasFatalFailure()) return;
  cli::config::SetEndpointForTesting(sim_->Endpoint());
  authURL_.emplace("NORVIK_AUTH_URL", sim_->AuthURL());
  tokenFile_ = dir_ / ".norvik" / "Halvora.RefreshToken";
  tokenFileSetting_.emplace("NORVIK_ACCESS_TOKEN_FILENAME", tokenFile_.string());
}

void ClientFixture::TearDown() {
  tokenFileSetting_.reset();
  authURL_.reset();
  SimFixture::TearDown();
}

}  // namespace norvik::testing
