# The engine library stands in floors: Models, then Platform, then Infrastructure, then three rooms
# side by side, Scanners, Uninstaller and CommandLineTools. A file may include its own floor and the
# floors below it; a room may not include another room (what two rooms share belongs a floor down),
# and no floor includes the libraries and programs built on the engine. Each floor is a library
# that links only the floors below it, but a link does not see an include of a header alone, so
# every build runs this check before it compiles a floor.
#
#   cmake -DROOT=<folder of the floors> [-DSTAMP=<file>] -P FloorCheck.cmake
#
# Every .h and .cpp file below ROOT is read as the compiler reads its directives: lines joined where
# a backslash ends one, a byte order mark left out, comments where a space may stand, `%:` for `#`,
# include_next and import as include. A header of the engine is named from the folder above ROOT
# ("NimbraCore/Models/..."), which the check judges by its floor; a system header is named in <>.
# What the check cannot judge that way is refused as it is written, since the compiler could find
# a floor's header through it: a quoted name that is not the engine's (a quoted include is looked
# up beside the file first, so "../../Scanners/X.h" reaches a room), a name with . or .. or a whole
# path, one of a file this check does not read, an include through a macro (whose header only the
# preprocessor sees; the engine has none), and a link below ROOT (whose floor is where it leads,
# not where it stands). A line that only looks like a directive (inside a block comment or a raw
# string) is judged all the same.
# A fault ends the script with an error that names each such include; with none, STAMP is written,
# so that the build runs the check again only when a file changed.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "FloorCheck: ROOT must name the folder of the floors")
endif()
cmake_path(ABSOLUTE_PATH ROOT NORMALIZE)
string(REGEX REPLACE "/$" "" ROOT "${ROOT}")
cmake_path(GET ROOT PARENT_PATH above)
cmake_path(GET ROOT FILENAME engine)

# A room's rank is its floor's height; rooms of one height may not include one another.
set(rank_Models 0)
set(rank_Platform 1)
set(rank_Infrastructure 2)
set(rank_Scanners 3)
set(rank_Uninstaller 3)
set(rank_CommandLineTools 3)

# The pieces of a directive line. A comment may stand wherever a space may; one opened on an earlier
# line may end before the `#`, which still starts a directive then.
string(ASCII 11 12 vertical)
set(space "[ \t\r${vertical}]")
set(comment "/\\*([^*\n]|\\*+[^*/\n])*\\*+/")
set(gap "(${space}|${comment})*")
set(closing "([^*\n]|\\*+[^*/\n])*\\*+/")
set(hash "(#|%:)")

# Why `from` may not include `to`, or nothing when it may.
function(floor_fault from to out)
  set(${out} "" PARENT_SCOPE)
  if(from STREQUAL to)
    return()
  endif()
  if(NOT DEFINED rank_${to})
    set(${out} "${engine}/${to} is no floor" PARENT_SCOPE)
  elseif(rank_${to} GREATER rank_${from})
    set(${out} "${from} stands below ${to}" PARENT_SCOPE)
  elseif(rank_${to} EQUAL rank_${from})
    set(${out} "${from} and ${to} are rooms apart: what both use belongs a floor down" PARENT_SCOPE)
  endif()
endfunction()

# Why `from` may not include the file at `place` (a normalized absolute path), or nothing when it
# may; `named` is set to how a header there is written.
function(place_fault from place out named)
  cmake_path(IS_PREFIX ROOT "${place}" inside)
  if(inside)
    cmake_path(RELATIVE_PATH place BASE_DIRECTORY "${ROOT}" OUTPUT_VARIABLE relative)
    string(REGEX MATCH "^[^/]+" to "${relative}")
    floor_fault(${from} "${to}" fault)
    set(${named} "${engine}/${relative}" PARENT_SCOPE)
  else()
    cmake_path(RELATIVE_PATH place BASE_DIRECTORY "${above}" OUTPUT_VARIABLE relative)
    string(REGEX MATCH "^[^/]+" library "${relative}")
    set(fault "a file outside the engine")
    if(library MATCHES "^Nimbra")
      set(fault "the engine includes nothing of ${library}, which is built on it")
    endif()
    set(${named} "${relative}" PARENT_SCOPE)
  endif()
  set(${out} "${fault}" PARENT_SCOPE)
endfunction()

