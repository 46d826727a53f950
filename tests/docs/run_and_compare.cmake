# Runs a program and compares its standard output with a file, line by line.
#   cmake -DEXPECTED=<file> -P run_and_compare.cmake -- <program> [args...]
# Used for the documentation snippets, whose output must not drift.
set(command "")
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
if(NOT command OR NOT EXPECTED)
  message(FATAL_ERROR "usage: cmake -DEXPECTED=<file> -P run_and_compare.cmake -- <program> [args...]")
endif()

execute_process(COMMAND ${command}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${command} exited with ${result}\n${output}${errors}")
endif()
file(READ "${EXPECTED}" expected)
string(REPLACE "\r\n" "\n" output "${output}")
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${command}: output differs from ${EXPECTED}\n"
    "--- got:\n${output}--- expected:\n${expected}")
endif()
message(STATUS "output matches ${EXPECTED}")
