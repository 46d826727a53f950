# Install rules: header, library with its SONAME links, the run-time
# loader header, the tool, and three ways for a consumer to find the library
# (CMake package, pkg-config, or add_subdirectory of the source tree, which
# needs none of this).
#
# Components (one Debian package each, see cmake/packaging.cmake):
#   runtime      the shared library (libTovrane.so.1, libTovrane.so.1.0.0)
#   development  tovrane.h, tovrane_module.h (the run-time loader), namelink
#                libTovrane.so, CMake package (Tovrane::Tovrane,
#                Tovrane::loader), tovrane.pc
#   tools        the tool tovrane-rate and its manual page tovrane-rate(1)
#
# Everything installed is relative to the prefix, so an installed tree (or
# an unpacked .tar.gz) may be moved anywhere.
include_guard(GLOBAL)

# A parent project that bundles Tovrane with add_subdirectory usually ships
# the shared library beside its own program, so the rules stay on; it can
# turn them off, or install only the runtime component.
option(TOVRANE_INSTALL "Generate the install rules of Tovrane" ON)
if(NOT TOVRANE_INSTALL)
  return()
endif()

include(CMakePackageConfigHelpers)

set(TOVRANE_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Tovrane" CACHE STRING
  "Where the CMake package files go, relative to the prefix")
set(TOVRANE_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig" CACHE STRING
  "Where tovrane.pc goes, relative to the prefix")
mark_as_advanced(TOVRANE_INSTALL_CMAKEDIR TOVRANE_INSTALL_PKGCONFIGDIR)

install(TARGETS Tovrane
  EXPORT TovraneTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
    NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

install(FILES ${PROJECT_SOURCE_DIR}/include/tovrane.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)

# The run-time loader: a header-only INTERFACE target for C++ hosts that load
# the module by name instead of linking it (find_package -> Tovrane::loader).
install(TARGETS tovrane_loader
  EXPORT TovraneTargets
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/loader/tovrane_module.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)

if(TARGET tovrane-rate)
  # The host loads the module by name; from <prefix>/bin it finds it in
  # <prefix>/<libdir> through a run path relative to itself.
  if(NOT WIN32 AND NOT APPLE)
    file(RELATIVE_PATH tovrane_bin_to_lib
      "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
    set_property(TARGET tovrane-rate APPEND PROPERTY
      INSTALL_RPATH "$ORIGIN/${tovrane_bin_to_lib}")
  endif()
  install(TARGETS tovrane-rate
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  # tovrane-rate(1), made from the option table (tools/tovrane-rate/CMakeLists.txt).
  get_target_property(tovrane_manual_page tovrane-rate TOVRANE_MANUAL_PAGE)
  if(tovrane_manual_page)
    install(FILES ${tovrane_manual_page}
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  endif()
  # The pages --help names (plan/help.cpp, kDocumentation).
  install(FILES ${PROJECT_SOURCE_DIR}/docs/csv.md ${PROJECT_SOURCE_DIR}/docs/uncertainty.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovrane COMPONENT tools)
endif()

# --- CMake package: find_package(Tovrane 1.0) -> Tovrane::Tovrane ----------
install(EXPORT TovraneTargets
  NAMESPACE Tovrane::
  FILE TovraneTargets.cmake
  DESTINATION ${TOVRANE_INSTALL_CMAKEDIR}
  COMPONENT development)

configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/TovraneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TovraneConfig.cmake
  INSTALL_DESTINATION ${TOVRANE_INSTALL_CMAKEDIR}
  NO_SET_AND_CHECK_MACRO)

# 1.x is compatible with any 1.y request; a 2.0 request is refused.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/TovraneConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)

install(FILES
    ${PROJECT_BINARY_DIR}/TovraneConfig.cmake
    ${PROJECT_BINARY_DIR}/TovraneConfigVersion.cmake
  DESTINATION ${TOVRANE_INSTALL_CMAKEDIR}
  COMPONENT development)

# --- pkg-config: tovrane.pc, every path relative to its own location -------
foreach(tovrane_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${tovrane_dir}}")
    message(FATAL_ERROR
      "CMAKE_INSTALL_${tovrane_dir} is absolute (${CMAKE_INSTALL_${tovrane_dir}}); "
      "tovrane.pc and the CMake package are kept relocatable, so give it relative to the prefix.")
  endif()
endforeach()
# From <prefix>/<pkgconfigdir> back up to <prefix>, e.g. "../.." for lib/pkgconfig.
file(RELATIVE_PATH tovrane_pc_to_prefix
  "/prefix/${TOVRANE_INSTALL_PKGCONFIGDIR}" "/prefix")
string(REGEX REPLACE "/$" "" tovrane_pc_to_prefix "${tovrane_pc_to_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/tovrane.pc.in
  ${PROJECT_BINARY_DIR}/tovrane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tovrane.pc
  DESTINATION ${TOVRANE_INSTALL_PKGCONFIGDIR}
  COMPONENT development)

# --- Licence and packages (only for a build of Tovrane itself) --------------
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovrane
  COMPONENT runtime)

# Windows packages (ZIPs) are configured by cmake/packaging-windows.cmake.
if(PROJECT_IS_TOP_LEVEL AND NOT WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/packaging.cmake)
endif()
