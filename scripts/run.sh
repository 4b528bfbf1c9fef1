#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the program:
# the window where a display is available, otherwise the console tool on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
bin=build/release/bin
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/QL2019DM" ]; then
  exec "$bin/QL2019DM" "$@"
fi
if [ -f examples/W2_EXTRACT.txt ] && "$bin/ql2019dm-cli" --help 2>/dev/null | grep -q verify; then
  echo "No display: verifying the bundled sample extract with the console tool."
  exec "$bin/ql2019dm-cli" verify --no-save examples/W2_EXTRACT.txt
fi
exec "$bin/ql2019dm-cli" forms
