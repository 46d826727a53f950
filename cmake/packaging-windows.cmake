# CPack for a Windows build: one ZIP per target with what a Windows host
# needs to load or link the module.
#
#   cmake --build --preset windows-x86
#   cpack --config build/windows-x86/CPackConfig.cmake   # Tovrane-1.0.0-win32.zip
#
#   Tovrane-<version>-win32/          (win64 for the x64 build)
#     bin/Tovrane.dll
#     lib/libTovrane.dll.a  lib/Tovrane.lib  lib/Tovrane.def
#     include/tovrane.h
#     README.md
#
# Only the `windows_package` component goes into the ZIP. Included from
# cmake/Windows.cmake for a top-level MinGW build; the Linux packages are
# made elsewhere and are not configured for WIN32.
include_guard(GLOBAL)

install(TARGETS Tovrane
  RUNTIME DESTINATION bin COMPONENT windows_package
  ARCHIVE DESTINATION lib COMPONENT windows_package)
install(FILES ${TOVRANE_MSVC_IMPORT_LIBRARY} ${TOVRANE_PUBLIC_DEF}
  DESTINATION lib COMPONENT windows_package)
install(FILES ${PROJECT_SOURCE_DIR}/include/tovrane.h
  DESTINATION include COMPONENT windows_package)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION . COMPONENT windows_package)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_SYSTEM_NAME win32)
endif()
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
