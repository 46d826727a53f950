# The prefixes a Windows build's tests run their programs in under Wine
# (cmake/wine-pool.sh, cmake/wine-run.sh --pool=TOVRANE_WINE_POOL): made and
# started by the fixture test wine_pool_start before every other test,
# stopped by wine_pool_stop after the last. Every test of a directory is
# tied to the fixture by tovrane_tests_need_wine(), at the end of its
# CMakeLists.txt (set_tests_properties reaches only its own directory's).
include_guard(GLOBAL)

if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR AND TOVRANE_WINE_POOL)
  set(tovrane_wine_pool_fixture ON)
  set(TOVRANE_WINE_PREFIXES 10 CACHE STRING
    "Prefixes in the Wine pool: at least the Windows test presets' jobs, one program a prefix at a time")
  add_test(NAME wine_pool_start
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/wine-pool.sh start ${TOVRANE_WINE_POOL} ${TOVRANE_WINE_PREFIXES})
  add_test(NAME wine_pool_stop COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/wine-pool.sh stop ${TOVRANE_WINE_POOL})
  set_tests_properties(wine_pool_start PROPERTIES FIXTURES_SETUP wine_pool LABELS wine)
  set_tests_properties(wine_pool_stop PROPERTIES FIXTURES_CLEANUP wine_pool LABELS wine)
endif()

function(tovrane_tests_need_wine)
  if(NOT tovrane_wine_pool_fixture)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests wine_pool_start wine_pool_stop)
  if(tests)
    set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine_pool)
  endif()
endfunction()
