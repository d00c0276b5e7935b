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
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 COST 1000)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)
endif()

# quintaro_test(NAME target [ARGS ...] [TIMEOUT s] [COST c] [MEDIA] [GTEST])
# One CTest entry per test program. MEDIA marks tests that need the corpus.
# GTEST (implied by a --gtest_ argument) runs the program through
# tools/gtest-run, which passes it only when GoogleTest's summary shows its
# cases ran. COST orders the start (the longest first, so the slowest
# program does not start last): about the program's seconds on a loaded
# machine for the long ones, 10 for the rest.
function(quintaro_test name target)
  cmake_parse_arguments(T "MEDIA;GTEST" "TIMEOUT;COST" "ARGS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_COST)
    set(T_COST 10)
  endif()
  # A host test's time is all processor time (sanitizers, qemu-i386), which
  # a machine busy with the other trees' tests and fuzzing side by side
  # stretches several times over: its bound guards against a hang only.
  if(NOT WIN32)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  if(T_ARGS MATCHES "--gtest_")
    set(T_GTEST ON)
  endif()
  if(T_GTEST)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tools/gtest-run ${CMAKE_CROSSCOMPILING_EMULATOR}
      $<TARGET_FILE:${target}> ${T_ARGS})
  else()
    add_test(NAME ${name} COMMAND ${target} ${T_ARGS})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_COST}
    ENVIRONMENT "QUINTARO_MEDIA=${QUINTARO_MEDIA_DIR};QUINTARO_SOURCE=${CMAKE_SOURCE_DIR};QUINTARO_BUILD=${CMAKE_BINARY_DIR}")
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77
      SKIP_REGULAR_EXPRESSION "this machine cannot run 32-bit programs")
    # wine-run ends the program before CTest would end wine-run, so what the
    # program printed until then is shown (wine-run keeps it in files).
    math(EXPR wine_timeout "${T_TIMEOUT} - 20")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QUINTARO_TEST_TIMEOUT=${wine_timeout}")
  endif()
  if(T_MEDIA)
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED media)
  endif()
endfunction()

# quintaro_own_wine_prefix(NAME test...)
# The tests run in a Wine prefix, server and X display of their own (under
# the tree, in wine-NAME), started and stopped by a fixture of their own:
# programs that read the screen meet no other test's windows there, and
# their registrations and single-instance objects are their own.
function(quintaro_own_wine_prefix name)
  if(NOT WIN32)
    return()
  endif()
  set(tree ${CMAKE_BINARY_DIR}/wine-${name})
  if(NOT TEST wine.${name}.start)
    add_test(NAME wine.${name}.start COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-env start ${tree} ${QUINTARO_WINE_ARCH})
    add_test(NAME wine.${name}.stop COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-env stop ${tree})
    set_tests_properties(wine.${name}.start PROPERTIES FIXTURES_SETUP wine_${name} TIMEOUT 300 COST 1000)
    set_tests_properties(wine.${name}.stop PROPERTIES FIXTURES_CLEANUP wine_${name} TIMEOUT 120)
  endif()
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_${name})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QUINTARO_WINE_TREE=${tree}")
  endforeach()
endfunction()

# The corpus is made once per build tree, before the tests that need it.
add_test(NAME media.make COMMAND ${CMAKE_SOURCE_DIR}/tools/make-test-media ${QUINTARO_MEDIA_DIR})
set_tests_properties(media.make PROPERTIES FIXTURES_SETUP media TIMEOUT 900)

# quintaro_gtest(name SOURCES ... LIBS ... [MEDIA] [TIMEOUT s] [COST c]
#                [PARTS label=filter ...])
# PARTS: the cases a filter selects run as a CTest test of their own,
# name.label (beside the rest, as name), so a long program runs on several
# processors and a part can take locks the rest does not need.
function(quintaro_gtest name)
  cmake_parse_arguments(G "MEDIA" "TIMEOUT;COST" "SOURCES;LIBS;PARTS" ${ARGN})
  add_executable(${name} ${G_SOURCES})
  target_link_libraries(${name} PRIVATE ${G_LIBS} GTest::gtest GTest::gtest_main)
  set(extra GTEST)
  if(G_MEDIA)
    list(APPEND extra MEDIA)
  endif()
  if(G_TIMEOUT)
    list(APPEND extra TIMEOUT ${G_TIMEOUT})
  endif()
  set(rest)
  foreach(part IN LISTS G_PARTS)
    string(REGEX MATCH "^([^=]+)=(.+)$" ok "${part}")
    if(NOT ok)
      message(FATAL_ERROR "quintaro_gtest(${name}): PARTS wants label=filter, not ${part}")
    endif()
    quintaro_test(${name}.${CMAKE_MATCH_1} ${name} ${extra} ARGS --gtest_filter=${CMAKE_MATCH_2})
    string(REPLACE ":" ";" filters "${CMAKE_MATCH_2}")
    list(APPEND rest ${filters})
  endforeach()
  if(G_COST)
    list(APPEND extra COST ${G_COST})
  endif()
  if(rest)
    string(REPLACE ";" ":" rest "${rest}")
    quintaro_test(${name} ${name} ${extra} ARGS --gtest_filter=-${rest})
  else()
    quintaro_test(${name} ${name} ${extra})
  endif()
endfunction()

# quintaro_registry(READ|WRITE test...)
# The filters' registrations in a tree's prefix: tests that only register
# (the same values) run side by side, a test that unregisters
# or moves a registration runs alone among them. Readers take one of a few
# slots, writers all of them.
set(QUINTARO_REGISTRY_SLOTS 6)
function(quintaro_registry mode)
  foreach(test IN LISTS ARGN)
    if(mode STREQUAL "WRITE")
      set(locks)
      foreach(i RANGE 1 ${QUINTARO_REGISTRY_SLOTS})
        list(APPEND locks dshow_registry_${i})
      endforeach()
    elseif(mode STREQUAL "READ")
      get_property(readers GLOBAL PROPERTY quintaro_registry_readers)
      if(NOT readers)
        set(readers 0)
      endif()
      math(EXPR slot "${readers} % ${QUINTARO_REGISTRY_SLOTS} + 1")
      math(EXPR readers "${readers} + 1")
      set_property(GLOBAL PROPERTY quintaro_registry_readers ${readers})
      set(locks dshow_registry_${slot})
    else()
      message(FATAL_ERROR "quintaro_registry: READ or WRITE, not ${mode}")
    endif()
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK ${locks})
  endforeach()
endfunction()
