#include "support/test_ca.h"

#include "os/child_process.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <vector>
#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string CertificateText(X509* certificate) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(bio.get(), certificate);
  return BioText(bio.get());
}

std::string KeyText(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return BioText(bio.get());
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) throw std::runtime_error("bad certificate extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

Certificate NewCertificate(EVP_PKEY* key, const char* commonName) {
  static std::atomic<long> serial{1};
  Certificate certificate(X509_new(), X509_free);
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial++);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                             0);
  X509_set_pubkey(certificate.get(), key);
  return certificate;
}

}  // namespace

struct TestCa::Impl {
  Key key{EVP_EC_gen("P-256"), EVP_PKEY_free};
  Certificate certificate{nullptr, X509_free};
  std::string certificatePem;
};

TestCa::TestCa() : impl_(std::make_unique<Impl>()) {
  impl_->certificate = NewCertificate(impl_->key.get(), "Talvex test CA");
  X509* ca = impl_->certificate.get();
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  AddExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(ca, ca, NID_subject_key_identifier, "hash");
  X509_sign(ca, impl_->key.get(), EVP_sha256());
  impl_->certificatePem = CertificateText(ca);
}

TestCa::~TestCa() = default;

const std::string& TestCa::CertificatePem() const { return impl_->certificatePem; }

TestCertificate TestCa::Issue(const std::string& subjectAltNames) const {
  Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  Certificate leaf = NewCertificate(key.get(), "Talvex test peer");
  X509_set_issuer_name(leaf.get(), X509_get_subject_name(impl_->certificate.get()));
  AddExtension(leaf.get(), impl_->certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(leaf.get(), impl_->certificate.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(leaf.get(), impl_->certificate.get(), NID_authority_key_identifier, "keyid:always");
  AddExtension(leaf.get(), impl_->certificate.get(), NID_subject_alt_name, subjectAltNames.c_str());
  X509_sign(leaf.get(), impl_->key.get(), EVP_sha256());
  return {CertificateText(leaf.get()), KeyText(key.get())};
}

TrustedTestCa::TrustedTestCa(const TestCa& ca, const std::filesystem::path& file) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << ca.CertificatePem();
  if (const char* previous = std::getenv("SSL_CERT_FILE")) {
    hadPrevious_ = true;
    previous_ = previous;
  }
  setenv("SSL_CERT_FILE", file.c_str(), 1);
}

TrustedTestCa::~TrustedTestCa() {
  if (hadPrevious_) {
    setenv("SSL_CERT_FILE", previous_.c_str(), 1);
  } else {
    unsetenv("SSL_CERT_FILE");
  }
}

namespace {

bool RunCertutil(const std::vector<std::string>& arguments) {
  os::ChildProcess certutil;
  if (!certutil.Start("/usr/bin/certutil", arguments, {})) return false;
  return certutil.WaitFor(std::chrono::seconds(30)) && certutil.ExitedCleanly();
}

}  // namespace

bool TrustInNssDatabase(const TestCa& ca, const std::filesystem::path& home) {
  const std::filesystem::path database = home / ".pki" / "nssdb";
  std::error_code error;
  std::filesystem::create_directories(database, error);
  if (error) return false;
  const std::filesystem::path certificate = home / "test-ca.pem";
  {
    std::ofstream out(certificate, std::ios::binary);
    out << ca.CertificatePem();
    if (!out) return false;
  }
  const std::string where = "sql:" + database.string();
  return RunCertutil({"-N", "-d", where, "--empty-password"}) &&
         RunCertutil({"-A", "-d", where, "-n", "Talvex test CA", "-t", "C,,", "-i", certificate.string()});
}

}  // namespace testsupport
