#!/usr/bin/env bash
# Cross-builds the Windows programs on Debian: installs what is missing (mingw-w64, wine, nsis),
# builds a static Qt 6 for mingw once from Debian's qt6-base source package into a cache folder
# outside the work tree, then builds QL2019DM.exe, ql2019dm-cli.exe, the tests and the installer.
#   scripts/build-windows.sh          everything
#   scripts/build-windows.sh qt       only the static Qt (to start it early)
#   scripts/build-windows.sh core     without Qt: the console tool and the tests of the
#                                     layers below the window, no window program or setup
# QL_CACHE_DIR (default /var/cache/ql2019dm) holds the Qt build; delete it to rebuild Qt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
what=${1:-all}

qt_version=6.4.2
qt_config_rev=1   # raise when the configure line below changes
cache=${QL_CACHE_DIR:-/var/cache/ql2019dm}
qt_prefix=$cache/qt6-mingw-$qt_version-r$qt_config_rev
build_dir=$root/build/windows

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

install_packages() {
  local packages=(
    cmake ninja-build perl dpkg-dev
    g++-mingw-w64-x86-64-posix mingw-w64-tools
    qt6-base-dev qt6-base-dev-tools googletest nlohmann-json3-dev
    wine wine64 nsis xvfb xauth imagemagick locales x11-utils
    fonts-dejavu-core fonts-liberation
  )
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=900 \
    "${missing[@]}" >/dev/null
}

# apt-get source needs a deb-src line; Debian's images ship only binary ones.
ensure_source_list() {
  grep -rqs '^\(deb-src\|Types:.*deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/ && return 0
  echo "Adding a deb-src line for bookworm"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" |
    "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/ql2019dm-src.list >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
}

fetch_qt_source() {
  local src_parent=$cache/src
  if ! ls -d "$src_parent/qt6-base-$qt_version"*/ >/dev/null 2>&1; then
    ensure_source_list
    mkdir -p "$src_parent"
    (cd "$src_parent" && apt-get source -qq qt6-base >/dev/null 2>&1)
  fi
  ls -d "$src_parent/qt6-base-$qt_version"*/ | head -n1
}

# Static Qt with only what the programs and their tests use: Core, Gui, Widgets, PrintSupport,
# Test and the windows platform plugin. Host tools (moc, uic, rcc) come from qt6-base-dev.
# The Debian source lacks wintab.h, hence no tablet events; the 6.4 windows plugin needs OpenGL.
build_qt() {
  [ -f "$qt_prefix/.complete" ] && return 0
  local src qt_build=$cache/build-qt-$qt_version-r$qt_config_rev
  src=$(fetch_qt_source)
  echo "Building static Qt $qt_version for mingw into $qt_prefix (about 20 minutes on two cores)"
  cmake -S "$src" -B "$qt_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF -DFEATURE_zstd=OFF \
    >"$cache/qt-configure.log"
  nice -n 15 cmake --build "$qt_build" --parallel 2
  cmake --install "$qt_build" >/dev/null
  touch "$qt_prefix/.complete"
  rm -rf "$qt_build"  # some 4 GB of objects, never needed again
}

install_packages
if [ "$what" = core ]; then
  cmake --preset windows -DQL_BUILD_GUI=OFF >/dev/null
  nice -n 10 cmake --build --preset windows
  exit 0
fi
mkdir -p "$cache"
build_qt
[ "$what" = qt ] && exit 0

# The programs, the tests (run by scripts/test-windows.sh) and the installer.
export QL_QT_PREFIX=$qt_prefix
cmake --preset windows -DQL_BUILD_GUI=ON >/dev/null
nice -n 10 cmake --build --preset windows

version=$(sed -n 's/^project(QL2019DM VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$build_dir/QL2019DM-$version-setup.exe
(cd installer && makensis -V2 -DVERSION="$version" -DBINDIR="$build_dir/bin" \
  -DOUTFILE="$setup" QL2019DM.nsi)
echo "Built $build_dir/bin/QL2019DM.exe, $build_dir/bin/ql2019dm-cli.exe and $setup"
