# The Python package's build requirements: a Python 3 with numpy (and its
# headers for extension modules), and pybind11. Decides the default of
# TOVRANE_BUILD_PYTHON: on where all of them are found.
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

if(CMAKE_CROSSCOMPILING OR TOVRANE_SANITIZED)
  # A cross build's extension cannot load into this machine's Python, nor
  # a sanitized one into an interpreter started without the sanitizer.
  set(tovrane_python_found OFF)
else()
  find_package(Python3 COMPONENTS Interpreter Development.Module NumPy)
  if(Python3_FOUND AND Python3_Development.Module_FOUND AND Python3_NumPy_FOUND)
    find_package(pybind11 2.6 CONFIG QUIET)
  endif()
  if(pybind11_FOUND)
    set(tovrane_python_found ON)
  else()
    set(tovrane_python_found OFF)
  endif()
endif()
option(TOVRANE_BUILD_PYTHON "Build the Python package tovrane (needs Python 3 with numpy, and pybind11)"
  ${tovrane_python_found})
if(TOVRANE_BUILD_PYTHON AND NOT tovrane_python_found)
  message(FATAL_ERROR "TOVRANE_BUILD_PYTHON is on, but no Python 3 with numpy and its headers, or no pybind11, "
    "was found (Debian: python3-dev python3-numpy python3-pybind11; -DPython3_EXECUTABLE=... names the interpreter)")
endif()
if(NOT TOVRANE_BUILD_PYTHON)
  message(STATUS "The Python package is not built (no Python 3 with numpy and pybind11 found, or turned off)")
endif()
