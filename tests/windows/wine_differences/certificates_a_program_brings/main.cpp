// Imports PKCS #12 files as a TLS library does with certificates a program brings itself, then
// looks for a certificate chain with its key in the store, as a TLS server does to find the
// certificate it serves. For each file: whether it imported, its certificates, those with a
// key, and whether the chain search found one.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        std::vector<BYTE> bytes{std::istreambuf_iterator<char>(file), {}};
        CRYPT_DATA_BLOB blob{static_cast<DWORD>(bytes.size()), bytes.data()};
        HCERTSTORE store = PFXImportCertStore(&blob, L"", 0);
        if (!store) {
            std::printf("%s: not imported\n", argv[i]);
            continue;
        }
        int certificates = 0;
        int with_key = 0;
        PCCERT_CONTEXT certificate = nullptr;
        while ((certificate = CertEnumCertificatesInStore(store, certificate))) {
            ++certificates;
            DWORD size = 0;
            if (CertGetCertificateContextProperty(certificate, CERT_KEY_PROV_INFO_PROP_ID,
                                                  nullptr, &size)) {
                ++with_key;
            }
        }
        // No issuer named: any chain whose certificate has a key.
        CERT_CHAIN_FIND_BY_ISSUER_PARA any_issuer{};
        any_issuer.cbSize = sizeof any_issuer;
        PCCERT_CHAIN_CONTEXT chain = CertFindChainInStore(
            store, X509_ASN_ENCODING, 0, CERT_CHAIN_FIND_BY_ISSUER, &any_issuer, nullptr);
        std::printf("%s: imported, %d certificates, %d with a key, chain search: %s\n", argv[i],
                    certificates, with_key, chain ? "found" : "nothing");
        if (chain) {
            CertFreeCertificateChain(chain);
        }
        CertCloseStore(store, 0);
    }
}
