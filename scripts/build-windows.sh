#!/usr/bin/env bash
# Cross-builds the Windows programs on Debian: installs what is missing (mingw-w64, wine, nsis),
# builds a static Qt 6 for mingw once from Debian's qt6-base source package into a cache folder
# outside the work tree, then builds QL2019DM.exe, ql2019dm-cli.exe, the tests and the installer.
#   scripts/build-windows.sh          everything
#   scripts/build-windows.sh source   only fetch and unpack Qt's source (into the cache folder)
#   scripts/build-windows.sh qt       only the static Qt (to start it early)
#   scripts/build-windows.sh libs     only zlib, minizip and expat (static, from Debian's source)
#   scripts/build-windows.sh core     without Qt: the console tool and the tests of the
#                                     layers below the window, no window program or setup
# QL_CACHE_DIR (default /var/cache/ql2019dm) holds the Qt build and the workbook libraries;
# delete it to rebuild them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
what=${1:-all}

qt_version=6.4.2
qt_config_rev=1   # raise when the configure line below changes
cache=${QL_CACHE_DIR:-/var/cache/ql2019dm}
qt_prefix=$cache/qt6-mingw-$qt_version-r$qt_config_rev
zlib_version=1.2.13
minizip_version=1.1
expat_version=2.5.0
libs_config_rev=2   # raise when build_sheet_libs changes
libs_prefix=$cache/zlib-$zlib_version-minizip-$minizip_version-expat-$expat_version-mingw-r$libs_config_rev
build_dir=$root/build/windows

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

install_packages() {
  local packages=(
    cmake ninja-build perl dpkg-dev pkg-config
    g++-mingw-w64-x86-64-posix mingw-w64-tools
    qt6-base-dev qt6-base-dev-tools googletest nlohmann-json3-dev
    wine wine64 nsis osslsigncode openssl xvfb xauth imagemagick locales x11-utils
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

# apt-get source needs deb-src entries, and Debian's images ship only binary ones. The entries
# are derived from the machine's own deb entries of this release (whatever mirror they name)
# and used through a private sources list and package lists in a temporary folder, so nothing
# is added to the system's apt configuration and nothing is left behind.
source_entries() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  {
    [ -f /etc/apt/sources.list ] && cat /etc/apt/sources.list
    for f in /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && cat "$f"; done
  } | awk -v rel="$codename" '
    $1 == "deb" {
      opts = ""; i = 2
      if ($2 ~ /^\[/) { while (i <= NF) { opts = opts (opts == "" ? "" : " ") $i; if ($i ~ /\]$/) { i++; break }; i++ } }
      uri = $(i); suite = $(i + 1); comps = ""
      for (j = i + 2; j <= NF; j++) comps = comps " " $j
      if (index(suite, rel) == 1) print "deb-src " (opts == "" ? "" : opts " ") uri " " suite comps
    }'
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v rel="$codename" '
      function flush(   n, u, s, i, j, uris, suites, opts) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no") {
          n = split(uri_list, uris, " "); split(suite_list, suites, " ")
          opts = signed == "" ? "" : "[signed-by=" signed "] "
          for (i = 1; i <= n; i++) for (j in suites)
            if (index(suites[j], rel) == 1) print "deb-src " opts uris[i] " " suites[j] " " comps
        }
        types = uri_list = suite_list = comps = signed = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
        if (key == "types") types = $0; else if (key == "uris") uri_list = $0
        else if (key == "suites") suite_list = $0; else if (key == "components") comps = $0
        else if (key == "signed-by") signed = $0; else if (key == "enabled") enabled = tolower($0) }
      END { flush() }' "$f"
  done
}

# Prints the unpacked folder of a Debian source package and nothing else: the caller takes
# this output as a path, so progress goes to standard error. Fetched once into the cache folder.
#   fetch_source PACKAGE FOLDER_GLOB
fetch_source() (
  package=$1 folder_glob=$2
  src_parent=$cache/src
  # shellcheck disable=SC2086  # the glob is meant to expand
  if ! ls -d "$src_parent"/$folder_glob/ >/dev/null 2>&1; then
    apt_dir=$(mktemp -d)
    trap 'rm -rf "$apt_dir"' EXIT
    chmod 755 "$apt_dir"  # apt downloads as its own user
    entries=$(source_entries)
    if [ -z "$entries" ]; then
      echo "No Debian deb entry for this release in the apt configuration: cannot fetch $package's source" >&2
      return 1
    fi
    echo "Fetching $package's source through deb-src entries derived from the system's deb entries" >&2
    printf '%s\n' "$entries" >"$apt_dir/sources.list"
    mkdir -p "$apt_dir/lists/partial" "$src_parent"
    apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=-"
      -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
    apt-get "${apt_opts[@]}" update -qq >&2 ||
      echo "Some source indexes could not be fetched; trying with those that were" >&2
    # The newest version first; when a mirror lacks its files (a security update's source
    # may be missing), each other version the indexes list.
    if ! (cd "$src_parent" && apt-get "${apt_opts[@]}" source -qq "$package" >&2); then
      fetched=no
      for version in $(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -urV); do
        echo "Trying $package $version" >&2
        if (cd "$src_parent" && apt-get "${apt_opts[@]}" source -qq "$package=$version" >&2); then
          fetched=yes
          break
        fi
      done
      [ "$fetched" = yes ] || { echo "Cannot fetch $package's source" >&2; return 1; }
    fi
  fi
  # shellcheck disable=SC2086
  ls -d "$src_parent"/$folder_glob/ | head -n1
)

fetch_qt_source() { fetch_source qt6-base "qt6-base-$qt_version*"; }

