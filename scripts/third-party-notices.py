#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt: the licence and notices of every component compiled into
the programs. On Linux that is nlohmann-json (Qt, zlib, minizip and expat are Debian's shared
libraries); the Windows programs also hold a static Qt with the libraries it bundles, zlib,
minizip and expat (built from Debian's source packages), and the MinGW-w64 runtime.

    scripts/third-party-notices.py QT_SOURCE_FOLDER > THIRD-PARTY-NOTICES.txt

QT_SOURCE_FOLDER is Debian's unpacked qt6-base source (scripts/build-windows.sh source prints
it). Run it again when the Qt version or its configure line in build-windows.sh changes; a
test checks that the file names every component listed here.
"""
import json
import os
import sys

# The parts of qt6-base that the static build of scripts/build-windows.sh compiles into the
# programs (Core, Gui, Widgets, PrintSupport, the windows platform plugin, the image format
# plugins), by the folder of their qt_attribution.json. Network, D-Bus, Vulkan, XCB, macOS,
# Android and WebAssembly parts are not built; Qt Test is linked only into the test programs.
QT_COMPONENT_FOLDERS = [
    "src/corelib/text",
    "src/corelib/tools",
    "src/gui/opengl",
    "src/gui/painting",
    "src/gui/text",
    "src/3rdparty/blake2",
    "src/3rdparty/double-conversion",
    "src/3rdparty/easing",
    "src/3rdparty/freetype",
    "src/3rdparty/harfbuzz-ng",
    "src/3rdparty/icc",
    "src/3rdparty/libjpeg",
    "src/3rdparty/libpng",
    "src/3rdparty/md4c",
    "src/3rdparty/md5",
    "src/3rdparty/pcre2",
    "src/3rdparty/pixman",
    "src/3rdparty/rfc6234",
    "src/3rdparty/sha1",
    "src/3rdparty/sha3",
    "src/3rdparty/tinycbor",
    "src/3rdparty/zlib",
]

# Debian's copyright files of the other compiled-in components, and which of their stanzas
# (by the start of their Files field) apply to what is compiled in.
DEBIAN_COMPONENTS = [
    ("nlohmann-json (JSON for Modern C++), both systems",
     "/usr/share/doc/nlohmann-json3-dev/copyright", ["*", "include/"]),
    ("zlib, Windows programs (on Linux, Debian's shared library)",
     "/usr/share/doc/zlib1g/copyright", ["*"]),
    ("minizip, Windows programs (on Linux, Debian's shared library)",
     "/usr/share/doc/libminizip1/copyright", ["*"]),
    ("Expat, Windows programs (on Linux, Debian's shared library)",
     "/usr/share/doc/libexpat1/copyright", ["*"]),
    ("MinGW-w64 runtime and winpthreads, Windows programs only",
     "/usr/share/doc/mingw-w64-common/copyright",
     ["*", "mingw-w64-crt/crt/", "mingw-w64-libraries/winpthreads/*",
      "mingw-w64-libraries/winpthreads/include/", "mingw-w64-libraries/winpthreads/src/"]),
]

RULE = "=" * 78


def attribution_entries(qt_source, folder):
    path = os.path.join(qt_source, folder, "qt_attribution.json")
    with open(path, encoding="utf-8") as f:
        data = json.loads(f.read(), strict=False)
    for entry in data if isinstance(data, list) else [data]:
        yield os.path.join(qt_source, folder), entry


def license_files(entry):
    files = entry.get("LicenseFile") or entry.get("LicenseFiles") or []
    return [files] if isinstance(files, str) else files


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().rstrip() + "\n"


def qt_section(qt_source):
    out = [RULE, "Qt 6 (qtbase), Windows programs only", RULE, "",
           "The Windows programs link Qt statically. Qt is licensed under the GNU Lesser",
           "General Public License version 3 (below, with the GNU General Public License",
           "version 3 that it refers to). The source of Qt is Debian's qt6-base source",
           "package; README.md says how to relink the programs against another Qt.", "",
           "Copyright (C) The Qt Company Ltd. and other contributors.", ""]
    out.append(read_text(os.path.join(qt_source, "LICENSES", "LGPL-3.0-only.txt")))
    out.append(read_text(os.path.join(qt_source, "LICENSES", "GPL-3.0-only.txt")))
    seen_texts = {}
    for folder in QT_COMPONENT_FOLDERS:
        for base, entry in attribution_entries(qt_source, folder):
            out += [RULE, "%s (bundled in Qt, Windows programs only)" % entry["Name"], RULE, ""]
            if entry.get("Version"):
                out.append("Version: %s" % entry["Version"])
            out.append("Licence: %s" % (entry.get("License") or entry.get("LicenseId") or "see below"))
            out += ["", entry.get("Copyright", "").strip(), ""]
            for name in license_files(entry):
                path = os.path.normpath(os.path.join(base, name))
                text = read_text(path)
                if text in seen_texts:
                    out.append("The licence text is that of %s above.\n" % seen_texts[text])
                else:
                    seen_texts[text] = entry["Name"]
                    out.append(text)
    return out


def dep5_stanzas(path):
    with open(path, encoding="utf-8") as f:
        return [s for s in f.read().split("\n\n") if s.strip()]


def debian_section(title, path, file_prefixes):
    stanzas = dep5_stanzas(path)
    out = [RULE, title, RULE, "", "From Debian's %s." % path, ""]
    wanted_licences = set()
    for stanza in stanzas:
        if not stanza.startswith("Files:"):
            continue
        files = stanza.split("\n")[0][len("Files:"):].strip()
        if any(files == p or (p.endswith("/") and files.startswith(p)) for p in file_prefixes):
            out += [stanza.strip(), ""]
            for line in stanza.split("\n"):
                if line.startswith("License:"):
                    wanted_licences.add(line[len("License:"):].strip())
    for stanza in stanzas:
        first = stanza.split("\n")[0]
        if first.startswith("License:") and first[len("License:"):].strip() in wanted_licences:
            out += [stanza.strip(), ""]
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    qt_source = sys.argv[1]
    out = ["Third-party notices for QL2019DM", "",
           "QL2019DM is free software under the MIT licence (LICENSE). The programs contain",
           "the following components of others, each under its own licence.", ""]
    for title, path, prefixes in DEBIAN_COMPONENTS:
        out += debian_section(title, path, prefixes)
    out += qt_section(qt_source)
    sys.stdout.write("\n".join(out).rstrip() + "\n")


if __name__ == "__main__":
    main()
