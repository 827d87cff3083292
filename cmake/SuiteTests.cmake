# Registers the cases of a GoogleTest suite with CTest. By default each case is one CTest test, run
# in a process of its own, so a failure names its case. With KORVANE_TEST_SHARDS above zero the
# suite runs instead as that many processes, each taking every n-th case (GoogleTest's sharding):
# under AddressSanitizer starting one of the large test programs costs about a second of CPU time,
# more than most cases take, and a process per case would cost the sanitizer run several times
# what its cases do. The cases do not rely on having a process to themselves. A shard prints only
# the cases that fail; one case of a sharded build runs as <program> --gtest_filter=<suite>.<case>.
#
# Dealt out by number, a few cases that each take a minute (the screen galleries) would land in the
# same shard by chance and keep the whole run waiting for it. So the cases Tests/SlowCases.txt lists
# run as tests of their own, the shards share the rest, and every test carries its expected seconds
# as its COST, which ctest uses to start the longest first. A case added later that is slow runs in
# a shard, as every case did before; the sanitizer run writes each case's time to
# <build>/Testing/gtest, and scripts/test then names the slow cases the table misses
# (cmake/SlowCases.cmake).

set(KORVANE_TEST_SHARDS 0 CACHE STRING "Processes per test suite (0: one process per test case)")
set(KORVANE_SLOW_CASES ${CMAKE_SOURCE_DIR}/Tests/SlowCases.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORVANE_SLOW_CASES})

# korvane_add_suite_tests(<test program> <label>)
function(korvane_add_suite_tests target label)
  if(NOT KORVANE_TEST_SHARDS GREATER 0)
    # A case that drives real tools (npm spends about 30 s of CPU time in one) must still end within
    # its time on a machine loaded ten times over its cores; a hung case costs this much once.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label} TIMEOUT 900)
    return()
  endif()
  set(reports ${CMAKE_BINARY_DIR}/Testing/gtest)
  file(STRINGS ${KORVANE_SLOW_CASES} entries REGEX "^${target} ")
  set(slow "")
  set(rest 0)
  foreach(entry IN LISTS entries)
    string(REPLACE " " ";" fields "${entry}")
    list(GET fields 1 case)
    list(GET fields 2 seconds)
    if(case STREQUAL "*")
      set(rest ${seconds})
      continue()
    endif()
    list(APPEND slow ${case})
    set(name "${target}.${case}")
    add_test(NAME ${name} COMMAND ${target} --gtest_filter=${case})
    set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 1800 COST ${seconds}
      ENVIRONMENT "GTEST_BRIEF=1;GTEST_OUTPUT=json:${reports}/${name}.json")
  endforeach()
  set(environment "GTEST_TOTAL_SHARDS=${KORVANE_TEST_SHARDS};GTEST_BRIEF=1")
  if(slow)
    list(JOIN slow ":" excluded)
    list(APPEND environment "GTEST_FILTER=-${excluded}")
  endif()
  math(EXPR cost "(${rest} + ${KORVANE_TEST_SHARDS} - 1) / ${KORVANE_TEST_SHARDS}")
  if(cost LESS 1)
    set(cost 1)
  endif()
  math(EXPR last "${KORVANE_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(name "${target}.shard-${shard}-of-${KORVANE_TEST_SHARDS}")
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 1800 COST ${cost}
      ENVIRONMENT "${environment};GTEST_SHARD_INDEX=${shard};GTEST_OUTPUT=json:${reports}/${name}.json")
  endforeach()
endfunction()
