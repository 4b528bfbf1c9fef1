#!/usr/bin/env bash
# Runs window tests on a virtual X server with a window manager, where windows get real
# frames that the manager tells only once they are shown (the offscreen platform knows
# them at once).   run-under-window-manager.sh TEST_PROGRAM GTEST_FILTER
# QL_TEST_SCREEN sets the screen (1280x1024x24 unless given).
# Exit 77 (skipped) where Xvfb or openbox is not installed.
set -euo pipefail
program=$1
filter=$2
for tool in xvfb-run openbox; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

# Under AddressSanitizer the X libraries' own faults (a read past a string in
# libxkbcommon-x11, a leak in libdbus) would be reported: these tests run in the plain
# builds only, while the offscreen suite runs under the sanitizers too.
libraries=$(ldd "$program" 2>/dev/null || true)
if [[ $libraries == *libasan* ]]; then
  echo "built with AddressSanitizer: left to the plain builds"
  exit 77
fi

session=$(mktemp -d)
trap 'rm -rf "$session"' EXIT
cat >"$session/run" <<'SESSION'
set -euo pipefail
ready=$1/ready
openbox --startup "touch $ready" >/dev/null 2>&1 &
manager=$!
for _ in $(seq 200); do [ -e "$ready" ] && break; sleep 0.05; done
status=0
QT_QPA_PLATFORM=xcb "$2" --gtest_filter="$3" || status=$?
kill "$manager" 2>/dev/null || true
exit "$status"
SESSION
xvfb-run -a -s "-screen 0 ${QL_TEST_SCREEN:-1280x1024x24}" bash "$session/run" "$session" "$program" "$filter"
