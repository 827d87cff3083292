# The table of cases that run long under the sanitizers (Tests/SlowCases.txt), from the case times
# of the last sanitizer run: each test of a sharded build writes them to
# <build>/Testing/gtest/<test>.json.
#
#   cmake -D BUILD=build/asan -P cmake/SlowCases.cmake                  names what the table misses
#   cmake -D BUILD=build/asan -D WRITE=ON -P cmake/SlowCases.cmake      writes the table anew
#
# A case counts as slow when it takes more than a sixty-fourth of all cases together: the shards of
# eight processes then deal out pieces no larger than an eighth of what each of eight processes
# runs, so the last to end is at most about that much later than the others. A missing case is
# named only from twice that, so that one near the line on a busier machine does not come and go.

cmake_minimum_required(VERSION 3.25)
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(table "${root}/Tests/SlowCases.txt")
if(NOT BUILD)
  message(FATAL_ERROR "usage: cmake -D BUILD=<sanitizer build folder> [-D WRITE=ON] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
get_filename_component(BUILD "${BUILD}" ABSOLUTE)

# Oldest first, so that the newest run of a case (a case that moved from a shard to a test of its own
# appears in both files) is the one that counts.
file(GLOB reports "${BUILD}/Testing/gtest/*.json")
set(dated "")
foreach(report IN LISTS reports)
  file(TIMESTAMP "${report}" stamp "%s")
  list(APPEND dated "${stamp}|${report}")
endforeach()
list(SORT dated COMPARE NATURAL)
if(NOT dated)
  message(STATUS "No case times in ${BUILD}/Testing/gtest: run the sanitizer build's tests first.")
  return()
endif()

# Milliseconds per case in ms_<program>/<case>.
set(keys "")
foreach(entry IN LISTS dated)
  string(REGEX REPLACE "^[0-9]+\\|" "" report "${entry}")
  get_filename_component(test "${report}" NAME_WE)
  string(REGEX REPLACE "\\..*" "" program "${test}")
  file(READ "${report}" json)
  string(JSON suites ERROR_VARIABLE error GET "${json}" testsuites)
  if(error)
    continue()
  endif()
  string(JSON suiteCount LENGTH "${suites}")
  if(suiteCount EQUAL 0)
    continue()
  endif()
  math(EXPR lastSuite "${suiteCount} - 1")
  foreach(s RANGE ${lastSuite})
    string(JSON suite GET "${suites}" ${s})
    string(JSON suiteName GET "${suite}" name)
    string(JSON cases GET "${suite}" testsuite)
    string(JSON caseCount LENGTH "${cases}")
    math(EXPR lastCase "${caseCount} - 1")
    foreach(c RANGE ${lastCase})
      string(JSON case GET "${cases}" ${c})
      string(JSON caseName GET "${case}" name)
      string(JSON time GET "${case}" time)
      # "12.886s", "0.03s" or "5s"
      string(REGEX MATCH "^([0-9]+)(\\.([0-9]*))?s$" time "${time}")
      string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 fraction)
      math(EXPR ms "${CMAKE_MATCH_1} * 1000 + 1${fraction} - 1000")
      set(key "${program}/${suiteName}.${caseName}")
      list(APPEND keys "${key}")
      set(ms_${key} ${ms})
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES keys)

set(total 0)
foreach(key IN LISTS keys)
  math(EXPR total "${total} + ${ms_${key}}")
endforeach()
math(EXPR threshold "${total} / 64")

# Slow cases, longest first; and what the other cases of each program take together.
set(slow "")
set(programs "")
foreach(key IN LISTS keys)
  string(REGEX REPLACE "/.*" "" program "${key}")
  list(APPEND programs ${program})
  if(ms_${key} GREATER threshold)
    math(EXPR padded "1000000000 + ${ms_${key}}")
    list(APPEND slow "${padded}|${key}")
  else()
    math(EXPR rest_${program} "${rest_${program}} + ${ms_${key}}")
  endif()
endforeach()
list(REMOVE_DUPLICATES programs)
list(SORT programs)
list(SORT slow COMPARE NATURAL ORDER DESCENDING)

if(WRITE)
  string(CONCAT text
    "# Cases that run long under the sanitizers. In the sanitizer build (KORVANE_TEST_SHARDS) each runs\n"
    "# as a test of its own and the shards share the other cases; ctest starts the longest first. The\n"
    "# lines \"<program> * <seconds>\" give what the other cases of a program take together. Seconds of\n"
    "# one run (only their ratios matter), written by\n"
    "#   cmake -D BUILD=build/asan -D WRITE=ON -P cmake/SlowCases.cmake\n"
    "# after scripts/test; scripts/test names a slow case that is missing here.\n")
  foreach(entry IN LISTS slow)
    string(REGEX REPLACE "^[0-9]+\\|" "" key "${entry}")
    math(EXPR seconds "(${ms_${key}} + 500) / 1000")
    string(REPLACE "/" " " line "${key}")
    string(APPEND text "${line} ${seconds}\n")
  endforeach()
  foreach(program IN LISTS programs)
    if(NOT DEFINED rest_${program})
      set(rest_${program} 0)
    endif()
    math(EXPR seconds "(${rest_${program}} + 500) / 1000")
    string(APPEND text "${program} * ${seconds}\n")
  endforeach()
  file(WRITE "${table}" "${text}")
  list(LENGTH slow count)
  message(STATUS "Wrote ${table}: ${count} slow cases")
  return()
endif()

math(EXPR threshold "${threshold} * 2")
file(STRINGS "${table}" lines REGEX "^[^#]")
set(listed "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " [^ ]*$" "" line "${line}")
  string(REPLACE " " "/" line "${line}")
  list(APPEND listed "${line}")
endforeach()
set(missing "")
foreach(entry IN LISTS slow)
  string(REGEX REPLACE "^[0-9]+\\|" "" key "${entry}")
  if(NOT key IN_LIST listed AND ms_${key} GREATER threshold)
    math(EXPR seconds "(${ms_${key}} + 500) / 1000")
    string(REPLACE "/" " " line "${key}")
    list(APPEND missing "  ${line} (${seconds} s)")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n" missing)
  message(STATUS "Slow cases that Tests/SlowCases.txt does not list, so they ran inside a shard:\n${missing}\n"
                 "List them (and balance the shards again) with\n"
                 "  cmake -D BUILD=${BUILD} -D WRITE=ON -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
