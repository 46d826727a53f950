# Read by cpack once per generator: settings that differ between the .deb
# packages and the .tar.gz.
if(CPACK_GENERATOR STREQUAL "DEB")
  # Three packages under /usr, one per component group (cmake/packaging.cmake),
  # each with its Debian-only files (copyright, changelog.Debian.gz).
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  list(APPEND CPACK_COMPONENTS_ALL ${CPACK_TOVRANE_DEBIAN_COMPONENTS})
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  # Each package's description starts with its own summary line.
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
else()
  # The .tar.gz unpacks to a prefix of its own: bin/, include/, lib/, share/.
  set(CPACK_PACKAGING_INSTALL_PREFIX "/")
endif()
