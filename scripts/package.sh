#!/usr/bin/env bash
# Builds the Debian package ql2019dm_<version>_<arch>.deb into build/package/ and checks it
# with lintian (any error fails the build).
#   scripts/package.sh          build and check
#   scripts/package.sh --test   also pack it once more to check that the bytes are the same,
#                               unpack it and run what it holds (scripts/test-package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/install-package-deps.sh

build=build/package
# The files' dates in the package are those of the last commit, so that two builds of one
# commit give the same bytes.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CMakeLists.txt)}
export SOURCE_DATE_EPOCH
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
  # Packed again from the same build a moment later: the same bytes.
  sleep 1
  again=$build/again
  rm -rf "$again" && mkdir -p "$again"
  (cd "$build" && cpack -G DEB -B "$PWD/again" >/dev/null)
  if cmp -s "$deb" "$again/$(basename "$deb")"; then
    echo "ok   two packings of one build give the same bytes"
  else
    echo "FAIL two packings of one build differ" >&2
    exit 1
  fi
  bash scripts/test-package.sh "$deb"
fi
