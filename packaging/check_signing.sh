#!/usr/bin/env bash
# check_signing.sh: makes the Windows packages of the mingw preset again, signed with a
# throw-away self-signed certificate, and verifies every signature against that certificate.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/mingw
keys=$(mktemp -d)
trap 'rm -rf "$keys"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Lumetra test signing" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$keys/key.pem" -out "$keys/cert.pem" 2>/dev/null

staged=("$build/stage/Lumetra_EN.exe" "$build/stage/Ovl_u.dll" "$build/stage/lumetra-cli.exe"
        "$build/stage/simulator/Ovl_u.dll")
# Without them the build stages and packs everything again, now signed, the installers that
# the tests use among them.
rm -f "${staged[@]}" "$build"/Lumetra-*-win64.zip "$build"/Lumetra-*-x64.msi
LUMETRA_SIGN_CERT="$keys/cert.pem" LUMETRA_SIGN_KEY="$keys/key.pem" \
  cmake --build --preset mingw --target all package msi
for file in "${staged[@]}" "$build"/Lumetra-*-x64.msi; do
  if ! osslsigncode verify -CAfile "$keys/cert.pem" -in "$file" >"$keys/verify.log" 2>&1; then
    cat "$keys/verify.log"
    echo "signature not valid: $file"
    exit 1
  fi
  echo "signature verified: $file"
done
