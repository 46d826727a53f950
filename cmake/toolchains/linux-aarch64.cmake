# 64-bit Arm Linux, cross-built with Clang against Debian's arm64 cross
# libraries (libc6-dev-arm64-cross, libstdc++-12-dev-arm64-cross,
# libgcc-12-dev-arm64-cross) and binutils-aarch64-linux-gnu's linker; the
# programs run under qemu-user. Clang rather than g++-aarch64-linux-gnu:
# Debian's GCC cross compilers conflict with g++-multilib, which the 32-bit
# x86 build needs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOVRANE_AARCH64_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TOVRANE_AARCH64_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${TOVRANE_AARCH64_TRIPLET})
set(CMAKE_LIBRARY_ARCHITECTURE ${TOVRANE_AARCH64_TRIPLET})

set(CMAKE_FIND_ROOT_PATH /usr/${TOVRANE_AARCH64_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests run the programs through qemu-user, with
# the cross C library's dynamic loader and libraries.
find_program(TOVRANE_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVRANE_QEMU_AARCH64} -L /usr/${TOVRANE_AARCH64_TRIPLET})
