#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and runs the whole cross-built
# suite under wine, then installs the setup silently and runs the installed console tool
# on the sample extract. Wine keeps its own Windows (registry, user folders) in a private
# prefix under build/windows, created on first use.
#   scripts/test-windows.sh [--screenshot]   also starts QL2019DM.exe under xvfb-run and
#                                            saves docs/windows-main-window.png
#   scripts/test-windows.sh core             without Qt (see build-windows.sh): no window
#                                            program, no setup
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=${1:-all}
cleanup=()
trap 'for c in "${cleanup[@]}"; do eval "$c"; done' EXIT

# Signing is tried on every run: without a certificate of the publisher's, the programs, the
# setup and its uninstaller are signed with a throw-away one made here.
if [ "$mode" != core ] && [ -z "${QL_SIGN_PKCS12:-}" ]; then
  sign_dir=$(mktemp -d)
  cleanup+=("rm -rf '$sign_dir'")
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=QL2019DM test signing" \
    -keyout "$sign_dir/key.pem" -out "$sign_dir/cert.pem" 2>/dev/null
  openssl pkcs12 -export -inkey "$sign_dir/key.pem" -in "$sign_dir/cert.pem" \
    -out "$sign_dir/test.p12" -passout pass:test
  export QL_SIGN_PKCS12=$sign_dir/test.p12 QL_SIGN_PASSWORD=test
  test_certificate=$sign_dir/cert.pem
fi
if [ "$mode" = core ]; then time bash scripts/build-windows.sh core; else time bash scripts/build-windows.sh; fi
build_dir=$root/build/windows

# Wine takes the user's regional settings from LC_ALL: the German test needs that locale.
ensure_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
}
ensure_locale

export WINEPREFIX=$build_dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w  # until the new prefix is written out
fi
# One wine server for the whole run: each program then starts in milliseconds.
wineserver -p 2>/dev/null || { wineserver -k 2>/dev/null; wineserver -p; }
# Wine's own services start with the first program and live as long as the server; started
# here they hold no test's output pipe open (CTest would wait for it to close).
wine cmd /c exit >/dev/null 2>&1 </dev/null
cleanup+=("wineserver -k >/dev/null 2>&1 || true")

# Now and then (about one run in a thousand, seen on a new prefix) wine fails to start a
# program at all: no output, no test run. Such a test gets one more try; a test that
# fails for a reason of its own fails twice.
time QT_QPA_PLATFORM=offscreen ctest --preset windows -j2 --repeat until-pass:2
bash tests/handoff/killed-run-wine.sh "$build_dir/bin/ql2019dm-cli.exe"
[ "$mode" = core ] && exit 0

# The setup, silently; its console tool on the sample; both programs started by their
# names alone (App Paths); the signatures; then the uninstaller, silently.
bash tests/installer/setup-under-wine.sh "$(ls "$build_dir"/QL2019DM-*-setup.exe)" \
  "${test_certificate:-}"

if [ "$mode" = --screenshot ]; then
  bash scripts/windows-screenshot.sh "$build_dir/bin/QL2019DM.exe" docs/windows-main-window.png
fi
