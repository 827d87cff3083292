# Registers the cases of a GoogleTest suite with CTest. By default each case is one CTest test, run
# in a process of its own, so a failure names its case. With KORVANE_TEST_SHARDS above zero the
# suite runs instead as that many processes, each taking every n-th case (GoogleTest's sharding):
# under AddressSanitizer starting one of the large test programs costs about a second of CPU time,
# more than most cases take, and a process per case would cost the sanitizer run several times
# what its cases do. The cases do not rely on having a process to themselves. A shard prints only
# the cases that fail; one case of a sharded build runs as <program> --gtest_filter=<suite>.<case>.

set(KORVANE_TEST_SHARDS 0 CACHE STRING "Processes per test suite (0: one process per test case)")

# korvane_add_suite_tests(<test program> <label> [<cost>]): cost is what one shard takes beside
# the others' (default 1), so that a parallel run starts the longest shards first.
function(korvane_add_suite_tests target label)
  set(cost 1)
  if(ARGC GREATER 2)
    set(cost ${ARGV2})
  endif()
  if(KORVANE_TEST_SHARDS GREATER 0)
    math(EXPR last "${KORVANE_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      set(name "${target}.shard-${shard}-of-${KORVANE_TEST_SHARDS}")
      add_test(NAME ${name} COMMAND ${target})
      set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 1800 COST ${cost}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${KORVANE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};GTEST_BRIEF=1")
    endforeach()
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label} TIMEOUT 300)
  endif()
endfunction()
