// The one test certificate authority of every TLS peer in the tests: a CA
// made at test time (P-256, valid for an hour either side of now) that
// issues leaf certificates for the names a peer serves. Trust it by naming
// its certificate in $SSL_CERT_FILE (TrustedTestCa), which the program's
// TLS clients read, or in an NSS database (TrustInNssDatabase), which
// Chromium reads.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

struct TestCertificate {
  std::string certificatePem;  // the leaf's certificate
  std::string keyPem;          // its private key (PKCS#8)
};

class TestCa {
 public:
  TestCa();
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  const std::string& CertificatePem() const;
  // A leaf for the subject alternative names in OpenSSL's form
  // ("IP:127.0.0.1,DNS:localhost").
  TestCertificate Issue(const std::string& subjectAltNames = "IP:127.0.0.1,DNS:localhost") const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes the CA's certificate to the file and points $SSL_CERT_FILE at it
// for the life of the scope; the previous value comes back afterwards.
class TrustedTestCa {
 public:
  TrustedTestCa(const TestCa& ca, const std::filesystem::path& file);
  ~TrustedTestCa();
  TrustedTestCa(const TrustedTestCa&) = delete;
  TrustedTestCa& operator=(const TrustedTestCa&) = delete;

 private:
  bool hadPrevious_ = false;
  std::string previous_;
};

// Makes the NSS database of a home folder ($HOME/.pki/nssdb, as Chromium
// reads it) trusting the CA for servers, with NSS's certutil; false when
// certutil is missing or fails.
bool TrustInNssDatabase(const TestCa& ca, const std::filesystem::path& home);

}  // namespace testsupport
