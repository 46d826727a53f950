# CPack: a relocatable .tar.gz of the install tree, and a Debian package
# per component, as Debian users expect a library to come:
#
#   libtovrane1      the runtime library libTovrane.so.1     (component runtime)
#   libtovrane-dev   tovrane.h, tovrane_module.h, libTovrane.so, CMake
#                    package, tovrane.pc; depends on libtovrane1 (development)
#   tovrane-rate     the tool; loads libTovrane.so.1 at run time, so it
#                    depends on libtovrane1                   (tools)
#   python3-tovrane  the Python package tovrane, when it is built; loads
#                    libTovrane.so.1 too, and needs numpy     (python)
#
#   cmake --workflow --preset package    # configured for /usr: multiarch libdir
#   cpack --preset package               # both generators, into build/package
#
# Binaries are stripped (CPACK_STRIP_FILES); no debug package is made. The
# C library dependency of each package is worked out by dpkg-shlibdeps.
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
The library, its development files and the tool tovrane-rate, which rates
measurement logs with it, come as separate packages.")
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

set(CPACK_COMPONENTS_ALL runtime development tools)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

# --- Debian ------------------------------------------------------------------
# One package per component group; the Debian-only files of each package
# (copyright, changelog.Debian.gz in /usr/share/doc/<package>) are components
# of their own, so that neither the .tar.gz nor `cmake --install` gets them.
set(CPACK_DEBIAN_PACKAGE_NAME "tovrane")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOVRANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(tovrane_deb_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(tovrane_deb_library "libtovrane${PROJECT_VERSION_MAJOR}")

set(tovrane_deb_groups library development tool)
if(NOT TARGET tovrane-rate)
  # A build without the tool (TOVRANE_BUILD_TOOLS=OFF) makes no empty
  # tovrane-rate package: the archive and the .deb packages leave it out.
  message(STATUS "TOVRANE_BUILD_TOOLS is off: no tovrane-rate in the packages")
  set(tovrane_deb_groups library development)
  set(CPACK_COMPONENTS_ALL runtime development)
endif()
if(TARGET _tovrane)
  list(APPEND tovrane_deb_groups python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(tovrane_deb_library_package ${tovrane_deb_library})
set(tovrane_deb_library_component runtime)
set(tovrane_deb_library_section libs)
set(tovrane_deb_library_summary "heat-pump rating library: moist-air density, heat power, COP")
set(tovrane_deb_development_package libtovrane-dev)
set(tovrane_deb_development_component development)
set(tovrane_deb_development_section libdevel)
set(tovrane_deb_development_summary "heat-pump rating library: development files")
set(tovrane_deb_tool_package tovrane-rate)
set(tovrane_deb_tool_component tools)
set(tovrane_deb_tool_section science)
set(tovrane_deb_tool_summary "rate heat-pump operating points and measurement logs")

set(tovrane_deb_python_package python3-tovrane)
set(tovrane_deb_python_component python)
set(tovrane_deb_python_section python)
set(tovrane_deb_python_summary "heat-pump rating library: Python 3 package")
set(tovrane_deb_python_text "The Python package tovrane: the library's six functions over numpy arrays,\nand measurement logs rated by tovrane-rate's own code into pandas.")

set(tovrane_deb_library_text "This package holds the shared library libTovrane.so.1.")
set(tovrane_deb_development_text "This package holds the C/C++ header tovrane.h, the run-time loader header\ntovrane_module.h, the link libTovrane.so, a CMake package and tovrane.pc.")
set(tovrane_deb_tool_text "tovrane-rate loads the library at run time, as a host application does,\nand rates one operating point or every row of a CSV measurement log.")

set(tovrane_deb_doc ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${tovrane_deb_doc})
find_program(TOVRANE_GZIP gzip)
mark_as_advanced(TOVRANE_GZIP)
if(TOVRANE_GZIP)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
  execute_process(
    COMMAND ${TOVRANE_GZIP} -9nc ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
    OUTPUT_FILE ${tovrane_deb_doc}/changelog.Debian.gz
    COMMAND_ERROR_IS_FATAL ANY)
endif()

# The Debian-only components, for cmake/CPackProjectConfig.cmake.
list(TRANSFORM tovrane_deb_groups PREPEND debian_ OUTPUT_VARIABLE CPACK_TOVRANE_DEBIAN_COMPONENTS)
foreach(group IN LISTS tovrane_deb_groups)
  set(package ${tovrane_deb_${group}_package})
  string(TOUPPER ${group} GROUP)
  set(CPACK_DEBIAN_${GROUP}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${GROUP}_PACKAGE_SECTION ${tovrane_deb_${group}_section})
  # The first line is the package's own summary (CPackProjectConfig.cmake
  # keeps CPack from putting the common one in front).
  set(CPACK_DEBIAN_${GROUP}_DESCRIPTION
    "${tovrane_deb_${group}_summary}\n${CPACK_PACKAGE_DESCRIPTION}\n\n${tovrane_deb_${group}_text}")
  if(TOVRANE_GZIP)
    install(FILES ${tovrane_deb_doc}/changelog.Debian.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
      COMPONENT debian_${group} EXCLUDE_FROM_ALL)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    RENAME copyright
    COMPONENT debian_${group} EXCLUDE_FROM_ALL)
endforeach()

# The development files and the tool need the very library they were built
# with; the tool loads it by name, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${tovrane_deb_library} (= ${tovrane_deb_version})")
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${tovrane_deb_library} (= ${tovrane_deb_version})")
if(TARGET _tovrane)
  # The extension is built for this one Python 3 version (its ABI tag).
  math(EXPR tovrane_python_next "${Python3_VERSION_MINOR} + 1")
  set(tovrane_deb_python
    "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${tovrane_python_next})")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${tovrane_deb_library} (= ${tovrane_deb_version}), ${tovrane_deb_python}, python3-numpy")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-pandas")
  # Byte-compiled on install and cleaned on removal, as Debian's Python packages are.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/cmake/debian/python/postinst"
    "${PROJECT_SOURCE_DIR}/cmake/debian/python/prerm")
