// Plain HTTP clients for the simulator's tests: libcurl used directly, and a
// raw socket for exact bytes. The program's own HTTP layer is not used here,
// so that the simulator is tested on its own.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace norvik::sim::testing {

struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string headers;  // the raw header block(s)
  std::string body;
  std::string error;

  bool ok() const { return code == CURLE_OK; }
};

struct FetchOptions {
  std::string method = "GET";
  std::vector<std::string> headers;
  std::string body;
  std::string caFile;  // trust only this CA file
  std::string caPath;  // trust only this hashed folder
};

Fetched Fetch(const std::string& url, const FetchOptions& options = {});

// Sends `request` as it is to 127.0.0.1:port and reads until the server
// closes the connection (or 30 seconds pass). `reset` tells whether the read
// ended with an error rather than an orderly close.
struct RawReply {
  std::string bytes;
  bool reset = false;
};
RawReply RawExchange(int port, const std::string& request);

}  // namespace norvik::sim::testing
