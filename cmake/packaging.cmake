# CPack: a relocatable .tar.gz and a Debian package of the install tree.
#
#   cmake --build --preset default
#   cpack --preset default               # both, into build/default
#   cd build/default && cpack -G DEB     # one of them
#
# The .deb holds the runtime and development components under /usr; its only
# dependency is the C library (libc6, which also provides libm), as worked
# out by dpkg-shlibdeps from the ELF files themselves.
include_guard(GLOBAL)

set(TOVRANE_PACKAGE_MAINTAINER
  "Tovrane maintainers <maintainers@tovrane.example>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME "tovrane")
set(CPACK_PACKAGE_VENDOR "The Tovrane developers")
set(CPACK_PACKAGE_CONTACT "${TOVRANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "heat-pump rating library: moist-air density, heat power, COP")
set(CPACK_PACKAGE_DESCRIPTION
  "Tovrane is a small shared library of pure functions on doubles for rating a
heat pump: the density of moist air from altitude, relative humidity and
temperature, the specific heat capacity of air, heat power in two forms,
electrical power and the coefficient of performance (COP). Each result is
evaluated in a fixed order of IEEE-754 binary64 operations.
This package holds the library, its C/C++ header, a CMake package and a
pkg-config file, and the reference command-line host tovrane-rate.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "tovrane")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake")
set(CPACK_SOURCE_GENERATOR "")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR "TGZ;DEB")
  set(CPACK_SYSTEM_NAME "Linux-${CMAKE_SYSTEM_PROCESSOR}")
else()
  set(CPACK_GENERATOR "TGZ")
endif()
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")

# Both packages carry the whole library: what a user gets from `cmake --install`.
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEB_COMPONENT_INSTALL OFF)

# --- Debian ------------------------------------------------------------------
set(CPACK_DEBIAN_PACKAGE_NAME "tovrane")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOVRANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The Depends line comes from the ELF files (libc6 (>= ...)); nothing else.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# shlibs for packages built against this one, and the ldconfig trigger.
# (CPack also writes ldconfig calls into postinst and postrm; redundant
# with the trigger, and harmless.)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/shlibs.in
  ${PROJECT_BINARY_DIR}/debian/shlibs @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${PROJECT_BINARY_DIR}/debian/shlibs"
  "${PROJECT_SOURCE_DIR}/cmake/debian/triggers")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Files only the .deb carries (cmake/CPackProjectConfig.cmake adds the
# component for DEB): copyright, changelog.Debian.gz.
find_program(TOVRANE_GZIP gzip)
mark_as_advanced(TOVRANE_GZIP)
if(TOVRANE_GZIP)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
  execute_process(
    COMMAND ${TOVRANE_GZIP} -9nc ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
    OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
    COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovrane
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovrane
  RENAME copyright
  COMPONENT debian EXCLUDE_FROM_ALL)

include(CPack)

cpack_add_component(runtime
  DISPLAY_NAME "Library"
  DESCRIPTION "The shared library libTovrane.so.1 and the host tovrane-rate"
  REQUIRED)
cpack_add_component(development
  DISPLAY_NAME "Development files"
  DESCRIPTION "tovrane.h, the libTovrane.so link, CMake package and tovrane.pc"
  DEPENDS runtime)
