#!/usr/bin/env bash
# Signs one Windows program in place with osslsigncode (Authenticode), when a certificate is
# given: QL_SIGN_PKCS12 names a PKCS#12 file holding the certificate and its key,
# QL_SIGN_PASSWORD its password; QL_SIGN_TIMESTAMP_URL, when set, a time-stamping service.
# Without QL_SIGN_PKCS12 it does nothing. scripts/build-windows.sh calls it for the
# programs, and the setup's build for the uninstaller and the setup itself.
#   sign-windows.sh FILE.exe
set -euo pipefail
file=$1
[ -n "${QL_SIGN_PKCS12:-}" ] || exit 0
signed=$(mktemp "$file.XXXXXX")
args=(sign -pkcs12 "$QL_SIGN_PKCS12" -n "QL2019DM, the Quillory Data Merge Module"
      -i "https://quillory.com/ql2019dm/" -h sha256 -in "$file" -out "$signed")
[ -n "${QL_SIGN_PASSWORD:-}" ] && args+=(-pass "$QL_SIGN_PASSWORD")
[ -n "${QL_SIGN_TIMESTAMP_URL:-}" ] && args+=(-ts "$QL_SIGN_TIMESTAMP_URL")
rm -f "$signed"
osslsigncode "${args[@]}" >/dev/null
mv -f "$signed" "$file"
echo "Signed $(basename "$file")" >&2
