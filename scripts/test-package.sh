#!/usr/bin/env bash
# Unpacks a built package into a temporary root and runs what it holds from there: both
# programs' --version and --help, the console tool's verify on the sample extract it
# ships, the desktop entry (desktop-file-validate), the AppStream file and the manual pages.
#   scripts/test-package.sh build/package/ql2019dm_1.0.0_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
share=$root/usr/share
failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, reports and counts a failure
  local what=$1
  shift
  if "$@" >"$root/.out" 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    sed 's/^/     /' "$root/.out"
    failures=$((failures + 1))
  fi
}
contains() {  # contains TEXT COMMAND...: the command succeeds and prints TEXT
  local text=$1
  shift
  "$@" | grep -qF -- "$text"
}
version=$(dpkg-deb --field "$deb" Version)

# No display: --help and --version answer before any window exists.
check "QL2019DM --version" contains "QL2019DM $version" env -u DISPLAY -u WAYLAND_DISPLAY "$bin/QL2019DM" --version
check "QL2019DM --help" contains "Exit status:" env -u DISPLAY -u WAYLAND_DISPLAY "$bin/QL2019DM" --help
check "ql2019dm-cli --version" contains "ql2019dm-cli $version" "$bin/ql2019dm-cli" --version

sample=$share/doc/ql2019dm/examples/W2_EXTRACT.txt
check "ql2019dm-cli verify --no-save on the sample" contains "RETURNS: W-2" "$bin/ql2019dm-cli" verify --no-save "$sample"
work=$root/work
mkdir -p "$work"
cp "$sample" "$work/W2_EXTRACT.txt"
chmod 0600 "$work/W2_EXTRACT.txt"
check "ql2019dm-cli verify saves the import file" env XDG_CONFIG_HOME="$root/config" "$bin/ql2019dm-cli" verify "$work/W2_EXTRACT.txt"
check "import file as private as the extract" test "$(stat -c %a "$work/2019DM_W2_EXTRACT.txt")" = 600

check "desktop-file-validate" desktop-file-validate "$share/applications/com.quillory.QL2019DM.desktop"
check "desktop entry claims no MIME type" bash -c "! grep -q '^MimeType=' '$share/applications/com.quillory.QL2019DM.desktop'"
check "appstreamcli validate" appstreamcli validate --no-net "$share/metainfo/com.quillory.QL2019DM.metainfo.xml"
for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256 scalable; do
  check "icon $size" bash -c "ls '$share/icons/hicolor/$size/apps/com.quillory.QL2019DM.'* >/dev/null"
done
for page in QL2019DM ql2019dm-cli; do
  check "manual page $page.1" bash -c "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '$share/man/man1/$page.1.gz' >/dev/null"
done

check "MIT licence in the copyright file" grep -q '^License: Expat' "$share/doc/ql2019dm/copyright"
check "third-party notices" grep -q 'nlohmann-json' "$share/doc/ql2019dm/THIRD-PARTY-NOTICES.txt"
for program in QL2019DM ql2019dm-cli; do
  check "$program has no .comment or .note section" \
    bash -c "! LC_ALL=C readelf -SW '$bin/$program' | grep -qE ' \\.comment | \\.note '"
done
no_display() {  # the desktop program without a display: one sentence, status 2
  local err status
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/QL2019DM" 2>&1 >/dev/null)
  status=$?
  [ $status -eq 2 ] && [ "$err" = "QL2019DM: no display: set DISPLAY or use ql2019dm-cli" ]
}
check "QL2019DM without a display: one sentence, status 2" no_display

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) of the package failed" >&2
  exit 1
fi
echo "The package passed every check."
