// End-to-end fixture: a simulator in this process on a free loopback port, a
// fresh home folder, and the real norvik binary run against them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/run_process.h"
#include "sim/simulator.h"

namespace norvik::testing {

class E2E : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs norvik with the fixture's environment plus `extraEnv` (an empty
  // value removes a variable).
  ProcessResult Run(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extraEnv = {},
                    const std::string& input = "");
  // The same in API mode with the demo key pair.
  ProcessResult RunAPI(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& extraEnv = {});

  // The environment every run starts from: HOME, ENDPOINT, NORVIK_AUTH_URL,
  // PATH and TZ.
  std::map<std::string, std::string> BaseEnv() const;

  // Writes the token file at its default place with the given fields.
  void WriteTokenFile(const std::string& json) const;
  std::string ReadTokenFile() const;
  std::filesystem::path TokenFilePath() const;

  // A token file for the demo administrator with a fresh access token.
  void SignIn(std::chrono::seconds ttl = std::chrono::seconds(3600));

  static const platform::jwt::KeyPair& SharedKey();

  std::unique_ptr<sim::Simulator> sim_;
  std::filesystem::path home_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace norvik::testing
