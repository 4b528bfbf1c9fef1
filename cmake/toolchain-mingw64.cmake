# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model).
# The programs link the C++ runtime and winpthread statically: no DLL beside the .exe.
# Tests and other build-time programs run through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QL_MINGW_TRIPLE})
if(DEFINED ENV{QL_QT_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{QL_QT_PREFIX})
endif()
# zlib, minizip and expat built by scripts/build-windows.sh, found through their .pc files.
if(DEFINED ENV{QL_SHEET_LIBS_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{QL_SHEET_LIBS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} $ENV{QL_SHEET_LIBS_PREFIX}/lib/pkgconfig)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

find_program(QL_WINE NAMES wine wine64)
if(QL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QL_WINE})
endif()
