# Read by cpack once per generator: settings that differ between the .deb
# and the .tar.gz.
if(CPACK_GENERATOR STREQUAL "DEB")
  # The .deb lives under /usr and adds the Debian-only files (copyright,
  # changelog.Debian.gz, lintian overrides).
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  # One package of all components, the Debian-only one included.
  list(APPEND CPACK_COMPONENTS_ALL debian)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
else()
  # The .tar.gz unpacks to a prefix of its own: bin/, include/, lib/, share/.
  set(CPACK_PACKAGING_INSTALL_PREFIX "/")
endif()
