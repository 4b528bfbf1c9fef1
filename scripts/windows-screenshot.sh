#!/usr/bin/env bash
# Starts the Windows program under wine on a virtual X display and saves a picture of the
# screen once its main window is shown.
#   scripts/windows-screenshot.sh QL2019DM.exe OUTPUT.png   (WINEPREFIX from the environment)
set -euo pipefail
exe=$1 output=$2
mkdir -p "$(dirname "$output")"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  exe=$1 output=$2
  # In a wine desktop of its own, which draws the window frame and caption as Windows does.
  wine explorer /desktop=QL2019DM,1024x768 "$exe" >/dev/null 2>&1 &
  program=$!
  for _ in $(seq 1 120); do
    xwininfo -root -tree 2>/dev/null | grep -q "QL2019DM" && break
    sleep 0.5
  done
  sleep 4
  import -window root "$output"
  kill "$program" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
' screenshot "$exe" "$output"
echo "Saved $output"
