# Tovrane.dll: the Windows module, built with MinGW-w64.
#
#   Tovrane.dll        exactly six exports, cdecl; imports KERNEL32 and msvcrt only
#                      (exp and pow are MinGW-w64's own x87 code, linked in)
#   libTovrane.dll.a   MinGW import library (C++ callers reach the overload
#                      through its decorated export)
#   Tovrane.lib        import library for the platform's own toolchain
#   Tovrane.def        the export list, shipped beside them
#
# Included from the top-level CMakeLists.txt after the Tovrane target exists.
include_guard(GLOBAL)
if(NOT WIN32)
  return()
endif()

# Names as the export table lists them. The four-parameter CalculatePhe is
# exported under the decoration the platform's C++ compiler gives
# double CalculatePhe(double, double, double, double) (the same on x86 and
# x64); GCC's own decoration of it must not be exported.
set(TOVRANE_PLAIN_EXPORTS CalculateCOP CalculatePe CalculatePhe GetAirCp GetAirRho)
set(TOVRANE_OVERLOAD_EXPORT "?CalculatePhe@@YANNNNN@Z")
set(TOVRANE_OVERLOAD_GCC_SYMBOL "_Z12CalculatePhedddd")

set_target_properties(Tovrane PROPERTIES PREFIX "" OUTPUT_NAME Tovrane)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TOVRANE_PE_ARCH x64)
  set(tovrane_llvm_machine i386:x86-64)
else()
  set(TOVRANE_PE_ARCH x86)
  set(tovrane_llvm_machine i386)
endif()

# --- Version resource ---------------------------------------------------------
enable_language(RC)
configure_file(${PROJECT_SOURCE_DIR}/src/tovrane.rc.in ${PROJECT_BINARY_DIR}/tovrane.rc @ONLY)
target_sources(Tovrane PRIVATE ${PROJECT_BINARY_DIR}/tovrane.rc)

if(NOT MINGW)
  return()
endif()

# Every program of the build (tovrane-rate, the tests) is linked statically
# against libstdc++, libgcc and winpthread, so that Tovrane.dll is the only
# DLL it needs beside it.
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-static>)

# --- Export lists ---------------------------------------------------------------
# Written only when changed. The text goes in as one @ONLY value, which is
# not scanned again, so the '@' signs of the decorated name stay as they are.
function(tovrane_write_def path text)
  file(CONFIGURE OUTPUT ${path} CONTENT "@text@" @ONLY)
endfunction()

list(JOIN TOVRANE_PLAIN_EXPORTS "\n  " tovrane_plain_lines)
# The public list: what the DLL exports, in the form every .def reader takes
# (Microsoft's lib /def, llvm-dlltool).
set(TOVRANE_PUBLIC_DEF ${PROJECT_BINARY_DIR}/Tovrane.def)
tovrane_write_def(${TOVRANE_PUBLIC_DEF}
"LIBRARY Tovrane.dll
EXPORTS
  ${tovrane_plain_lines}
  ${TOVRANE_OVERLOAD_EXPORT}
")
# For MinGW's linker: the overload's export name bound to GCC's symbol.
set(tovrane_link_def ${PROJECT_BINARY_DIR}/tovrane-link.def)
tovrane_write_def(${tovrane_link_def}
"LIBRARY Tovrane.dll
EXPORTS
  ${tovrane_plain_lines}
  ${TOVRANE_OVERLOAD_EXPORT} = ${TOVRANE_OVERLOAD_GCC_SYMBOL}
")
# For dlltool: GCC's symbol in the import library, imported by the
# decorated name, so MinGW C++ callers of the overload link and load.
set(tovrane_implib_def ${PROJECT_BINARY_DIR}/tovrane-mingw-implib.def)
tovrane_write_def(${tovrane_implib_def}
"LIBRARY Tovrane.dll
EXPORTS
  ${tovrane_plain_lines}
  ${TOVRANE_OVERLOAD_GCC_SYMBOL} == ${TOVRANE_OVERLOAD_EXPORT}
")

# The .def is the whole export list: no dllexport markers in the objects
# (they would export GCC's symbol as well).
target_compile_definitions(Tovrane PRIVATE TOVRANE_EXPORTS_FROM_DEF_FILE)

# --- Linking: no runtime DLLs of GCC, hardened PE header ------------------------
# Linked by the C driver, as on Linux: no libstdc++ (and a static one,
# should C++ linking ever be used); libgcc statically; no winpthread. The
# entry point stays the C runtime's DllMainCRTStartup.
set_target_properties(Tovrane PROPERTIES LINKER_LANGUAGE C)
target_link_options(Tovrane PRIVATE
  ${tovrane_link_def}
  -static-libgcc
  -static-libstdc++
  -Wl,--dynamicbase
  -Wl,--nxcompat
  $<$<EQUAL:${CMAKE_SIZEOF_VOID_P},8>:-Wl,--high-entropy-va>)
set_property(TARGET Tovrane APPEND PROPERTY LINK_DEPENDS ${tovrane_link_def})

# --- Import libraries -------------------------------------------------------------
if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES ${CMAKE_C_COMPILER_TARGET}-dlltool dlltool REQUIRED)
endif()
find_program(TOVRANE_LLVM_DLLTOOL
  NAMES llvm-dlltool llvm-dlltool-19 llvm-dlltool-18 llvm-dlltool-17 llvm-dlltool-16
        llvm-dlltool-15 llvm-dlltool-14
  DOC "llvm-dlltool, which writes the Microsoft-style Tovrane.lib (Debian: llvm)")
if(NOT TOVRANE_LLVM_DLLTOOL)
  message(FATAL_ERROR "llvm-dlltool not found: it makes Tovrane.lib. Install LLVM (Debian: llvm) "
                      "or set TOVRANE_LLVM_DLLTOOL.")
endif()

# The linker writes an import library of its own from the link .def; it is
# replaced by dlltool's, which the programs linked against Tovrane then use.
set(TOVRANE_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/Tovrane.lib)
add_custom_command(TARGET Tovrane POST_BUILD
  COMMAND ${CMAKE_DLLTOOL} --input-def ${tovrane_implib_def} --dllname Tovrane.dll
          --output-lib $<TARGET_LINKER_FILE:Tovrane>
  COMMAND ${TOVRANE_LLVM_DLLTOOL} -m ${tovrane_llvm_machine} -d ${TOVRANE_PUBLIC_DEF}
          -D Tovrane.dll -l ${TOVRANE_MSVC_IMPORT_LIBRARY}
  BYPRODUCTS ${TOVRANE_MSVC_IMPORT_LIBRARY}
  COMMENT "Import libraries libTovrane.dll.a (dlltool) and Tovrane.lib (llvm-dlltool)"
  VERBATIM)

if(PROJECT_IS_TOP_LEVEL)
  # At the end of the top-level directory, when tovrane-rate exists too.
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
    CALL include ${PROJECT_SOURCE_DIR}/cmake/packaging-windows.cmake)
endif()
