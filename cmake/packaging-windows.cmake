# CPack for a Windows build: one ZIP per target with what a Windows host,
# a developer of either toolchain and a bench engineer need.
#
#   cmake --build --preset windows-x86
#   cpack --config build/windows-x86/CPackConfig.cmake   # Tovrane-1.0.0-win32.zip
#
#   Tovrane-<version>-win32/          (win64 for the x64 build)
#     bin/Tovrane.dll  bin/tovrane-rate.exe
#     bin/zoneinfo/                   the compiled zones --time-zone reads
#     include/tovrane.h  include/tovrane_module.h (the run-time loader)
#     lib/libTovrane.dll.a            MinGW import library (-lTovrane)
#     lib/libTovrane.a                the same, found by -lTovrane -static
#     lib/msvc/Tovrane.lib            the platform toolchain's import library
#     lib/Tovrane.def
#     lib/cmake/Tovrane/              find_package(Tovrane) for MinGW consumers
#     doc/csv.md  doc/uncertainty.md  what tovrane-rate --help names
#     LICENSE  README.md
#
# Tovrane.lib has a folder of its own: MinGW's linker takes a Name.lib from
# its search path too, and with -static (which skips libTovrane.dll.a) it
# would link Tovrane.lib, whose imports do not resolve GCC's name of the C++
# overload.
#
# Only the `windows_package` component goes into the ZIP. Included from
# cmake/Windows.cmake for a top-level MinGW build; the Linux packages are
# made elsewhere and are not configured for WIN32.
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

set(tovrane_zip_cmakedir lib/cmake/Tovrane)

install(TARGETS Tovrane
  EXPORT TovraneWindowsTargets
  RUNTIME DESTINATION bin COMPONENT windows_package
  ARCHIVE DESTINATION lib COMPONENT windows_package)
# With -static, MinGW's linker looks for libTovrane.a (and Tovrane.lib) only:
# the same import library under that name, so that -lTovrane -static links
# the DLL too.
install(FILES $<TARGET_LINKER_FILE:Tovrane> RENAME libTovrane.a
  DESTINATION lib COMPONENT windows_package)
install(FILES ${TOVRANE_MSVC_IMPORT_LIBRARY}
  DESTINATION lib/msvc COMPONENT windows_package)
install(FILES ${TOVRANE_PUBLIC_DEF}
  DESTINATION lib COMPONENT windows_package)
install(FILES ${PROJECT_SOURCE_DIR}/include/tovrane.h ${PROJECT_SOURCE_DIR}/loader/tovrane_module.h
  DESTINATION include COMPONENT windows_package)
# Tovrane::loader: the run-time loader header for C++ hosts.
install(TARGETS tovrane_loader
  EXPORT TovraneWindowsTargets
  INCLUDES DESTINATION include)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION . COMPONENT windows_package)
if(TARGET tovrane-rate)
  install(TARGETS tovrane-rate
    RUNTIME DESTINATION bin COMPONENT windows_package)
  # The pages --help names (plan/help.cpp, kDocumentation).
  install(FILES ${PROJECT_SOURCE_DIR}/docs/csv.md ${PROJECT_SOURCE_DIR}/docs/uncertainty.md
    DESTINATION doc COMPONENT windows_package)
  # The zones --time-zone reads, beside the tool (tools/tovrane-rate/CMakeLists.txt).
  if(TOVRANE_ZONEINFO_BUNDLED)
    install(DIRECTORY ${TOVRANE_ZONEINFO_BUNDLED}
      DESTINATION bin COMPONENT windows_package)
  endif()
endif()

# The package's README, with this build's version and platform.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_SYSTEM_NAME win32)
endif()
set(TOVRANE_ZIP_PLATFORM ${CPACK_SYSTEM_NAME})
# The overload's decorated name goes in as @TOVRANE_OVERLOAD_EXPORT@
# (cmake/Windows.cmake): written out, its own "@YANNNNN@" would be read as
# a variable reference and dropped.
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-package/README.md.in
  ${PROJECT_BINARY_DIR}/windows-package/README.md @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/windows-package/README.md
  DESTINATION . COMPONENT windows_package)

# find_package(Tovrane) -> Tovrane::Tovrane (the DLL with libTovrane.dll.a)
# and Tovrane::loader.
install(EXPORT TovraneWindowsTargets
  NAMESPACE Tovrane::
  FILE TovraneTargets.cmake
  DESTINATION ${tovrane_zip_cmakedir}
  COMPONENT windows_package)
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/TovraneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/windows-package/TovraneConfig.cmake
  INSTALL_DESTINATION ${tovrane_zip_cmakedir}
  NO_SET_AND_CHECK_MACRO)
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/windows-package/TovraneConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/windows-package/TovraneConfig.cmake
    ${PROJECT_BINARY_DIR}/windows-package/TovraneConfigVersion.cmake
  DESTINATION ${tovrane_zip_cmakedir}
  COMPONENT windows_package)

set(CPACK_GENERATOR ZIP)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME Tovrane)
set(CPACK_PACKAGE_VENDOR "The Tovrane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME Tovrane-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};Tovrane;windows_package;/")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
