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
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# Now and then (about one run in a thousand, seen on a new prefix) wine fails to start a
# program at all: no output, no test run. Such a test gets one more try; a test that
# fails for a reason of its own fails twice.
time QT_QPA_PLATFORM=offscreen ctest --preset windows -j2 --repeat until-pass:2
[ "$mode" = core ] && exit 0

# The installer, silently, then its console tool on the sample.
setup=$(ls "$build_dir"/QL2019DM-*-setup.exe)
wine "$setup" /S
installed=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")/Programs/QL2019DM
for program in QL2019DM.exe ql2019dm-cli.exe Uninstall.exe; do
  [ -f "$installed/$program" ] || { echo "FAIL: the setup installed no $program" >&2; exit 1; }
done
bash tests/handoff/verify-sample.sh windows "$installed/ql2019dm-cli.exe" \
  examples/W2_EXTRACT.txt tests/fixtures/W2_EXTRACT.import.txt
echo "The installed console tool verified the sample."

if [ "$mode" = --screenshot ]; then
  bash scripts/windows-screenshot.sh "$build_dir/bin/QL2019DM.exe" docs/windows-main-window.png
fi
