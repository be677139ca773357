/*
 * Makes a self-signed key and certificate pair as two PEM files, and reuses it on later runs.
 * ensureCertificate returns the two paths when both files exist; otherwise it generates a P-256
 * key, has makeCertificate build and sign a certificate for it, and writes the key before the
 * certificate. OpenSSL objects sit in unique_ptr owners, and a failed check throws
 * std::runtime_error through fail.
 */
#include "tls_certificate.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

template <typename T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

// ERR_get_error takes the oldest entry off OpenSSL's error queue, so the text names the first
// recorded cause.
[[noreturn]] void fail(const std::string &what)
{
    char detail[256] = "";
    ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
    throw std::runtime_error("certificate: " + what + " failed: " + detail);
}

// OpenSSL reports success as 1 or, for X509_sign, as the signature's size, and failure as 0 or
// less; a pointer test passed here becomes 1 or 0.
void check(int result, const char *what)
{
    if (result <= 0)
        fail(what);
}

void addExtension(X509 *cert, X509V3_CTX &context, int nid, const char *value)
{
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        fail(value);
    // X509_add_ext stores a copy, so the original is freed here in both outcomes; check waits
    // until after the free because it may throw.
    const int added = X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
    check(added, value);
}

CertPtr makeCertificate(EVP_PKEY *key)
{
    CertPtr cert(X509_new());
    check(cert != nullptr, "X509_new");
    check(X509_set_version(cert.get(), 2), "version"); // X.509 v3
    BignumPtr serial(BN_new());
    // 63 random bits fit eight bytes without a sign byte, and tell apart certificates that share
    // this issuer name.
    check(BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY), "serial");
    check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr, "serial");
    // An hour back absorbs clock skew; ten years keeps a kept state folder usable.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    check(X509_set_pubkey(cert.get(), key), "public key");

    X509_NAME *name = X509_get_subject_name(cert.get());
    auto text = [](const char *value) { return reinterpret_cast<const unsigned char *>(value); };
    check(X509_NAME_add_entry_by_txt(
              name, "O", MBSTRING_ASC, text("Orvane back-office sandbox"), -1, -1, 0),
        "subject");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, text("localhost"), -1, -1, 0),
        "subject");
    check(X509_set_issuer_name(cert.get(), name), "issuer");

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    addExtension(cert.get(), context, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), context, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), context, NID_ext_key_usage, "serverAuth");
    // The hash is taken from the public key set above, and the authority identifier in the next
    // call copies it from this same certificate as issuer, so this order matters.
    addExtension(cert.get(), context, NID_subject_key_identifier, "hash");
    addExtension(cert.get(), context, NID_authority_key_identifier, "keyid:always");
    addExtension(cert.get(), context, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    check(X509_sign(cert.get(), key, EVP_sha256()), "signing");
    return cert;
}

// Opens for writing with the given permissions from the start (the key is owner-only).
std::unique_ptr<FILE, int (*)(FILE *)> create(const std::filesystem::path &path, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    FILE *file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    // Once fdopen succeeds, fclose also closes the descriptor; when it fails, the descriptor is
    // still ours to close.
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("certificate: cannot write " + path.string());
    }
    return {file, &std::fclose};
}

} // namespace

TlsFiles ensureCertificate(const std::filesystem::path &folder)
{
    const TlsFiles files{folder / "sandbox-cert.pem", folder / "sandbox-key.pem"};
    // One file alone counts as none: a key and a certificate from different runs would not match,
    // so both are made again.
    if (std::filesystem::exists(files.certificate) && std::filesystem::exists(files.privateKey))
        return files;

    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    const CertPtr cert = makeCertificate(key.get());
    {
        auto keyFile = create(files.privateKey, 0600);
        check(PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr),
            "writing the key");
    }
    auto certFile = create(files.certificate, 0644);
    check(PEM_write_X509(certFile.get(), cert.get()), "writing the certificate");
    return files;
}
