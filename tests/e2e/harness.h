// End-to-end fixture: the shared simulator fixture, a fresh home folder, and
// the real norvik binary run against them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_process.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

namespace norvik::testing {

class E2E : public SimFixture {
 protected:
  // Runs norvik with the fixture's environment plus `extraEnv` (an empty
  // value removes a variable).
  ProcessResult Run(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extraEnv = {},
                    const std::string& input = "");
  // The same in API mode with the demo key pair.
  ProcessResult RunAPI(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& extraEnv = {});
  // As Run, with the process options of `options` beyond the environment
  // and the working directory (a terminal, something done while it runs).
  ProcessResult RunWithOptions(const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& extraEnv,
                               ProcessOptions options);

  // The environment every run starts from: HOME, ENDPOINT, NORVIK_AUTH_URL,
  // NORVIK_STORE_UPLOAD_URL, PATH and TZ.
  std::map<std::string, std::string> BaseEnv() const;

  // Writes the token file at its default place with the given fields.
  void WriteTokenFile(const std::string& json) const;
  std::string ReadTokenFile() const;
  std::filesystem::path TokenFilePath() const;

  // The requests the simulator received on paths starting with `prefix`, in
  // the order they came.
  std::vector<sim::RecordedRequest> RequestsTo(std::string_view prefix = "/v1/") const;
  // The one request under `prefix`; a failure of the test when there is not
  // exactly one.
  sim::RecordedRequest OnlyRequestTo(std::string_view prefix = "/v1/") const;

  // A token file for the demo administrator with a fresh access token.
  void SignIn(std::chrono::seconds ttl = std::chrono::seconds(3600));

  TempDir homeDir_{"norvik-e2e"};
  const std::filesystem::path home_ = homeDir_.path();
};

// Compares `actual`, a view of the demo organization, with its reviewed text
// in tests/e2e/golden/`file`, character for character. UPDATE_GOLDEN=1 writes
// the text afresh instead and skips the test (review the difference before
// committing it). Call it last in a test.
void ExpectGolden(const std::string& file, const std::string& actual);

// Tells the test which port norvik's login server took when it was asked for
// any free one (NORVIK_LOGIN_PORT=0): the browser command is wrapped so that
// it first leaves the URL it was given in "<prefix>.url" and waits for
// "<prefix>.go"; meanwhile a thread of the test reads the URL, hands its port
// to `onPort` (which tells the simulator where to send the browser) and
// writes "<prefix>.go".
class LoginPortRelay {
 public:
  LoginPortRelay(std::filesystem::path prefix, std::function<void(int port)> onPort);
  ~LoginPortRelay();
  LoginPortRelay(const LoginPortRelay&) = delete;
  LoginPortRelay& operator=(const LoginPortRelay&) = delete;

  // `browser` (a BROWSER command line) wrapped as described above.
  std::string Wrap(const std::string& browser) const;

 private:
  std::filesystem::path prefix_;
  std::function<void(int)> onPort_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace norvik::testing
