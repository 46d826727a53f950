# The floating-point rules of the library, in one place.
#
# Every operation must be one binary64 rounding in source order. These
# options are target compile options, so CMake places them after the user's
# CMAKE_<LANG>_FLAGS and they win over -ffp-contract=fast or -march=native
# (which would otherwise allow FMA contraction). -ffast-math cannot be undone
# by a later flag; src/strict_fp.h refuses it with an #error instead.
include_guard(GLOBAL)

function(tovrane_strict_math target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -ffp-contract=off)
    # 32-bit x86 defaults to x87 arithmetic with 80-bit intermediates.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86|AMD64|x86_64|amd64)$")
      target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
    endif()
  elseif(MSVC)
    target_compile_options(${target} PRIVATE /fp:precise /fp:contract-)
  endif()
endfunction()
