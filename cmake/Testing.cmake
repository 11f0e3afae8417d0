include(CTest)
find_package(GTest REQUIRED)
include(GoogleTest)

# Threading tests are the ones the thread-sanitizer pass builds and runs; this
# target collects them (and what they start) so that pass builds nothing else.
add_custom_target(sb_threading_tests)

# sb_add_test(NAME SOURCES a.cpp b.cpp LIBS x y [THREADING] [DEPENDS target...])
#   One GoogleTest executable; every TEST in it becomes its own CTest case, so
#   ctest -j spreads them over the cores. THREADING puts it in the
#   thread-sanitizer pass; DEPENDS names programs or modules the test starts.
#   WHOLE registers the executable as one CTest case, for tests that share
#   something costly to start (one office for all of them). FIXTURES names
#   ctest fixtures the cases need first (debian_drawings: the corpus fetched).
#   The main is the harness's (tests/support/src/test_main.cpp): a sanitizer
#   report of any process the test starts, servers included, fails the test.
function(sb_add_test name)
  cmake_parse_arguments(T "THREADING;WHOLE" "TIMEOUT" "SOURCES;LIBS;DEPENDS;LABELS;FIXTURES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} sb_test_support sb_test_main GTest::gmock)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set(labels ${T_LABELS})
  if(T_THREADING)
    list(APPEND labels threading)
    add_dependencies(sb_threading_tests ${name})
    if(T_DEPENDS)
      add_dependencies(sb_threading_tests ${T_DEPENDS})
    endif()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # One variable per property: gtest_discover_tests flattens a list value, so
  # "A=..;B=.." would reach ctest as two values and lose the second.
  set(props TIMEOUT ${T_TIMEOUT}
            ENVIRONMENT "SB_BUILD_BIN=${CMAKE_BINARY_DIR}/bin"
            ENVIRONMENT_MODIFICATION "SB_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}")
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  if(T_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if(T_WHOLE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  endif()
endfunction()
