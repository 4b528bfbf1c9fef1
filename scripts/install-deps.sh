#!/usr/bin/env bash
# Installs the Debian packages the project needs; does nothing for those already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev
  poppler-utils xvfb xauth openbox fonts-dejavu-core fonts-liberation
  clang libclang-rt-14-dev
  time locales
  nlohmann-json3-dev
  libminizip-dev zlib1g-dev libexpat1-dev
)

# The regional settings the suite is also run under, to show it does not depend on them.
test_locales=(de_DE.UTF-8 en_GB.UTF-8)

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=900 "${missing[@]}" >/dev/null
fi

have_locales=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
for l in "${test_locales[@]}"; do
  want=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  if ! grep -qx "$want" <<<"$have_locales"; then
    "${sudo_cmd[@]}" sed -i "s/^# *\($l\)/\1/" /etc/locale.gen
    grep -q "^$l" /etc/locale.gen || echo "$l UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
  fi
done