# The libraries that read and write workbooks, as the Linux build takes them from Debian:
# zlib, minizip (its own source package) and expat, cross-built statically from Debian's
# source packages (their security fixes included) into a versioned folder beside Qt's, with
# pkg-config files that CMake finds. Qt's own zlib is built with Z_PREFIX (z_inflate ...),
# so the two never clash when the window program links both.
build_sheet_libs() {
  [ -f "$libs_prefix/.complete" ] && return 0
  local zlib_src minizip_src expat_src work cc=x86_64-w64-mingw32-gcc-posix
  zlib_src=$(fetch_source zlib "zlib-$zlib_version*")
  minizip_src=$(fetch_source minizip "minizip-$minizip_version*")
  expat_src=$(fetch_source expat "expat-$expat_version*")/expat  # its library beside the Debian folder
  echo "Building zlib, minizip and expat for mingw into $libs_prefix"
  rm -rf "$libs_prefix"
  mkdir -p "$libs_prefix/lib/pkgconfig" "$libs_prefix/include/minizip"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  # zlib and minizip: their few C files, compiled as their Makefiles do.
  (cd "$work" && mkdir zlib minizip &&
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
      inftrees trees uncompr zutil; do
      "$cc" -O2 -c "$zlib_src/$f.c" -I"$zlib_src" -o "zlib/$f.o"
    done &&
    x86_64-w64-mingw32-ar rcs "$libs_prefix/lib/libz.a" zlib/*.o &&
    for f in ioapi unzip zip; do
      "$cc" -O2 -c "$minizip_src/$f.c" -I"$zlib_src" -o "minizip/$f.o"
    done &&
    x86_64-w64-mingw32-ar rcs "$libs_prefix/lib/libminizip.a" minizip/*.o)
  cp "$zlib_src/zlib.h" "$zlib_src/zconf.h" "$libs_prefix/include/"
  cp "$minizip_src/ioapi.h" "$minizip_src/unzip.h" "$minizip_src/zip.h" "$libs_prefix/include/minizip/"
  # expat: its own CMake build, static, without tools, examples, tests or documentation.
  cmake -S "$expat_src" -B "$work/expat" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$libs_prefix" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_PKGCONFIG=OFF >"$work/expat-configure.log"
  # Debian builds expat with its configure script, which defines XML_DTD and XML_NS as 1;
  # CMake's header defines them empty, and a Debian security patch tests "XML_DTD == 1".
  sed -i 's/^#define XML_DTD$/#define XML_DTD 1/; s/^#define XML_NS$/#define XML_NS 1/' \
    "$work/expat/expat_config.h"
  nice -n 10 cmake --build "$work/expat" --parallel 2 >/dev/null
  cmake --install "$work/expat" >/dev/null
  rm -rf "$work"
  write_pc zlib "$zlib_version" "-lz" "" ""
  write_pc minizip "$minizip_version" "-lminizip" "zlib" "-I\${includedir}/minizip"
  write_pc expat "$expat_version" "-lexpat" "" "-DXML_STATIC"
  touch "$libs_prefix/.complete"
}

# write_pc NAME VERSION LIBS REQUIRES CFLAGS: a pkg-config file for a library of $libs_prefix.
write_pc() {
  cat >"$libs_prefix/lib/pkgconfig/$1.pc" <<PC
prefix=$libs_prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $1, static, for mingw-w64
Version: $2
Requires: $4
Libs: -L\${libdir} $3
Cflags: -I\${includedir} $5
PC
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

# An earlier version of this script added a sources file of its own; it is not needed.
if [ -f /etc/apt/sources.list.d/ql2019dm-src.list ]; then
  "${sudo_cmd[@]}" rm -f /etc/apt/sources.list.d/ql2019dm-src.list
fi
install_packages
mkdir -p "$cache"
if [ "$what" = source ]; then
  fetch_qt_source
  exit 0
fi
build_sheet_libs
export QL_SHEET_LIBS_PREFIX=$libs_prefix
[ "$what" = libs ] && exit 0
if [ "$what" = core ]; then
  cmake --preset windows -DQL_BUILD_GUI=OFF >/dev/null
  nice -n 10 cmake --build --preset windows
  exit 0
fi
build_qt
[ "$what" = qt ] && exit 0

# The programs, the tests (run by scripts/test-windows.sh) and the installer.
export QL_QT_PREFIX=$qt_prefix
cmake --preset windows -DQL_BUILD_GUI=ON >/dev/null
nice -n 10 cmake --build --preset windows

# Signed when a certificate is given (scripts/sign-windows.sh says how); the setup's build
# signs its uninstaller and itself with the same command.
for program in QL2019DM.exe ql2019dm-cli.exe; do
  bash scripts/sign-windows.sh "$build_dir/bin/$program"
done
sign_defines=()
[ -n "${QL_SIGN_PKCS12:-}" ] && sign_defines=("-DSIGNCOMMAND=bash \"$root/scripts/sign-windows.sh\" \"%1\"")

# The setup's licence page: our licence, then the notices of what the programs hold.
licence_page=$build_dir/licence-page.txt
{ cat LICENSE; printf '\n\n'; cat THIRD-PARTY-NOTICES.txt; } | sed 's/$/\r/' >"$licence_page"

version=$(sed -n 's/^project(QL2019DM VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$build_dir/QL2019DM-$version-setup.exe
(cd installer && makensis -V2 -DVERSION="$version" -DBINDIR="$build_dir/bin" \
  -DLICENSEFILE="$licence_page" -DOUTFILE="$setup" "${sign_defines[@]}" QL2019DM.nsi)
echo "Built $build_dir/bin/QL2019DM.exe, $build_dir/bin/ql2019dm-cli.exe and $setup"
