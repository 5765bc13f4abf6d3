#include "sim/tls.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/c_handle.h"
#include "platform/format.h"

namespace norvik::sim {
namespace {

using X509Ptr = platform::CHandle<X509, X509_free>;
using PkeyPtr = platform::CHandle<EVP_PKEY, EVP_PKEY_free>;
using BioPtr = platform::CHandle<BIO, BIO_free>;

// Long enough for a demo left running, short enough to be clearly throwaway.
constexpr long kValiditySeconds = 365L * 24 * 3600;

// Takes the earliest queued error and then clears the queue, so a later report does not pick up
// stale entries. With an empty queue it gives "unknown reason".
std::string OpenSSLReason() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown reason";
  std::array<char, 256> buf{};
  ERR_error_string_n(code, buf.data(), buf.size());
  return buf.data();
}

// Gives two lowercase hex digits per random byte, so RandomHex(6) yields 12 characters. These keep
// the CA common names of separate runs apart.
std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
  std::string out;
  for (unsigned char c : raw) out += platform::Sprintf("%02x", static_cast<unsigned>(c));
  return out;
}

// Parses the extension from its text form. The context names both issuer and subject, so values
// such as "hash" and "keyid:always" can be derived from their keys. Returns false when parsing or
// adding fails, and the handle frees the local extension in either case.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  platform::CHandle<X509_EXTENSION, X509_EXTENSION_free> ext(
      X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// The organization is always "halvora-sim" and is followed by the given common name. A length of
// -1 means NUL-terminated text, and a location of -1 appends the entry.
bool SetName(X509_NAME* name, const std::string& commonName) {
  return X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>("halvora-sim"), -1, -1,
                                    0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                    -1, 0) == 1;
}

// A certificate with a random serial, valid from an hour ago (tolerating clock
// differences) for kValiditySeconds.
X509Ptr NewCertificate(EVP_PKEY* key, const std::string& commonName) {
  X509Ptr cert(X509_new());
  if (!cert) return nullptr;
  platform::CHandle<BIGNUM, BN_free> serial(BN_new());
  // A 127-bit random serial stays positive and within the size X.509 allows. Version value 2
  // denotes X.509 v3, which extensions need. Any failing step returns null, and the handles free
  // what was made.
  if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) == nullptr ||
      X509_set_version(cert.get(), 2) != 1 ||
      X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds) == nullptr ||
      X509_set_pubkey(cert.get(), key) != 1 ||
      !SetName(X509_get_subject_name(cert.get()), commonName)) {
    return nullptr;
  }
  return cert;
}

// Copies the BIO's buffer before the BIO is freed, because the data pointer belongs to it. Returns
// empty text on failure, which GenerateLocalTLS checks.
std::string ToPEM(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

std::string ToPEM(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return {};
  }
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

}  // namespace

Result<LocalTLS> GenerateLocalTLS() {
  PkeyPtr caKey(EVP_EC_gen("P-256"));
  PkeyPtr leafKey(EVP_EC_gen("P-256"));
  if (!caKey || !leafKey) return Failf("cannot generate a TLS key: %s", OpenSSLReason());

  X509Ptr ca = NewCertificate(caKey.get(), "halvora-sim local CA " + RandomHex(6));
  // The CA's issuer is its own subject. pathlen:0 lets it sign only end-entity certificates. Its
  // subject key identifier has to exist before the leaf is built, because the leaf's authority key
  // identifier reads it.
  if (!ca || X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) != 1 ||
      !AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
      !AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0) {
    return Failf("cannot make the local CA certificate: %s", OpenSSLReason());
  }

  // The leaf is signed with the CA's key, not its own, so clients that trust the CA accept it for
  // localhost or 127.0.0.1.
  X509Ptr leaf = NewCertificate(leafKey.get(), "localhost");
  if (!leaf || X509_set_issuer_name(leaf.get(), X509_get_subject_name(ca.get())) != 1 ||
      !AddExtension(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !AddExtension(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature") ||
      !AddExtension(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
      !AddExtension(leaf.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1") ||
      !AddExtension(leaf.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      !AddExtension(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
      X509_sign(leaf.get(), caKey.get(), EVP_sha256()) == 0) {
    return Failf("cannot make the server certificate: %s", OpenSSLReason());
  }

  // Only the leaf's key is exported. The CA key is freed when caKey leaves scope.
  LocalTLS out{ToPEM(ca.get()), ToPEM(leaf.get()), ToPEM(leafKey.get())};
  if (out.caCertPEM.empty() || out.certPEM.empty() || out.keyPEM.empty()) {
    return Failf("cannot encode the certificates: %s", OpenSSLReason());
  }
  return out;
}

Result<std::string> WriteCAToHashedDir(const std::string& dir, std::string_view caPEM) {
  BioPtr bio(BIO_new_mem_buf(caPEM.data(), static_cast<int>(caPEM.size())));
  X509Ptr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!cert) return Failf("not a PEM certificate: %s", OpenSSLReason());
  std::array<char, 16> hash{};
  // Formats the subject-name hash as eight hex digits, so the first file is named "<hash>.0".
  std::snprintf(hash.data(), hash.size(), "%08lx", X509_subject_name_hash(cert.get()));

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Failf("cannot create %s: %s", dir, ec.message());
  // Certificates with the same subject hash take the next free suffix.
  for (int n = 0; n < 100; ++n) {
    std::string path = platform::Sprintf("%s/%s.%d", dir, std::string(hash.data()), n);
    // A file whose bytes equal caPEM is reused, so repeated calls with the same CA add no file. A
    // different certificate with the same hash moves the search on to the next suffix.
    if (std::filesystem::exists(path, ec)) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream existing;
      existing << in.rdbuf();
      if (existing.str() == caPEM) return path;
      continue;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << caPEM;
    // Closing flushes the stream, so the check below also catches write errors that happen during
    // the flush.
    out.close();
    if (!out) return Failf("cannot write %s", path);
    return path;
  }
  // Reached when suffixes 0 through 99 all hold other certificates.
  return Failf("too many certificates with the subject hash %s in %s", std::string(hash.data()),
               dir);
}

}  // namespace norvik::sim
