#!/usr/bin/env bash
# Builds the Debian package ql2019dm_<version>_<arch>.deb into build/package/ and checks it
# with lintian (any error fails the build).
#   scripts/package.sh          build and check
#   scripts/package.sh --test   also unpack it and run what it holds (scripts/test-package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/install-package-deps.sh

build=build/package
# Debian's hardening flags (fortified functions, stack protector, full RELRO, bind now).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset release -B "$build" -DQL_BUILD_TESTS=OFF -DQL_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j2
rm -f "$build"/ql2019dm_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/ql2019dm_*.deb)
echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends

# lintian: the report is kept beside the package; errors fail, warnings are shown.
lintian --info --display-info --no-tag-display-limit "$deb" >"$build/lintian.txt" || true
grep -E '^[EWIP]:' "$build/lintian.txt" || echo "lintian: no tags"
if grep -q '^E:' "$build/lintian.txt"; then
  echo "lintian reports errors" >&2
  exit 1
fi

if [ "${1:-}" = "--test" ]; then
  bash scripts/test-package.sh "$deb"
fi
