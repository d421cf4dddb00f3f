#!/bin/sh
# Makes the tests' certificates in this folder: an authority of their own and a certificate for
# 127.0.0.1 that it signed, valid for a hundred years so that no test ever meets its end. No
# computer trusts the authority: a server with this certificate is untrusted unless a test
# trusts the authority itself. Run it again only to replace them (openssl 3).
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -sha256 \
    -subj "/CN=Lanmoor test authority" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$work/authority.key" -out authority.pem

openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=127.0.0.1" \
    -keyout server.key -out "$work/server.csr"
cat > "$work/server.ext" <<'END'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1
END
openssl x509 -req -in "$work/server.csr" -CA authority.pem -CAkey "$work/authority.key" \
    -CAserial "$work/authority.srl" -CAcreateserial -days 36500 -sha256 -extfile "$work/server.ext" -out server.pem
