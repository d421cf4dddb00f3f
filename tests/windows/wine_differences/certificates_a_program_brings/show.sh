#!/usr/bin/env bash
# Qt's TLS backend on Windows imports the certificates a program brings itself (its own
# authorities, a server's certificate and key) with PFXImportCertStore, and a TLS server finds
# the certificate it serves with CertFindChainInStore. Wine 8 differs in both:
# - a PKCS #12 file of certificates without a key is not imported at all (Wine hands it to
#   GnuTLS, whose parser wants a key: "GnuTLS error: The requested data were not available."),
#   so an authority a program trusts itself (QSslConfiguration::addCaCertificate) counts for
#   nothing;
# - CertFindChainInStore is a stub ("fixme:crypt:CertFindChainInStore ... stub" with
#   WINEDEBUG=fixme+crypt) that finds nothing, so a Windows program cannot serve TLS.
# An authority among the user's roots in the registry is trusted under Wine as on Windows.
# Expected on Windows: authority.p12: imported, 1 certificates, 0 with a key, chain search:
# nothing; server.p12: imported, 1 certificates, 1 with a key, chain search: found.
# Under Wine 8: authority.p12: not imported; server.p12: ... 1 with a key, chain search: nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tls=$here/../../../support/tls
work=${1:-$(mktemp -d)}
x86_64-w64-mingw32-g++-posix -static -O1 "$here/main.cpp" -o "$work/show.exe" -lcrypt32
openssl pkcs12 -export -nokeys -in "$tls/authority.pem" -passout pass: -out "$work/authority.p12"
openssl pkcs12 -export -in "$tls/server.pem" -inkey "$tls/server.key" -passout pass: \
    -out "$work/server.p12"
cd "$work"
WINEDEBUG=-all wine show.exe authority.p12 server.p12
