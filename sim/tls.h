// Certificates for the simulator's HTTPS: a throwaway local certificate
// authority and a server certificate it signs for 127.0.0.1 and localhost.
// Clients trust the authority through SSL_CERT_FILE (the CA file) or
// SSL_CERT_DIR (a folder with the CA under its OpenSSL subject-hash name).
#pragma once

#include <string>
#include <string_view>

#include "shared/errors/error.h"

namespace norvik::sim {

struct LocalTLS {
  std::string caCertPEM;
  std::string certPEM;  // the server's certificate
  std::string keyPEM;   // the server's private key
};

// Made fresh on every call; the authority's private key is discarded once the
// server certificate is signed, so nothing else can ever be signed by it.
Result<LocalTLS> GenerateLocalTLS();

// Writes a CA certificate into `dir` (created when missing) under the name
// OpenSSL looks it up by, "<subject hash>.<n>", and returns the file's path.
// An identical certificate already there is reused.
Result<std::string> WriteCAToHashedDir(const std::string& dir, std::string_view caPEM);

}  // namespace norvik::sim