# Why the include of `name` (written in `form`, quoted or angled) in `file` of floor `from` is
# refused, or nothing when it is not.
function(include_fault file from form name out)
  set(fault "")
  set(dotted FALSE)
  if(name MATCHES "(^|/)\\.\\.?(/|$)|.//")
    set(dotted TRUE)
  endif()
  string(REGEX MATCH "^[^/]+" first "${name}")
  if(name MATCHES "^/")
    set(fault "named by a whole path: write a header of the engine from ${engine}/, a system header in <>")
  elseif(name MATCHES "^Nimbra[A-Za-z]*/")
    cmake_path(SET place NORMALIZE "${above}/${name}")
    place_fault(${from} "${place}" reached named)
    if(dotted)
      if(reached)
        set(reached " (${reached})")
      endif()
      set(fault "written with . or .., it names ${named}${reached}: write a header by its plain path")
    elseif(reached)
      set(fault "${reached}")
    elseif(NOT name MATCHES "\\.(h|cpp)$")
      set(fault "a file of a kind this check does not read (it reads .h and .cpp)")
    endif()
  elseif(form STREQUAL "quoted")
    cmake_path(GET file PARENT_PATH folder)
    cmake_path(SET place NORMALIZE "${ROOT}/${folder}/${name}")
    place_fault(${from} "${place}" reached named)
    if(reached)
      set(reached " (${reached})")
    endif()
    set(fault "a quoted name is looked up beside the file first, where this one names ${named}${reached}: \
write a header of the engine from ${engine}/, a system header in <>")
  elseif(dotted)
    set(fault "a system header is named without . or ..")
  elseif(EXISTS "${above}/${first}" OR EXISTS "${above}/../${first}")
    set(fault "this names the checkout's own files: write a header of the engine from ${engine}/")
  endif()
  set(${out} "${fault}" PARENT_SCOPE)
endfunction()

# Takes the spaces and comments off the start of the variable `text`.
macro(skip_gap text)
  if(${text} MATCHES "^${gap}(.*)$")
    set(${text} "${CMAKE_MATCH_${CMAKE_MATCH_COUNT}}")
  endif()
endmacro()

# The include directives of `text` (a file's whole text), as "<form>|<name>" items: form quoted,
# angled, macro (name is the macro's) or unread (name is what follows the directive's word).
function(include_directives text out)
  string(ASCII 239 187 191 mark)
  string(REGEX REPLACE "^${mark}" "" text "${text}")
  string(REGEX REPLACE "\\\\${space}*\n" "" text "${text}")
  # The lines become list items: what would split or join them is of no use to the judging.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REGEX MATCHALL "\n(${closing})?${gap}${hash}[^\n]*" lines "\n${text}")
  set(found "")
  foreach(line IN LISTS lines)
    # A line that both starts a directive and closes a comment before another `#` is read both
    # ways: the check does not follow comments across lines.
    set(readings "")
    if(line MATCHES "^\n${gap}${hash}(.*)$")
      list(APPEND readings "${CMAKE_MATCH_${CMAKE_MATCH_COUNT}}")
    endif()
    if(line MATCHES "^\n${closing}${gap}${hash}(.*)$")
      list(APPEND readings "${CMAKE_MATCH_${CMAKE_MATCH_COUNT}}")
    endif()
    foreach(rest IN LISTS readings)
      skip_gap(rest)
      if(NOT rest MATCHES "^(include_next|include|import)([^A-Za-z0-9_].*)?$")
        continue()
      endif()
      set(operand "${CMAKE_MATCH_2}")
      skip_gap(operand)
      if(operand MATCHES "^\"([^\"]*)\"")
        list(APPEND found "quoted|${CMAKE_MATCH_1}")
      elseif(operand MATCHES "^<([^>]*)>")
        list(APPEND found "angled|${CMAKE_MATCH_1}")
      elseif(operand MATCHES "^([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND found "macro|${CMAKE_MATCH_1}")
      else()
        string(STRIP "${operand}" operand)
        list(APPEND found "unread|${operand}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
list(SORT entries)
set(faults "")
foreach(entry IN LISTS entries)
  if(IS_SYMLINK "${ROOT}/${entry}")
    string(APPEND faults "\n  ${entry} is a link: what it leads to stands on another floor's place than its own")
  endif()
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT files)
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" from "${file}")
  if(NOT file MATCHES "/" OR NOT DEFINED rank_${from})
    string(APPEND faults "\n  ${file}: ${from} is no floor; give it a place in cmake/FloorCheck.cmake")
    continue()
  endif()
  file(READ "${ROOT}/${file}" text)
  include_directives("${text}" includes)
  foreach(include IN LISTS includes)
    string(REGEX MATCH "^[a-z]+" form "${include}")
    string(REGEX REPLACE "^[a-z]+\\|" "" name "${include}")
    if(form STREQUAL "macro")
      string(APPEND faults "\n  ${file} includes ${name}, a macro: write the header's name, which this check judges")
    elseif(form STREQUAL "unread")
      string(APPEND faults "\n  ${file} has an include this check cannot read (${name}): write \"${engine}/...\" or <...>")
    else()
      include_fault("${file}" ${from} ${form} "${name}" fault)
      if(fault)
        if(form STREQUAL "quoted")
          set(name "\"${name}\"")
        else()
          set(name "<${name}>")
        endif()
        string(APPEND faults "\n  ${file} includes ${name}: ${fault}")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that point up a floor or across to another room in ${ROOT}, or that this check cannot judge:${faults}")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
