if(QUINTARO_EXPECT_32BIT AND NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(FATAL_ERROR "the 32-bit toolchain compiles 64-bit code: keep -m32 -march=i686 in CMAKE_C_FLAGS and CMAKE_CXX_FLAGS")
endif()

# GoogleTest: the host tree uses Debian's build; the Windows tree builds it from
# Debian's sources with the cross compiler.
if(WIN32)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

# Windows tests share one wine prefix, one wineserver and one X server for the
# whole run: the fixture starts them and stops them at the end.
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUINTARO_WINE_ARCH win64)
  else()
    set(QUINTARO_WINE_ARCH win32)
  endif()
  add_test(NAME wine.start COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-env start ${CMAKE_BINARY_DIR} ${QUINTARO_WINE_ARCH})
  add_test(NAME wine.stop COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-env stop ${CMAKE_BINARY_DIR})
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
endif()

# quintaro_test(NAME target [ARGS ...] [TIMEOUT s] [MEDIA])
# One CTest entry per test program. MEDIA marks tests that need the corpus.
function(quintaro_test name target)
  cmake_parse_arguments(T "MEDIA" "TIMEOUT" "ARGS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${target} ${T_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QUINTARO_MEDIA=${QUINTARO_MEDIA_DIR};QUINTARO_SOURCE=${CMAKE_SOURCE_DIR};QUINTARO_BUILD=${CMAKE_BINARY_DIR}")
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77
      SKIP_REGULAR_EXPRESSION "this machine cannot run 32-bit programs")
  endif()
  if(T_MEDIA)
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED media)
  endif()
endfunction()

# The corpus is made once per build tree, before the tests that need it.
add_test(NAME media.make COMMAND ${CMAKE_SOURCE_DIR}/tools/make-test-media ${QUINTARO_MEDIA_DIR})
set_tests_properties(media.make PROPERTIES FIXTURES_SETUP media TIMEOUT 900)

# quintaro_gtest(name SOURCES ... LIBS ... [MEDIA] [TIMEOUT s])
function(quintaro_gtest name)
  cmake_parse_arguments(G "MEDIA" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${G_SOURCES})
  target_link_libraries(${name} PRIVATE ${G_LIBS} GTest::gtest GTest::gtest_main)
  set(extra)
  if(G_MEDIA)
    list(APPEND extra MEDIA)
  endif()
  if(G_TIMEOUT)
    list(APPEND extra TIMEOUT ${G_TIMEOUT})
  endif()
  quintaro_test(${name} ${name} ${extra})
endfunction()
