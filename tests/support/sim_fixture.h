// The simulator fixture that every test of this repository shares: a
// simulator in this process on a loopback port of its own (bound to port 0,
// never picked beforehand), signed with one key for the whole test binary.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/jwt.h"
#include "sim/simulator.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace norvik::testing {

// One signing key for every simulator of a test binary (generating an RSA
// key is slow).
const platform::jwt::KeyPair& SharedSigningKey();
// A second key, published nowhere: what a forger would sign with.
const platform::jwt::KeyPair& OtherSigningKey();

class SimFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The simulator's options; a fixture that needs others extends these.
  virtual sim::Options SimOptions() const;

  std::unique_ptr<sim::Simulator> sim_;
};

// The program's own code, in this process, pointed at the simulator: the
// endpoint, the identity provider (through the configuration store) and a
// token file in a fresh folder.
class ClientFixture : public SimFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  TempDir dir_{"norvik-client"};
  // <dir_>/.norvik/Halvora.RefreshToken, the token file's setting.
  std::filesystem::path tokenFile_;

 private:
  std::optional<ScopedSetting> authURL_;
  std::optional<ScopedSetting> tokenFileSetting_;
};

}  // namespace norvik::testing
