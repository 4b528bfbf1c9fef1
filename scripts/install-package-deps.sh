#!/usr/bin/env bash
# Installs the Debian tools that build and check the package (scripts/package.sh);
# with --screenshots also those that take the README's pictures (scripts/screenshots.sh).
# Does nothing for those already there.
set -euo pipefail

packages=(
  dpkg-dev fakeroot file lintian
  appstream desktop-file-utils
  librsvg2-bin groff-base
)
if [ "${1:-}" = "--screenshots" ]; then
  packages+=(xvfb xauth openbox x11-utils xdotool imagemagick fonts-dejavu-core)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=900 "${missing[@]}" >/dev/null
