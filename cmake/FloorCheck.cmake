# The engine library stands in floors: Models, then Platform, then Infrastructure, then three rooms
# side by side, Scanners, Uninstaller and CommandLineTools. A file may include its own floor and the
# floors below it; a room may not include another room (what two rooms share belongs a floor down),
# and no floor includes the libraries and programs built on the engine. Each floor is a library
# that links only the floors below it, but a link does not see an include of a header alone, so
# every build runs this check before it compiles a floor.
#
#   cmake -DROOT=<folder of the floors> [-DSTAMP=<file>] -P FloorCheck.cmake
#
# Every .h and .cpp file below ROOT is read; a fault ends the script with an error that names each
# include that points the wrong way. With no fault, STAMP is written, so that the build runs the
# check again only when a file changed.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "FloorCheck: ROOT must name the folder of the floors")
endif()

# A room's rank is its floor's height; rooms of one height may not include one another.
set(rank_Models 0)
set(rank_Platform 1)
set(rank_Infrastructure 2)
set(rank_Scanners 3)
set(rank_Uninstaller 3)
set(rank_CommandLineTools 3)

# Why `from` may not include `to`, or nothing when it may.
function(floor_fault from to out)
  set(${out} "" PARENT_SCOPE)
  if(from STREQUAL to)
    return()
  endif()
  if(NOT DEFINED rank_${to})
    set(${out} "NimbraCore/${to} is no floor" PARENT_SCOPE)
  elseif(rank_${to} GREATER rank_${from})
    set(${out} "${from} stands below ${to}" PARENT_SCOPE)
  elseif(rank_${to} EQUAL rank_${from})
    set(${out} "${from} and ${to} are rooms apart: what both use belongs a floor down" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT files)
set(faults "")
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" from "${file}")
  if(NOT file MATCHES "/" OR NOT DEFINED rank_${from})
    string(APPEND faults "\n  ${file}: ${from} is no floor; give it a place in cmake/FloorCheck.cmake")
    continue()
  endif()
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Nimbra[A-Za-z]*/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*)[\">].*$" "\\1" included "${line}")
    if(included MATCHES "^NimbraCore/([^/]+)/")
      floor_fault(${from} "${CMAKE_MATCH_1}" fault)
    else()
      string(REGEX MATCH "^[^/]+" library "${included}")
      set(fault "the engine includes nothing of ${library}, which is built on it")
    endif()
    if(fault)
      string(APPEND faults "\n  ${file} includes ${included}: ${fault}")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that point up a floor or across to another room in ${ROOT}:${faults}")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
