# The log reader, writer and rating loop of tovrane-rate, as a library so
# that the CSV benchmark runs exactly the code the program runs. Included
# by examples/CMakeLists.txt and, when the examples are off, by bench/csv.
add_library(tovrane_rate_csv STATIC
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/csv_rating.cpp
  ${CMAKE_CURRENT_LIST_DIR}/csv_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/csv_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/csv_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rating.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summary.cpp)
target_include_directories(tovrane_rate_csv PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tovrane_rate_csv PUBLIC Tovrane::module)
target_compile_features(tovrane_rate_csv PUBLIC cxx_std_17)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tovrane_rate_csv PRIVATE -Wall -Wextra -Wpedantic)
endif()
# The host composes mass flow, sums and energies itself: one binary64
# rounding per step, as in the module (no x87 intermediates on 32-bit x86,
# no contraction), so a rated log is the same on every target.
tovrane_strict_math(tovrane_rate_csv)
