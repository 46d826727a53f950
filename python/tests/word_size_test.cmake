# The Python package is built only for an interpreter of the build's word
# size (cmake/Python.cmake). With this build's 64-bit interpreter and its
# compilers: configured for 32-bit code (a plain -m32 build) the package is
# off, saying why, and TOVRANE_BUILD_PYTHON=ON is refused with that reason;
# configured as this build is, it is on. Where the compiler cannot make
# 32-bit code (no g++-multilib) the test says "skipped:".
#
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<dir> -DPYTHON=<python3> -DGENERATOR=<generator>
#         -DMAKE_PROGRAM=<ninja> -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> -P word_size_test.cmake
file(REMOVE_RECURSE "${WORK_DIR}")

# Configures the project of word_size/ in WORK_DIR/NAME with the given flags; sets out and status.
function(configure name flags)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/python/tests/word_size" -B "${WORK_DIR}/${name}" -G "${GENERATOR}"
            "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_C_COMPILER=${C_COMPILER}"
            "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_C_FLAGS=${flags}" "-DCMAKE_CXX_FLAGS=${flags}"
            "-DPython3_EXECUTABLE=${PYTHON}" "-DTOVRANE_SOURCE_DIR=${SOURCE_DIR}" ${ARGN}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  set(out "${output}${errors}" PARENT_SCOPE)
  set(status "${result}" PARENT_SCOPE)
endfunction()

# text in the output, whose lines CMake's error messages break at other places.
function(expect text)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  string(FIND "${flat}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${text}\" in the configure's output:\n${out}")
  endif()
endfunction()

configure(native "")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the project as this build is configured failed:\n${out}")
endif()
expect("TOVRANE_BUILD_PYTHON=ON")

configure(m32 "-m32")
if(NOT status EQUAL 0 AND out MATCHES "is not able to compile a simple test program")
  message("skipped: the compiler makes no 32-bit code here (Debian: g++-multilib)")
  return()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a plain -m32 configure failed:\n${out}")
endif()
set(reason "${PYTHON} is a 64-bit interpreter and this build's code is 32-bit, so the interpreter could not load its extension (-DPython3_EXECUTABLE=... names one of the build's word size)")
expect("TOVRANE_BUILD_PYTHON=OFF")
expect("The Python package is not built: ${reason}")

configure(m32-on "-m32" -DTOVRANE_BUILD_PYTHON=ON)
if(status EQUAL 0)
  message(FATAL_ERROR "-m32 with TOVRANE_BUILD_PYTHON=ON was configured:\n${out}")
endif()
expect("TOVRANE_BUILD_PYTHON is on, but ${reason}")
file(REMOVE_RECURSE "${WORK_DIR}")