endif()
# shlibs for packages built against the library, and the ldconfig trigger,
# which alone updates the linker cache when the library comes and goes.
# CPack would write a postinst and a postrm calling ldconfig as well (lintian:
# maintscript-calls-ldconfig) unless the control files name scripts of those
# names; the two names below are of files that do not exist, so the package
# has neither script (CPack adds only the control files that exist).
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/shlibs.in ${tovrane_deb_doc}/shlibs @ONLY)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
  "${tovrane_deb_doc}/shlibs"
  "${PROJECT_SOURCE_DIR}/cmake/debian/triggers"
  "${tovrane_deb_doc}/no-maintainer-scripts/postinst"
  "${tovrane_deb_doc}/no-maintainer-scripts/postrm")

include(CPack)

cpack_add_component(runtime
  DISPLAY_NAME "Library"
  DESCRIPTION "The shared library libTovrane.so.1"
  GROUP library
  REQUIRED)
cpack_add_component(development
  DISPLAY_NAME "Development files"
  DESCRIPTION "tovrane.h, tovrane_module.h, the libTovrane.so link, CMake package and tovrane.pc"
  GROUP development
  DEPENDS runtime)
if(TARGET tovrane-rate)
  cpack_add_component(tools
    DISPLAY_NAME "tovrane-rate"
    DESCRIPTION "The tool tovrane-rate"
    GROUP tool
    DEPENDS runtime)
endif()
if(TARGET _tovrane)
  cpack_add_component(python
    DISPLAY_NAME "Python package"
    DESCRIPTION "The Python package tovrane"
    GROUP python
    DEPENDS runtime)
endif()
foreach(group IN LISTS tovrane_deb_groups)
  cpack_add_component_group(${group})
  cpack_add_component(debian_${group} HIDDEN GROUP ${group})
endforeach()
