# GoogleTest from the system.
#
# Debian's libgtest-dev is built for the native 64-bit target only. For a
# 32-bit or cross build, the `googletest` package's sources are compiled as
# part of this build instead, so every target runs the same tests.
include_guard(GLOBAL)

set(TOVRANE_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
  "GoogleTest sources, used when the installed library does not fit the target")
option(TOVRANE_GTEST_FROM_SOURCE
  "Build GoogleTest from TOVRANE_GTEST_SOURCE_DIR instead of find_package" OFF)

if(NOT TOVRANE_GTEST_FROM_SOURCE AND NOT CMAKE_CROSSCOMPILING)
  find_package(GTest CONFIG QUIET)
  if(NOT GTest_FOUND)
    find_package(GTest MODULE)
  endif()
endif()

if(NOT TARGET GTest::gtest_main)
  if(NOT EXISTS "${TOVRANE_GTEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
      "GoogleTest not found: install Debian's googletest (sources in "
      "/usr/src/googletest) or libgtest-dev, or set TOVRANE_GTEST_SOURCE_DIR.")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  if(MINGW)
    # Windows threads, so no libwinpthread-1.dll beside the test programs.
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  endif()
  add_subdirectory("${TOVRANE_GTEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest_main) # older sources define no aliases
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()

include(GoogleTest)

# tovrane_gtest(TARGET LABEL...): the GoogleTest program TARGET as ctest
# tests. Natively each of its tests is a ctest test of its own (listed at
# test time). Under the cross builds' emulator the program is one ctest test
# that runs all of them: a Windows program's start under Wine costs about
# 0.1 s, a test case of a few microseconds does not. A failure shows the
# program's output, which names the failing case.
function(tovrane_gtest target)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES LABELS "${ARGN}")
  else()
    gtest_discover_tests(${target} PROPERTIES LABELS "${ARGN}" DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
