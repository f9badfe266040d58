# Cross-builds droptune.exe for 64-bit Windows with Debian's mingw-w64
# compilers (the posix thread variant, which GoogleTest needs). Tests built
# this way run under Wine, found here as the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DROPTUNE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DROPTUNE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DROPTUNE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DROPTUNE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DROPTUNE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian keeps the 64-bit loader beside the wine wrapper, off the PATH.
# Every run uses a scratch prefix of the build's own, never the user's.
find_program(DROPTUNE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(DROPTUNE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix for test runs")
if(DROPTUNE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${DROPTUNE_WINEPREFIX}
      WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ${DROPTUNE_WINE})
endif()
