#!/usr/bin/env bash
# Renders the icon's PNG sizes from its SVG (packaging/icons/); run after changing the SVG
# and commit the PNGs with it.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
bash ../../scripts/install-package-deps.sh
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" com.quillory.QL2019DM.svg -o "com.quillory.QL2019DM-$size.png"
done
