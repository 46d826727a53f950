# Windows with Debian's MinGW-w64 cross compilers; run through Wine.
# Included by windows-x86.cmake and windows-x64.cmake, which set
# TOVRANE_MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR first.
#
# The posix thread model: GCC 12's win32 variant has no std::thread, which
# the concurrency test needs. Its winpthread is linked statically into the
# test programs; the module itself uses no threads and links neither.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TOVRANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOVRANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TOVRANE_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${TOVRANE_MINGW_TRIPLET}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${TOVRANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and the Python test drivers run the .exe files through this wrapper
# around wine (quiet, no display), in the build's pool of prefixes while the
# tests run (cmake/WinePool.cmake).
set(TOVRANE_WINE_POOL ${CMAKE_BINARY_DIR}/wine-pool)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh --pool=${TOVRANE_WINE_POOL})
