# The warning flags of the project's own code (library, loader users, tool),
# in one place. TOVRANE_WARNINGS_AS_ERRORS turns them into errors (CI).
include_guard(GLOBAL)

option(TOVRANE_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(tovrane_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
    if(TOVRANE_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()
