#!/usr/bin/env bash
# Makes the tests' certificates in this folder: an authority of their own and a certificate for
# 127.0.0.1 that it signed, valid from 2020 for a hundred years, so that no test meets either
# end whatever the computer's clock says. No computer trusts the authority: a server with this
# certificate is untrusted unless a test trusts the authority itself. Run it again only to
# replace them (openssl 3, and faketime for the start of their validity).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The server's validity lies within its authority's, as a chain's must.
at() { faketime "$1" /usr/bin/openssl "${@:2}"; }

at "2020-01-01 00:00:00" req -x509 -newkey rsa:2048 -nodes -days 36600 -sha256 \
    -subj "/CN=Lanmoor test authority" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$work/authority.key" -out authority.pem

at "2020-01-02 00:00:00" req -newkey rsa:2048 -nodes -sha256 -subj "/CN=127.0.0.1" \
    -keyout server.key -out "$work/server.csr"
cat > "$work/server.ext" <<'END'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1
END
at "2020-01-02 00:00:00" x509 -req -in "$work/server.csr" -CA authority.pem \
    -CAkey "$work/authority.key" -CAserial "$work/authority.srl" -CAcreateserial -days 36500 \
    -sha256 -extfile "$work/server.ext" -out server.pem
