#!/bin/sh
# sign.sh FILE...: signs Windows programs, libraries and installers in place with Authenticode
# when LUMETRA_SIGN_CERT and LUMETRA_SIGN_KEY name a code-signing certificate and its private
# key (PEM or DER; LUMETRA_SIGN_PASS_FILE a file holding the key's password, and
# LUMETRA_SIGN_TIMESTAMP a time-stamp server's URL, when needed). Without them it signs nothing
# and says so.
set -eu
if [ -z "${LUMETRA_SIGN_CERT:-}" ] || [ -z "${LUMETRA_SIGN_KEY:-}" ]; then
  echo "signing skipped: LUMETRA_SIGN_CERT and LUMETRA_SIGN_KEY are not set"
  exit 0
fi
for file in "$@"; do
  rm -f "$file.signed"
  osslsigncode sign -certs "$LUMETRA_SIGN_CERT" -key "$LUMETRA_SIGN_KEY" \
    ${LUMETRA_SIGN_PASS_FILE:+-readpass "$LUMETRA_SIGN_PASS_FILE"} \
    ${LUMETRA_SIGN_TIMESTAMP:+-ts "$LUMETRA_SIGN_TIMESTAMP"} \
    -h sha256 -n "ORVEL Projector LOGO Loader" -in "$file" -out "$file.signed" >/dev/null
  mv "$file.signed" "$file"
  echo "signed $file"
done
