# The Python package's build requirements: a Python 3 with numpy (and its
# headers for extension modules) of the build's word size, and pybind11.
# Decides the default of TOVRANE_BUILD_PYTHON: on where all of them are
# found; tovrane_python_off_reason says why it is off.
#
# The first python3 on PATH need not be the one with numpy (a pyenv or
# other interpreter before the system's): unless Python3_EXECUTABLE names
# one, the python3 programs on PATH and the system's /usr/bin/python3 are
# asked in turn, and the first that imports numpy is taken. The same
# interpreter then runs every Python test of the build.
include_guard(GLOBAL)

if(NOT DEFINED Python3_EXECUTABLE AND NOT CMAKE_CROSSCOMPILING)
  set(tovrane_python_candidates "")
  if(CMAKE_HOST_WIN32)
    set(tovrane_path_dirs "$ENV{PATH}")
  else()
    string(REPLACE ":" ";" tovrane_path_dirs "$ENV{PATH}")
  endif()
  foreach(dir IN LISTS tovrane_path_dirs)
    if(dir AND IS_ABSOLUTE "${dir}" AND EXISTS "${dir}/python3")
      list(APPEND tovrane_python_candidates "${dir}/python3")
    endif()
  endforeach()
  if(EXISTS /usr/bin/python3)
    list(APPEND tovrane_python_candidates /usr/bin/python3)
  endif()
  foreach(candidate IN LISTS tovrane_python_candidates)
    execute_process(COMMAND "${candidate}" -c "import numpy"
      RESULT_VARIABLE tovrane_numpy_status OUTPUT_QUIET ERROR_QUIET)
    if(tovrane_numpy_status EQUAL 0)
      message(STATUS "Python 3 with numpy: ${candidate} (-DPython3_EXECUTABLE=... names another)")
      set(Python3_EXECUTABLE "${candidate}" CACHE FILEPATH "The Python 3 interpreter of the package and the tests")
      break()
    endif()
  endforeach()
endif()

# Why the package is off, when it is: for the configure's message and the
# skipped python_package test.
string(CONCAT tovrane_python_off_reason "no Python 3 with numpy and its headers, or no pybind11, was found "
  "(Debian: python3-dev python3-numpy python3-pybind11; -DPython3_EXECUTABLE=... names the interpreter)")
if(CMAKE_CROSSCOMPILING OR TOVRANE_SANITIZED)
  # A cross build's extension cannot load into this machine's Python, nor
  # a sanitized one into an interpreter started without the sanitizer.
  set(tovrane_python_found OFF)
  set(tovrane_python_off_reason "a cross or sanitized build, whose extension this machine's Python could not load")
else()
  find_package(Python3 COMPONENTS Interpreter Development.Module NumPy)
  if(Python3_FOUND AND Python3_Development.Module_FOUND AND Python3_NumPy_FOUND)
    find_package(pybind11 2.6 CONFIG QUIET)
  endif()
  set(tovrane_python_found OFF)
  if(pybind11_FOUND)
    # An extension is loaded only by an interpreter of its own word size: a
    # plain -m32 build on a 64-bit system finds the system's 64-bit Python
    # and its headers, which then fail to compile (or the module to load).
    execute_process(COMMAND "${Python3_EXECUTABLE}" -c "import struct; print(struct.calcsize('P'))"
      OUTPUT_VARIABLE tovrane_python_pointer_size OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(tovrane_python_pointer_size EQUAL CMAKE_SIZEOF_VOID_P)
      set(tovrane_python_found ON)
    else()
      math(EXPR tovrane_python_bits "8 * 0${tovrane_python_pointer_size}")
      math(EXPR tovrane_build_bits "8 * ${CMAKE_SIZEOF_VOID_P}")
      string(CONCAT tovrane_python_off_reason "${Python3_EXECUTABLE} is a ${tovrane_python_bits}-bit interpreter "
        "and this build's code is ${tovrane_build_bits}-bit, so the interpreter could not load its extension "
        "(-DPython3_EXECUTABLE=... names one of the build's word size)")
    endif()
  endif()
endif()
option(TOVRANE_BUILD_PYTHON "Build the Python package tovrane (needs Python 3 with numpy, and pybind11)"
  ${tovrane_python_found})
if(TOVRANE_BUILD_PYTHON AND NOT tovrane_python_found)
  message(FATAL_ERROR "TOVRANE_BUILD_PYTHON is on, but ${tovrane_python_off_reason}")
endif()
if(NOT TOVRANE_BUILD_PYTHON)
  if(tovrane_python_found)
    set(tovrane_python_off_reason "TOVRANE_BUILD_PYTHON is off")
  endif()
  message(STATUS "The Python package is not built: ${tovrane_python_off_reason}")
endif()
