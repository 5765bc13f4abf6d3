/*
 * Loads the two checked-in RSA test keys once per process and wires them into every simulator a
 * fixture starts. SimFixture starts a simulator in SetUp and stops it in TearDown. ClientFixture
 * then points the program's endpoint, identity provider URL and token file path at that simulator.
 * It does this through configuration-store overrides that it drops again, in reverse order, before
 * the simulator stops.
 */
#include "support/sim_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/config/endpoint.h"
#include "support/paths.h"

namespace norvik::testing {

namespace {

// Generating an RSA key costs a good part of a second (more under the
// sanitizers) and every test runs in a process of its own: the keys are
// checked in instead.
platform::jwt::KeyPair FixtureKey(const char* name) {
  // The key files live under tests/fixtures/keys in the source tree. A missing or unreadable file
  // yields an empty PEM text, which FromPEM rejects, ending in the abort below.
  std::ifstream in(SourceDir() / "tests" / "fixtures" / "keys" / name, std::ios::binary);
  std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto key = platform::jwt::KeyPair::FromPEM(pem);
  if (!key) {
    std::fprintf(stderr, "test key %s: %s\n", name, key.error().Message().c_str());
    std::abort();
  }
  return *key;
}

}  // namespace

const platform::jwt::KeyPair& SharedSigningKey() {
  // Function-local static: the file is read and parsed on first use only, then shared by every
  // simulator in the process.
  static const platform::jwt::KeyPair key = FixtureKey("signing.pem");
  return key;
}

const platform::jwt::KeyPair& OtherSigningKey() {
  static const platform::jwt::KeyPair key = FixtureKey("other.pem");
  return key;
}

sim::Options SimFixture::SimOptions() const {
  sim::Options options;
  options.signingKey = SharedSigningKey();
  options.unpublishedKey = OtherSigningKey();
  return options;
}

void SimFixture::SetUp() {
  sim_ = std::make_unique<sim::Simulator>(SimOptions());
  // A simulator that fails to start ends SetUp with a fatal failure, but only this function
  // returns.
  ASSERT_TRUE(sim_->Start());
}

void SimFixture::TearDown() {
  if (sim_) sim_->Stop();
}

void ClientFixture::SetUp() {
  SimFixture::SetUp();
  // The fatal failure from the base SetUp does not stop this function. Without this check,
  // sim_->Endpoint() would be called on a simulator that never started.
  if (HasFatalFailure()) return;
  cli::config::SetEndpointForTesting(sim_->Endpoint());
  authURL_.emplace("NORVIK_AUTH_URL", sim_->AuthURL());
  // The token file sits inside the fresh temporary folder, so no test touches a real token file.
  tokenFile_ = dir_ / ".norvik" / "Halvora.RefreshToken";
  tokenFileSetting_.emplace("NORVIK_ACCESS_TOKEN_FILENAME", tokenFile_.string());
}

void ClientFixture::TearDown() {
  // Dropped in reverse order of creation, so each ScopedSetting restores the store before the
  // simulator goes away.
  tokenFileSetting_.reset();
  authURL_.reset();
  SimFixture::TearDown();
}

}  // namespace norvik::testing
